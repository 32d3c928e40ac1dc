#pragma once
// Tips: short texts shown on a "tips_bg.png" pill over the running scene — a passing note that removes
// itself, or an offer with a button that stays until pressed. Each tip is a child of the running scene
// named kName, corrected for the view's proportions (GMCommon::autoScaleNode). Main thread only.

#include <functional>
#include <string>

#include "engine/base/Math.h"

namespace engine {
class Node;
}  // namespace engine

class Tips {
  public:
    /// The name of a tip's pill in the running scene, and its margins (design points).
    static constexpr const char* kName = "Tip";
    static constexpr float kMargin = 10, kPadding = 40;

    /// Shows `text` (kFontAmerican 32, yellow) on "tips_bg.png" at `position` of the running scene for
    /// `duration` seconds, then removes it. The pill (named kName) stretches to the text, at most to the
    /// screen's width less kMargin each side; a text too long for that wraps onto more lines. Logs and
    /// does nothing without a running scene or picture.
    static void show(const std::string& text, float duration, engine::Vec2 position);
    /// A tip that offers something: `text` as show() shows it, then a button titled `button` on the same
    /// "tips_bg.png" (stretched to hold both), at `position` of the running scene. It stays until its
    /// button is pressed ("button.mp3" while sound is on, then `action`, then the tip goes) or its owner
    /// removes it. Returns the tip (owned by the scene), or nullptr with a log line without a running
    /// scene or picture.
    static engine::Node* showWithButton(const std::string& text, const std::string& button,
                                        std::function<void()> action, engine::Vec2 position);
};
