/*
 * Bends the progress of another interval action. The ease keeps its own clock through
 * ActionInterval::step(), maps the linear t in ease() and hands the result to the inner action's
 * update(). The inner action is started and stopped along with the ease but never stepped, so its
 * own elapsed time stays at 0.
 */
#include "engine/action/ActionEase.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Math.h"

namespace engine {
namespace {

template <class T>
T* makeEase(ActionInterval* action) {
    if (!action) {
        log("Action: ease of a null action");
        return nullptr;
    }
    auto* p = new (std::nothrow) T();
    if (!p) return nullptr;
    p->autorelease();
    return p;
}

}  // namespace

ActionEase::~ActionEase() {
    if (inner_) inner_->release();
}

// Needs a non-null action; the create() functions ensure this, as makeEase() returns null for a
// null one. The reference taken here is released in the destructor.
bool ActionEase::initWithAction(ActionInterval* action) {
    inner_ = action;
    inner_->retain();
    return initWithDuration(action->getDuration());
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    // Skips the curve at the end, so the inner action gets exactly 1 and lands on its end state
    // whatever rounding the formula leaves.
    inner_->update(t >= 1 ? 1 : ease(t));
}

#define ENGINE_DEFINE_EASE(Name, expr)           \
    Name* Name::create(ActionInterval* action) { \
        auto* e = makeEase<Name>(action);        \
        if (e) e->initWithAction(action);        \
        return e;                                \
    }                                            \
    float Name::ease(float t) const {            \
        return expr;                             \
    }

ENGINE_DEFINE_EASE(EaseSineIn, 1 - std::cos(t * kPi / 2))
ENGINE_DEFINE_EASE(EaseSineOut, std::sin(t* kPi / 2))
ENGINE_DEFINE_EASE(EaseSineInOut, -0.5f * (std::cos(kPi * t) - 1))
ENGINE_DEFINE_EASE(EaseBackOut, [t] {
    constexpr float s = 1.70158f;
    const float u = t - 1;
    // At t = 0.5, u is -0.5 and the result is 0.25 * 0.35079 + 1, about 1.088, already past the
    // end.
    return u * u * ((s + 1) * u + s) + 1;
}())
ENGINE_DEFINE_EASE(EaseBackIn, [t] {
    constexpr float s = 1.70158f;
    return t * t * ((s + 1) * t - s);
}())
ENGINE_DEFINE_EASE(EaseQuadOut, -t*(t - 2))
ENGINE_DEFINE_EASE(EaseBounceOut, [t] {
    // Four pieces of one parabola, joined where the value is 1. The later pieces dip to 0.75,
    // 0.9375 and 0.984375, so each bounce is smaller than the one before.
    float u = t;
    if (u < 1 / 2.75f) return 7.5625f * u * u;
    if (u < 2 / 2.75f) {
        u -= 1.5f / 2.75f;
        return 7.5625f * u * u + 0.75f;
    }
    if (u < 2.5f / 2.75f) {
        u -= 2.25f / 2.75f;
        return 7.5625f * u * u + 0.9375f;
    }
    u -= 2.625f / 2.75f;
    return 7.5625f * u * u + 0.984375f;
}())

#undef ENGINE_DEFINE_EASE

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    auto* e = makeEase<EaseIn>(action);
    if (e) e->initWithAction(action), e->rate_ = rate;
    return e;
}

float EaseIn::ease(float t) const {
    return std::pow(t, rate_);
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    auto* e = makeEase<EaseOut>(action);
    if (e) e->initWithAction(action), e->rate_ = rate;
    return e;
}

float EaseOut::ease(float t) const {
    return 1 - std::pow(1 - t, rate_);
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    auto* e = makeEase<EaseInOut>(action);
    if (e) e->initWithAction(action), e->rate_ = rate;
    return e;
}

float EaseInOut::ease(float t) const {
    const float u = t * 2;
    // Each half is scaled to half the range: with rate 2, t = 0.25 gives 0.125 and t = 0.75 gives
    // 0.875.
    if (u < 1) return 0.5f * std::pow(u, rate_);
    return 1 - 0.5f * std::pow(2 - u, rate_);
}

}  // namespace engine
