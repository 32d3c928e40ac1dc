#pragma once
// The software renderer: nodes submit draw commands while the scene is visited; endFrame() sorts them by
// global z-order (stable, so equal z keeps visit order) and rasterises them into an RGBA8 frame buffer of
// the frame size. Coordinates submitted are design points; the renderer maps them to frame pixels with
// the transform given to beginFrame().
//
// The command set (quads, clipping) is defined by the rendering module; the director only calls
// beginFrame / endFrame around the scene's visit.

#include <cstdint>
#include <vector>

#include "engine/base/Math.h"

namespace engine {

class Renderer {
public:
    Renderer(int frameWidth, int frameHeight);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    int frameWidth() const { return width_; }
    int frameHeight() const { return height_; }

    /// Starts collecting commands for one frame. `designToFrame` maps design points to frame pixels.
    void beginFrame(const AffineTransform& designToFrame);
    /// Sorts and rasterises the collected commands into the frame buffer.
    void endFrame();

    /// The frame buffer: width × height pixels, RGBA8, premultiplied, top row first.
    const uint8_t* pixels() const { return pixels_.data(); }

private:
    int width_, height_;
    AffineTransform designToFrame_;
    std::vector<uint8_t> pixels_;
};

}  // namespace engine
