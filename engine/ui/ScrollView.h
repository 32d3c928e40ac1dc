#pragma once
// ScrollView: a clipping window (its content size) onto a larger inner container that the finger drags.
//
// Geometry. The inner container is a Layout with anchor (0, 0) whose position is the scroll offset in the
// view's space. It is never smaller than the view. Vertically the offset runs from viewH − innerH (the
// top of the content shown, "top") to 0 ("bottom"); horizontally from 0 ("left") to viewW − innerW
// ("right"). Children added to a scroll view go into the inner container; getChildren() and
// getChildByTag() called through a ScrollView pointer look there too.
//
// Touch. A touch on the view, or on a widget inside it, becomes a drag once it has moved more than
// kDragThreshold design points along a scrolling axis; the widget's press is then cancelled (CANCELED, no
// click) and the content follows the finger. On release the content keeps the finger's speed and slows
// down (inertia), or, when pulled past an end with bounce enabled, eases back (see ScrollMotion.h for the
// exact model and its time bounds). A new touch stops any motion. All motion advances in the per-frame
// update, so simulated time drives it exactly.
//
// Events (addEventListener; one listener, a new one replaces it):
//   SCROLL_TO_TOP/BOTTOM/LEFT/RIGHT  the content arrived at that end (once per arrival: it must leave the
//                                    end again before the next one is reported), by drag, motion or jump;
//   SCROLLING, CONTAINER_MOVED       the offset changed;
//   BOUNCE_TOP/BOTTOM/LEFT/RIGHT     a bounce back from beyond that end started;
//   SCROLLING_BEGAN                  a touch became a drag;
//   SCROLLING_ENDED                  the motion after a drag came to rest;
//   AUTOSCROLL_ENDED                 a scrollTo…() came to rest.
// Size changes of the view or of the container report no arrival; they only re-arm.

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Layout.h"
#include "engine/ui/ScrollMotion.h"

namespace engine::ui {

class ScrollView : public Layout {
  public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    enum class EventType {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT,
        CONTAINER_MOVED,
        SCROLLING_BEGAN,
        SCROLLING_ENDED,
        AUTOSCROLL_ENDED,
    };
    using ScrollCallback = std::function<void(Ref* sender, EventType type)>;

    /// Design points a touch must travel along a scrolling axis before it becomes a drag.
    static constexpr float kDragThreshold = 10;

    ENGINE_CREATE_FUNC(ScrollView)
    ~ScrollView() override;
    bool init() override;
    std::string getTypeName() const override { return "ScrollView"; }

    // ---- configuration
    // --------------------------------------------------------------------------------------
    virtual void setDirection(Direction direction);
    Direction getDirection() const { return direction_; }
    void setBounceEnabled(bool enabled) { motion_.setBounceEnabled(enabled); }
    bool isBounceEnabled() const { return motion_.isBounceEnabled(); }
    void setInertiaScrollEnabled(bool enabled) { motion_.setInertiaEnabled(enabled); }
    bool isInertiaScrollEnabled() const { return motion_.isInertiaEnabled(); }
    /// A thin bar at the right (vertical) or bottom (horizontal) edge showing the visible part; shown
    /// while the content moves and for a moment after (default on).
    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return scrollBarEnabled_; }
    void setScrollBarColor(const Color3B& color);
    void setScrollBarOpacity(uint8_t opacity);

    // ---- inner container
    // -----------------------------------------------------------------------------------
    /// Sets the container size (each side at least the view's). The content's top-left stays where it
    /// was, then the offset is pulled into the new range.
    virtual void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    Layout* getInnerContainer() const { return inner_; }
    /// Moves the container to `position` (clamped into the scroll range); stops any motion.
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;
    /// The range of offsets: (minX, minY) and (maxX, maxY).
    Vec2 getMinOffset() const { return motion_.minOffset(); }
    Vec2 getMaxOffset() const { return motion_.maxOffset(); }
    void setContentSize(const Size& size) override;

    // ---- jumps (at once) and scrolls (over `seconds`, eased out when `attenuated`)
    // -------------------------
    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    /// 0 % shows the top, 100 % the bottom.
    void jumpToPercentVertical(float percent);
    /// 0 % shows the left end, 100 % the right end.
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);
    void scrollToTop(float seconds, bool attenuated);
    void scrollToBottom(float seconds, bool attenuated);
    void scrollToLeft(float seconds, bool attenuated);
    void scrollToRight(float seconds, bool attenuated);
    void scrollToPercentVertical(float percent, float seconds, bool attenuated);
    void scrollToPercentHorizontal(float percent, float seconds, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float seconds, bool attenuated);
    /// Stops any motion where it is (pulled into the range).
    void stopScroll();
    /// A mouse wheel over the view: moves the content by `delta` design points (positive y shows what
    /// lies further down, positive x what lies further right; a view scrolling only sideways takes y when
    /// x is 0), clamped to the scroll range, stopping any motion. Ignored during a drag and while touch
    /// is off (as a drag is). Returns whether the content moved.
    bool scrollByWheel(const Vec2& delta);
    /// Whether a drag, inertia, bounce or programmed scroll is under way.
    bool isScrolling() const { return dragging_ || motion_.isMoving(); }
    bool isAutoScrolling() const { return motion_.phase() == ScrollMotion::Phase::AutoScroll; }

    void addEventListener(ScrollCallback callback) { scrollCallback_ = std::move(callback); }

    // ---- children go into the inner container ----------------------------------------------------------
    void addChild(Node* child) override;
    void addChild(Node* child, int localZ) override;
    void addChild(Node* child, int localZ, int tag) override;
    void addChild(Node* child, int localZ, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const;
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;

    // ---- touch
    // ----------------------------------------------------------------------------------------------
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;
    /// Whether the touch that ended last had become a drag.
    bool wasLastTouchDrag() const { return lastTouchWasDrag_; }

    void update(float dt) override;
    void onEnter() override;

  protected:
    ScrollView() = default;
    void onSizeChanged() override;

    /// The finger let go after a drag; starts the release motion (PageView snaps to pages instead).
    virtual void onDragReleased();
    /// The finger let go without having dragged; finishes a bounce it interrupted.
    virtual void onTouchReleasedWithoutDrag();
    /// A release motion or programmed scroll came to rest.
    virtual void onMotionFinished(bool wasAutoScroll);
    /// Moves the container to the motion model's position and reports the move.
    void applyMotionPosition();
    /// Re-reads the view and container sizes into the motion model and pulls the offset into range.
    void refreshScrollRange();
    void emitScrollEvent(EventType type);
    /// Simulated seconds since the view entered (the clock of drags and motion).
    float clock() const { return clock_; }

    ScrollMotion motion_;
    Layout* inner_ = nullptr;  // child

  private:
    bool scrollsX() const { return direction_ == Direction::HORIZONTAL || direction_ == Direction::BOTH; }
    bool scrollsY() const { return direction_ == Direction::VERTICAL || direction_ == Direction::BOTH; }
    Vec2 percentToOffset(Vec2 percent) const;
    void checkArrivals(bool report);
    void updateScrollBar(float dt);
    void resetTouch();

    Direction direction_ = Direction::VERTICAL;
    ScrollCallback scrollCallback_;
    float clock_ = 0;

    // the touch being followed
    bool tracking_ = false, dragging_ = false, lastTouchWasDrag_ = false;
    int touchId_ = -1;
    uint64_t touchSerial_ = 0;
    RefPtr<Widget> sender_;
    Vec2 startWorld_, previousWorld_;

    // arrival state (true = at that end)
    bool atTop_ = false, atBottom_ = false, atLeft_ = false, atRight_ = false;
    bool wasBouncing_ = false;

    bool scrollBarEnabled_ = true;
    Node* scrollBar_ = nullptr;  // internal child
    float scrollBarShowTime_ = 0;
};

}  // namespace engine::ui
