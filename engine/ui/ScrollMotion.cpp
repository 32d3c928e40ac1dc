/*
 * Computes a scroll offset over time as a small state machine. Drag deltas move the offset
 * directly and are also sampled, so that endDrag() can turn the finger's recent speed into
 * inertia, a bounce back or rest. step() then advances inertia or a timed scroll, and inertia that
 * ends outside the bounds passes into a timed scroll back. finished_ is raised when such motion
 * comes to rest and waits for the owner to consume it.
 */
#include "engine/ui/ScrollMotion.h"

#include <cmath>

namespace engine::ui {

namespace {

constexpr float kMinSpan = 1.f / 120;  // never divide finger travel by less than half a frame

float clampAxis(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}

// One axis of a drag step: inside the bounds the content follows the finger, past a bound it follows at
// half speed (with bounce) up to `limit` beyond, or stops at the bound (without bounce).
float dragAxis(float p, float d, float lo, float hi, float limit, bool bounce) {
    float n = p + d;
    if (!bounce) {
        // content already outside (after a resize) may move back in but never further out
        if (p > hi) return std::min(n, p);
        if (p < lo) return std::max(n, p);
        return clampAxis(n, lo, hi);
    }
    // Only the part beyond the bound is halved: from -10 with bound 0, a move of 30 gives 10.
    // Movement back inwards keeps full speed. The inner max with p keeps content already past the
    // limit from jumping back.
    if (d > 0 && n > hi) {
        float start = std::max(p, hi);
        n = std::min(start + (n - start) * 0.5f, std::max(p, hi + limit));
    } else if (d < 0 && n < lo) {
        float start = std::min(p, lo);
        n = std::max(start + (n - start) * 0.5f, std::min(p, lo - limit));
    }
    return n;
}

float easeOutCubic(float t) {
    float u = 1 - t;
    return 1 - u * u * u;
}

}  // namespace

void ScrollMotion::setBounds(Vec2 minOffset, Vec2 maxOffset) {
    min_ = {std::min(minOffset.x, maxOffset.x), std::min(minOffset.y, maxOffset.y)};
    max_ = {std::max(minOffset.x, maxOffset.x), std::max(minOffset.y, maxOffset.y)};
    // A running scroll must not end outside the new bounds; the current offset stays as it is.
    if (phase_ == Phase::AutoScroll) to_ = clamp(to_);
}

Vec2 ScrollMotion::clamp(Vec2 p) const {
    return {clampAxis(p.x, min_.x, max_.x), clampAxis(p.y, min_.y, max_.y)};
}

void ScrollMotion::jumpTo(Vec2 p) {
    pos_ = clamp(p);
    phase_ = Phase::Idle;
    velocity_ = {};
    bouncing_ = false;
}

void ScrollMotion::stop(bool clampIntoBounds) {
    if (clampIntoBounds) pos_ = clamp(pos_);
    phase_ = Phase::Idle;
    velocity_ = {};
    bouncing_ = false;
}

void ScrollMotion::beginDrag(float time) {
    phase_ = Phase::Dragging;
    velocity_ = {};
    bouncing_ = false;
    finger_ = {};
    samples_[0] = {time, finger_};
    sampleHead_ = 0;
    sampleCount_ = 1;
}

bool ScrollMotion::dragBy(Vec2 delta, float time) {
    if (phase_ != Phase::Dragging) beginDrag(time);
    if (!axisX_) delta.x = 0;
    if (!axisY_) delta.y = 0;
    // Counts the raw travel, not the damped offset, so resistance past a bound doesn't lower the
    // release speed.
    finger_ += delta;
    // The samples form a ring; once it is full, the newest overwrites the oldest.
    sampleHead_ = (sampleHead_ + 1) % static_cast<int>(samples_.size());
    samples_[sampleHead_] = {time, finger_};
    sampleCount_ = std::min(sampleCount_ + 1, static_cast<int>(samples_.size()));
    Vec2 old = pos_;
    pos_ = {dragAxis(pos_.x, delta.x, min_.x, max_.x, view_.width * kMaxOvershoot, bounce_),
            dragAxis(pos_.y, delta.y, min_.y, max_.y, view_.height * kMaxOvershoot, bounce_)};
    return !(pos_ == old);
}

Vec2 ScrollMotion::releaseVelocity(float time) const {
    if (sampleCount_ < 2) return {};
    const int n = static_cast<int>(samples_.size());
    const Sample& last = samples_[sampleHead_];
    if (time - last.time > kVelocityWindow) return {};
    // reference: the newest sample at or before the window start, else the oldest one kept
    const Sample* ref = &samples_[(sampleHead_ - (sampleCount_ - 1) + n) % n];
    // Walks back from the newest sample, wrapping round the ring: head 1 and i 3 read slot 14 of
    // 16. For a release at 2.00 s with samples at 1.88, 1.92 and 1.99, the reference is 1.88.
    for (int i = 1; i < sampleCount_; ++i) {
        const Sample& s = samples_[(sampleHead_ - i + n) % n];
        if (s.time <= time - kVelocityWindow) {
            ref = &s;
            break;
        }
    }
    float span = std::max(last.time - ref->time, kMinSpan);
    Vec2 v = (last.finger - ref->finger) / span;
    float speed = v.length();
    // Scales both axes together to keep the direction: (6000, 8000) becomes (3000, 4000).
    if (speed > kMaxSpeed) v = v * (kMaxSpeed / speed);
    return v;
}

void ScrollMotion::endDrag(float time) {
    if (phase_ != Phase::Dragging) return;
    Vec2 v = releaseVelocity(time);
    sampleCount_ = 0;
    // Being out of bounds wins over any fling speed.
    if (isOutOfBounds(pos_)) {
        startBounceBack();
        return;
    }
    // only axes that can move keep their speed
    if (min_.x == max_.x || !axisX_) v.x = 0;
    if (min_.y == max_.y || !axisY_) v.y = 0;
    if (inertia_ && v.length() >= kMinFlingSpeed) {
        phase_ = Phase::Inertia;
        velocity_ = v;
        return;
    }
    phase_ = Phase::Idle;
    finished_ = true;
}

void ScrollMotion::scrollTo(Vec2 target, float duration, bool attenuated) {
    bouncing_ = false;
    velocity_ = {};
    // A jump does not raise finished_, so the caller has to handle completion itself.
    if (duration <= 0) {
        pos_ = clamp(target);
        phase_ = Phase::Idle;
        return;
    }
    // Starts from the unclamped offset, which lets a bounce back begin outside the bounds.
    from_ = pos_;
    to_ = clamp(target);
    elapsed_ = 0;
    duration_ = duration;
    attenuated_ = attenuated;
    phase_ = Phase::AutoScroll;
}

void ScrollMotion::startBounceBack() {
    scrollTo(clamp(pos_), kBounceDuration, true);
    // Set after scrollTo(), which clears the flag.
    bouncing_ = phase_ == Phase::AutoScroll;
    if (phase_ == Phase::Idle) finished_ = true;
}

bool ScrollMotion::step(float dt) {
    if (dt <= 0) return false;
    Vec2 old = pos_;
    if (phase_ == Phase::AutoScroll) {
        elapsed_ += dt;
        float t = std::min(elapsed_ / duration_, 1.f);
        float e = attenuated_ ? easeOutCubic(t) : t;
        // The last step takes to_ itself, so no rounding error remains. Eased, half the time
        // covers 0.875 of the way: 350 of 400 points.
        pos_ = t >= 1 ? to_ : from_ + (to_ - from_) * e;
        if (t >= 1) {
            phase_ = Phase::Idle;
            bouncing_ = false;
            finished_ = true;
        }
    } else if (phase_ == Phase::Inertia) {
        pos_ += velocity_ * dt;
        const float limitX = view_.width * kMaxOvershoot, limitY = view_.height * kMaxOvershoot;
        auto axis = [&](float& p, float& v, float lo, float hi, float limit) {
            if (p > hi || p < lo) {
                if (!bounce_) {
                    p = clampAxis(p, lo, hi);
                    v = 0;
                    return;
                }
                // At 1/60 s a frame, speed drops by about a third here, against about 5 percent
                // inside the bounds.
                v *= std::exp(-kOutFriction * dt);
                if (p > hi + limit || p < lo - limit) {
                    p = clampAxis(p, lo - limit, hi + limit);
                    v = 0;
                }
            } else {
                v *= std::exp(-kFriction * dt);
            }
            // Exponential decay never reaches zero, so this cutoff ends the motion: inside the
            // bounds, from 5000 down to 8 takes about 2.1 s.
            if (std::fabs(v) < kStopSpeed) v = 0;
        };
        axis(pos_.x, velocity_.x, min_.x, max_.x, limitX);
        axis(pos_.y, velocity_.y, min_.y, max_.y, limitY);
        // Both axes must be at rest first; an axis waiting past its bound is eased back only then.
        if (velocity_.x == 0 && velocity_.y == 0) {
            if (isOutOfBounds(pos_)) {
                startBounceBack();
            } else {
                phase_ = Phase::Idle;
                finished_ = true;
            }
        }
    }
    return !(pos_ == old);
}

}  // namespace engine::ui
