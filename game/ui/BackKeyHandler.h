#pragma once
// BackKeyHandler: the phone's Back key (Escape on a desktop) on screens other than the home screen.
// Players expect Back to lead out of a screen the way its own back or home button does; the handler
// listens with the owner's scene-graph priority, so it is paused and removed together with the owner.

#include <functional>

namespace engine {
class Node;
}

class BackKeyHandler {
  public:
    /// Runs `action` when Back is released while `owner` is running.
    static void attach(engine::Node* owner, std::function<void()> action);
};
