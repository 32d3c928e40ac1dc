/*
 * Follows one touch per widget from press to release and turns it into highlight, listener events
 * and a click. Two flags carry the state: tracking_ says a touch is held, and cancelled_ says its
 * press is over although the touch is still followed. While cancelled_ is set the widget's
 * listener hears nothing more, but propagateTouchEvent() still passes each step on to the
 * containers.
 */
#include "engine/ui/TouchBehaviour.h"

#include "engine/base/Ref.h"
#include "engine/event/Touch.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

using Type = Widget::TouchEventType;

bool TouchBehaviour::owns(const Touch* touch) const {
    return tracking_ && touch && touch->getId() == touchId_;
}

bool TouchBehaviour::inside(const Widget& widget, const Touch* touch) const {
    Vec2 p = touch->getLocation();
    // The clipping test rejects points on a part of the widget that a surrounding container cuts
    // off.
    return widget.isTouchable() && widget.hitTest(p) && widget.isClippingParentContainsPoint(p);
}

bool TouchBehaviour::began(Widget& widget, Touch* touch) {
    if (!touch || tracking_) return false;  // one touch at a time
    if (!inside(widget, touch)) return false;
    RefPtr<Widget> keep(&widget);  // listeners may remove the widget
    tracking_ = true;
    cancelled_ = false;
    touchId_ = touch->getId();
    widget.touchBegan_ = touch->getLocation();
    widget.touchMoved_ = widget.touchBegan_;
    widget.setHighlighted(true);
    widget.propagateTouchEvent(Type::BEGAN, touch);
    // A container may have cancelled the press, or the widget may have been abandoned, during the
    // propagation above; the listener then gets no BEGAN.
    if (!cancelled_ && tracking_) widget.emitTouchEvent(Type::BEGAN);
    return true;
}

void TouchBehaviour::moved(Widget& widget, Touch* touch) {
    if (!owns(touch)) return;
    RefPtr<Widget> keep(&widget);
    widget.touchMoved_ = touch->getLocation();
    // disabled or hidden while held: the press is over
    if (!cancelled_ && !widget.isTouchable()) cancelPress(widget);
    widget.propagateTouchEvent(Type::MOVED, touch);
    if (cancelled_ || !tracking_) return;
    widget.setHighlighted(inside(widget, touch));
    widget.emitTouchEvent(Type::MOVED);
}

void TouchBehaviour::ended(Widget& widget, Touch* touch) {
    if (!owns(touch)) return;
    RefPtr<Widget> keep(&widget);
    // Cleared before listeners run, so cancelPress() or abandon() called from one of them does
    // nothing.
    tracking_ = false;
    widget.touchEnded_ = touch->getLocation();
    if (!cancelled_) {
        bool over = inside(widget, touch);
        widget.setHighlighted(false);
        if (over) {
            widget.emitTouchEvent(Type::ENDED);
            widget.emitClick();
        } else {
            widget.emitTouchEvent(Type::CANCELED);
        }
    }
    cancelled_ = false;
    widget.propagateTouchEvent(Type::ENDED, touch);
}

void TouchBehaviour::cancelled(Widget& widget, Touch* touch) {
    if (!owns(touch)) return;
    RefPtr<Widget> keep(&widget);
    tracking_ = false;
    widget.touchEnded_ = touch->getLocation();
    if (!cancelled_) {
        widget.setHighlighted(false);
        widget.emitTouchEvent(Type::CANCELED);
    }
    cancelled_ = false;
    widget.propagateTouchEvent(Type::CANCELED, touch);
}

void TouchBehaviour::cancelPress(Widget& widget) {
    if (!tracking_ || cancelled_) return;
    RefPtr<Widget> keep(&widget);
    // Set before the listener is called, so a nested cancelPress() returns at once and CANCELED is
    // sent once.
    cancelled_ = true;
    widget.setHighlighted(false);
    widget.emitTouchEvent(Type::CANCELED);
}

void TouchBehaviour::abandon(Widget& widget) {
    if (!tracking_) return;
    tracking_ = false;
    cancelled_ = false;
    widget.setHighlighted(false);
    // No touch object is at hand here, so containers must accept null with CANCELED.
    widget.propagateTouchEvent(Type::CANCELED, nullptr);
}

}  // namespace engine::ui
