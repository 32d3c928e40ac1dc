/*
 * Keeps one scroll offset in motion_ and copies it onto inner_, the container that holds the
 * children. Drags, wheel steps, jumps and programmed scrolls change motion_ first;
 * applyMotionPosition() then moves the container and reports it, and update() does the same on
 * frames where the motion advances. Size and direction changes go through refreshScrollRange()
 * instead, which rebuilds the bounds and moves the container without events, followed by
 * checkArrivals(false) so that the stored end flags match the new place. init() has to succeed
 * first, since many methods use inner_ without a null test.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/event/Touch.h"
#include "engine/ui/SolidRect.h"

namespace engine::ui {

namespace {

constexpr float kEdgeEpsilon = 0.5f;      // points: closer than this to an end counts as at it
constexpr float kScrollBarWidth = 6;      // points
constexpr float kScrollBarLinger = 0.5f;  // seconds the bar stays after the content stopped

}  // namespace

ScrollView::~ScrollView() = default;

bool ScrollView::init() {
    if (!Layout::init()) return false;
    inner_ = Layout::create();
    if (!inner_) return false;
    inner_->setAnchorPoint(Vec2::ZERO);
    // Node::addChild is named explicitly because this class's own addChild() forwards to inner_,
    // which would make the container its own child here.
    Node::addChild(inner_, 0);
    setClippingEnabled(true);
    setTouchEnabled(true);
    // Matches the initial direction_, VERTICAL; later changes go through setDirection().
    motion_.setAxes(false, true);
    auto* bar = SolidRect::create();
    if (bar) {
        bar->setColor(Color3B(52, 65, 87));
        bar->setOpacity(100);
        bar->setVisible(false);
        // above the content: renderers sit below children, so use a very high z instead
        Node::addChild(bar, 1 << 30);
        // Stays null when the bar could not be created. The view still works then, so each use of
        // scrollBar_ tests it first.
        scrollBar_ = bar;
    }
    scheduleUpdate();
    return true;
}

void ScrollView::onEnter() {
    Layout::onEnter();
    refreshScrollRange();
    // Records the ends the content already rests at without reporting them; otherwise the first
    // small move near the top would announce an arrival there.
    checkArrivals(false);
}

// ---- configuration
// ---------------------------------------------------------------------------------------------

void ScrollView::setDirection(Direction direction) {
    // Stored before anything else, as scrollsX() and scrollsY() read it. refreshScrollRange() then
    // pins an axis that no longer scrolls: going from BOTH to VERTICAL gives x the single allowed
    // offset 0.
    direction_ = direction;
    motion_.setAxes(scrollsX(), scrollsY());
    refreshScrollRange();
    checkArrivals(false);
}

void ScrollView::setScrollBarEnabled(bool enabled) {
    scrollBarEnabled_ = enabled;
    // Disabling hides the bar at once. Enabling shows nothing by itself; updateScrollBar() decides
    // on the next frame.
    if (scrollBar_ && !enabled) scrollBar_->setVisible(false);
}

void ScrollView::setScrollBarColor(const Color3B& color) {
    if (scrollBar_) scrollBar_->setColor(color);
}

void ScrollView::setScrollBarOpacity(uint8_t opacity) {
    if (scrollBar_) scrollBar_->setOpacity(opacity);
}

// ---- geometry
// --------------------------------------------------------------------------------------------------

void ScrollView::setContentSize(const Size& size) {
    Layout::setContentSize(size);  // calls onSizeChanged()
}

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    if (!inner_) return;
    // the container is never smaller than the view
    const Size& view = getContentSize();
    const Size& in = inner_->getContentSize();
    if (in.width < view.width || in.height < view.height) {
        // The qualified call bypasses overrides of this virtual method. The old size is passed on
        // unchanged, because the callee raises each side to at least the view's.
        ScrollView::setInnerContainerSize(in);  // not a caller's request (ListView keeps those)
        return;
    }
    refreshScrollRange();
    checkArrivals(false);
}

void ScrollView::setInnerContainerSize(const Size& size) {
    if (!inner_) return;
    const Size& view = getContentSize();
    Size newSize(std::max(size.width, view.width), std::max(size.height, view.height));
    Size old = inner_->getContentSize();
    Vec2 pos = inner_->getPosition();
    inner_->setContentSize(newSize);
    if (old == Size::ZERO) {
        pos = {0, view.height - newSize.height};  // a new container starts at the top-left
    } else {
        // Positions refer to the bottom-left corner, so growth would otherwise push the top edge
        // up. With a view 100 high and a container 300 high at y = -200 (the top), growing to 500
        // gives y = -400, which is 100 - 500 and still the top.
        pos.y -= newSize.height - old.height;  // keep the content's top edge in place
    }
    inner_->setPosition(pos);
    refreshScrollRange();
    checkArrivals(false);
}

const Size& ScrollView::getInnerContainerSize() const {
    return inner_->getContentSize();
}
const Vec2& ScrollView::getInnerContainerPosition() const {
    return inner_->getPosition();
}

void ScrollView::refreshScrollRange() {
    if (!inner_) return;
    const Size& view = getContentSize();
    const Size& in = inner_->getContentSize();
    motion_.setViewSize(view);
    // The container's overhang gives the lower bound: a 100 x 100 view on a 100 x 300 container
    // yields lo = (0, -200) and hi = (0, 0). The container is at least as large as the view, so lo
    // never exceeds hi.
    Vec2 lo(view.width - in.width, view.height - in.height), hi(0, 0);
    // an axis that does not scroll stays at its start (left, top)
    if (!scrollsX()) lo.x = hi.x = 0;
    if (!scrollsY()) lo.y = hi.y = view.height - in.height;
    motion_.setBounds(lo, hi);
    Vec2 pos = inner_->getPosition();
    if (motion_.isMoving() || dragging_) {
        // keep the motion going from where the container now is
        if (motion_.phase() == ScrollMotion::Phase::Dragging) {
            motion_.jumpTo(pos);
            // The jump replaces the drag's position, so the drag is begun again from there and the
            // finger keeps hold of the content.
            motion_.beginDrag(clock_);
        } else {
            motion_.stop();
            motion_.jumpTo(pos);
        }
    } else {
        motion_.jumpTo(pos);
    }
    // Written straight to the container rather than through applyMotionPosition(), so a change of
    // range sends no CONTAINER_MOVED, SCROLLING or arrival events.
    if (!(inner_->getPosition() == motion_.position())) inner_->setPosition(motion_.position());
}

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    motion_.jumpTo(position);
    applyMotionPosition();
}

void ScrollView::applyMotionPosition() {
    Vec2 p = motion_.position();
    // An unchanged offset ends here, so callers may call this after any motion request without
    // causing empty events.
    if (inner_->getPosition() == p) return;
    inner_->setPosition(p);
    scrollBarShowTime_ = kScrollBarLinger;
    // A listener may drop the last outside reference to this view, and checkArrivals() still needs
    // its members after the two events.
    RefPtr<ScrollView> keep(this);
    emitScrollEvent(EventType::CONTAINER_MOVED);
    emitScrollEvent(EventType::SCROLLING);
    checkArrivals(true);
}

void ScrollView::checkArrivals(bool report) {
    if (!inner_) return;
    Vec2 p = inner_->getPosition(), lo = motion_.minOffset(), hi = motion_.maxOffset();
    // An axis that does not scroll never counts as at an end. With lo.y = -200, an offset of
    // -199.6 is already the top, since the limit is -199.5. When content and view are equally
    // high, lo.y equals hi.y and both top and bottom hold.
    bool top = scrollsY() && p.y <= lo.y + kEdgeEpsilon;
    bool bottom = scrollsY() && p.y >= hi.y - kEdgeEpsilon;
    bool left = scrollsX() && p.x >= hi.x - kEdgeEpsilon;
    bool right = scrollsX() && p.x <= lo.x + kEdgeEpsilon;
    bool newTop = top && !atTop_, newBottom = bottom && !atBottom_;
    bool newLeft = left && !atLeft_, newRight = right && !atRight_;
    // Stored before any event goes out, so a listener that moves the content again is compared
    // with the current state and the same arrival is not reported twice.
    atTop_ = top;
    atBottom_ = bottom;
    atLeft_ = left;
    atRight_ = right;
    if (!report) return;
    if (newTop) emitScrollEvent(EventType::SCROLL_TO_TOP);
    if (newBottom) emitScrollEvent(EventType::SCROLL_TO_BOTTOM);
    if (newLeft) emitScrollEvent(EventType::SCROLL_TO_LEFT);
    if (newRight) emitScrollEvent(EventType::SCROLL_TO_RIGHT);
}

// ---- jumps and scrolls
// ----------------------------------------------------------------------------------------

Vec2 ScrollView::percentToOffset(Vec2 percent) const {
    Vec2 lo = motion_.minOffset(), hi = motion_.maxOffset();
    float px = std::clamp(percent.x, 0.f, 100.f) / 100.f, py = std::clamp(percent.y, 0.f, 100.f) / 100.f;
    // The axes run in opposite directions: x falls from hi to lo as the percentage rises, y climbs
    // from lo to hi. With lo = (-200, -200) and hi = (0, 0), 25 % on both axes gives (-50, -150).
    // Percentages outside 0 to 100 are clamped first.
    return {hi.x + (lo.x - hi.x) * px, lo.y + (hi.y - lo.y) * py};
}

void ScrollView::jumpToTop() {
    setInnerContainerPosition({inner_->getPositionX(), motion_.minOffset().y});
}
void ScrollView::jumpToBottom() {
    setInnerContainerPosition({inner_->getPositionX(), motion_.maxOffset().y});
}
void ScrollView::jumpToLeft() {
    setInnerContainerPosition({motion_.maxOffset().x, inner_->getPositionY()});
}
void ScrollView::jumpToRight() {
    setInnerContainerPosition({motion_.minOffset().x, inner_->getPositionY()});
}

void ScrollView::jumpToPercentVertical(float percent) {
    // The 0 passed for x is only a filler; just the y result is used, and the horizontal offset
    // stays as it is.
    setInnerContainerPosition({inner_->getPositionX(), percentToOffset({0, percent}).y});
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    setInnerContainerPosition({percentToOffset({percent, 0}).x, inner_->getPositionY()});
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent) {
    setInnerContainerPosition(percentToOffset(percent));
}

void ScrollView::scrollToTop(float seconds, bool attenuated) {
    motion_.scrollTo({inner_->getPositionX(), motion_.minOffset().y}, seconds, attenuated);
    // Publishes whatever scrollTo() changed at once. If the position is still the same this does
    // nothing, and update() carries the content along frame by frame.
    applyMotionPosition();
}

void ScrollView::scrollToBottom(float seconds, bool attenuated) {
    motion_.scrollTo({inner_->getPositionX(), motion_.maxOffset().y}, seconds, attenuated);
    applyMotionPosition();
}

void ScrollView::scrollToLeft(float seconds, bool attenuated) {
    motion_.scrollTo({motion_.maxOffset().x, inner_->getPositionY()}, seconds, attenuated);
    applyMotionPosition();
}

void ScrollView::scrollToRight(float seconds, bool attenuated) {
    motion_.scrollTo({motion_.minOffset().x, inner_->getPositionY()}, seconds, attenuated);
    applyMotionPosition();
}

void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated) {
    motion_.scrollTo({inner_->getPositionX(), percentToOffset({0, percent}).y}, seconds, attenuated);
    applyMotionPosition();
}

void ScrollView::scrollToPercentHorizontal(float percent, float seconds, bool attenuated) {
    motion_.scrollTo({percentToOffset({percent, 0}).x, inner_->getPositionY()}, seconds, attenuated);
    applyMotionPosition();
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float seconds, bool attenuated) {
    motion_.scrollTo(percentToOffset(percent), seconds, attenuated);
    applyMotionPosition();
}

void ScrollView::stopScroll() {
    motion_.stop(true);
    // Stopping can pull an offset that lies past an end back into range, so the container has to
    // follow.
    applyMotionPosition();
}

bool ScrollView::scrollByWheel(const Vec2& delta) {
    if (dragging_ || !inner_ || !isTouchEnabled()) return false;
    const Vec2 p = inner_->getPosition(), lo = motion_.minOffset(), hi = motion_.maxOffset();
    // A view that scrolls only sideways takes delta.y when delta.x is 0, so a plain vertical wheel
    // moves it too. With BOTH, each component keeps to its own axis.
    const float dx = !scrollsX() ? 0 : (scrollsY() || delta.x != 0) ? delta.x : delta.y;
    const float dy = scrollsY() ? delta.y : 0;
    // The signs differ because x offsets shrink towards the right while y offsets grow towards the
    // bottom. From (0, -200), a delta of (30, 30) aims at (-30, -170). At an end the clamp gives
    // back p, and false tells the caller that nothing moved.
    const Vec2 target(std::clamp(p.x - dx, lo.x, hi.x), std::clamp(p.y + dy, lo.y, hi.y));
    if (target == p) return false;
    setInnerContainerPosition(target);
    return true;
}

void ScrollView::emitScrollEvent(EventType type) {
    if (!scrollCallback_) return;
    RefPtr<ScrollView> keep(this);
    // Runs a copy, because the listener may call addEventListener() and replace the stored
    // function while it is still executing.
    ScrollCallback callback = scrollCallback_;
    callback(this, type);
}

// ---- children
// ------------------------------------------------------------------------------------------------

void ScrollView::addChild(Node* child) {
    inner_->addChild(child);
}
void ScrollView::addChild(Node* child, int localZ) {
    inner_->addChild(child, localZ);
}
void ScrollView::addChild(Node* child, int localZ, int tag) {
    inner_->addChild(child, localZ, tag);
}
void ScrollView::addChild(Node* child, int localZ, const std::string& name) {
    inner_->addChild(child, localZ, name);
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    // Content lives in inner_, while the container and the scroll bar are direct children of the
    // view; those, and a null child, go to the base class.
    if (child && child->getParent() == inner_) {
        inner_->removeChild(child, cleanup);
    } else {
        Layout::removeChild(child, cleanup);
    }
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    inner_->removeAllChildrenWithCleanup(cleanup);
}
const std::vector<Node*>& ScrollView::getChildren() const {
    return inner_->getChildren();
}
size_t ScrollView::getChildrenCount() const {
    return inner_->getChildrenCount();
}
Node* ScrollView::getChildByTag(int tag) const {
    return inner_->getChildByTag(tag);
}
Node* ScrollView::getChildByName(const std::string& name) const {
    return inner_->getChildByName(name);
}

// ---- touch
// ----------------------------------------------------------------------------------------------------

void ScrollView::resetTouch() {
    tracking_ = false;
    dragging_ = false;
    touchId_ = -1;
    sender_.reset();
}

void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    if (type == TouchEventType::BEGAN) {
        if (!touch || !isTouchable()) return;
        if (tracking_ && touch->getSerial() == touchSerial_) return;  // the same touch from a second source
        // Only a different id is turned away. The same id with a new serial is a fresh touch and
        // takes over, even if the end of the earlier one never arrived here.
        if (tracking_ && touch->getId() != touchId_) return;          // a second finger
        tracking_ = true;
        dragging_ = false;
        touchId_ = touch->getId();
        touchSerial_ = touch->getSerial();
        sender_ = sender;
        startWorld_ = previousWorld_ = touch->getLocation();
        // a finger on moving content holds it
        if (motion_.isMoving()) motion_.stop();
        return;
    }
    // Later events count only when they come from the widget that delivered BEGAN, so a touch
    // reported by several sources is not applied twice.
    if (!tracking_ || sender != sender_.get()) return;
    if (touch && touch->getSerial() != touchSerial_) return;

    if (type == TouchEventType::MOVED) {
        Vec2 loc = touch->getLocation();
        if (!dragging_) {
            Vec2 d = loc - startWorld_;
            float travel = direction_ == Direction::VERTICAL     ? std::fabs(d.y)
                           : direction_ == Direction::HORIZONTAL ? std::fabs(d.x)
                           : direction_ == Direction::BOTH       ? d.length()
                                                                 : 0.f;
            // Strictly greater: a travel of exactly kDragThreshold is not yet a drag. Only
            // movement along a scrolling axis counts, so a sideways swipe leaves a vertical list
            // still.
            if (travel > kDragThreshold && isTouchable()) {
                RefPtr<ScrollView> keep(this);
                dragging_ = true;
                motion_.beginDrag(clock_);
                if (sender != this) sender->cancelPress();
                emitScrollEvent(EventType::SCROLLING_BEGAN);
            }
        }
        // Tested again because handlers run by cancelPress() or the event above may have ended the
        // touch through resetTouch().
        if (dragging_) {
            // Measured from the previous event, not from the start, so content does not jump when
            // the threshold is crossed. Moves to 6 and then 12 points along the axis start the
            // drag at 12 and shift the content by 6. The transform turns world distances into the
            // view's own units.
            Vec2 delta = getWorldToNodeTransform().applyVector(loc - previousWorld_);
            if (motion_.dragBy(delta, clock_)) applyMotionPosition();
        }
        previousWorld_ = loc;
        return;
    }

    // ENDED or CANCELED (touch is null when the sender left the scene)
    bool wasDrag = dragging_;
    lastTouchWasDrag_ = wasDrag;
    // Cleared before the hooks run, so that they, and any listener they call, no longer see a drag
    // in progress.
    resetTouch();
    if (wasDrag) {
        onDragReleased();
    } else {
        onTouchReleasedWithoutDrag();
    }
}

void ScrollView::onTouchReleasedWithoutDrag() {
    // caught mid-bounce and let go without dragging: finish the bounce
    if (!motion_.isMoving() && motion_.isOutOfBounds(motion_.position())) {
        motion_.scrollTo(motion_.clamp(motion_.position()), ScrollMotion::kBounceDuration, true);
    }
}

void ScrollView::onDragReleased() {
    motion_.endDrag(clock_);
}

void ScrollView::onMotionFinished(bool wasAutoScroll) {
    emitScrollEvent(wasAutoScroll ? EventType::AUTOSCROLL_ENDED : EventType::SCROLLING_ENDED);
}

// ---- frame
// --------------------------------------------------------------------------------------------------

void ScrollView::update(float dt) {
    // Advanced before the step. Touches handled between two frames all get the same clock value.
    clock_ += dt;
    RefPtr<ScrollView> keep(this);
    // Read before step(), which may finish the motion and so change the phase that
    // onMotionFinished() needs to know about.
    ScrollMotion::Phase before = motion_.phase();
    bool bouncingBefore = motion_.isBouncingBack();
    if (motion_.step(dt)) applyMotionPosition();
    bool bouncing = motion_.isBouncingBack();
    // Only the change from not bouncing to bouncing reports, so one bounce gives its event once,
    // not on every frame.
    if (bouncing && !wasBouncing_) {
        Vec2 p = inner_->getPosition(), lo = motion_.minOffset(), hi = motion_.maxOffset();
        if (scrollsY() && p.y < lo.y) emitScrollEvent(EventType::BOUNCE_TOP);
        if (scrollsY() && p.y > hi.y) emitScrollEvent(EventType::BOUNCE_BOTTOM);
        if (scrollsX() && p.x > hi.x) emitScrollEvent(EventType::BOUNCE_LEFT);
        if (scrollsX() && p.x < lo.x) emitScrollEvent(EventType::BOUNCE_RIGHT);
    }
    wasBouncing_ = bouncing;
    if (motion_.consumeFinished())
        onMotionFinished(before == ScrollMotion::Phase::AutoScroll && !bouncingBefore);
    updateScrollBar(dt);
}

void ScrollView::updateScrollBar(float dt) {
    if (!scrollBar_) return;
    // Refilled on every frame with a drag or motion, so the countdown below only runs out once the
    // content is at rest.
    if (dragging_ || motion_.isMoving()) scrollBarShowTime_ = kScrollBarLinger;
    scrollBarShowTime_ = std::max(0.f, scrollBarShowTime_ - dt);
    const Size& view = getContentSize();
    const Size& in = inner_->getContentSize();
    bool vertical = scrollsY() && in.height > view.height;
    // There is a single bar, so when the content overflows both ways the vertical one wins.
    bool horizontal = !vertical && scrollsX() && in.width > view.width;
    bool show = scrollBarEnabled_ && scrollBarShowTime_ > 0 && (vertical || horizontal);
    scrollBar_->setVisible(show);
    if (!show) return;
    Vec2 p = inner_->getPosition();
    if (vertical) {
        // The bar takes the same share of the view as the view takes of the content: 100 on 400
        // gives 25. The minimum of twice the width keeps it visible on very long content.
        float h = std::max(view.height * view.height / in.height, kScrollBarWidth * 2);
        float range = in.height - view.height;
        float f = range > 0 ? std::clamp((p.y - (view.height - in.height)) / range, 0.f, 1.f) : 0;
        // f = 0 shows the top: the bar sits at the top
        scrollBar_->setContentSize(Size(kScrollBarWidth, h));
        // With y pointing up, f = 0 has to give the largest y. For a 100 view, 400 content and a
        // 25 bar, offset -300 gives f = 0 and y = 75, while -150 gives f = 0.5 and y = 37.5.
        scrollBar_->setPosition(view.width - kScrollBarWidth - 2, (view.height - h) * (1 - f));
    } else {
        float w = std::max(view.width * view.width / in.width, kScrollBarWidth * 2);
        float range = in.width - view.width;
        float f = range > 0 ? std::clamp(-p.x / range, 0.f, 1.f) : 0;
        scrollBar_->setContentSize(Size(w, kScrollBarWidth));
        scrollBar_->setPosition((view.width - w) * f, 2);
    }
}

}  // namespace engine::ui
