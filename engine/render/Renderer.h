#pragma once
// The software renderer: nodes submit draw commands while the scene is visited; endFrame() sorts them by
// global z-order (stable, so equal z keeps visit order) and rasterises them into an RGBA8 frame buffer of
// the frame size.
//
// Coordinates. Commands are given in design points (y up). `beginFrame(designToFrame)` says how design
// points map to frame pixels, whose origin is the top-left corner of the frame with y down (the GLView's
// transform flips y); the frame buffer is stored top row first. A pixel is covered when its centre lies
// inside the quad (half-open edges, so quads sharing an edge never draw a pixel twice or leave a gap).
//
// Quads. A quad has four corners (bottom-left, bottom-right, top-left, top-right) and their texel
// coordinates in the texture (u right, v down, in texels). Corners come from rectangles under an affine
// transform, so a quad is a parallelogram; the texture mapping is taken from its first three corners.
// Sampling is bilinear and never reads outside the texel rectangle the quad's coordinates span, so
// frames of a sheet do not bleed into each other. An unscaled, unrotated quad is drawn texel for pixel,
// snapped to the nearest whole pixel (so text and 1:1 sprites stay sharp, and cost a copy). The quad's colour
// (straight RGBA, the node's colour and opacity) multiplies the texels. A quad without a texture is a solid
// fill of its colour.
//
// Clipping. Between beginClip() and beginClipContent() quads are stencil shapes rather than pictures;
// quads submitted after beginClipContent() and before endClip() are drawn only where the stencil is (or,
// inverted, where it is not). With an alpha threshold below 1, only stencil texels whose alpha exceeds
// the threshold count; at 1 (the default) the stencil's whole shape counts. A content quad whose global z
// differs from the clip's own global z is not clipped by it (it has left the clip's place in the order,
// e.g. a tile flying out of the board); it falls back to the enclosing clip of equal z, if any.
//
// Clip masks are kept between frames and rebuilt only when their stencil shapes, stencil textures
// (by version), threshold, bounds or parent mask change.
//
// Reuse. Each frame's commands are compared (by value: texture and its version, corners, texel mapping,
// colour, blend, clip and its mask) with the previous frame's: rows that no changed command touches are
// not drawn at all (the frame buffer still holds them), and changed rows start, where they can, from a
// kept copy of those rows as they stood under the commands that did not change; stats and records are
// the same as drawing everything, and so are the pixels, but for the rounding of kept layers (see
// setKeptLayers()). On by default; see setFrameReuse().
//
// Memory. Command lists, masks and scratch rows keep their capacity from frame to frame: a steady frame
// allocates nothing.
//
// GPU output. With setGpuOutput() a changed frame's sorted commands go to a GPU instead of being
// rasterised (the browser build's WebGL); frameChanged() and changedRows() still say what changed, but
// the frame buffer no longer holds the frame (pixels() reads it back from the GPU), and stats() counts
// no pixels.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/Math.h"

namespace engine {

class GpuOutput;
class Texture2D;

enum class BlendMode : uint8_t {
    NORMAL,    ///< premultiplied source over destination
    ADDITIVE,  ///< source added to destination (premultiplied, saturating)
};

/// One corner of a quad: position in design points and texel coordinates in the texture.
struct QuadVertex {
    Vec2 pos;
    Vec2 uv;
};

/// One picture quad as the last frame rasterised it, for replaying a frame through another rasteriser
/// (benchmarks compare against peers on the same draw list).
struct DrawRecord {
    const Texture2D* texture;  ///< null for a solid quad
    QuadVertex corners[4];     ///< bl, br, tl, tr in frame pixels (y down) with their texel coordinates
    Color4B color;             ///< straight RGBA, as submitted
    BlendMode blend;
    bool clipped;  ///< drawn inside a clip region; clipBox is that region's bounding box
    int clipX0, clipY0, clipX1, clipY1;  ///< frame pixels, half-open
};

/// Counters of the last rasterised frame (for benchmarks and tests).
struct RenderStats {
    int quads = 0;          ///< picture quads drawn (stencil shapes excluded)
    int clips = 0;          ///< clip regions used
    int64_t pixels = 0;     ///< pixels written by picture quads
    int filteredQuads = 0;  ///< scaled picture quads drawn from kept filtered pictures
    /// Of `pixels`, those left undrawn because a later opaque picture replaces them (see setOcclusion).
    /// Like filteredQuads, only rows actually drawn count (none of the rows frame reuse kept).
    int64_t hiddenPixels = 0;
    /// Pixels of rows frame reuse kept that were not copied back for the same reason.
    int64_t hiddenKeptPixels = 0;
    /// The largest magnification of any picture quad on the frame: frame pixels per texel along the
    /// direction it is enlarged most (1 drawn texel for pixel, 0 without pictures). Leaves out one-colour
    /// pictures and quads submitted as stretched parts (setStretchedParts).
    float maxMagnification = 0;
};

class Renderer {
  public:
    Renderer(int frameWidth, int frameHeight);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    int frameWidth() const;
    int frameHeight() const;

    /// Starts collecting commands for one frame. `designToFrame` maps design points to frame pixels.
    void beginFrame(const AffineTransform& designToFrame);
    /// Sorts and rasterises the collected commands into the frame buffer (cleared to the clear colour).
    void endFrame();
    /// Whether a frame is being collected (between beginFrame and endFrame).
    bool inFrame() const;

    /// The frame buffer: width × height pixels, RGBA8, premultiplied, top row first. While a GPU output
    /// is set the buffer does not hold the frame: each call draws the last frame again on the GPU and
    /// reads it back into the buffer (slow; for captures).
    const uint8_t* pixels() const;
    /// The colour the frame is cleared to (default opaque black).
    void setClearColor(Color4B c);

    /// Submits a textured quad: corners in the order bottom-left, bottom-right, top-left, top-right.
    /// `texture` may be null for a solid quad. `color` is straight RGBA (alpha = opacity).
    void drawQuad(const Texture2D* texture, const QuadVertex corners[4], Color4B color,
                  BlendMode blend = BlendMode::NORMAL, float globalZ = 0);
    /// A solid axis-aligned rectangle in design points, transformed by `transform` first.
    void drawRect(const Rect& rect, const AffineTransform& transform, Color4B color,
                  BlendMode blend = BlendMode::NORMAL, float globalZ = 0);

    /// Opens a clip region; following quads are its stencil until beginClipContent().
    /// `alphaThreshold` in [0, 1]; `globalZ` is the clipping node's own global z-order.
    void beginClip(float alphaThreshold, bool inverted, float globalZ);
    /// Ends the stencil; following quads are clipped to it until endClip().
    void beginClipContent();
    /// Closes the innermost clip region.
    void endClip();

    const RenderStats& stats() const;
    /// While on, submitted pictures are stretched on purpose along directions their texels are uniform in
    /// (the edges and centre of a nine-patch): maxMagnification leaves them out.
    void setStretchedParts(bool on);
    /// Whether the last endFrame() may have changed the frame buffer: false when frame reuse found every
    /// command as the frame before drew it, so a host need not present the frame again.
    bool frameChanged() const;
    /// The rows [y0, y1) the last endFrame() may have changed (all of them when it drew the whole frame).
    void changedRows(int& y0, int& y1) const;

    /// Turns reuse of what did not change since the previous frame on (the default) or off. Off, every
    /// frame is drawn whole and the kept rows and texture references are released. For tests,
    /// benchmarks and as a safety switch; the pixels are the same either way (but for kept layers' rounding).
    void setFrameReuse(bool enabled);
    bool frameReuse() const;
    /// With reuse on, whether the unchanged pictures over a changing one (a turning glow under a panel)
    /// are kept as one premultiplied layer and blended over it, instead of drawn again each frame (the
    /// default). Such frames then differ from frames drawn whole by rounding only, at most a level or
    /// two per channel; off, reuse gives the same pixels byte for byte.
    void setKeptLayers(bool on);
    /// Of the last frame's `stats().pixels`, how many were kept (unchanged rows, kept copies) instead of
    /// drawn (0 with reuse off). Quads, clips and pixels count the whole frame either way; `filteredQuads`
    /// counts only the quads actually drawn.
    int64_t reusedPixels() const;

    /// While `records` is set, each endFrame() replaces its content with the frame's picture quads in
    /// drawing order (stencil shapes excluded). Not owned; null stops recording. For benchmarks.
    void recordInto(std::vector<DrawRecord>* records);

    /// Hands each changed frame's sorted commands to `output` (engine/render/GpuOutput.h) instead of
    /// rasterising them; null (the default) rasterises again from the next frame. Not owned.
    void setGpuOutput(GpuOutput* output);

    /// The current design-to-frame transform (as given to beginFrame).
    const AffineTransform& designToFrame() const;

    /// Whether rows are drawn with 256-bit (AVX2) kernels where the processor has them (the default).
    /// They give the same pixels as the narrower ones; tests turn them off to compare the two.
    void setWideKernels(bool on);
    /// True when the AVX2 kernels are in use (asked for and supported by this processor).
    bool wideKernels() const;

    /// Whether pixels of large pictures that a later opaque picture replaces are left undrawn (the
    /// default). The frame is the same either way; tests turn it off to compare the two.
    void setOcclusion(bool on);

    /// Bytes kept for filtered pictures between frames (default: kDefaultFilteredCacheBytes, or half
    /// the frame's own bytes when larger); 0 keeps none.
    void setFilteredCacheCapacity(size_t bytes);
    static constexpr size_t kDefaultFilteredCacheBytes = 4u << 20;
    /// Bytes the kept filtered pictures take now (never more than the capacity).
    size_t filteredCacheBytes() const;

  private:
    // The stages (commands, clip masks, spans, occlusion, painting, kernels) and their state live in
    // private headers of engine/render; see Renderer.cpp.
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace engine
