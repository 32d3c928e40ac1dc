#pragma once
// PageView: horizontal pages, one view-width apart, swiped one at a time.
//
// Page i sits with its bounding box's bottom-left corner at (i × view width, 0) of the inner container;
// a page with no size is given the view's size. Dragging moves the pages with the finger (damped past the
// first and last page). On release the view turns to the neighbouring page in the direction of the drag
// when the drag covered more than half a page or ended in a flick faster than kFlickSpeed; otherwise it
// snaps back. Either way it eases to the page in kTurnDuration. A swipe turns at most one page.
//
// TURNING is reported once after each turn, when the page has settled: after a swipe that changed the
// page and after scrollToPage() to another page. A snap back reports nothing. getCurrentPageIndex() is
// the page the view shows or is turning to. setCurrentPageIndex() jumps without an event.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine::ui {

class PageView : public ScrollView {
  public:
    enum class EventType { TURNING };
    using PageCallback = std::function<void(Ref* sender, EventType type)>;

    static constexpr float kFlickSpeed = 500;     ///< points/s: a faster release turns the page
    static constexpr float kTurnDuration = 0.3f;  ///< seconds to settle on a page

    ENGINE_CREATE_FUNC(PageView)
    ~PageView() override;
    bool init() override;
    std::string getTypeName() const override { return "PageView"; }

    /// Appends a page (ignored with a log line when null or already in a parent).
    void addPage(Widget* page);
    /// Inserts a page before `index` (clamped: count appends).
    void insertPage(Widget* page, ssize_t index);
    void removePage(Widget* page);
    void removePageAtIndex(ssize_t index);
    void removeAllPages();
    const std::vector<Widget*>& getPages() const { return pages_; }
    /// The page at `index`, or nullptr.
    Widget* getItem(ssize_t index) const;
    size_t getPageCount() const { return pages_.size(); }

    /// The page shown (or being turned to); -1 without pages.
    ssize_t getCurrentPageIndex() const { return pages_.empty() ? -1 : current_; }
    /// Shows page `index` (clamped) at once; no event.
    void setCurrentPageIndex(ssize_t index);
    /// Turns to page `index` (clamped) over kTurnDuration (or `seconds`); TURNING follows if it changed.
    void scrollToPage(ssize_t index);
    void scrollToPage(ssize_t index, float seconds);
    void scrollToItem(ssize_t index) { scrollToPage(index); }

    using ScrollView::addEventListener;
    /// The page-turn listener (one; a new one replaces it).
    void addEventListener(PageCallback callback) { pageCallback_ = std::move(callback); }

    void setDirection(Direction direction) override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZ) override;
    void addChild(Node* child, int localZ, int tag) override;
    void addChild(Node* child, int localZ, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

  protected:
    PageView() = default;
    void onSizeChanged() override;
    void onDragReleased() override;
    void onTouchReleasedWithoutDrag() override;
    void onMotionFinished(bool wasAutoScroll) override;

  private:
    void layoutPages();
    float pageOffset(ssize_t index) const;

    std::vector<Widget*> pages_;  // children of the inner container
    ssize_t current_ = 0;
    bool turnPending_ = false;
    PageCallback pageCallback_;
};

}  // namespace engine::ui
