// The scroll motion model in fixed 1/60 s steps: bounded, reproducible inertia and bounce.
#include <gtest/gtest.h>

#include "engine/ui/ScrollMotion.h"

using engine::Size;
using engine::Vec2;
using engine::ui::ScrollMotion;

namespace {

constexpr float kDt = 1.f / 60;

// A vertical range of 1000 points in a 500-point view.
ScrollMotion makeVertical() {
    ScrollMotion m;
    m.setBounds({0, -1000}, {0, 0});
    m.setViewSize(Size(300, 500));
    m.jumpTo({0, -500});
    return m;
}

// Drags by `perFrame` for `frames` frames starting at `time`, then releases one frame later.
float flick(ScrollMotion& m, Vec2 perFrame, int frames, float time = 0) {
    m.beginDrag(time);
    for (int i = 0; i < frames; ++i) {
        time += kDt;
        m.dragBy(perFrame, time);
    }
    time += kDt;
    m.endDrag(time);
    return time;
}

// Steps until the motion rests; returns the seconds it took (or a large value if it never rests).
float runToRest(ScrollMotion& m, float limit = 10) {
    float t = 0;
    while (m.isMoving() && t < limit) {
        m.step(kDt);
        t += kDt;
    }
    return m.isMoving() ? 1e9f : t;
}

}  // namespace

TEST(UiScrollMotion, ReleaseVelocityFollowsTheLastTenthOfASecond) {
    ScrollMotion m = makeVertical();
    // 10 points per frame = 600 points/s
    float t = flick(m, {0, 10}, 20);
    (void)t;
    EXPECT_EQ(m.phase(), ScrollMotion::Phase::Inertia);

    ScrollMotion r = makeVertical();
    r.beginDrag(0);
    for (int i = 1; i <= 20; ++i) r.dragBy({0, 10}, i * kDt);
    EXPECT_NEAR(r.releaseVelocity(21 * kDt).y, 600, 1);
    // a finger that rested before letting go throws nothing
    EXPECT_EQ(r.releaseVelocity(21 * kDt + 0.2f), Vec2());
}

TEST(UiScrollMotion, InertiaIsCappedReproducibleAndEnds) {
    ScrollMotion a = makeVertical(), b = makeVertical();
    flick(a, {0, 200}, 3);  // 12000 points/s: capped
    flick(b, {0, 200}, 3);
    float ta = runToRest(a), tb = runToRest(b);
    EXPECT_LT(ta, 3.0f);
    EXPECT_EQ(ta, tb);
    EXPECT_EQ(a.position(), b.position());
    // ends inside the bounds even after hitting one
    EXPECT_EQ(a.clamp(a.position()), a.position());
    EXPECT_EQ(a.position().y, 0);
    EXPECT_TRUE(a.consumeFinished());
    EXPECT_FALSE(a.consumeFinished());
}

TEST(UiScrollMotion, SlowReleaseStartsNoInertia) {
    ScrollMotion m = makeVertical();
    flick(m, {0, 0.5f}, 10);  // 30 points/s
    EXPECT_EQ(m.phase(), ScrollMotion::Phase::Idle);
    EXPECT_NEAR(m.position().y, -495, 0.01);
}

TEST(UiScrollMotion, DragPastABoundRubberBandsAndBouncesBack) {
    struct Case {
        bool bounce;
        float expectedWhileHeld;
    };
    for (Case c : {Case{true, 50}, Case{false, 0}}) {
        ScrollMotion m;
        m.setBounds({0, -1000}, {0, 0});
        m.setViewSize(Size(300, 500));
        m.setBounceEnabled(c.bounce);
        m.jumpTo({0, 0});
        m.beginDrag(0);
        m.dragBy({0, 100}, 0.5f);  // resting at the bound, pulled 100 further
        EXPECT_FLOAT_EQ(m.position().y, c.expectedWhileHeld) << c.bounce;
        m.endDrag(0.5f + kDt);
        EXPECT_EQ(m.isBouncingBack(), c.bounce);
        float t = runToRest(m);
        EXPECT_LE(t, ScrollMotion::kBounceDuration + kDt);
        EXPECT_FLOAT_EQ(m.position().y, 0);
    }
}

TEST(UiScrollMotion, OvershootIsLimitedToAQuarterView) {
    ScrollMotion m = makeVertical();
    m.jumpTo({0, 0});
    m.beginDrag(0);
    for (int i = 1; i < 200; ++i) m.dragBy({0, 50}, i * kDt);
    EXPECT_FLOAT_EQ(m.position().y, 125);
}

TEST(UiScrollMotion, ProgrammedScrollEndsExactlyOnTarget) {
    for (bool attenuated : {true, false}) {
        ScrollMotion m = makeVertical();
        m.scrollTo({0, -100}, 0.5f, attenuated);
        int frames = 0;
        while (m.isMoving()) {
            m.step(kDt);
            ++frames;
        }
        EXPECT_EQ(frames, 30);
        EXPECT_EQ(m.position(), Vec2(0, -100));
    }
    ScrollMotion m = makeVertical();
    m.scrollTo({0, 999}, 0, true);  // clamped jump
    EXPECT_EQ(m.position(), Vec2(0, 0));
    EXPECT_FALSE(m.isMoving());
}

TEST(UiScrollMotion, FixedAxisNeverMoves) {
    ScrollMotion m = makeVertical();
    m.setAxes(false, true);
    m.beginDrag(0);
    m.dragBy({40, 0}, kDt);
    EXPECT_EQ(m.position().x, 0);
}
