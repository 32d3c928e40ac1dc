#pragma once
// WebFacebook: the Facebook stand-in of the web build. Link shares work as on the desktop (the share page
// opens, here in a new tab); a photo share also offers the picture ("screen.png") to the player as a
// download, since a page cannot hand a file to another program.

#include "plugins/facebook/DesktopFacebook.h"

namespace glyphmaze::web {

class WebFacebook : public plugins::DesktopFacebook {
  public:
    void dialog(const plugins::FacebookShareInfo& info) override;
};

}  // namespace glyphmaze::web
