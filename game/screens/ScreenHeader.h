#pragma once
// ScreenHeader: the top of the chapter list and the daily calendar — the "TOPa.png" strip with the
// screen's title in the bitmap font, the home button at its left, and the Back key leading home too.

#include <string>

namespace engine {
class Node;
}

class ScreenHeader {
  public:
    /// Adds the strip, the title and the home button to `screen` (a full-screen layer) and makes Back
    /// lead to a new home screen. Returns the y of the strip's lower edge (the screen's top without it).
    static float addTo(engine::Node* screen, const std::string& title);
};
