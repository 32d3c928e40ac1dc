/*
 * Stacks widgets from top to bottom in the scroll view's inner container and tracks which one was
 * touched. items_ holds the order, while the items themselves are children of inner_, so each
 * insertion or removal must change both. Such changes, and new margins, gravity or sizes, go
 * through requestLayout, which lays out at once on a running scene and otherwise leaves it to
 * onEnter. update compares item sizes with those of the last layout and repeats it when they
 * differ. Touches reach the selection logic through interceptTouchEvent.
 */
#include "engine/ui/ListView.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/event/Touch.h"

namespace engine::ui {

ListView::~ListView() = default;

bool ListView::init() {
    if (!ScrollView::init()) return false;
    setDirection(Direction::VERTICAL);
    return true;
}

// ---- items
// ----------------------------------------------------------------------------------------------------

bool ListView::acceptItem(Widget* item) const {
    if (!item) {
        log("ListView: refused a null item");
        return false;
    }
    // This also keeps duplicates out, since an item already in the list has a parent.
    if (item->getParent()) {
        log("ListView: refused an item that already has a parent");
        return false;
    }
    return true;
}

void ListView::pushBackCustomItem(Widget* item) {
    insertCustomItem(item, static_cast<ssize_t>(items_.size()));
}

void ListView::insertCustomItem(Widget* item, ssize_t index) {
    if (!acceptItem(item)) return;
    // With three items, index -5 becomes 0 and index 10 becomes 3, which appends.
    index = std::clamp<ssize_t>(index, 0, static_cast<ssize_t>(items_.size()));
    items_.insert(items_.begin() + index, item);
    // The call must name ScrollView: ListView::addChild would send the widget back here without
    // end.
    ScrollView::addChild(item, item->getLocalZOrder(), item->getTag());
    requestLayout();
}

void ListView::forgetItem(Widget* item) {
    // With the selection cleared, getCurSelectedIndex gives -1 and a touch still in progress ends
    // without an ON_SELECTED_ITEM_END event.
    if (selected_ == item) selected_ = nullptr;
}

void ListView::removeItem(ssize_t index) {
    Widget* item = getItem(index);
    if (!item) return;
    // items_ holds plain pointers, so the entry and the selection go before removeChild, which may
    // free the item.
    items_.erase(items_.begin() + index);
    forgetItem(item);
    inner_->removeChild(item, true);
    requestLayout();
}

void ListView::removeLastItem() {
    // On an empty list this passes -1, which removeItem ignores.
    removeItem(static_cast<ssize_t>(items_.size()) - 1);
}

void ListView::removeAllItems() {
    std::vector<Widget*> doomed;
    // Emptying items_ first means that code run by a removal finds no half-removed items in it.
    doomed.swap(items_);
    selected_ = nullptr;
    for (Widget* item : doomed) inner_->removeChild(item, true);
    requestLayout();
}

Widget* ListView::getItem(ssize_t index) const {
    if (index < 0 || index >= static_cast<ssize_t>(items_.size())) return nullptr;
    return items_[static_cast<size_t>(index)];
}

ssize_t ListView::getIndex(const Widget* item) const {
    if (!item) return -1;
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<ssize_t>(it - items_.begin());
}

ssize_t ListView::getCurSelectedIndex() const {
    return getIndex(selected_);
}

void ListView::setItemsMargin(float margin) {
    margin_ = margin;
    requestLayout();
}

void ListView::setGravity(Gravity gravity) {
    gravity_ = gravity;
    requestLayout();
}

// ---- children
// -------------------------------------------------------------------------------------------------

void ListView::addChild(Node* child) {
    addChild(child, child ? child->getLocalZOrder() : 0);
}

void ListView::addChild(Node* child, int localZ) {
    if (auto* w = dynamic_cast<Widget*>(child)) {
        if (!acceptItem(w)) return;
        // The order is set on the widget first because insertCustomItem reads it from there; the
        // tag overload relies on the same.
        w->setLocalZOrder(localZ);
        pushBackCustomItem(w);
    } else {
        ScrollView::addChild(child, localZ);
    }
}

void ListView::addChild(Node* child, int localZ, int tag) {
    if (child) child->setTag(tag);
    addChild(child, localZ);
}

void ListView::addChild(Node* child, int localZ, const std::string& name) {
    if (child) child->setName(name);
    addChild(child, localZ);
}

void ListView::removeChild(Node* child, bool cleanup) {
    // Nodes that are not items, null included, go to ScrollView.
    auto it = std::find(items_.begin(), items_.end(), child);
    if (it == items_.end()) {
        ScrollView::removeChild(child, cleanup);
        return;
    }
    Widget* item = *it;
    items_.erase(it);
    forgetItem(item);
    inner_->removeChild(item, cleanup);
    requestLayout();
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Widget*> doomed;
    doomed.swap(items_);
    selected_ = nullptr;
    for (Widget* item : doomed) inner_->removeChild(item, cleanup);
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    requestLayout();
}

// ---- layout
// ---------------------------------------------------------------------------------------------------

void ListView::setInnerContainerSize(const Size& size) {
    // Kept as a minimum: doLayout may make the container larger, but not smaller than this.
    requestedInner_ = size;
    requestLayout();
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    requestLayout();
}

void ListView::onEnter() {
    // Laying out before the base class enters gives the items their places first.
    if (layoutDirty_) doLayout();
    ScrollView::onEnter();
}

void ListView::requestLayout() {
    // Off the running scene nothing shows the items yet: a list filled item by item is laid out once,
    // when it enters, instead of after every item (which costs the square of the items).
    if (isRunning())
        doLayout();
    else
        layoutDirty_ = true;
}

void ListView::doLayout() {
    // Resizing the container or moving items can lead back to requestLayout; the flag stops that
    // from nesting.
    if (layingOut_ || !inner_) return;
    layingOut_ = true;
    layoutDirty_ = false;
    const Size& view = getContentSize();
    float total = 0;
    layoutSizes_.clear();
    for (Widget* item : items_) {
        Size s = item->getBoundingBox().size;
        layoutSizes_.push_back(s);
        total += s.height;
    }
    // Margins lie only between items: three items 40 high with margin 10 need 120 + 20 = 140.
    if (items_.size() > 1) total += margin_ * static_cast<float>(items_.size() - 1);
    Size innerSize(std::max(view.width, requestedInner_.width),
                   std::max({total, view.height, requestedInner_.height}));
    ScrollView::setInnerContainerSize(innerSize);

    // y grows upward, so placement starts at the top edge. In a container 200 high, those three
    // items get their bottoms at 160, 110 and 60.
    float top = innerSize.height;
    for (Widget* item : items_) {
        Rect box = item->getBoundingBox();
        float left = gravity_ == Gravity::LEFT    ? 0
                     : gravity_ == Gravity::RIGHT ? innerSize.width - box.size.width
                                                  : (innerSize.width - box.size.width) * 0.5f;
        float bottom = top - box.size.height;
        // Shifting by the distance between the current and the wanted box works for any anchor or
        // scale: a box at y 30 wanted at 160 moves up by 130.
        item->setPosition(item->getPosition() + Vec2(left - box.origin.x, bottom - box.origin.y));
        top = bottom - margin_;
    }
    layingOut_ = false;
}

void ListView::update(float dt) {
    ScrollView::update(dt);
    // items may change size after they were added
    bool changed = layoutDirty_ || layoutSizes_.size() != items_.size();
    // The index is valid in both vectors, because a difference in their lengths has already set
    // changed and skips the loop.
    for (size_t i = 0; !changed && i < items_.size(); ++i) {
        changed = !(items_[i]->getBoundingBox().size == layoutSizes_[i]);
    }
    if (changed) doLayout();
}

Vec2 ListView::offsetForItem(ssize_t index, const Vec2& ratio, const Vec2& anchor) {
    // The caller must have checked the index and run doLayout, or the item may be null or its box
    // outdated.
    Widget* item = getItem(index);
    Rect box = item->getBoundingBox();
    Vec2 point(box.origin.x + box.size.width * anchor.x, box.origin.y + box.size.height * anchor.y);
    const Size& view = getContentSize();
    // The container position that brings the item's point to the view's point: with a view 200
    // high, ratio 0.5 and a point at y 380, it is 100 - 380 = -280 before clamping.
    return motion_.clamp(Vec2(view.width * ratio.x, view.height * ratio.y) - point);
}

void ListView::jumpToItem(ssize_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) {
    if (!getItem(index)) return;
    // requestLayout would only set the flag off the running scene, and the offset would then come
    // from old boxes.
    doLayout();
    setInnerContainerPosition(offsetForItem(index, positionRatioInView, itemAnchorPoint));
}

void ListView::scrollToItem(ssize_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float seconds) {
    if (!getItem(index)) return;
    doLayout();
    motion_.scrollTo(offsetForItem(index, positionRatioInView, itemAnchorPoint), seconds, true);
    applyMotionPosition();
}

// ---- selection
// ------------------------------------------------------------------------------------------------

void ListView::emitSelection(EventType type) {
    if (!selectionCallback_) return;
    // The callback may release the list or replace the stored callback, so both are held locally
    // during the call.
    RefPtr<ListView> keep(this);
    SelectionCallback callback = selectionCallback_;
    callback(this, type);
}

void ListView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    RefPtr<ListView> keep(this);
    ScrollView::interceptTouchEvent(type, sender, touch);
    if (type == TouchEventType::BEGAN) {
        if (!touch || !isTouchable()) return;
        if (selectionPending_ && touch->getSerial() == selectionTouch_) return;  // a second source
        Widget* item = nullptr;
        if (sender != this) {
            // Climbs from the touched widget to the direct child of the container, so a button
            // inside a row selects the row. If the climb runs out of parents, the search finds
            // nothing.
            const Node* n = sender;
            while (n && n->getParent() != inner_) n = n->getParent();
            auto it = std::find(items_.begin(), items_.end(), n);
            if (it != items_.end()) item = *it;
        } else {
            // The list itself was touched, so the item is found by position; where boxes overlap,
            // the earlier item wins.
            Vec2 p = inner_->convertToNodeSpace(touch->getLocation());
            for (Widget* w : items_) {
                if (w->isVisible() && w->getBoundingBox().containsPoint(p)) {
                    item = w;
                    break;
                }
            }
        }
        // A touch that hits no item leaves the previous selection in place.
        if (!item) return;
        selected_ = item;
        selectionTouch_ = touch->getSerial();
        selectionSender_ = sender;
        selectionPending_ = true;
        emitSelection(EventType::ON_SELECTED_ITEM_START);
        return;
    }
    if (type == TouchEventType::MOVED || !selectionPending_) return;
    // Only the sender and touch that started the selection may finish it; without a touch, the
    // sender alone decides.
    if (sender != selectionSender_ || (touch && touch->getSerial() != selectionTouch_)) return;
    selectionPending_ = false;
    selectionSender_ = nullptr;
    // A drag or a cancelled touch sends no end event, yet the item stays selected.
    if (type == TouchEventType::ENDED && !wasLastTouchDrag() && selected_) {
        emitSelection(EventType::ON_SELECTED_ITEM_END);
    }
}

}  // namespace engine::ui
