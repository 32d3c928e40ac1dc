/*
 * Turns scripted input into touch and key events on a headless view and runs the director one
 * fixed frame at a time. Touch gestures are built from single events that pass through queue(),
 * which hands one event to the view and then steps a frame. Time moves only through step(), so the
 * frame limit checked there holds for every gesture and wait.
 */
#include "hosts/desktop/HeadlessDriver.h"

#include "hosts/desktop/FrameFiles.h"

#include <cmath>
#include <vector>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/director/HeadlessGLView.h"
#include "engine/render/Renderer.h"

namespace glyphmaze::host {

HeadlessDriver::HeadlessDriver(int width, int height, bool drawAll)
    : director_(engine::Director::getInstance()),
      renderer_(std::make_unique<engine::Renderer>(width, height)) {
    director_->setOpenGLView(
        engine::HeadlessGLView::create(static_cast<float>(width), static_cast<float>(height)));
    // The director gets a plain pointer while this object keeps ownership, so the destructor has
    // to take it back before the renderer is freed.
    director_->setRenderer(renderer_.get());
    director_->setDrawEveryFrame(drawAll);
}

HeadlessDriver::~HeadlessDriver() {
    if (auto* d = engine::Director::peekInstance()) d->setRenderer(nullptr);
}

void HeadlessDriver::step() {
    if (frames_ >= frameLimit_) return;
    director_->mainLoop(kFrameTime);
    ++frames_;
}

long HeadlessDriver::framesFor(float seconds) {
    // In double and clamped before the conversion: a huge or non-finite time must not overflow it.
    const double frames = std::round(static_cast<double>(seconds) / kFrameTime);
    // Written as a negated test so that NaN, which fails every comparison, also gives 0. Infinity
    // passes here and is clamped below; 0.6 seconds gives 36 frames.
    if (!(frames > 0)) return 0;
    return frames < static_cast<double>(kMaxFrames) ? static_cast<long>(frames) : kMaxFrames;
}

void HeadlessDriver::advance(float seconds) {
    const long n = framesFor(seconds);
    for (long i = 0; i < n && !ended(); ++i) step();
}

bool HeadlessDriver::ended() const {
    return director_->isEnded() || frames_ >= frameLimit_;
}

void HeadlessDriver::queue(int phase, engine::Vec2 p, int id) {
    auto* view = director_->getOpenGLView();
    engine::Vec2 f = view->convertDesignToFrame(p);
    float xs[1] = {f.x}, ys[1] = {f.y};
    int ids[1] = {id};
    switch (phase) {
        case 0:
            view->handleTouchesBegin(1, ids, xs, ys);
            break;
        case 1:
            view->handleTouchesMove(1, ids, xs, ys);
            break;
        default:
            view->handleTouchesEnd(1, ids, xs, ys);
            break;
    }
    // A frame after each event lets the game react to it before the next one arrives.
    step();
}

void HeadlessDriver::touchDown(engine::Vec2 p, int id) {
    queue(0, p, id);
}
void HeadlessDriver::touchMove(engine::Vec2 p, int id) {
    queue(1, p, id);
}
void HeadlessDriver::touchUp(engine::Vec2 p, int id) {
    queue(2, p, id);
}

void HeadlessDriver::tap(engine::Vec2 p) {
    touchDown(p);
    touchUp(p);
}

// A drag of 0.1 seconds makes 6 moves and, with the down and the up, takes 8 frames. The last move
// has the factor 1, so the finger reaches b before it lifts.
void HeadlessDriver::drag(engine::Vec2 a, engine::Vec2 b, float seconds) {
    touchDown(a);
    const long moves = std::max(1L, framesFor(seconds));
    for (long i = 1; i <= moves; ++i)
        touchMove(a + (b - a) * static_cast<float>(static_cast<double>(i) / static_cast<double>(moves)));
    touchUp(b);
}

// Four points take 1 + 3 * 3 + 1 = 11 frames. A single point has no segments and acts as a tap.
void HeadlessDriver::swipe(const std::vector<engine::Vec2>& points) {
    if (points.empty()) return;
    touchDown(points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        // Three frames per segment: the finger passes through the middle of every cell on its way.
        engine::Vec2 a = points[i - 1], b = points[i];
        for (int k = 1; k <= 3; ++k) touchMove(a + (b - a) * (k / 3.0f));
    }
    touchUp(points.back());
}

void HeadlessDriver::pressBack() {
    auto* view = director_->getOpenGLView();
    view->handleKey(engine::KeyCode::BACK, true);
    view->handleKey(engine::KeyCode::BACK, false);
    step();
}

bool HeadlessDriver::shot(const std::string& path) {
    // Drawn explicitly because earlier frames may not have been rasterised. No step is run, so a
    // capture does not count towards the frame limit.
    director_->drawScene();
    return writeFramePng(*renderer_, path);
}

bool HeadlessDriver::dump(const std::string& path) {
    return writeSceneDump(path);
}

}  // namespace glyphmaze::host
