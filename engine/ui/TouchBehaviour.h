#pragma once
// The one press routine every widget runs (see Widget.h for the events it produces). It keeps the state of
// the touch a widget is tracking and decides BEGAN / MOVED / ENDED / CANCELED, the highlight and the click;
// the widget only draws what the routine decides.
//
// Every event of the tracked touch is handed, in this order, to the widget's own interceptTouchEvent()
// and to those of its widget ancestors (nearest first), so scroll containers see drags that begin on
// their content. BEGAN and MOVED reach the containers before the widget's listener (a container may
// cancel the press first); ENDED and CANCELED reach them after it.

namespace engine {
class Touch;
}

namespace engine::ui {

class Widget;

class TouchBehaviour {
  public:
    /// A touch went down. Returns true when the widget takes it (the listener then swallows it if set).
    bool began(Widget& widget, Touch* touch);
    void moved(Widget& widget, Touch* touch);
    void ended(Widget& widget, Touch* touch);
    void cancelled(Widget& widget, Touch* touch);
    /// Ends the current press as CANCELED; the touch stays tracked so containers see the rest of it.
    void cancelPress(Widget& widget);
    /// The widget left the scene while tracking: forget the touch; its containers get CANCELED.
    void abandon(Widget& widget);

    bool isTracking() const { return tracking_; }
    bool isCancelled() const { return cancelled_; }

  private:
    bool owns(const Touch* touch) const;
    bool inside(const Widget& widget, const Touch* touch) const;

    bool tracking_ = false;
    bool cancelled_ = false;
    int touchId_ = -1;
};

}  // namespace engine::ui
