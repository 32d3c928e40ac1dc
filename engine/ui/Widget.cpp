/*
 * Turns a scene node into something that can be pressed: it tests whether a point may start a
 * press, passes each touch phase to a TouchBehaviour object, and delivers events to its callbacks
 * and to ancestor widgets. updateListener() matches the dispatcher registration to touchEnabled_,
 * both when the flag changes and on every onEnter(). Changes to brightness or highlight end in
 * refreshLook(), which picks one of three look hooks. The content size comes from the caller or
 * the renderer, told apart by settingSize_. Renderers are children also listed in renderers_, so
 * removing one updates both.
 */
#include "engine/ui/Widget.h"

#include <algorithm>

#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/event/Touch.h"
#include "engine/scene/ClippingNode.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TouchBehaviour.h"

namespace engine::ui {

namespace {

// An engine ClippingNode clips to its stencil; the stencil's bounding box stands in for its shape (an
// inverted clip, or one without a stencil, restricts nothing).
bool clippingNodeContainsPoint(const Node* node, const Vec2& worldPoint) {
    auto* clip = dynamic_cast<const ClippingNode*>(node);
    if (!clip || clip->isInverted() || !clip->getStencil()) return true;
    return clip->getStencil()->getBoundingBox().containsPoint(clip->convertToNodeSpace(worldPoint));
}

}  // namespace

// The header only forward-declares TouchBehaviour, so the unique_ptr has to be filled and
// destroyed here, where the full type is known.
Widget::Widget() : behaviour_(std::make_unique<TouchBehaviour>()) {}

// The dispatcher drops a node's listeners when the node is destroyed; only our reference goes here.
Widget::~Widget() {
    if (listener_) listener_->release();
}

bool Widget::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// ---- state
// -------------------------------------------------------------------------------------------------

void Widget::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled && behaviour_->isTracking()) behaviour_->cancelPress(*this);
    setBright(enabled);
}

void Widget::setBright(bool bright) {
    bright_ = bright;
    refreshLook();
}

void Widget::setTouchEnabled(bool enabled) {
    if (touchEnabled_ == enabled) return;
    touchEnabled_ = enabled;
    if (!enabled && behaviour_->isTracking()) behaviour_->cancelPress(*this);
    updateListener();
}

void Widget::setSwallowTouches(bool swallow) {
    swallowTouches_ = swallow;
    // Without a listener the value waits in swallowTouches_ until updateListener() creates one.
    if (listener_) listener_->setSwallowTouches(swallow);
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    refreshLook();
}

void Widget::setVisible(bool visible) {
    Node::setVisible(visible);
    if (!visible && behaviour_->isTracking()) behaviour_->cancelPress(*this);
}

void Widget::refreshLook() {
    // Brightness outranks highlight: a widget with bright_ false and highlighted_ true still gets
    // the disabled look.
    if (!bright_) {
        brightStyle_ = BrightStyle::NONE;
        onPressStateChangedToDisabled();
    } else if (highlighted_) {
        brightStyle_ = BrightStyle::HIGHLIGHT;
        onPressStateChangedToPressed();
    } else {
        brightStyle_ = BrightStyle::NORMAL;
        onPressStateChangedToNormal();
    }
}

void Widget::updateListener() {
    // a cleaned-up node lost its listeners: start afresh
    if (listener_ && !listener_->isRegistered()) {
        listener_->release();
        listener_ = nullptr;
    }
    if (!touchEnabled_) {
        if (listener_) {
            if (listener_->isRegistered()) getEventDispatcher()->removeEventListener(listener_);
            listener_->release();
            listener_ = nullptr;
        }
        return;
    }
    // A live registration is kept, so entering the scene after setTouchEnabled(true) does not add
    // a second listener.
    if (listener_) return;
    listener_ = EventListenerTouchOneByOne::create();
    // This reference is paid back by release() in the destructor or in the branches above, and
    // keeps listener_ valid for the isRegistered() test even after the dispatcher has let go.
    listener_->retain();
    listener_->setSwallowTouches(swallowTouches_);
    listener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, this);
}

// ---- hit testing
// ---------------------------------------------------------------------------------------------

bool Widget::hitTest(const Vec2& worldPoint) const {
    const Size& s = getContentSize();
    return Rect(0, 0, s.width, s.height).containsPoint(convertToNodeSpace(worldPoint));
}

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const {
    // The walk starts at the parent, so a widget's own clipping does not reject its own touch. One
    // clip that misses the point is enough to fail.
    for (const Node* n = getParent(); n; n = n->getParent()) {
        if (auto* layout = dynamic_cast<const Layout*>(n)) {
            if (layout->isClippingEnabled() && !layout->clipContainsPoint(worldPoint)) return false;
        } else if (!clippingNodeContainsPoint(n, worldPoint)) {
            return false;
        }
    }
    return true;
}

bool Widget::isTouchable() const {
    if (!enabled_ || !touchEnabled_ || !isRunning()) return false;
    // A node's visible flag says nothing about its ancestors, so the walk checks this widget and
    // then each parent up to the root.
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

// ---- touch routine
// --------------------------------------------------------------------------------------------

bool Widget::onTouchBegan(Touch* touch, Event* /*event*/) {
    return behaviour_->began(*this, touch);
}
void Widget::onTouchMoved(Touch* touch, Event* /*event*/) {
    behaviour_->moved(*this, touch);
}
void Widget::onTouchEnded(Touch* touch, Event* /*event*/) {
    behaviour_->ended(*this, touch);
}
void Widget::onTouchCancelled(Touch* touch, Event* /*event*/) {
    behaviour_->cancelled(*this, touch);
}
void Widget::cancelPress() {
    behaviour_->cancelPress(*this);
}
bool Widget::isPressTracking() const {
    return behaviour_->isTracking();
}

void Widget::interceptTouchEvent(TouchEventType /*type*/, Widget* /*sender*/, Touch* /*touch*/) {}

void Widget::emitTouchEvent(TouchEventType type) {
    if (!touchCallback_) return;
    // The callback may drop the last outside reference to this widget; keep holds it alive until
    // the call returns.
    RefPtr<Widget> keep(this);
    TouchEventCallback callback = touchCallback_;  // the callback may replace itself
    callback(this, type);
}

void Widget::emitClick() {
    if (!clickCallback_) return;
    RefPtr<Widget> keep(this);
    ClickCallback callback = clickCallback_;
    callback(this);
}

void Widget::propagateTouchEvent(TouchEventType type, Touch* touch) {
    // Collect first: a container's handler may rearrange the tree.
    std::vector<RefPtr<Widget>> chain;
    // This widget is put in even when propagation is off, because scroll containers react to their
    // own touches through the same hook. The references keep each receiver alive if an earlier one
    // removes it.
    chain.emplace_back(this);
    if (propagateTouchEvents_) {
        for (Node* n = getParent(); n; n = n->getParent()) {
            if (auto* w = dynamic_cast<Widget*>(n)) chain.emplace_back(w);
        }
    }
    for (auto& w : chain) w->interceptTouchEvent(type, this, touch);
}

// ---- size and children
// ---------------------------------------------------------------------------------------

void Widget::setContentSize(const Size& size) {
    // A call from outside fixes the size, so the image no longer decides it. With an image of 120
    // x 40, setContentSizeInternal() applies that size and leaves ignoreSize_ true, while a direct
    // call with the same size sets it to false.
    if (!settingSize_) ignoreSize_ = false;
    Node::setContentSize(size);
    onSizeChanged();
}

void Widget::setContentSizeInternal(const Size& size) {
    settingSize_ = true;
    setContentSize(size);
    settingSize_ = false;
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    ignoreSize_ = ignore;
    if (ignore) {
        updateContentSizeFromRenderer();
    } else {
        onSizeChanged();
    }
}

void Widget::updateContentSizeFromRenderer() {
    if (ignoreSize_) {
        setContentSizeInternal(getVirtualRendererSize());
    } else {
        onSizeChanged();
    }
}

void Widget::addRenderer(Node* renderer, int order) {
    if (!renderer) return;
    renderers_.push_back(renderer);
    Node::addChild(renderer, kRendererZOrder + order);  // never redirected (scroll views)
}

void Widget::removeRenderer(Node* renderer) {
    auto it = std::find(renderers_.begin(), renderers_.end(), renderer);
    if (it == renderers_.end()) return;
    renderers_.erase(it);
    Node::removeChild(renderer, true);
}

void Widget::removeChild(Node* child, bool cleanup) {
    auto it = std::find(renderers_.begin(), renderers_.end(), child);
    // The list holds bare pointers, so a renderer removed by this route must leave it too, or a
    // dangling entry would remain.
    if (it != renderers_.end()) renderers_.erase(it);
    Node::removeChild(child, cleanup);
}

void Widget::removeAllChildrenWithCleanup(bool cleanup) {
    // Collected first because removing a child changes the list being walked.
    std::vector<Node*> doomed;
    for (Node* c : getChildren()) {
        if (std::find(renderers_.begin(), renderers_.end(), c) == renderers_.end()) doomed.push_back(c);
    }
    for (Node* c : doomed) Node::removeChild(c, cleanup);
}

void Widget::onEnter() {
    Node::onEnter();
    // Covers a listener lost through cleanup while the node was out of the scene.
    updateListener();
    refreshLook();
}

void Widget::onExit() {
    behaviour_->abandon(*this);
    Node::onExit();
}

}  // namespace engine::ui
