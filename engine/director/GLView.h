#pragma once
// GLView: the surface the game draws on and the source of its input.
//
// Spaces. Frame pixels have their origin at the top-left corner, y down (like a window). Design points
// have their origin at the bottom-left, y up; the design resolution is the size of the space the game is
// laid out in (720 × 1280).
//
// Policies. Under ResolutionPolicy::EXPAND the design area is scaled uniformly by the limiting dimension
// (scale = min(frame width / design width, frame height / design height)) and centred in the frame, its
// corners on whole pixels; the frame's other axis shows design space beyond the design area, so the
// visible area (getVisibleOrigin, getVisibleSize) is the whole frame in design points and may start below
// zero. Nothing is stretched and no bars are left: what should reach the screen's edges is placed by the
// visible area. Under EXACT_FIT the design area is stretched over the whole frame, each axis on its own.
//
// Input. Hosts call handleTouchesBegin/Move/End/Cancel and handleKey with frame coordinates as input
// arrives; the events are queued and dispatched by the Director at the start of the next frame, in
// arrival order, through the event dispatcher.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/event/KeyCode.h"

namespace engine {

class EventDispatcher;
class Touch;

enum class ResolutionPolicy {
    /// Stretch the design area over the whole frame (x and y scale independently).
    EXACT_FIT,
    /// Scale uniformly so the whole design area shows, centred; the visible area grows on the other axis.
    EXPAND,
};

class GLView : public Ref {
  public:
    ~GLView() override;

    /// Frame size in pixels.
    const Size& getFrameSize() const { return frameSize_; }
    virtual void setFrameSize(float width, float height);

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    /// The part of the design space the frame shows, in design points: the design area itself under
    /// EXACT_FIT; under EXPAND the whole frame, at least the design area, its origin at or below zero.
    Size getVisibleSize() const { return visibleSize_; }
    Vec2 getVisibleOrigin() const { return visibleOrigin_; }
    Rect getVisibleRect() const { return {visibleOrigin_, visibleSize_}; }
    /// Frame pixels per design point.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    /// Counts changes of the frame size or the design resolution, so users of the sizes above can tell
    /// when to place things again.
    uint64_t getGeometryVersion() const { return geometryVersion_; }
    /// Called right after every such change (the Director listens; one listener, empty: none).
    void setGeometryListener(std::function<void()> listener) { geometryListener_ = std::move(listener); }

    /// Frame pixel (y down) → design point (y up), and back.
    Vec2 convertFrameToDesign(const Vec2& framePoint) const;
    Vec2 convertDesignToFrame(const Vec2& designPoint) const;
    /// The transform the renderer uses: design points → frame pixels (y flipped).
    AffineTransform getDesignToFrameTransform() const;

    // ---- input from the host (frame coordinates)
    // -----------------------------------------------------------
    void handleTouchesBegin(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesMove(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesEnd(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesCancel(int count, const int ids[], const float xs[], const float ys[]);
    void handleKey(KeyCode key, bool pressed);
    /// Number of queued input events.
    size_t getPendingInputCount() const { return pending_.size(); }
    /// Number of touches currently down.
    size_t getActiveTouchCount() const { return active_.size(); }

    /// Dispatches the queued input in order (the Director calls it). With `deliver` false the touches
    /// are tracked but no listener hears them (scene transitions).
    void dispatchPendingInput(EventDispatcher* dispatcher, bool deliver = true);
    /// Ends every active touch as cancelled and drops queued input.
    void cancelAllTouches(EventDispatcher* dispatcher);

    // ---- host hooks
    // -------------------------------------------------------------------------------------------
    /// Polls the platform for input (a window host reads its events here). Default: nothing.
    virtual void pollEvents() {}
    /// Presents the last frame. Default: nothing.
    virtual void swapBuffers() {}
    /// Whether the user asked to close the view.
    virtual bool windowShouldClose() const { return false; }
    virtual void end() {}

  protected:
    GLView() = default;
    void geometryChanged();
    void updateScale();

  private:
    struct PendingInput {
        int phase = 0;  // 0 began, 1 moved, 2 ended, 3 cancelled, 4 key
        std::vector<int> ids;
        std::vector<Vec2> points;  // frame pixels
        KeyCode key = KeyCode::NONE;
        bool pressed = false;
    };
    void queueTouches(int phase, int count, const int ids[], const float xs[], const float ys[]);

    Size frameSize_{720, 1280};
    Size designSize_{720, 1280};
    ResolutionPolicy policy_ = ResolutionPolicy::EXACT_FIT;
    float scaleX_ = 1, scaleY_ = 1;
    float offsetX_ = 0, offsetY_ = 0;  // frame pixels from the frame's left and bottom to the design area
    Size visibleSize_{720, 1280};
    Vec2 visibleOrigin_;
    uint64_t geometryVersion_ = 0;
    std::function<void()> geometryListener_;
    std::vector<PendingInput> pending_;
    std::vector<Touch*> active_;  // retained
};

}  // namespace engine
