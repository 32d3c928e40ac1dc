#pragma once
// Test harness: a fresh headless director with a fixed-step clock and input injection.
//
//     engine::testing::Harness h;              // 720 × 1280 frame, 720 × 1280 design, uniform scale
//     h.runWithScene(MyScene::create());
//     h.advance(0.5f);                          // 30 frames of 1/60 s
//     h.tap(360, 640);                          // design points, through GLView → dispatcher
//     EXPECT_TRUE(h.logs().contains("..."));
//
// Each input call queues the event on the GLView (in frame pixels, converted from the design point the
// way a real screen would report it) and steps one frame so the event has been dispatched when the call
// returns. Only one Harness may live at a time; the destructor ends the running scene, stops every
// action, timer and listener, destroys the director and drains the autorelease pool, so a test that
// leaves nodes in the scene leaks nothing.

#include <cstdint>
#include <memory>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/director/GLView.h"
#include "engine/event/KeyCode.h"
#include "engine/testing/LogCapture.h"

namespace engine {

class Director;
class HeadlessGLView;
class Renderer;
class Scene;

namespace testing {

class Harness {
  public:
    /// The fixed frame time, seconds.
    static constexpr float kFrameTime = 1.0f / 60.0f;

    /// A fresh director (any previous one is destroyed) with a headless view of `frameSize` pixels and a
    /// design resolution of `designSize` under `policy` (the game's uniform scale by default).
    explicit Harness(Size frameSize = {720, 1280}, Size designSize = {720, 1280},
                     ResolutionPolicy policy = ResolutionPolicy::EXPAND);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    Director* director() const { return director_; }
    HeadlessGLView* view() const { return view_; }
    /// Captured log lines since construction (or the last logs().clear()).
    LogCapture& logs() { return *logs_; }

    /// Runs `scene` (it enters at once; runs the first frame boundary only on the next step).
    void runWithScene(Scene* scene);
    Scene* runningScene() const;

    /// Runs `frames` frames of kFrameTime.
    void step(int frames = 1);
    /// Runs as many whole frames as `seconds` covers (0.5 s → 30 frames; fractions round up).
    void advance(float seconds);
    /// Frames for `seconds`, as advance() counts them.
    static int framesFor(float seconds);
    /// Simulated seconds run so far (frames × kFrameTime).
    double time() const { return frames_ * static_cast<double>(kFrameTime); }
    uint64_t frames() const { return frames_; }

    // ---- input in design points
    // -------------------------------------------------------------------------------
    /// Each queues one event and steps one frame.
    void touchDown(float x, float y, int id = 0);
    void touchMove(float x, float y, int id = 0);
    void touchUp(float x, float y, int id = 0);
    void touchCancel(float x, float y, int id = 0);
    /// touchDown, then touchUp one frame later at the same point (two frames).
    void tap(float x, float y, int id = 0);
    /// Down at (x1, y1); moves along the line once per frame for `seconds` (at least one move), ending at
    /// (x2, y2); up at (x2, y2).
    void drag(float x1, float y1, float x2, float y2, float seconds = 0.3f, int id = 0);
    /// Press and release of `key` in one frame.
    void pressKey(KeyCode key);
    void keyDown(KeyCode key);
    void keyUp(KeyCode key);

    /// Creates a renderer of the frame size, hands it to the director (drawing every frame) and returns
    /// it. Owned by the harness.
    Renderer* enableRendering();
    Renderer* renderer() const { return renderer_.get(); }

  private:
    void queueTouch(int phase, float x, float y, int id);

    std::unique_ptr<LogCapture> logs_;
    // The harness's own bottom pool: everything a test autoreleases is drained by the teardown.
    std::unique_ptr<AutoreleasePool> pool_;
    Director* director_ = nullptr;
    HeadlessGLView* view_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    uint64_t frames_ = 0;
};

}  // namespace testing
}  // namespace engine
