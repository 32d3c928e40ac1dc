/*
 * Defines the event objects that the dispatcher passes through a chain of handlers. The base
 * carries a type tag, a stop flag and the current target; the subclasses add the payload. The
 * dispatcher switches on the tag and then uses static_cast, so a subclass must pass the tag that
 * matches its own class.
 */
#pragma once
// Events handed to listeners. Handlers may call stopPropagation() to keep later listeners from hearing
// the event.

#include <string>
#include <vector>

#include "engine/event/KeyCode.h"

namespace engine {

class Node;
class Touch;

class Event {
  public:
    enum class Type { TOUCH, KEYBOARD, CUSTOM };
    explicit Event(Type type) : type_(type) {}
    virtual ~Event() = default;

    Type getType() const { return type_; }
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    /// The node of the scene-graph listener being called (nullptr for fixed-priority listeners).
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

  private:
    Type type_;
    // Nothing here resets it: an event that was stopped stays stopped if it is dispatched again.
    bool stopped_ = false;
    // Rewritten by the dispatcher before a handler is called, so it is meaningful only inside that
    // handler.
    Node* currentTarget_ = nullptr;
};

class EventTouch : public Event {
  public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };
    EventTouch(EventCode code, std::vector<Touch*> touches)
        : Event(Type::TOUCH), code_(code), touches_(std::move(touches)) {}
    EventCode getEventCode() const { return code_; }
    const std::vector<Touch*>& getTouches() const { return touches_; }

  private:
    EventCode code_;
    // Plain pointers that the event does not retain; the touches must outlive it.
    std::vector<Touch*> touches_;
};

class EventKeyboard : public Event {
  public:
    EventKeyboard(KeyCode key, bool pressed) : Event(Type::KEYBOARD), key_(key), pressed_(pressed) {}
    KeyCode getKeyCode() const { return key_; }
    bool isPressed() const { return pressed_; }

  private:
    KeyCode key_;
    bool pressed_;
};

class EventCustom : public Event {
  public:
    explicit EventCustom(std::string name) : Event(Type::CUSTOM), name_(std::move(name)) {}
    const std::string& getEventName() const { return name_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }

  private:
    std::string name_;
    // Borrowed: the event neither copies nor frees it, and sender and listener must agree on its
    // real type.
    void* userData_ = nullptr;
};

}  // namespace engine
