/*
 * Keeps registered listeners in one list and delivers events to them in priority order. A dispatch
 * builds a sorted list for the listener type it needs, retains it in a Snapshot, and asks
 * isUsable() again before calling a handler, so handlers may add, remove or pause listeners
 * freely. Registration retains a listener, and the ways of removing one end in detach(), which
 * gives that reference back. Touches take two passes, with claims stored in the one-by-one
 * listeners linking a touch's start to its later moves and end.
 */
#include "engine/event/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/event/Event.h"
#include "engine/event/EventListenerCustom.h"
#include "engine/event/EventListenerKeyboard.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/event/Touch.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

// One bit for a listener type, so that a mask can name several: KEYBOARD has the value 2 and gives
// 1 << 2 = 4.
int maskOf(EventListener::Type type) {
    return 1 << static_cast<int>(type);
}

// Visit order of the running tree: children with z < 0, the node, the other children.
void collectDrawOrder(Node* node, std::unordered_map<const Node*, size_t>& order) {
    // Sorted first, because the loop below stops at the first child whose z is not negative. Leaf
    // children with z -1, 0 and 2 give the positions 0 for the first child, 1 for the node itself,
    // then 2 and 3.
    node->sortAllChildren();
    const auto& kids = node->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) collectDrawOrder(kids[i], order);
    order.emplace(node, order.size());
    for (; i < kids.size(); ++i) collectDrawOrder(kids[i], order);
}

// Keeps listeners alive while their handlers run, whatever the handlers remove.
struct Snapshot {
    explicit Snapshot(std::vector<EventListener*> l) : listeners(std::move(l)) {
        for (auto* x : listeners) x->retain();
    }
    ~Snapshot() {
        for (auto* x : listeners) x->release();
    }
    // A copy would release the listeners a second time without having retained them.
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    std::vector<EventListener*> listeners;
};

}  // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        log("EventDispatcher: a scene-graph listener needs a listener and a node");
        return;
    }
    if (!listener->checkAvailable()) {
        log("EventDispatcher: listener refused, its handlers are not set");
        return;
    }
    // A listener has room for one node, one priority and one set of claims, so it can be
    // registered once at a time; several nodes need a listener each.
    if (listener->registered_) {
        log("EventDispatcher: listener refused, it is already registered");
        return;
    }
    // The list holds plain pointers; this is the reference that detach() releases.
    listener->retain();
    listener->registered_ = true;
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    // detach() leaves this flag alone, so a listener that was paused when removed would otherwise
    // come back paused.
    listener->paused_ = false;
    listener->order_ = nextOrder_++;
    listeners_.push_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener) {
        log("EventDispatcher: null listener refused");
        return;
    }
    if (priority == 0) {
        log("EventDispatcher: fixed priority 0 is reserved for scene-graph listeners");
        return;
    }
    if (!listener->checkAvailable()) {
        log("EventDispatcher: listener refused, its handlers are not set");
        return;
    }
    if (listener->registered_) {
        log("EventDispatcher: listener refused, it is already registered");
        return;
    }
    listener->retain();
    listener->registered_ = true;
    // A null node marks the fixed-priority kind; orderedListeners() and isUsable() branch on it.
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->paused_ = false;
    listener->order_ = nextOrder_++;
    listeners_.push_back(listener);
}

// Ends the registration of a listener already taken out of listeners_. Clearing registered_
// silences it in a dispatch whose snapshot still holds it, and dropping its claims keeps touches
// of this registration from reaching a later one. The release comes last because it may destroy
// the listener.
void EventDispatcher::detach(EventListener* l) {
    l->registered_ = false;
    l->node_ = nullptr;
    if (auto* t = dynamic_cast<EventListenerTouchOneByOne*>(l)) t->claimed_.clear();
    l->release();
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    // Compared by address without being dereferenced, so a null or unregistered pointer simply
    // finds nothing.
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    listeners_.erase(it);
    detach(listener);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    // Detached only after the loop: a release can destroy a listener together with whatever its
    // handlers captured, and code run by that could change listeners_ under the iterator.
    std::vector<EventListener*> gone;
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        if ((*it)->node_ == node) {
            gone.push_back(*it);
            it = listeners_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto* l : gone) detach(l);
    if (recursive)
        for (Node* c : node->getChildren()) removeEventListenersForTarget(c, true);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> gone;
    // Emptied before the first release, for the same reason: code run by a release then finds a
    // consistent list.
    gone.swap(listeners_);
    for (auto* l : gone) detach(l);
}

void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    // Marks the listeners registered now; one added to the node later starts unpaused.
    for (auto* l : listeners_)
        if (l->node_ == node) l->paused_ = true;
    if (recursive)
        for (Node* c : node->getChildren()) pauseEventListenersForTarget(c, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    for (auto* l : listeners_)
        if (l->node_ == node) l->paused_ = false;
    if (recursive)
        for (Node* c : node->getChildren()) resumeEventListenersForTarget(c, true);
}

bool EventDispatcher::hasEventListenersForTarget(const Node* node) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [node](auto* l) { return l->node_ == node; });
}

// Asked right before a handler runs, since an earlier handler may have changed the answer.
// registered_ has to be tested as well as the node: detach() clears node_, so a removed
// scene-graph listener would otherwise pass for a fixed-priority one.
bool EventDispatcher::isUsable(const EventListener* l) const {
    if (!l->registered_ || !l->enabled_ || l->paused_) return false;
    return l->node_ == nullptr || l->node_->isRunning();
}

// Sorts three groups apart and joins them. Fixed priorities -5, 3 and -1 plus one node listener
// come out as -5, -1, the node's, 3.
std::vector<EventListener*> EventDispatcher::orderedListeners(int typeMask) const {
    std::vector<EventListener*> negative, graph, positive;
    for (auto* l : listeners_) {
        if (!(maskOf(l->getType()) & typeMask)) continue;
        if (l->node_) {
            graph.push_back(l);
        } else {
            (l->fixedPriority_ < 0 ? negative : positive).push_back(l);
        }
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->fixedPriority_ < b->fixedPriority_;
    };
    // Stable, so that equal priorities keep the registration order of listeners_.
    std::stable_sort(negative.begin(), negative.end(), byPriority);
    std::stable_sort(positive.begin(), positive.end(), byPriority);

    // The tree is walked only when a scene-graph listener takes part, as this visits the whole
    // running scene.
    if (!graph.empty()) {
        std::unordered_map<const Node*, size_t> order;
        if (root_) collectDrawOrder(root_, order);
        // Top-most first: higher global z, then later in visit order. Nodes outside the tree go last.
        auto key = [&order](const EventListener* l) {
            // Pairs compare by global z first. Nodes with (z 0, position 7), (z 0, position 2) and
            // (z 1, position 0) hear in the order z 1, then position 7, then position 2. The -1
            // puts a node outside the tree below those in it that share its global z.
            auto it = order.find(l->node_);
            return std::pair<float, long long>(l->node_->getGlobalZOrder(),
                                               it == order.end() ? -1LL : static_cast<long long>(it->second));
        };
        // Listeners on the same node have equal keys, and the stable sort leaves them in
        // registration order.
        std::stable_sort(graph.begin(), graph.end(),
                         [&key](const EventListener* a, const EventListener* b) { return key(a) > key(b); });
    }

    std::vector<EventListener*> out;
    out.reserve(negative.size() + graph.size() + positive.size());
    out.insert(out.end(), negative.begin(), negative.end());
    out.insert(out.end(), graph.begin(), graph.end());
    out.insert(out.end(), positive.begin(), positive.end());
    return out;
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!enabled_ || !event) return;
    switch (event->getType()) {
        case Event::Type::TOUCH:
            dispatchTouchEvent(static_cast<EventTouch*>(event));
            return;
        case Event::Type::KEYBOARD: {
            auto* key = static_cast<EventKeyboard*>(event);
            Snapshot snap(orderedListeners(maskOf(EventListener::Type::KEYBOARD)));
            for (auto* l : snap.listeners) {
                if (!isUsable(l)) continue;
                auto* kl = static_cast<EventListenerKeyboard*>(l);
                event->setCurrentTarget(kl->node_);
                // Either handler may be empty, as checkAvailable() asks for just one of the two.
                auto& fn = key->isPressed() ? kl->onKeyPressed : kl->onKeyReleased;
                if (fn) fn(key->getKeyCode(), event);
                if (event->isStopped()) break;
            }
            return;
        }
        case Event::Type::CUSTOM: {
            auto* custom = static_cast<EventCustom*>(event);
            Snapshot snap(orderedListeners(maskOf(EventListener::Type::CUSTOM)));
            for (auto* l : snap.listeners) {
                auto* cl = static_cast<EventListenerCustom*>(l);
                // The snapshot holds custom listeners of any name; the name is matched here. The
                // callback needs no test for empty, because registration refuses a listener
                // without one.
                if (!isUsable(l) || cl->name_ != custom->getEventName()) continue;
                event->setCurrentTarget(cl->node_);
                cl->callback_(custom);
                if (event->isStopped()) break;
            }
            return;
        }
    }
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    // Lives on the stack for this call, so a listener must not keep the event pointer.
    EventCustom ev(eventName);
    ev.setUserData(userData);
    dispatchEvent(&ev);
}

// Offers the touches one at a time to the one-by-one listeners, then hands those that were not
// swallowed to the all-at-once listeners as one list. If a swallowing listener claims the first of
// two touches, the second pass gets a list with just the other.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    using Code = EventTouch::EventCode;
    const Code code = event->getEventCode();
    // Both lists are taken before any handler runs, so an all-at-once listener added by a
    // one-by-one handler does not hear this event.
    Snapshot oneByOne(orderedListeners(maskOf(EventListener::Type::TOUCH_ONE_BY_ONE)));
    Snapshot allAtOnce(orderedListeners(maskOf(EventListener::Type::TOUCH_ALL_AT_ONCE)));

    std::vector<Touch*> remaining;
    for (Touch* touch : event->getTouches()) {
        bool swallowed = false;
        for (auto* l : oneByOne.listeners) {
            if (!isUsable(l)) continue;
            auto* tl = static_cast<EventListenerTouchOneByOne*>(l);
            event->setCurrentTarget(tl->node_);
            // Claims go by serial, because a later finger can get the same id.
            const uint64_t serial = touch->getSerial();
            if (code == Code::BEGAN) {
                const bool claimed = tl->onTouchBegan(touch, event);
                // The handler may have removed its own listener. detach() has then cleared the
                // claims already, and a new one must not be added behind it; the touch goes on to
                // later listeners.
                if (claimed && tl->registered_) {
                    tl->claimed_.push_back(serial);
                    if (tl->swallow_) swallowed = true;
                }
            } else {
                auto it = std::find(tl->claimed_.begin(), tl->claimed_.end(), serial);
                if (it == tl->claimed_.end()) continue;
                // Erased before the handler is called: a handler that removes the listener clears
                // claimed_, which would invalidate the iterator.
                if (code != Code::MOVED) tl->claimed_.erase(it);
                if (tl->swallow_) swallowed = true;
                const auto& fn = code == Code::MOVED   ? tl->onTouchMoved
                                 : code == Code::ENDED ? tl->onTouchEnded
                                                       : tl->onTouchCancelled;
                if (fn) fn(touch, event);
            }
            // Ends the walk for this touch only; the next touch starts again at the first
            // listener.
            if (swallowed || event->isStopped()) break;
        }
        // A stopped event ends here for the remaining touches and for the all-at-once listeners
        // too.
        if (event->isStopped()) return;
        if (!swallowed) remaining.push_back(touch);
    }
    if (remaining.empty()) return;

    for (auto* l : allAtOnce.listeners) {
        if (!isUsable(l)) continue;
        auto* al = static_cast<EventListenerTouchAllAtOnce*>(l);
        event->setCurrentTarget(al->node_);
        const auto& fn = code == Code::BEGAN   ? al->onTouchesBegan
                         : code == Code::MOVED ? al->onTouchesMoved
                         : code == Code::ENDED ? al->onTouchesEnded
                                               : al->onTouchesCancelled;
        if (fn) fn(remaining, event);
        if (event->isStopped()) break;
    }
}

}  // namespace engine
