/*
 * Keeps pages in a row inside the scroll view's container and shows page i by moving the container
 * to minus i view widths. Changes to the page list or view size go through layoutPages(), which
 * places the pages and lines the container up with current_ again. A released drag picks a target
 * page and hands it to scrollToPage(), which updates current_ at the start of the turn, not at its
 * end. turnPending_ carries the fact that a turn is owed an event until onMotionFinished() reports
 * it.
 */
#include "engine/ui/PageView.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine::ui {

PageView::~PageView() = default;

bool PageView::init() {
    if (!ScrollView::init()) return false;
    // The base method is called by name because this class's own setDirection() changes nothing.
    ScrollView::setDirection(Direction::HORIZONTAL);
    setInertiaScrollEnabled(false);
    setBounceEnabled(true);
    setScrollBarEnabled(false);
    return true;
}

void PageView::setDirection(Direction direction) {
    if (direction != Direction::HORIZONTAL) log("PageView: only horizontal pages are supported");
}

// Pages further right need the content further left: with a 320 wide view, page 2 is shown at
// offset -640.
float PageView::pageOffset(ssize_t index) const {
    return -static_cast<float>(index) * getContentSize().width;
}

Widget* PageView::getItem(ssize_t index) const {
    if (index < 0 || index >= static_cast<ssize_t>(pages_.size())) return nullptr;
    return pages_[static_cast<size_t>(index)];
}

// ---- pages
// ----------------------------------------------------------------------------------------------------

void PageView::addPage(Widget* page) {
    insertPage(page, static_cast<ssize_t>(pages_.size()));
}

void PageView::insertPage(Widget* page, ssize_t index) {
    if (!page) {
        log("PageView: refused a null page");
        return;
    }
    if (page->getParent()) {
        log("PageView: refused a page that already has a parent");
        return;
    }
    index = std::clamp<ssize_t>(index, 0, static_cast<ssize_t>(pages_.size()));
    pages_.insert(pages_.begin() + index, page);
    // The base call is needed: this class's addChild() would send the widget back to insertPage().
    ScrollView::addChild(page, page->getLocalZOrder(), page->getTag());
    // the shown page stays shown
    if (pages_.size() > 1 && index <= current_) ++current_;
    layoutPages();
}

void PageView::removePage(Widget* page) {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end()) return;
    ssize_t index = it - pages_.begin();
    // The page leaves the list before removeChild() can destroy it, so pages_ holds no dangling
    // pointer.
    pages_.erase(it);
    inner_->removeChild(page, true);
    // Removing page 0 while page 2 is shown makes the index 1, still the same page. If the shown
    // page itself goes, its successor takes over the index, or the new last page when there is
    // none; an empty list gives 0.
    if (index < current_) --current_;
    current_ =
        std::clamp<ssize_t>(current_, 0, std::max<ssize_t>(0, static_cast<ssize_t>(pages_.size()) - 1));
    layoutPages();
}

void PageView::removePageAtIndex(ssize_t index) {
    if (Widget* page = getItem(index)) removePage(page);
}

void PageView::removeAllPages() {
    std::vector<Widget*> doomed;
    doomed.swap(pages_);
    for (Widget* page : doomed) inner_->removeChild(page, true);
    current_ = 0;
    turnPending_ = false;
    layoutPages();
}

void PageView::addChild(Node* child) {
    addChild(child, child ? child->getLocalZOrder() : 0);
}

void PageView::addChild(Node* child, int localZ) {
    if (auto* w = dynamic_cast<Widget*>(child)) {
        // Set first, because insertPage() reads the z order back from the page.
        w->setLocalZOrder(localZ);
        addPage(w);
    } else {
        ScrollView::addChild(child, localZ);
    }
}

void PageView::addChild(Node* child, int localZ, int tag) {
    if (child) child->setTag(tag);
    addChild(child, localZ);
}

void PageView::addChild(Node* child, int localZ, const std::string& name) {
    if (child) child->setName(name);
    addChild(child, localZ);
}

void PageView::removeChild(Node* child, bool cleanup) {
    if (std::find(pages_.begin(), pages_.end(), child) != pages_.end()) {
        removePage(static_cast<Widget*>(child));
        return;
    }
    ScrollView::removeChild(child, cleanup);
}

void PageView::removeAllChildrenWithCleanup(bool cleanup) {
    removeAllPages();
    ScrollView::removeAllChildrenWithCleanup(cleanup);
}

void PageView::onSizeChanged() {
    ScrollView::onSizeChanged();
    layoutPages();
}

void PageView::layoutPages() {
    if (!inner_) return;
    const Size& view = getContentSize();
    for (size_t i = 0; i < pages_.size(); ++i) {
        Widget* page = pages_[i];
        if (page->getContentSize() == Size::ZERO) page->setContentSize(view);
        Rect box = page->getBoundingBox();
        Vec2 slot(static_cast<float>(i) * view.width, 0);
        // Moving by the difference between slot and box works for any anchor point. A 300 wide
        // page anchored at its centre and positioned at x 0 has its box at -150; for slot 300 it
        // moves by 450.
        page->setPosition(page->getPosition() + (slot - box.origin));
    }
    ScrollView::setInnerContainerSize(Size(view.width * static_cast<float>(pages_.size()), view.height));
    // A running drag or turn is left alone, so a layout in the middle of it causes no jump.
    if (!isScrolling()) setInnerContainerPosition({pageOffset(current_), inner_->getPositionY()});
}

// ---- turning
// --------------------------------------------------------------------------------------------------

void PageView::setCurrentPageIndex(ssize_t index) {
    if (pages_.empty()) return;
    current_ = std::clamp<ssize_t>(index, 0, static_cast<ssize_t>(pages_.size()) - 1);
    turnPending_ = false;
    setInnerContainerPosition({pageOffset(current_), inner_->getPositionY()});
}

void PageView::scrollToPage(ssize_t index) {
    scrollToPage(index, kTurnDuration);
}

void PageView::scrollToPage(ssize_t index, float seconds) {
    if (pages_.empty()) return;
    index = std::clamp<ssize_t>(index, 0, static_cast<ssize_t>(pages_.size()) - 1);
    // Only ever set here, not cleared: a turn caught by a finger and then finished on the same
    // page still reports its event.
    if (index != current_) turnPending_ = true;
    current_ = index;
    motion_.scrollTo({pageOffset(current_), inner_->getPositionY()}, seconds, true);
    applyMotionPosition();
    // A duration of 0 jumps without any frame step to signal the end, so completion is reported
    // here.
    if (!motion_.isMoving()) onMotionFinished(true);
}

void PageView::onDragReleased() {
    if (pages_.empty()) {
        ScrollView::onDragReleased();
        return;
    }
    float w = getContentSize().width;
    Vec2 v = motion_.releaseVelocity(clock());
    // > 0: the content went left, towards the next page
    float moved = pageOffset(current_) - inner_->getPositionX();
    ssize_t target = current_;
    if (w > 0) {
        // With 400 wide pages, a drag of 220 turns, and one of 50 turns only if flicked the same
        // way faster than kFlickSpeed. The target may lie one past either end; scrollToPage()
        // clamps it, giving a snap back.
        if (moved > w * 0.5f || (moved > 0 && v.x < -kFlickSpeed)) {
            target = current_ + 1;
        } else if (moved < -w * 0.5f || (moved < 0 && v.x > kFlickSpeed)) {
            target = current_ - 1;
        }
    }
    // stop() replaces endDrag(), which could start a bounce back of its own.
    motion_.stop();
    scrollToPage(target);
}

void PageView::onTouchReleasedWithoutDrag() {
    // a finger that stopped a turn half way and let go: finish on the page being turned to
    if (!pages_.empty() && inner_->getPositionX() != pageOffset(current_)) scrollToPage(current_);
}

void PageView::onMotionFinished(bool wasAutoScroll) {
    ScrollView::onMotionFinished(wasAutoScroll);
    if (!turnPending_ || motion_.isMoving()) return;
    // Cleared before the callback, so a listener that starts another turn has that one reported
    // too.
    turnPending_ = false;
    if (!pageCallback_) return;
    // The listener may release this view or replace itself; the reference and the copied callback
    // keep both alive until the call returns.
    RefPtr<PageView> keep(this);
    PageCallback callback = pageCallback_;
    callback(this, EventType::TURNING);
}

}  // namespace engine::ui
