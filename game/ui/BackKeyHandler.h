#pragma once
// BackKeyHandler: the phone's Back key (Escape on a desktop). Players expect Back to close the top-most
// dialog or card first, and only then to lead out of a screen the way its own back or home button does.
//
// The engine hands a key to the scene-graph listeners top-most first, so a dialog drawn above its
// screen hears Back before the screen does: attachClose() closes the dialog while it is shown and keeps
// the key from everything below it; attach() is the screen's own way out. Both listen with the owner's
// scene-graph priority, so they are paused and removed together with the owner.

#include <functional>

namespace engine {
class Node;
}

class BackKeyHandler {
  public:
    /// Runs `action` when Back is released while `owner` is running.
    static void attach(engine::Node* owner, std::function<void()> action);
    /// Runs `close` when Back is released while `dialog` is shown (see isShown), and stops the key there.
    static void attachClose(engine::Node* dialog, std::function<void()> close);
    /// Whether `node` and every ancestor are visible and its origin lies on the screen (a dialog slid
    /// off the edge is not shown).
    static bool isShown(const engine::Node* node);
};
