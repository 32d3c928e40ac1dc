#pragma once
// The browser build's GPU output: draws the renderer's sorted commands with WebGL 2 (emscripten's GLES3)
// on the context current when it is made, instead of the software rasteriser (Renderer::setGpuOutput).
//
// Drawing. Every changed frame is drawn whole (the context keeps no previous picture); a frame in which
// nothing changed never reaches here, so the canvas keeps its picture untouched. A frame's quads go up
// in one upload to a dynamic vertex buffer with their frame corners (y down) and texel coordinates; a
// batch goes on while blend and clip stay the same and its eight texture units have room. Pictures are
// sampled bilinearly inside the command's texel rectangle (so frames of a sheet never bleed); one-to-one
// pictures texel for pixel, one-colour ones and solid quads as fills. Colour is premultiplied texel ×
// premultiplied colour; NORMAL blends over, ADDITIVE adds.
//
// Clips. A rectangular region is a scissor; any other is its frame-sized mask, uploaded as a one-byte
// texture when its build stamp changes and tested per pixel, inside a scissor of its bounds.
//
// Textures are uploaded on first use and again when their version changes (texels arriving in place),
// held by reference so a freed texture's address never finds a stale GL texture, and dropped once
// nothing else holds them or after kIdleFrames drawn frames without use. No CPU copy is kept. A texture
// wider or higher than the context's MAX_TEXTURE_SIZE goes up as a box-filtered copy halved per side as
// often as it takes (one log line for that texture), and its quads are sampled bilinearly from it.
//
// Minified pictures. Where the software renderer would draw from a texture's half level (or its half's
// half…), the frame says how many halvings (GpuFrame::levels) and the quad samples that mip level of the
// full texture. Mipmaps are made by the GPU (generateMipmap) the first time a texture is drawn so small,
// and again after its texels change; no CPU half level is made. Textures go up padded to a multiple of
// 32 texels a side with copies of their edge texels, so the first five levels halve exactly, as the
// software's half levels do.
//
// Context loss. The browser may take the context away (a background tab on a phone, a GPU reset): after
// contextLost() nothing is drawn and no GL call is made; contextRestored() makes every GL object again
// on the restored context, and textures are uploaded anew from their texels on first use. The renderer
// handing frames here must then be a new one (or told to draw its next frame whole).

#include <cstdint>
#include <memory>

#include "engine/render/GpuOutput.h"

namespace engine::web {

class GlOutput : public GpuOutput {
  public:
    /// Sets up shaders and buffers on the current WebGL 2 context; null when that fails (with a log line).
    static std::unique_ptr<GlOutput> create();
    ~GlOutput() override;

    void drawFrame(const GpuFrame& frame) override;
    bool readFrame(const GpuFrame& frame, uint32_t* pixels) override;
    void forgetMasks() override;

    /// The context is lost: its GL objects are forgotten without GL calls, and frames are dropped.
    void contextLost();
    /// The context (current again) came back: makes the shaders, buffers and textures again. False,
    /// with a log line, when that fails; the output then stays lost.
    bool contextRestored();
    bool isLost() const;

    static constexpr uint64_t kIdleFrames = 600;

  private:
    GlOutput();
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace engine::web
