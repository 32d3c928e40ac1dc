#pragma once
// HeadlessDriver: runs the director in fixed 1/60 s frames of simulated time and injects input in
// design points, the way a person's finger would reach the real event dispatcher. Used by the
// headless host (scripts, autoplay, monkey) — no window, no audio device.
//
// Drawing follows the director's draw switch: with drawAll false only frames that a capture needs are
// rasterised, so long runs stay fast; the game behaves the same either way.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/event/KeyCode.h"

namespace engine {
class Director;
class HeadlessGLView;
class Renderer;
}  // namespace engine

namespace glyphmaze::host {

class HeadlessDriver {
  public:
    static constexpr float kFrameTime = 1.0f / 60.0f;

    /// Installs a headless view of `width` × `height` pixels and a renderer in the director. The design
    /// resolution is left to the game's start-up.
    HeadlessDriver(int width, int height, bool drawAll);
    ~HeadlessDriver();
    HeadlessDriver(const HeadlessDriver&) = delete;
    HeadlessDriver& operator=(const HeadlessDriver&) = delete;

    /// The most frames one advance or drag runs: a simulated day.
    static constexpr long kMaxFrames = 60L * 60 * 60 * 24;

    /// One frame; nothing once the frame limit is reached.
    void step();
    /// Whole frames covering `seconds` (rounded to the nearest frame, 0 to kMaxFrames).
    void advance(float seconds);
    /// The frames advance(seconds) runs.
    static long framesFor(float seconds);
    uint64_t frames() const { return frames_; }
    /// The most frames this driver runs in all (--frames): at the limit every runner stops as if the
    /// game had ended. Default: no limit.
    void setFrameLimit(uint64_t frames) { frameLimit_ = frames; }
    /// True once the game asked to quit (Back on the home screen) or the frame limit is reached.
    bool ended() const;

    /// Each queues one touch event at a design point and runs one frame.
    void touchDown(engine::Vec2 p, int id = 0);
    void touchMove(engine::Vec2 p, int id = 0);
    void touchUp(engine::Vec2 p, int id = 0);
    /// Down, then up one frame later.
    void tap(engine::Vec2 p);
    /// Down at a; moves once per frame for `seconds` (at least one move, at most kMaxFrames) ending at b;
    /// up at b.
    void drag(engine::Vec2 a, engine::Vec2 b, float seconds);
    /// Down at the first point, moves through every point (a few frames per segment), up at the last.
    void swipe(const std::vector<engine::Vec2>& points);
    void pressBack();

    /// Draws the current scene and writes it as a PNG to `path`. False with a log line on failure.
    bool shot(const std::string& path);
    /// Writes the running scene's node tree as JSON to `path`.
    bool dump(const std::string& path);

  private:
    void queue(int phase, engine::Vec2 p, int id);

    engine::Director* director_;
    std::unique_ptr<engine::Renderer> renderer_;
    uint64_t frames_ = 0;
    uint64_t frameLimit_ = UINT64_MAX;
};

}  // namespace glyphmaze::host
