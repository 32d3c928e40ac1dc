/*
 * Changes node properties over time and combines actions into larger ones. The simple actions read
 * the start state in startWithTarget() and compute each value from it in update(), so rounding
 * does not build up from frame to frame. Sequence, Spawn and Repeat turn t back into seconds with
 * timeAt(), then give each running member its own fraction through progress(), calling the
 * member's update() and not its step(). RepeatForever has no end to measure against, so it steps
 * its inner action instead. A member's update() can stop the whole composite, hence the checks of
 * target_ after it.
 */
#include "engine/action/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

template <class T>
T* make() {
    auto* p = new (std::nothrow) T();
    if (p) p->autorelease();
    return p;
}

// Eases can pass t outside 0 to 1, but a composite's time stays within its duration: for 2 s, t =
// 1.09 gives 2 and t = -0.09 gives 0.
double timeAt(float t, float duration) {
    if (t >= 1) return duration;
    return std::max(0.0, static_cast<double>(t) * duration);
}

// Fraction of a member that begins at `start`: with start 1 and duration 2, time 2 gives 0.5. A
// zero-length member gets 1 at any time, which also avoids dividing by zero. The tolerance matches
// ActionInterval::step(), so a member ends on the same frame as it would alone.
float progress(double time, double start, double duration) {
    if (duration <= 0 || time + kActionTimeEpsilon >= start + duration) return 1;
    return static_cast<float>(std::clamp((time - start) / duration, 0.0, 1.0));
}

std::vector<FiniteTimeAction*> nonNull(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> out;
    for (auto* a : actions)
        if (a) out.push_back(a);
    return out;
}

}  // namespace

// ---- MoveTo / MoveBy
// -----------------------------------------------------------------------------------------

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = make<MoveTo>();
    if (a) a->initWithDuration(duration), a->end_ = position;
    return a;
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveTo::update(float t) {
    if (target_) target_->setPosition(start_ + (end_ - start_) * t);
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = make<MoveBy>();
    if (a) a->initWithDuration(duration), a->delta_ = delta;
    return a;
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read anew at each start, so every round of a Repeat continues from where the last one ended.
    start_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (target_) target_->setPosition(start_ + delta_ * t);
}

// ---- ScaleTo / ScaleBy
// ---------------------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = make<ScaleTo>();
    if (a) a->initWithDuration(duration), a->endX_ = scaleX, a->endY_ = scaleY;
    return a;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!target_) return;
    target_->setScaleX(startX_ + (endX_ - startX_) * t);
    target_->setScaleY(startY_ + (endY_ - startY_) * t);
}

ScaleBy* ScaleBy::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    auto* a = make<ScaleBy>();
    if (a) a->initWithDuration(duration), a->byX_ = scaleX, a->byY_ = scaleY;
    return a;
}

// The base call must come first, as it reads the start scale that the end scale is derived from. A
// start of 2 with factor 1.5 ends at 3, and a second round goes on to 4.5.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    endX_ = startX_ * byX_;
    endY_ = startY_ * byY_;
}

// ---- RotateTo / RotateBy
// -------------------------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = make<RotateTo>();
    if (a) a->initWithDuration(duration), a->end_ = degrees;
    return a;
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    // Brings the difference into -180 to 180. From 350 to 10, fmod gives -340, which becomes 20,
    // so the node turns on to 370 and not back through 340 degrees. A difference of exactly 180
    // keeps its sign.
    diff_ = std::fmod(end_ - start_, 360.0f);
    if (diff_ > 180) diff_ -= 360;
    if (diff_ < -180) diff_ += 360;
}

void RotateTo::update(float t) {
    if (target_) target_->setRotation(start_ + diff_ * t);
}

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* a = make<RotateBy>();
    if (a) a->initWithDuration(duration), a->delta_ = degrees;
    return a;
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

// ---- fades
// -----------------------------------------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = make<FadeTo>();
    if (a) a->initWithDuration(duration), a->to_ = opacity;
    return a;
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Fades begin at the current opacity, so a FadeIn on a half-visible node does not jump to 0
    // first.
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!target_) return;
    const float v = static_cast<float>(from_) + (static_cast<float>(to_) - static_cast<float>(from_)) * t;
    // An overshooting ease can push v beyond the range of a byte; without the clamp the cast would
    // wrap round and the opacity would jump.
    target_->setOpacity(static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
}

FadeIn* FadeIn::create(float duration) {
    auto* a = make<FadeIn>();
    if (a) a->initWithDuration(duration), a->to_ = 255;
    return a;
}

FadeOut* FadeOut::create(float duration) {
    auto* a = make<FadeOut>();
    if (a) a->initWithDuration(duration), a->to_ = 0;
    return a;
}

DelayTime* DelayTime::create(float duration) {
    auto* a = make<DelayTime>();
    if (a) a->initWithDuration(duration);
    return a;
}

// ---- Sequence
// --------------------------------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* a = make<Sequence>();
    if (a) a->initWithActions(actions);
    return a;
}

// Start times are running sums: members of 1, 0 and 2 s start at 0, 1 and 1, for a total of 3.
// Durations are read here once, so set a member's duration before putting it in a sequence.
bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    actions_ = nonNull(actions);
    double t = 0;
    for (auto* a : actions_) {
        a->retain();
        starts_.push_back(t);
        t += a->getDuration();
    }
    return initWithDuration(static_cast<float>(t));
}

Sequence::~Sequence() {
    for (auto* a : actions_) a->release();
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // Only a member in progress needs stopping; update() has already stopped the finished ones.
    if (current_ < actions_.size() && currentStarted_) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

// Runs on through members until one is unfinished at this time. With members of 1 s and 2 s, t =
// 0.5 is 1.5 s: the first gets 1 and is stopped, then the second is started and gets 0.25 in the
// same call. Finished members are not revisited, so an ease that runs backwards can at most take
// the current member back to 0.
void Sequence::update(float t) {
    const double time = timeAt(t, duration_);
    while (target_ && current_ < actions_.size()) {
        FiniteTimeAction* a = actions_[current_];
        if (!currentStarted_) {
            // Started only when its turn comes, so the member reads the state its predecessors
            // left behind.
            a->startWithTarget(target_);
            currentStarted_ = true;
        }
        const float p = progress(time, starts_[current_], a->getDuration());
        a->update(p);
        // A callback may have stopped this sequence (stopAllActions, RemoveSelf): stop() then cleared
        // the target and stopped the member.
        if (!target_) return;
        if (p < 1) return;
        a->stop();
        currentStarted_ = false;
        ++current_;
    }
}

// ---- Spawn
// -----------------------------------------------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* a = make<Spawn>();
    if (a) a->initWithActions(actions);
    return a;
}

bool Spawn::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    actions_ = nonNull(actions);
    float longest = 0;
    for (auto* a : actions_) {
        a->retain();
        longest = std::max(longest, a->getDuration());
    }
    finished_.assign(actions_.size(), false);
    return initWithDuration(longest);
}

Spawn::~Spawn() {
    for (auto* a : actions_) a->release();
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    // All members read their start state before any of them is updated. Two MoveBy members
    // therefore do not add up: while both run, the later one in the list sets the position.
    for (auto* a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) actions_[i]->stop();
    // Marks all members as finished, so a second stop() does not reach them again.
    finished_.assign(actions_.size(), true);
    ActionInterval::stop();
}

// Each member is measured from time 0 and stopped once, when its own duration is over. With
// members of 1 s and 2 s, t = 0.5 ends the first and gives the second 0.5.
void Spawn::update(float t) {
    const double time = timeAt(t, duration_);
    for (size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) continue;
        const float p = progress(time, 0, actions_[i]->getDuration());
        actions_[i]->update(p);
        if (!target_) return;
        if (p >= 1) {
            actions_[i]->stop();
            finished_[i] = true;
        }
    }
}

// ---- Repeat
// ----------------------------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        log("Action: Repeat of a null action");
        return nullptr;
    }
    auto* a = make<Repeat>();
    if (!a) return nullptr;
    a->inner_ = action;
    action->retain();
    a->times_ = times;
    // Multiplied as double and rounded to float once, which loses less than adding up the rounds.
    a->initWithDuration(static_cast<float>(static_cast<double>(action->getDuration()) * times));
    return a;
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    innerRunning_ = false;
}

void Repeat::stop() {
    if (innerRunning_) inner_->stop();
    innerRunning_ = false;
    ActionInterval::stop();
}

// Round n starts at n * d. With d = 0.5 and time 0.7, round 0 gets 1 and is stopped, then round 1
// is started and gets 0.4. With a zero-length inner action, all rounds run in a single call.
void Repeat::update(float t) {
    const double time = timeAt(t, duration_);
    const double d = inner_->getDuration();
    while (target_ && completed_ < times_) {
        if (!innerRunning_) {
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
        const float p = progress(time, completed_ * d, d);
        inner_->update(p);
        if (!target_) return;
        if (p < 1) return;
        inner_->stop();
        innerRunning_ = false;
        ++completed_;
    }
}

bool Repeat::isDone() const {
    // The rounds must have been finished as well as the time used up. With times_ 0 the count is
    // met from the start, so the action ends after its first step.
    return ActionInterval::isDone() && completed_ >= times_;
}

// ---- RepeatForever
// ---------------------------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        log("Action: RepeatForever of a null action");
        return nullptr;
    }
    auto* a = make<RepeatForever>();
    if (!a) return nullptr;
    a->inner_ = action;
    action->retain();
    // This is the length of one round, not of the whole action, which has no end.
    a->initWithDuration(action->getDuration());
    return a;
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    ActionInterval::stop();
}

// Has to be stepped directly: update() is empty here, so a composite that only passes progress
// would not move the inner action. The loop carries leftover time over: a 0.5 s inner action that
// reaches 0.53 s is restarted and stepped by 0.03. It ends when a callback has stopped this
// action, and the limit of 1000 rounds bounds the work when a long frame meets a very short inner
// action.
void RepeatForever::step(float dt) {
    firstStep_ = false;
    inner_->step(dt);
    // A zero-length inner action runs once per frame; otherwise the rest of the frame starts the next round.
    for (int rounds = 0; target_ && inner_->isDone() && rounds < 1000; ++rounds) {
        // Must be read before the restart, which sets the elapsed time back to 0.
        const double over = inner_->getElapsed() - inner_->getDuration();
        inner_->stop();
        inner_->startWithTarget(target_);
        if (inner_->getDuration() <= 0) break;
        // Within the tolerance a round can be done slightly early, which makes `over` negative;
        // the new round must not be stepped backwards.
        inner_->step(static_cast<float>(std::max(0.0, over)));
    }
}

}  // namespace engine
