/*
 * Runs a change of scene as a scene of its own, holding a reference to both sides, drawing them
 * together and forwarding life-cycle calls to them. onEnter() enters the incoming scene, then
 * starts the subclass's actions; these end in finish(), which asks the director to swap. From then
 * on finished_ decides whether onExit() and cleanup() let the incoming scene live on or tear it
 * down with the transition.
 */
#include "engine/director/TransitionScene.h"

#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"

namespace engine {

TransitionScene::~TransitionScene() {
    if (inScene_) inScene_->release();
    if (outScene_) outScene_->release();
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!Scene::init()) return false;
    if (!scene) {
        log("TransitionScene: no incoming scene");
        return false;
    }
    // Negated so that NaN is refused too: NaN >= 0 is false, whereas a test for duration < 0 would
    // let it through. Zero is accepted.
    if (!(duration >= 0)) {
        log("TransitionScene: duration %g refused", static_cast<double>(duration));
        return false;
    }
    duration_ = duration;
    inScene_ = scene;
    inScene_->retain();
    return true;
}

void TransitionScene::setOutScene(Scene* scene) {
    if (scene == inScene_) scene = nullptr;  // replacing a scene by a transition to itself: nothing leaves
    // Retained before the old one is released, so that passing the current outgoing scene again
    // cannot drop its last reference in between.
    if (scene) scene->retain();
    if (outScene_) outScene_->release();
    outScene_ = scene;
}

void TransitionScene::finish() {
    if (finished_) return;
    // Set before the director is called, because onExit() and cleanup() read it during the swap.
    finished_ = true;
    Director::getInstance()->replaceScene(inScene_);
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    if (outScene_) outScene_->onExitTransitionDidStart();
    if (!inScene_->isRunning()) inScene_->onEnter();
    startTransition();
}

void TransitionScene::onExit() {
    Scene::onExit();
    if (outScene_ && outScene_->isRunning()) outScene_->onExit();
    if (finished_) {
        inScene_->onEnterTransitionDidFinish();
    } else if (inScene_->isRunning()) {
        // Replaced by another scene before the end: the incoming scene leaves as well.
        inScene_->onExitTransitionDidStart();
        inScene_->onExit();
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (outScene_) outScene_->cleanup();
    // After finish() the incoming scene goes on as the running scene, so its actions and schedules
    // must survive this cleanup.
    if (!finished_) inScene_->cleanup();
}

void TransitionScene::visit(Renderer* renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) {
    if (!isVisible()) return;
    if (outScene_) outScene_->visit(renderer, parentToWorld, parentFlags);
    inScene_->visit(renderer, parentToWorld, parentFlags);
    Scene::visit(renderer, parentToWorld, parentFlags);
}

// ---- TransitionMoveInR
// ------------------------------------------------------------------------------------------

TransitionMoveInR* TransitionMoveInR::create(float duration, Scene* scene) {
    auto* t = new (std::nothrow) TransitionMoveInR();
    if (t && t->initWithDuration(duration, scene)) {
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

void TransitionMoveInR::startTransition() {
    const Vec2 home = inScene_->getPosition();
    // With a visible width of 960 and a home x of 0, the scene starts at x = 960 and moves back to
    // 0.
    inScene_->setPosition(home.x + Director::getInstance()->getVisibleSize().width, home.y);
    // On the incoming scene: it is running now, and an interrupted transition cleans it up, which stops
    // this action before `this` could dangle.
    inScene_->runAction(
        Sequence::create(MoveTo::create(duration_, home), CallFunc::create([this] { finish(); })));
}

}  // namespace engine
