/*
 * Keeps a tree of nodes and walks it for life cycle, transforms and drawing. A parent retains its
 * children, while a child has only a plain pointer back, cleared when it is detached or the parent
 * dies. Adding or reordering a child just marks the order dirty, and the next visit sorts.
 * running_ links the tree to the director's services: onEnter resumes the node's actions,
 * schedules and listeners, onExit pauses them, and cleanup removes them for the whole subtree.
 */
#include "engine/scene/Node.h"

#include <algorithm>

#include "engine/action/Action.h"
#include "engine/action/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// A rising number that orders siblings with equal z. The counter has no lock, so children must not
// be added or reordered from two threads at once.
uint64_t nextArrival() {
    static uint64_t counter = 0;
    return ++counter;
}

}  // namespace

Node::~Node() {
    // The services may already be gone (nodes outliving a test's director); never create one here.
    if (Director* d = Director::peekInstance()) {
        // The services know this node by its address, so their entries must go before it does; a
        // later callback would reach a destroyed object.
        d->getActionManager()->removeAllActionsFromTarget(this);
        d->getScheduler()->unscheduleAllForTarget(this);
        d->getEventDispatcher()->removeEventListenersForTarget(this);
    }
    for (Node* child : children_) {
        // A child that someone else retains lives on as the root of its own tree, so its pointer
        // to this node is cleared. Children get no onExit or cleanup from here.
        child->parent_ = nullptr;
        child->release();
    }
}

bool Node::init() {
    return true;
}

void Node::setLocalZOrder(int z) {
    if (parent_) {
        // Goes through the parent so that the list is marked for sorting. The node also gets a new
        // arrival number, so setting even the same z moves it in front of siblings with that z.
        parent_->reorderChild(this, z);
    } else {
        localZ_ = z;
    }
}

uint8_t Node::getDisplayedOpacity() const {
    unsigned v = opacity_;
    // The climb stops at the first ancestor that does not cascade, and those above it no longer
    // count. Each step drops the fraction: 200 under a cascading parent of 128 gives 100.
    for (const Node* p = parent_; p && p->cascadeOpacity_; p = p->parent_) v = v * p->opacity_ / 255;
    return static_cast<uint8_t>(v);
}

Color3B Node::getDisplayedColor() const {
    unsigned r = color_.r, g = color_.g, b = color_.b;
    for (const Node* p = parent_; p && p->cascadeColor_; p = p->parent_) {
        r = r * p->color_.r / 255;
        g = g * p->color_.g / 255;
        b = b * p->color_.b / 255;
    }
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

// ---- children
// ----------------------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    addChild(child, child ? child->localZ_ : 0);
}

void Node::addChild(Node* child, int localZ) {
    if (!child) {
        log("Node: addChild of a null child ignored");
        return;
    }
    if (child == this) {
        log("Node: a node cannot be its own child");
        return;
    }
    if (child->parent_) {
        log("Node: addChild refused, the child already has a parent");
        return;
    }
    // Adding an ancestor would close a loop in the parent chain, and the walks that climb to the
    // root, such as getScene(), would never end.
    for (const Node* p = parent_; p; p = p->parent_) {
        if (p == child) {
            log("Node: addChild refused, the child is an ancestor");
            return;
        }
    }
    insertChild(child, localZ);
}

void Node::addChild(Node* child, int localZ, int tag) {
    // Set before the child is added, so its onEnter hook already sees the tag. A child refused for
    // having a parent keeps its old one.
    if (child && !child->parent_) child->setTag(tag);
    addChild(child, localZ);
}

void Node::addChild(Node* child, int localZ, const std::string& name) {
    if (child && !child->parent_) child->setName(name);
    addChild(child, localZ);
}

void Node::insertChild(Node* child, int localZ) {
    child->retain();
    child->parent_ = this;
    child->localZ_ = localZ;
    child->orderOfArrival_ = nextArrival();
    children_.push_back(child);
    reorderDirty_ = true;
    // The child is fully linked before its hooks run, so they can use the parent and the scene.
    // While a transition is still under way the second hook is left to this node's own
    // onEnterTransitionDidFinish, which passes it on.
    if (running_) {
        child->onEnter();
        if (transitionFinished_) child->onEnterTransitionDidFinish();
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    detachChild(child, static_cast<size_t>(it - children_.begin()), cleanup);
}

// Exit hooks and cleanup run while the child is still linked, so they can reach the parent. The
// list's reference is released last, which may destroy the child: a caller that needs it
// afterwards must hold a reference.
void Node::detachChild(Node* child, size_t index, bool cleanup) {
    // Keep the child alive through its exit hooks even if they drop other references.
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // The hooks may have changed the child list: find the child again.
    if (index >= children_.size() || children_[index] != child) {
        auto it = std::find(children_.begin(), children_.end(), child);
        // A hook has already detached the child and given up the list's reference, so it must not
        // be released again.
        if (it == children_.end()) return;
        index = static_cast<size_t>(it - children_.begin());
    }
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    child->parent_ = nullptr;
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) {
        removeChild(c, cleanup);
    } else {
        log("Node: removeChildByTag(%d): no such child", tag);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Detach one at a time from the back: exit hooks may remove siblings.
    while (!children_.empty()) {
        Node* child = children_.back();
        detachChild(child, children_.size() - 1, cleanup);
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    // If the parent held the last reference, this node is destroyed by the time the call returns.
    if (parent_) parent_->removeChild(this, cleanup);
}

// Looks at direct children only. If several share the tag, the first in the current list order
// wins, and sorting can change which one that is.
Node* Node::getChildByTag(int tag) const {
    for (Node* c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

void Node::reorderChild(Node* child, int localZ) {
    if (!child || child->parent_ != this) return;
    child->localZ_ = localZ;
    child->orderOfArrival_ = nextArrival();
    reorderDirty_ = true;
}

void Node::sortAllChildren() {
    if (!reorderDirty_) return;
    // std::sort does not keep the order of equal elements, but arrival numbers are unique, so no
    // two children compare equal. Children (z 0, arrival 5), (z -1, arrival 7) and (z 0, arrival
    // 3) end up with arrivals 7, 3, 5.
    std::sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    reorderDirty_ = false;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // The topmost node counts only if it is a Scene; a tree that is not in a scene gives nullptr.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// ---- life cycle
// ----------------------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter, so a child that a hook adds enters at once through
    // insertChild.
    running_ = true;
    transitionFinished_ = false;
    resume();
    // Copy: an onEnter hook may add or remove siblings.
    std::vector<Node*> kids = children_;
    // The extra reference keeps each pointer in the copy valid even if a hook removes that child;
    // the parent_ test below then skips it. The other life-cycle walks use the same pattern.
    for (Node* c : kids) c->retain();
    for (Node* c : kids) {
        // The running_ test keeps a child that a sibling's hook has already brought in from
        // entering twice.
        if (c->parent_ == this && !c->running_) c->onEnter();
        c->release();
    }
}

void Node::onEnterTransitionDidFinish() {
    transitionFinished_ = true;
    std::vector<Node*> kids = children_;
    for (Node* c : kids) c->retain();
    for (Node* c : kids) {
        if (c->parent_ == this) c->onEnterTransitionDidFinish();
        c->release();
    }
}

void Node::onExitTransitionDidStart() {
    transitionFinished_ = false;
    std::vector<Node*> kids = children_;
    for (Node* c : kids) c->retain();
    for (Node* c : kids) {
        if (c->parent_ == this) c->onExitTransitionDidStart();
        c->release();
    }
}

void Node::onExit() {
    pause();
    // Cleared before the children exit, so a child added by one of their hooks is not entered into
    // a tree that is leaving.
    running_ = false;
    std::vector<Node*> kids = children_;
    for (Node* c : kids) c->retain();
    for (Node* c : kids) {
        if (c->parent_ == this && c->running_) c->onExit();
        c->release();
    }
}

// Unlike the pause in onExit, this cannot be resumed: a node added again after cleanup must start
// its actions, schedules and listeners anew.
void Node::cleanup() {
    if (Director* d = Director::peekInstance()) {
        d->getActionManager()->removeAllActionsFromTarget(this);
        d->getScheduler()->unscheduleAllForTarget(this);
        d->getEventDispatcher()->removeEventListenersForTarget(this);
    }
    std::vector<Node*> kids = children_;
    for (Node* c : kids) c->retain();
    for (Node* c : kids) {
        c->cleanup();
        c->release();
    }
}

// ---- transforms
// ----------------------------------------------------------------------------------------------

AffineTransform Node::getNodeToParentTransform() const {
    const Vec2 ap = getAnchorPointInPoints();
    Vec2 pos = position_;
    // Cancels the anchor shift at the end, so position_ places the bottom-left corner while
    // rotation and scale still turn about the anchor.
    if (ignoreAnchorForPosition_) pos += ap;
    // The rightmost factor acts first: a point is shifted by minus the anchor, scaled, rotated,
    // then moved to the position. With the anchor at (50, 20) and position (200, 100), the corner
    // (0, 0) lands at (150, 80). Another order would scale and rotate about the corner instead.
    AffineTransform t = AffineTransform::translation(pos.x, pos.y);
    if (rotation_ != 0) t = t * AffineTransform::rotation(rotation_);
    if (scaleX_ != 1 || scaleY_ != 1) t = t * AffineTransform::scale(scaleX_, scaleY_);
    if (ap.x != 0 || ap.y != 0) t = t * AffineTransform::translation(-ap.x, -ap.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor multiplies from the left, so its transform acts after those below it. Nothing
    // is cached; the cost grows with the depth of the node.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    // Takes the point relative to the anchor, so (0, 0) gives the anchor's place in the world.
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Rect Node::getBoundingBox() const {
    // In the parent's space, from the content size alone; children that stick out do not widen it.
    return getNodeToParentTransform().apply(Rect{0, 0, size_.width, size_.height});
}

// ---- actions
// ---------------------------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) {
        log("Node: runAction with a null action ignored");
        return nullptr;
    }
    // On a node that is not running the action starts paused, and resume() in onEnter sets it
    // going.
    getActionManager()->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    // With no director there is nothing to stop, so the stopping and asking calls only peek, while
    // starting work needs the real service.
    if (Director* d = Director::peekInstance()) d->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (Director* d = Director::peekInstance()) d->getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (Director* d = Director::peekInstance()) d->getActionManager()->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    if (Director* d = Director::peekInstance()) d->getActionManager()->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    Director* d = Director::peekInstance();
    return d ? d->getActionManager()->getActionByTag(tag, this) : nullptr;
}

size_t Node::getNumberOfRunningActions() const {
    Director* d = Director::peekInstance();
    return d ? d->getActionManager()->getNumberOfRunningActionsInTarget(this) : 0;
}

// ---- schedules
// ---------------------------------------------------------------------------------------------------

void Node::scheduleUpdateWithPriority(int priority) {
    // The callback holds a plain pointer to this node and does not retain it; the destructor's
    // unscheduleAllForTarget ends it in time.
    getScheduler()->scheduleUpdate([this](float dt) { update(dt); }, this, priority, !running_);
}

void Node::unscheduleUpdate() {
    if (Director* d = Director::peekInstance()) d->getScheduler()->unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    schedule(callback, interval, kRepeatForever, 0, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    getScheduler()->schedule(callback, this, interval, repeat, delay, !running_, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    // No repeats after the first call, so the callback runs once when the delay is over.
    schedule(callback, 0, 0, delay, key);
}

void Node::scheduleIdle(const std::function<bool()>& step, const std::string& key) {
    getScheduler()->scheduleIdle(step, this, !running_, key);
}

void Node::unschedule(const std::string& key) {
    if (Director* d = Director::peekInstance()) d->getScheduler()->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    Director* d = Director::peekInstance();
    return d && d->getScheduler()->isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() {
    if (Director* d = Director::peekInstance()) d->getScheduler()->unscheduleAllForTarget(this);
}

// Affects this node only; children go on unless they are paused themselves.
void Node::pause() {
    if (Director* d = Director::peekInstance()) {
        d->getScheduler()->pauseTarget(this);
        d->getActionManager()->pauseTarget(this);
        d->getEventDispatcher()->pauseEventListenersForTarget(this);
    }
}

void Node::resume() {
    if (Director* d = Director::peekInstance()) {
        d->getScheduler()->resumeTarget(this);
        d->getActionManager()->resumeTarget(this);
        d->getEventDispatcher()->resumeEventListenersForTarget(this);
    }
}

EventDispatcher* Node::getEventDispatcher() const {
    return Director::getInstance()->getEventDispatcher();
}
Scheduler* Node::getScheduler() const {
    return Director::getInstance()->getScheduler();
}
ActionManager* Node::getActionManager() const {
    return Director::getInstance()->getActionManager();
}

// ---- drawing
// ---------------------------------------------------------------------------------------------------

void Node::visit(Renderer* renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) {
    // A hidden node skips its whole subtree, and a pending sort waits until it is shown.
    if (!visible_) return;
    const AffineTransform toWorld = parentToWorld * getNodeToParentTransform();
    sortAllChildren();
    // Children with negative z are drawn behind this node and the rest in front: with z -1, 0 and
    // 2 the order is -1, this node, 0, 2. The list is walked without a copy, so drawing code must
    // not add or remove children here, or one could be skipped.
    size_t i = 0;
    for (; i < children_.size() && children_[i]->localZ_ < 0; ++i)
        children_[i]->visit(renderer, toWorld, parentFlags);
    draw(renderer, toWorld, parentFlags);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, toWorld, parentFlags);
}

void Node::draw(Renderer*, const AffineTransform&, uint32_t) {}

}  // namespace engine
