#pragma once
// EventDispatcher: delivers touch, keyboard and custom events to listeners. Owned by the Director.
//
// Order. Listeners with a negative fixed priority hear first (lowest first), then scene-graph listeners
// with the node drawn on top first (reverse draw order: global z, then local z / visit order), then
// positive fixed priorities. Several listeners on one node hear in registration order.
//
// A scene-graph listener hears only while its node is running (it belongs to the running scene) and not
// paused. It is removed when the node is cleaned up or destroyed. A listener removed during dispatch
// (including by its own handler) never hears anything afterwards; one added during dispatch hears from
// the next event on.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Event;
class EventCustom;
class EventListener;
class EventTouch;
class Node;

class EventDispatcher {
  public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    /// Registers `listener` (retained) for `node`. Refused with a log line when the listener is null,
    /// lacks its handlers, is already registered, or the node is null.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    /// Registers `listener` with a fixed priority (not 0: that is the scene graph's place).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    /// Removes the listeners of `node` (and of its subtree when `recursive`).
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);
    bool hasEventListenersForTarget(const Node* node) const;
    size_t getListenerCount() const { return listeners_.size(); }

    /// While disabled, events are dropped (default enabled).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    /// The root whose tree orders scene-graph listeners (the director sets the running scene).
    void setSceneRoot(Node* root) { root_ = root; }

  private:
    void dispatchTouchEvent(EventTouch* event);
    std::vector<EventListener*> orderedListeners(int typeMask) const;
    bool isUsable(const EventListener* l) const;
    void detach(EventListener* l);

    std::vector<EventListener*> listeners_;  // retained, in registration order
    Node* root_ = nullptr;
    uint64_t nextOrder_ = 1;
    bool enabled_ = true;
};

}  // namespace engine
