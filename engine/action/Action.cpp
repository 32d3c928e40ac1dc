/*
 * Turns frame times into calls of update(t), where derived classes do their work. An interval step
 * adds dt to elapsed_ and passes on the clamped fraction of the duration; an instant step passes 1
 * at once. startWithTarget() has to run before each run's first step, since it binds the target
 * and resets the progress.
 */
#include "engine/action/Action.h"

#include <algorithm>

namespace engine {

Action::~Action() = default;

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
}

void Action::stop() {
    target_ = nullptr;
}

void Action::step(float) {}

void Action::update(float) {}

bool Action::isDone() const {
    return true;
}

// ---- ActionInterval
// ------------------------------------------------------------------------------------------

bool ActionInterval::initWithDuration(float duration) {
    duration_ = std::max(0.0f, duration);
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
    firstStep_ = true;
}

void ActionInterval::step(float dt) {
    if (firstStep_) {
        firstStep_ = false;
        elapsed_ = 0;
    }
    elapsed_ += dt;
    float t;
    // Testing duration_ first also keeps the division below from ever seeing zero.
    if (duration_ <= 0 || elapsed_ + kActionTimeEpsilon >= duration_) {
        t = 1;
    } else {
        t = static_cast<float>(std::clamp(elapsed_ / duration_, 0.0, 1.0));
    }
    update(t);
}

bool ActionInterval::isDone() const {
    // firstStep_ keeps a zero-length action from counting as done before a step has applied
    // update(1).
    return !firstStep_ && elapsed_ + kActionTimeEpsilon >= duration_;
}

// ---- ActionInstant
// -------------------------------------------------------------------------------------------

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    done_ = true;
    update(1);
}

}  // namespace engine
