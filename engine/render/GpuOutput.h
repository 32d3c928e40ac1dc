#pragma once
// Where the renderer's frame goes instead of its frame buffer: a GPU (the browser build's WebGL output,
// engine/render/web/GlOutput.h). The renderer still collects, sorts and compares the commands (so it
// knows whether anything changed); it hands a changed frame's sorted commands here and rasterises
// nothing. Private to engine/render and its backends.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

namespace raster {
struct Command;
class ClipMasks;
}  // namespace raster

/// Where the software renderer would draw a command's picture from Texture2D::halfLevel() (halved
/// once or more), a GPU samples that mip level of the full texture instead, and no CPU half level is
/// made. The command keeps the full texture and its texel mapping (divided by 2^halvings it is the
/// level's); level n's texel (i, j) stands for the 2^n × 2^n texels from (i, j) · 2^n.
struct GpuLevel {
    uint8_t halvings = 0;   ///< 0: the texels as they are (the rest unused)
    bool oneToOne = false;  ///< at the level, texel for pixel: texel = pixel + (offU, offV)
    int offU = 0, offV = 0;
    int tu0 = 0, tv0 = 0, tu1 = 0, tv1 = 0;  ///< the texel rectangle in the level's texels (inclusive)
};

/// One frame as the GPU draws it: `commands[order[k]]` for k from `first` to the end of `order`.
struct GpuFrame {
    const std::vector<raster::Command>& commands;
    /// Per command, the level its picture is sampled at (see GpuLevel).
    const std::vector<GpuLevel>& levels;
    const std::vector<uint32_t>& order;  ///< drawing order: by (global z, submission)
    size_t first;                        ///< the first drawn: nothing before it shows
    bool cleared;              ///< the frame starts from `clearColor` (else commands[order[first]] covers it)
    uint32_t clearColor;       ///< premultiplied RGBA, r in the low byte
    raster::ClipMasks& masks;  ///< the commands' clip regions (built on demand, masks kept by stamp)
    int width, height;         ///< frame pixels
};

class GpuOutput {
  public:
    virtual ~GpuOutput() = default;
    /// Draws a frame whose commands changed (the whole frame: a GPU keeps no previous picture).
    virtual void drawFrame(const GpuFrame& frame) = 0;
    /// Draws `frame` again and copies it into `pixels` (width × height RGBA8, premultiplied, top row
    /// first): slow, for captures. False when the GPU cannot read it back.
    virtual bool readFrame(const GpuFrame& frame, uint32_t* pixels) = 0;
    /// The frames now come from another renderer: what was kept by its clip regions' stamps is stale.
    virtual void forgetMasks() = 0;
};

}  // namespace engine
