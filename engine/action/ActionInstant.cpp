/*
 * Applies one-off changes to the target, or calls a function, from update(), ignoring the progress
 * value. Run alone, an action gets there through ActionInstant::step(); composites call update()
 * directly. The node actions do nothing once stop() has cleared target_.
 */
#include "engine/action/ActionInstant.h"

#include "engine/scene/Node.h"

namespace engine {
namespace {

template <class T>
T* make() {
    auto* p = new (std::nothrow) T();
    if (p) p->autorelease();
    return p;
}

}  // namespace

CallFunc* CallFunc::create(std::function<void()> func) {
    auto* a = make<CallFunc>();
    if (a) a->func_ = std::move(func);
    return a;
}

void CallFunc::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    called_ = false;  // each round of a Repeat calls again
}

void CallFunc::update(float) {
    // Once per run, even if a composite applies the end state twice.
    if (called_) return;
    // Set before the call, so an update() reached from inside func_ does not call it again.
    called_ = true;
    if (func_) func_();
}

RemoveSelf* RemoveSelf::create() {
    return make<RemoveSelf>();
}

void RemoveSelf::update(float) {
    // Kept as the last statement, because the cleanup can stop this action and clear target_.
    if (target_) target_->removeFromParentAndCleanup(true);
}

Show* Show::create() {
    return make<Show>();
}

void Show::update(float) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() {
    return make<Hide>();
}

void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

Place* Place::create(const Vec2& position) {
    auto* a = make<Place>();
    if (a) a->position_ = position;
    return a;
}

void Place::update(float) {
    if (target_) target_->setPosition(position_);
}

}  // namespace engine
