/*
 * Owns the scheduler, action manager and event dispatcher, and drives them one frame at a time
 * together with the view, renderer and running scene. Scene changes are parked in nextScene_ and
 * carried out by setNextScene(), so a replacement requested in the middle of a frame never pulls
 * the scene from under running code. Changes of view scale go through followPictureSet(), which
 * retries each animated frame until texture loads are done. Teardown starts in destroyInstance(),
 * whose order matters because nodes may still call the services while they are being freed.
 */
#include "engine/director/Director.h"

#include <algorithm>

#include "engine/action/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/GLView.h"
#include "engine/director/Scheduler.h"
#include "engine/director/TransitionScene.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

Director* gInstance = nullptr;

// Releasing can autorelease more objects (targets of finished actions): drain until quiet.
void drainPool() {
    // The limit of 64 rounds ends the loop even if each release keeps adding objects; what is left
    // waits for the next drain.
    for (int i = 0; i < 64 && AutoreleasePool::current()->size() > 0; ++i)
        AutoreleasePool::current()->clear();
}

}  // namespace

Director* Director::getInstance() {
    if (!gInstance) gInstance = new Director();
    return gInstance;
}

Director* Director::peekInstance() {
    return gInstance;
}

void Director::destroyInstance() {
    if (!gInstance) return;
    Director* d = gInstance;
    // The scene ends first, while the scheduler, actions and dispatcher still exist for its exit
    // callbacks and for the nodes freed by the drain.
    d->endRunningScene();
    drainPool();
    d->actionManager_->removeAllActions();
    d->scheduler_->unscheduleAll();
    d->eventDispatcher_->removeAllEventListeners();
    // Frees what the removed actions, timers and listeners let go of while getInstance() still
    // returns this director; once gInstance is null, such a call would build a new one.
    drainPool();
    // Nodes freed from here on must not reach the services being torn down.
    gInstance = nullptr;
    delete d;
    drainPool();
}

Director::Director() : largestPictureSet_(FileUtils::kMaxPictureSet) {
    scheduler_ = new Scheduler();
    actionManager_ = new ActionManager();
    eventDispatcher_ = new EventDispatcher();
    // The lambda holds the action manager by raw pointer, so the scheduler must not update once
    // the manager is deleted; destroyInstance() unschedules everything beforehand.
    scheduler_->scheduleUpdate([am = actionManager_](float dt) { am->update(dt); }, actionManager_,
                               Scheduler::kPrioritySystem, false);
}

Director::~Director() {
    if (view_) {
        // The listener captures this director, and the view may outlive it if someone else retains
        // it.
        view_->setGeometryListener(nullptr);
        view_->release();
    }
    // The set followed this director's view; the next one starts from 1x.
    FileUtils::getInstance()->setPictureSet(1);
    delete eventDispatcher_;
    delete actionManager_;
    delete scheduler_;
}

void Director::endRunningScene() {
    // A waiting scene was never entered from here, so it gets no exit callbacks, only the release
    // of the reference replaceScene() took.
    if (nextScene_) {
        Scene* s = nextScene_;
        nextScene_ = nullptr;
        s->release();
    }
    if (runningScene_) {
        Scene* s = runningScene_;
        // Cleared before the callbacks, so getRunningScene() is already nullptr inside onExit()
        // and cleanup().
        runningScene_ = nullptr;
        eventDispatcher_->setSceneRoot(nullptr);
        if (s->isRunning()) {
            s->onExitTransitionDidStart();
            s->onExit();
        }
        s->cleanup();
        s->release();
    }
}

// ---- scenes -----------------------------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("Director: runWithScene with a null scene ignored");
        return;
    }
    // A scene that is only waiting counts too; the new one then takes its place in the queue.
    if (runningScene_ || nextScene_) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    nextScene_ = scene;
    setNextScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("Director: replaceScene with a null scene ignored");
        return;
    }
    // With another scene waiting, naming the running one is accepted and cancels the change: if A
    // runs and B waits, replaceScene(A) releases B, and setNextScene() later just drops the extra
    // reference to A.
    if (scene == runningScene_ && !nextScene_) {
        log("Director: replaceScene with the running scene ignored");
        return;
    }
    // Retaining before releasing matters when the same scene is queued twice: its count goes up
    // and back down instead of touching 0.
    scene->retain();
    if (nextScene_) nextScene_->release();
    nextScene_ = scene;
}

bool Director::isInTransition() const {
    return dynamic_cast<TransitionScene*>(runningScene_) != nullptr;
}

// Switches scenes, taking a transition in two passes. From A through transition T to B, the first
// pass enters T without calling A's exit callbacks; the second exits and cleans up T, and does not
// enter B again.
void Director::setNextScene() {
    Scene* next = nextScene_;  // the reference moves to runningScene_
    nextScene_ = nullptr;
    if (!next || next == runningScene_) {
        if (next) next->release();
        return;
    }
    Scene* old = runningScene_;
    auto* oldTransition = dynamic_cast<TransitionScene*>(old);
    auto* newTransition = dynamic_cast<TransitionScene*>(next);
    // The incoming scene of a finished transition has entered already; it only hears that it is done.
    const bool completesTransition = oldTransition && next == oldTransition->getInScene();

    if (newTransition) newTransition->setOutScene(old);  // it keeps the old scene on screen
    // Set before any callback runs, so a replaceScene() made from onExit() or onEnter() compares
    // against the new scene and waits in nextScene_ for the next boundary.
    runningScene_ = next;
    eventDispatcher_->setSceneRoot(next);
    if (old) {
        if (!newTransition) {
            old->onExitTransitionDidStart();
            old->onExit();
            old->cleanup();
        }
        // May delete the old scene, which is why a new transition was given it beforehand.
        old->release();
    }
    if (!completesTransition) {
        next->onEnter();
        if (!newTransition) next->onEnterTransitionDidFinish();
    }
}

// ---- view and sizes
// ----------------------------------------------------------------------------------------

void Director::setOpenGLView(GLView* view) {
    if (view == view_) return;
    if (view) view->retain();
    if (view_) {
        view_->setGeometryListener(nullptr);
        view_->release();
    }
    view_ = view;
    if (view_) view_->setGeometryListener([this] { viewGeometryChanged(); });
    // Also runs when the view is removed; the scale then counts as 1 and the wanted set is 1.
    viewGeometryChanged();
}

float Director::getFrameScale() const {
    return view_ ? std::max(view_->getScaleX(), view_->getScaleY()) : 1.f;
}

// With sets 1 to 3, a scale of 1.5 gives set 2 and 3.5 gives set 3. The small tolerance keeps a
// scale such as 2.00005, off by rounding, in set 2.
int Director::pictureSetFor(float frameScale) {
    for (int set = 1; set < FileUtils::kMaxPictureSet; ++set)
        if (frameScale <= static_cast<float>(set) * kSetMagnification + 1e-4f) return set;
    return FileUtils::kMaxPictureSet;
}

void Director::setLargestPictureSet(int set) {
    largestPictureSet_ = std::clamp(set, 1, FileUtils::kMaxPictureSet);
    pictureSetPending_ = true;
    followPictureSet();
}

int Director::getWantedPictureSet() const {
    return view_ ? pictureSetFor(getFrameScale()) : 1;
}

void Director::viewGeometryChanged() {
    pictureSetPending_ = true;
    followPictureSet();
}

// The pending flag makes this cheap to call every frame, and it stays set while loads are in
// flight so that mainLoop() tries again.
void Director::followPictureSet() {
    if (!pictureSetPending_) return;
    // A load in flight resolved its names in the old set: its frames and texture must agree.
    if (TextureCache::getInstance()->pendingAsyncCount() > 0) return;
    pictureSetPending_ = false;
    // A scale of 2.6 wants set 3, but with the largest set lowered to 1 the result is 1 until the
    // host raises it.
    const int set = std::min(getWantedPictureSet(), largestPictureSet_);
    // Both records must agree before the work is skipped, since FileUtils is shared by the process
    // and may hold a different set from this director's.
    if (set == pictureSet_ && FileUtils::getInstance()->getPictureSet() == set) return;
    pictureSet_ = set;
    // File lookup switches first, so that the textures moved by the next call are found in the new
    // set.
    FileUtils::getInstance()->setPictureSet(set);
    TextureCache::getInstance()->useCurrentPictureSet();
}

Size Director::getVisibleSize() const {
    return view_ ? view_->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
    return view_ ? view_->getVisibleOrigin() : Vec2::ZERO;
}

Size Director::getWinSize() const {
    return view_ ? view_->getDesignResolutionSize() : Size::ZERO;
}

// ---- frame loop
// ------------------------------------------------------------------------------------------------

void Director::setAnimationInterval(double seconds) {
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(seconds > 0)) {
        log("Director: animation interval %g refused", seconds);
        return;
    }
    animationInterval_ = seconds;
}

void Director::mainLoop(float dt) {
    // While stopped, input, scene changes and timers all wait, and neither the frame count nor
    // deltaTime_ changes.
    if (!animating_) {
        drainPool();
        return;
    }
    deltaTime_ = dt < 0 ? 0 : dt;
    // A set change waiting for loads to complete.
    followPictureSet();
    // 1. input
    if (view_) view_->dispatchPendingInput(eventDispatcher_, !isInTransition());
    // 2. scene replacement
    if (nextScene_) setNextScene();
    // 3. scheduler (actions, updates, timers)
    scheduler_->update(deltaTime_);
    // 4. draw
    if (renderer_ && (drawEveryFrame_ || drawRequested_ || !afterDrawHooks_.empty())) drawScene();
    // A request made during input or the scheduler is served by this same frame; one made in the
    // idle step below lasts until the next.
    drawRequested_ = false;
    // 5. one step of work waiting for spare time
    if (idleStepsInFrames_) scheduler_->runIdleStep();
    ++totalFrames_;
    // 6. pool
    drainPool();
}

// ---- drawing
// -----------------------------------------------------------------------------------------------------

void Director::addAfterDrawHook(std::function<void()> hook) {
    // An empty function is dropped here because calling it later would throw.
    if (hook) afterDrawHooks_.push_back(std::move(hook));
}

void Director::drawScene() {
    if (renderer_) {
        renderer_->beginFrame(view_ ? view_->getDesignToFrameTransform() : AffineTransform::identity());
        if (runningScene_) runningScene_->visit(renderer_, AffineTransform::identity(), 0);
        renderer_->endFrame();
    }
    std::vector<std::function<void()>> hooks;
    // The list is emptied before the calls, so each hook runs once and a hook that adds another
    // does not disturb the loop; the new one waits for the next draw.
    hooks.swap(afterDrawHooks_);
    for (auto& h : hooks) h();
}

TextureCache* Director::getTextureCache() const {
    return TextureCache::getInstance();
}

}  // namespace engine
