/*
 * Drives the engine from a test without a real screen or clock. The constructor replaces the
 * director and gives it a headless view; after that, input goes to the view and time passes
 * through step(), in which the touch, key and advance helpers all end. Touches share queueTouch(),
 * which maps design points to frame pixels before calling the view. A renderer is attached only on
 * request, through enableRendering().
 */
#include "engine/testing/Harness.h"

#include <cmath>

#include "engine/director/Director.h"
#include "engine/director/HeadlessGLView.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

namespace engine::testing {
namespace {

enum Phase { kDown, kMove, kUp, kCancel };

}  // namespace

Harness::Harness(Size frameSize, Size designSize, ResolutionPolicy policy)
    : logs_(std::make_unique<LogCapture>()), pool_(std::make_unique<AutoreleasePool>()) {
    Director::destroyInstance();
    director_ = Director::getInstance();
    view_ = HeadlessGLView::create(frameSize.width, frameSize.height);
    if (!view_) view_ = HeadlessGLView::create(720, 1280);
    // This reference, paired with release() in the destructor, keeps view_ usable whatever the
    // director does with its own.
    view_->retain();
    view_->setDesignResolutionSize(designSize.width, designSize.height, policy);
    director_->setOpenGLView(view_);
    director_->setAnimationInterval(kFrameTime);
}

Harness::~Harness() {
    // The director goes first, while the view and renderer it was given still exist; renderer_ is
    // a member, so it is destroyed after this body has run.
    Director::destroyInstance();
    view_->release();
    // Objects autoreleased by the teardown itself.
    for (int i = 0; i < 64 && AutoreleasePool::current()->size() > 0; ++i)
        AutoreleasePool::current()->clear();
}

void Harness::runWithScene(Scene* scene) {
    director_->runWithScene(scene);
}

Scene* Harness::runningScene() const {
    return director_->getRunningScene();
}

void Harness::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        director_->mainLoop(kFrameTime);
        ++frames_;
    }
}

int Harness::framesFor(float seconds) {
    // Written as a negated comparison so that NaN gives 0 frames too, like zero and negative
    // times.
    if (!(seconds > 0)) return 0;
    // Tolerance so 0.5 s is 30 frames, not 31 from float error.
    return static_cast<int>(std::ceil(static_cast<double>(seconds) / kFrameTime - 1e-3));
}

void Harness::advance(float seconds) {
    step(framesFor(seconds));
}

void Harness::queueTouch(int phase, float x, float y, int id) {
    const Vec2 f = view_->convertDesignToFrame({x, y});
    const int ids[1] = {id};
    const float xs[1] = {f.x}, ys[1] = {f.y};
    switch (phase) {
        case kDown:
            view_->handleTouchesBegin(1, ids, xs, ys);
            break;
        case kMove:
            view_->handleTouchesMove(1, ids, xs, ys);
            break;
        case kUp:
            view_->handleTouchesEnd(1, ids, xs, ys);
            break;
        default:
            view_->handleTouchesCancel(1, ids, xs, ys);
            break;
    }
}

void Harness::touchDown(float x, float y, int id) {
    queueTouch(kDown, x, y, id);
    step();
}

void Harness::touchMove(float x, float y, int id) {
    queueTouch(kMove, x, y, id);
    step();
}

void Harness::touchUp(float x, float y, int id) {
    queueTouch(kUp, x, y, id);
    step();
}

void Harness::touchCancel(float x, float y, int id) {
    queueTouch(kCancel, x, y, id);
    step();
}

void Harness::tap(float x, float y, int id) {
    touchDown(x, y, id);
    touchUp(x, y, id);
}

void Harness::drag(float x1, float y1, float x2, float y2, float seconds, int id) {
    touchDown(x1, y1, id);
    // With the default 0.3 s, n is 18 and the gesture takes 20 frames: down, 18 moves, up. Zero
    // seconds still gives one move, straight to the end point, since t is 1 at i == n.
    const int n = std::max(1, framesFor(seconds));
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        touchMove(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, id);
    }
    touchUp(x2, y2, id);
}

void Harness::pressKey(KeyCode key) {
    // Both events reach the view before the single step, so press and release fall in the same
    // frame.
    view_->handleKey(key, true);
    view_->handleKey(key, false);
    step();
}

void Harness::keyDown(KeyCode key) {
    view_->handleKey(key, true);
    step();
}

void Harness::keyUp(KeyCode key) {
    view_->handleKey(key, false);
    step();
}

Renderer* Harness::enableRendering() {
    if (!renderer_) {
        const Size f = view_->getFrameSize();
        renderer_ = std::make_unique<Renderer>(static_cast<int>(f.width), static_cast<int>(f.height));
        director_->setRenderer(renderer_.get());
        director_->setDrawEveryFrame(true);
    }
    return renderer_.get();
}

}  // namespace engine::testing
