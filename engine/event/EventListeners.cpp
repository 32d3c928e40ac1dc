/*
 * Creates the concrete listeners on the heap and leaves them to the autorelease pool. The caller
 * therefore owns no reference, and registration with the dispatcher, which retains the listener,
 * is what keeps it alive.
 */
#include "engine/event/EventListenerCustom.h"
#include "engine/event/EventListenerKeyboard.h"
#include "engine/event/EventListenerTouch.h"

namespace engine {
namespace {

// Lets null through, which is what new (std::nothrow) gives when memory runs out.
template <class T>
T* make(T* p) {
    if (p) p->autorelease();
    return p;
}

}  // namespace

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return make(new (std::nothrow) EventListenerTouchOneByOne());
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return make(new (std::nothrow) EventListenerTouchAllAtOnce());
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    return make(new (std::nothrow) EventListenerKeyboard());
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 std::function<void(EventCustom*)> callback) {
    auto* l = make(new (std::nothrow) EventListenerCustom());
    if (l) {
        l->name_ = eventName;
        l->callback_ = std::move(callback);
    }
    return l;
}

}  // namespace engine
