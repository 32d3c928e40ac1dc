/*
 * Ties one callback to one event name. The dispatcher, as a friend, reads both directly, so they
 * need no setters and stay as create() left them.
 */
#pragma once
// Custom listener: hears EventDispatcher::dispatchCustomEvent(name, ...) for its event name.

#include <functional>
#include <string>

#include "engine/event/EventListener.h"

namespace engine {

class EventCustom;

class EventListenerCustom : public EventListener {
  public:
    static EventListenerCustom* create(const std::string& eventName,
                                       std::function<void(EventCustom*)> callback);

    const std::string& getEventName() const { return name_; }
    // An empty callback is accepted by create() but makes registration fail.
    bool checkAvailable() const override { return static_cast<bool>(callback_); }

  protected:
    EventListenerCustom() : EventListener(Type::CUSTOM) {}

  private:
    friend class EventDispatcher;
    std::string name_;
    std::function<void(EventCustom*)> callback_;
};

}  // namespace engine
