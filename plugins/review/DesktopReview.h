#pragma once
// DesktopReview: the review stand-in of the desktop build. There is no store to review in: it does
// nothing.

#include "plugins/review/ReviewPlugin.h"

namespace plugins {

class DesktopReview : public ReviewPlugin {
  public:
    void init() override {}
    void show() override {}
};

}  // namespace plugins
