/*
 * Moves a ProgressTimer's percentage in a straight line with the progress value t. ProgressTo
 * reads its starting point from the timer in startWithTarget, which must therefore run before
 * update, while ProgressFromTo gets both ends in create. Either create returns null when
 * allocation or initialisation fails.
 */
#include "engine/action/ProgressTo.h"

#include "engine/scene/ProgressTimer.h"

namespace engine {

ProgressTo* ProgressTo::create(float duration, float percent) {
    auto* a = new (std::nothrow) ProgressTo();
    if (!a || !a->initWithDuration(duration)) {
        delete a;
        return nullptr;
    }
    a->to_ = percent;
    a->autorelease();
    return a;
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    from_ = timer ? timer->getPercentage() : 0;
}

void ProgressTo::update(float t) {
    // From 20 to 80, t = 0.25 gives 20 + 60 * 0.25 = 35.
    if (auto* timer = dynamic_cast<ProgressTimer*>(target_)) timer->setPercentage(from_ + (to_ - from_) * t);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercent, float toPercent) {
    auto* a = new (std::nothrow) ProgressFromTo();
    if (!a || !a->initWithDuration(duration)) {
        delete a;
        return nullptr;
    }
    a->from_ = fromPercent;
    a->to_ = toPercent;
    a->autorelease();
    return a;
}

void ProgressFromTo::update(float t) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(target_)) timer->setPercentage(from_ + (to_ - from_) * t);
}

}  // namespace engine
