#pragma once
// EventListener: the base of every listener. Listeners are Refs; the dispatcher retains a registered
// listener until it is removed (explicitly, or when its node is cleaned up or destroyed).

#include "engine/base/Ref.h"

namespace engine {

class Node;

class EventListener : public Ref {
  public:
    enum class Type { TOUCH_ONE_BY_ONE, TOUCH_ALL_AT_ONCE, KEYBOARD, CUSTOM };

    Type getType() const { return type_; }
    /// A disabled listener hears nothing (default enabled).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isPaused() const { return paused_; }
    /// Whether the listener is registered with the dispatcher (false once removed).
    bool isRegistered() const { return registered_; }
    /// The node of a scene-graph listener (nullptr for fixed priority or once removed).
    Node* getSceneGraphNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }
    /// Whether the handlers needed for this type are set.
    virtual bool checkAvailable() const = 0;

  protected:
    explicit EventListener(Type type) : type_(type) {}

  private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    bool paused_ = false;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    uint64_t order_ = 0;  // registration order
};

}  // namespace engine
