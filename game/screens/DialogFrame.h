#pragma once
// DialogFrame: the chrome the pause, settings and tutorial dialogs share — the "dialog.png" panel
// stretched to the dialog's size and centred on it, and the close button ("CLOSE_0.png" / "CLOSE_1.png")
// on the panel's top-right corner.

#include "engine/base/Math.h"

namespace engine {
class Node;
}
class GMButtonFrame;

class DialogFrame {
  public:
    /// Adds the panel and the close button to `dialog` (whose origin is the panel's centre). The close
    /// button's centre sits `closeInset` of its own size inside the corner; it is touch-enabled,
    /// aspect-corrected, tagged `closeTag`, and left for the caller to wire. Returns it (nullptr when
    /// its frame is missing).
    static GMButtonFrame* addPanelWithClose(engine::Node* dialog, const engine::Size& panelSize,
                                            float closeInset, int closeTag);
};
