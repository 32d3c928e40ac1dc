#pragma once
// The motion model behind ScrollView and PageView: where the content offset goes while a finger drags it,
// after the finger lets go (inertia, bounce back) and during a programmed scroll. It knows nothing of nodes
// or touches; the owner feeds it drag deltas and frame steps and moves its container to position().
//
// Everything advances only in step(dt), so with fixed 1/60 s frames the motion is exactly reproducible,
// and every motion ends within a bounded time: inertia decays exponentially from at most kMaxSpeed,
// an overshoot past the bounds is braked hard and then eased back in kBounceDuration.
//
// Offsets are in points of the owner's space. The allowed range is [minOffset, maxOffset] per axis; an
// axis that does not scroll has min == max.

#include <array>
#include <utility>

#include "engine/base/Math.h"

namespace engine::ui {

class ScrollMotion {
  public:
    enum class Phase { Idle, Dragging, Inertia, AutoScroll };

    static constexpr float kMaxSpeed = 5000;        ///< points/s; faster flicks are capped
    static constexpr float kMinFlingSpeed = 60;     ///< points/s; slower releases start no inertia
    static constexpr float kStopSpeed = 8;          ///< points/s; inertia stops below this
    static constexpr float kFriction = 3;           ///< 1/s; inertia speed decays as e^(-kFriction·t)
    static constexpr float kOutFriction = 25;       ///< 1/s; decay while past the bounds
    static constexpr float kBounceDuration = 0.3f;  ///< seconds to ease back into the bounds
    static constexpr float kMaxOvershoot = 0.25f;   ///< of the view size: how far content may go past a bound
    static constexpr float kVelocityWindow = 0.1f;  ///< seconds of finger movement that set the release speed

    /// The allowed offsets; the current offset is not moved (call settle() for that).
    void setBounds(Vec2 minOffset, Vec2 maxOffset);
    Vec2 minOffset() const { return min_; }
    Vec2 maxOffset() const { return max_; }
    /// The visible size, which limits how far content may overshoot while bouncing.
    void setViewSize(Size size) { view_ = size; }
    /// Which axes follow the finger; movement along the others is dropped.
    void setAxes(bool horizontal, bool vertical) {
        axisX_ = horizontal;
        axisY_ = vertical;
    }
    void setBounceEnabled(bool enabled) { bounce_ = enabled; }
    bool isBounceEnabled() const { return bounce_; }
    void setInertiaEnabled(bool enabled) { inertia_ = enabled; }
    bool isInertiaEnabled() const { return inertia_; }

    Vec2 position() const { return pos_; }
    Phase phase() const { return phase_; }
    bool isMoving() const { return phase_ != Phase::Idle; }
    /// Clamps `p` into the bounds.
    Vec2 clamp(Vec2 p) const;
    bool isOutOfBounds(Vec2 p) const { return !(clamp(p) == p); }

    /// Puts the offset at `p` (clamped) and stops any motion.
    void jumpTo(Vec2 p);
    /// Stops any motion where it is; with `clampIntoBounds` the offset is also pulled into the bounds.
    void stop(bool clampIntoBounds = false);

    /// A finger took hold at simulated time `time` (seconds); motion stops.
    void beginDrag(float time);
    /// The finger moved by `delta` at `time`. Past a bound the movement is halved (with bounce) or
    /// clamped (without). Returns true when the offset changed.
    bool dragBy(Vec2 delta, float time);
    /// The finger let go at `time`: inertia from the finger's recent speed, or a bounce back, or rest.
    void endDrag(float time);
    /// The finger's speed at `time` over the last kVelocityWindow (points/s, capped at kMaxSpeed);
    /// zero when the finger rested longer than the window before `time`.
    Vec2 releaseVelocity(float time) const;

    /// Moves to `target` (clamped) over `duration` seconds, eased out when `attenuated`, else linear.
    /// A duration of 0 or less jumps.
    void scrollTo(Vec2 target, float duration, bool attenuated);
    /// Where a running scroll is going (the current offset when idle).
    Vec2 target() const { return phase_ == Phase::AutoScroll ? to_ : pos_; }

    /// Advances the motion by `dt` seconds. Returns true when the offset changed.
    bool step(float dt);

    /// True once after step() brought a release, inertia or programmed scroll to rest (clears itself).
    bool consumeFinished() { return std::exchange(finished_, false); }
    /// True while the running programmed scroll is a bounce back into the bounds.
    bool isBouncingBack() const { return phase_ == Phase::AutoScroll && bouncing_; }

  private:
    struct Sample {
        float time;
        Vec2 finger;
    };
    void startBounceBack();
    Vec2 rubberBand(Vec2 from, Vec2 delta) const;

    Vec2 min_, max_, pos_;
    Size view_;
    bool bounce_ = true, inertia_ = true, axisX_ = true, axisY_ = true;
    Phase phase_ = Phase::Idle;
    // inertia
    Vec2 velocity_;
    // auto scroll
    Vec2 from_, to_;
    float elapsed_ = 0, duration_ = 0;
    bool attenuated_ = true, bouncing_ = false, finished_ = false;
    // drag: the finger's unconstrained travel, sampled for the release speed
    Vec2 finger_;
    std::array<Sample, 16> samples_{};
    int sampleCount_ = 0, sampleHead_ = 0;
};

}  // namespace engine::ui
