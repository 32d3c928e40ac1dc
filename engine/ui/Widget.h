#pragma once
// Widget: the base of the UI kit — a node that can be pressed.
//
// Touch behaviour. One routine (engine/ui/TouchBehaviour.h) serves every widget; subclasses only draw.
// A touch-enabled widget registers a one-by-one touch listener with scene-graph priority, so the widget
// drawn on top is asked first. A touch begins on the widget when the widget is enabled, touch-enabled,
// visible together with all its ancestors, running, and the touch point lies inside its content
// rectangle and inside the clip of every clipping ancestor (see isClippingParentContainsPoint). Such a
// touch is swallowed by default (setSwallowTouches), then reported to the touch-event listener:
//   BEGAN    the touch went down on the widget (the widget becomes highlighted);
//   MOVED    the touch moved; the highlight follows whether it is still over the widget;
//   ENDED    it was released over the widget — the click listener runs right after;
//   CANCELED it was released elsewhere, the dispatcher cancelled it, the widget was disabled or hidden
//            meanwhile, or a scroll container ancestor took the touch over as a drag.
// Each event also goes to the widget ancestors (interceptTouchEvent), so a scroll view can turn a drag
// that started on a button into a scroll; setPropagateTouchEvents(false) stops that.
//
// Drawing. Widgets draw through internal child nodes ("renderers": images, titles) at local z
// kRendererZOrder, below every child a caller adds; removeAllChildren() keeps them. Subclasses switch
// their look in the onPressStateChangedTo…() hooks.
//
// Size. By default (ignoreContentAdaptWithSize(true)) image widgets take the size of their image; once a
// caller sets a content size, or enables nine-patch stretching, the image is stretched to that size.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {
class EventListenerTouchOneByOne;
class Event;
class Touch;
}  // namespace engine

namespace engine::ui {

/// Where an image name points: an image file (through the file utilities and the texture cache) or a
/// frame of the shared sprite-frame cache.
enum class TextureResType { LOCAL = 0, PLIST = 1 };

class TouchBehaviour;

class Widget : public Node {
  public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    /// Press states that drive a widget's look.
    enum class BrightStyle { NONE, NORMAL, HIGHLIGHT };

    using TouchEventCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;

    /// Local z of internal renderers: below anything a caller adds.
    static constexpr int kRendererZOrder = -(1 << 30);

    ENGINE_CREATE_FUNC(Widget)
    ~Widget() override;
    bool init() override;
    std::string getTypeName() const override { return "Widget"; }

    // ---- state --------------------------------------------------------------------------------------------
    /// A disabled widget takes no touches and shows its disabled look (setBright(false)). Disabling a
    /// widget while it is pressed cancels the press. Default true.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    /// Normal look (true) or disabled look (false) without changing whether touches are taken.
    virtual void setBright(bool bright);
    bool isBright() const { return bright_; }
    /// Whether the widget listens to touches (default false; Button and scroll containers: true).
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    /// Whether a touch that began on the widget is hidden from the widgets below (default true).
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallowTouches_; }
    /// Whether the widget's touch events also go to its widget ancestors (default true).
    void setPropagateTouchEvents(bool propagate) { propagateTouchEvents_ = propagate; }
    bool isPropagateTouchEvents() const { return propagateTouchEvents_; }
    /// The pressed look; set by the touch routine while a touch is held over the widget.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }

    // ---- listeners (each setter replaces the previous listener; pass nullptr to remove) ------------------
    void addTouchEventListener(TouchEventCallback callback) { touchCallback_ = std::move(callback); }
    /// Runs after ENDED, when a press is released over the widget.
    void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }

    // ---- hit testing --------------------------------------------------------------------------------------
    /// Whether `worldPoint` (design points) lies inside the content rectangle (edges included).
    virtual bool hitTest(const Vec2& worldPoint) const;
    /// Whether `worldPoint` lies inside the clip of every clipping ancestor: a Layout (ScrollView, ...)
    /// with clipping enabled clips to its content rectangle; an engine ClippingNode is approximated by its
    /// stencil's bounding box (not inverted) and does not restrict when inverted.
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;
    /// Enabled, touch-enabled, running, and visible together with all ancestors.
    bool isTouchable() const;
    /// Locations (design points) of the current or last touch.
    const Vec2& getTouchBeganPosition() const { return touchBegan_; }
    const Vec2& getTouchMovePosition() const { return touchMoved_; }
    const Vec2& getTouchEndPosition() const { return touchEnded_; }

    // ---- the touch routine (public so subclasses and tests may hook it; call the base) -------------------
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    /// Ends the current press as CANCELED at once; later moves and the release of that touch still reach
    /// the ancestors but not this widget's listeners. Used by scroll containers taking over a drag.
    void cancelPress();
    /// Whether a touch is being tracked by this widget (pressed, possibly cancelled).
    bool isPressTracking() const;
    /// Called with every touch event of a descendant widget `sender` (and, for scroll containers, their
    /// own). Empty in Widget.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);

    // ---- size ---------------------------------------------------------------------------------------------
    void setContentSize(const Size& size) override;
    /// true: the size follows the widget's image; false: the image is stretched to the content size.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return ignoreSize_; }

    // ---- children -----------------------------------------------------------------------------------------
    /// Removes every child a caller added; internal renderers stay.
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;

    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;

  protected:
    Widget();

    /// Look hooks, called when the press state or brightness changes.
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    /// Called after the content size changed; lay out the renderers here.
    virtual void onSizeChanged() {}
    /// The size the image would like (ignoreContentAdaptWithSize(true) takes it); zero by default.
    virtual Size getVirtualRendererSize() const { return Size::ZERO; }
    /// Applies the image's size while the size follows the image.
    void updateContentSizeFromRenderer();
    /// Adds an internal renderer child at kRendererZOrder (+ order) so it stays below caller children.
    void addRenderer(Node* renderer, int order = 0);
    /// Removes an internal renderer (with cleanup).
    void removeRenderer(Node* renderer);
    /// Sets the content size without marking it as set by a caller.
    void setContentSizeInternal(const Size& size);
    /// Re-applies the look for the current state (normal / pressed / disabled).
    void refreshLook();

  private:
    friend class TouchBehaviour;
    void emitTouchEvent(TouchEventType type);
    void emitClick();
    void propagateTouchEvent(TouchEventType type, Touch* touch);
    void updateListener();

    std::unique_ptr<TouchBehaviour> behaviour_;
    std::vector<Node*> renderers_;                    // internal children (retained as children)
    EventListenerTouchOneByOne* listener_ = nullptr;  // retained while registered
    TouchEventCallback touchCallback_;
    ClickCallback clickCallback_;
    Vec2 touchBegan_, touchMoved_, touchEnded_;
    bool enabled_ = true, bright_ = true, touchEnabled_ = false, swallowTouches_ = true;
    bool propagateTouchEvents_ = true, highlighted_ = false, ignoreSize_ = true, settingSize_ = false;
    BrightStyle brightStyle_ = BrightStyle::NONE;
};

}  // namespace engine::ui
