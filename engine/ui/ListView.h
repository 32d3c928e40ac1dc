#pragma once
// ListView: a vertical scroll view whose items are stacked top to bottom, `itemsMargin` points apart.
//
// Items are widgets owned by the list (children of its inner container); getItems() lists them in order.
// Each item keeps its own size; it is placed by its bounding box, centred horizontally by default
// (setGravity). The inner container follows the items: its height is the larger of the items' total, the
// view's height and the height a caller last asked for with setInnerContainerSize(). On a running scene
// the list lays the items out again at once after every change of the items and, each frame, when an
// item's size changed. Changes made while the list is not running (a list being filled before its scene
// starts) are laid out once, when it enters the running scene, or earlier at doLayout(), jumpToItem() or
// scrollToItem(); so filling a list of n items costs n, not n squared.
//
// Selection. A tap on an item — a touch that begins and ends on it without becoming a drag, whether it
// lands on the item itself or on a widget inside it — reports ON_SELECTED_ITEM_START when it goes down
// and ON_SELECTED_ITEM_END when it is released; getCurSelectedIndex() is the item's index at the moment
// of asking, so it stays right when items are inserted or removed above it. A drag reports START only.
//
// Positions in jumpToItem / scrollToItem are fractions: `positionRatioInView` of the view's size from
// its bottom-left corner, `itemAnchorPoint` of the item's size from its bottom-left corner.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine::ui {

class ListView : public ScrollView {
  public:
    enum class Gravity { LEFT, RIGHT, CENTER_HORIZONTAL };
    enum class EventType { ON_SELECTED_ITEM_START, ON_SELECTED_ITEM_END };
    using SelectionCallback = std::function<void(Ref* sender, EventType type)>;

    ENGINE_CREATE_FUNC(ListView)
    ~ListView() override;
    bool init() override;
    std::string getTypeName() const override { return "ListView"; }

    // ---- items
    // ------------------------------------------------------------------------------------------------
    /// Appends `item` (ignored with a log line when null or already in a parent).
    void pushBackCustomItem(Widget* item);
    /// Inserts `item` before index `index` (clamped to 0 … count: count appends).
    void insertCustomItem(Widget* item, ssize_t index);
    /// Removes the item at `index` (with cleanup); out of range: nothing.
    void removeItem(ssize_t index);
    void removeLastItem();
    void removeAllItems();
    /// The item at `index`, or nullptr when out of range.
    Widget* getItem(ssize_t index) const;
    /// The index of `item`, or -1.
    ssize_t getIndex(const Widget* item) const;
    const std::vector<Widget*>& getItems() const { return items_; }

    void setItemsMargin(float margin);
    float getItemsMargin() const { return margin_; }
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return gravity_; }

    /// Index of the item under the last tap (START), or -1 when none or it was removed.
    ssize_t getCurSelectedIndex() const;

    /// Puts the point `itemAnchorPoint` of item `index` at `positionRatioInView` of the view, clamped to
    /// the scroll range (as far as the list can go). Out of range: nothing.
    void jumpToItem(ssize_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    /// The same over `seconds`, eased out.
    void scrollToItem(ssize_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                      float seconds = 1.f);
    /// Lays the items out now (normally automatic).
    void doLayout();

    using ScrollView::addEventListener;
    /// The selection listener (one; a new one replaces it).
    void addEventListener(SelectionCallback callback) { selectionCallback_ = std::move(callback); }

    // ---- children: a widget added as a child becomes an item
    // ------------------------------------------------
    void addChild(Node* child) override;
    void addChild(Node* child, int localZ) override;
    void addChild(Node* child, int localZ, int tag) override;
    void addChild(Node* child, int localZ, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void setInnerContainerSize(const Size& size) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;
    void update(float dt) override;
    void onEnter() override;

  protected:
    ListView() = default;
    void onSizeChanged() override;

  private:
    /// Lays out now when running, else marks the layout due (see the header comment).
    void requestLayout();
    bool acceptItem(Widget* item) const;
    void forgetItem(Widget* item);
    Vec2 offsetForItem(ssize_t index, const Vec2& ratio, const Vec2& anchor);
    void emitSelection(EventType type);

    std::vector<Widget*> items_;     // children of the inner container
    std::vector<Size> layoutSizes_;  // item sizes at the last layout
    float margin_ = 0;
    Gravity gravity_ = Gravity::CENTER_HORIZONTAL;
    Size requestedInner_;
    Widget* selected_ = nullptr;               // an item, or null
    uint64_t selectionTouch_ = 0;              // serial of the touch that selected it
    const Widget* selectionSender_ = nullptr;  // compared only, never dereferenced
    bool selectionPending_ = false;
    SelectionCallback selectionCallback_;
    bool layingOut_ = false;
    bool layoutDirty_ = false;
};

}  // namespace engine::ui
