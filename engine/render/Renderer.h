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
// kept copy of those rows as they stood under the commands that did not change; pixels, stats and records
// are the same as drawing everything. On by default; see setFrameReuse().
//
// Memory. Command lists, masks and scratch rows keep their capacity from frame to frame: a steady frame
// allocates nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/PixelBuffer.h"

namespace engine {

class Texture2D;
class FilteredPictureCache;
struct FilteredPicture;
class FrameReuse;
struct QuadKey;
namespace kernels {
struct TurnedRow;
}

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
};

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
    /// Sorts and rasterises the collected commands into the frame buffer (cleared to the clear colour).
    void endFrame();
    /// Whether a frame is being collected (between beginFrame and endFrame).
    bool inFrame() const { return inFrame_; }

    /// The frame buffer: width × height pixels, RGBA8, premultiplied, top row first.
    const uint8_t* pixels() const { return reinterpret_cast<const uint8_t*>(frame_.data()); }
    /// The colour the frame is cleared to (default opaque black).
    void setClearColor(Color4B c) { clearColor_ = c; }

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

    const RenderStats& stats() const { return stats_; }
    /// Whether the last endFrame() may have changed the frame buffer: false when frame reuse found every
    /// command as the frame before drew it, so a host need not present the frame again.
    bool frameChanged() const { return changedY0_ < changedY1_; }
    /// The rows [y0, y1) the last endFrame() may have changed (all of them when it drew the whole frame).
    void changedRows(int& y0, int& y1) const { y0 = changedY0_, y1 = changedY1_; }

    /// Turns reuse of what did not change since the previous frame on (the default) or off. Off, every
    /// frame is drawn whole and the kept rows and texture references are released. For tests,
    /// benchmarks and as a safety switch; the pixels are the same either way.
    void setFrameReuse(bool enabled);
    bool frameReuse() const { return reuse_ != nullptr; }
    /// Of the last frame's `stats().pixels`, how many were kept (unchanged rows, kept copies) instead of
    /// drawn (0 with reuse off). Quads, clips and pixels count the whole frame either way; `filteredQuads`
    /// counts only the quads actually drawn.
    int64_t reusedPixels() const;

    /// While `records` is set, each endFrame() replaces its content with the frame's picture quads in
    /// drawing order (stencil shapes excluded). Not owned; null stops recording. For benchmarks.
    void recordInto(std::vector<DrawRecord>* records) { records_ = records; }

    /// The current design-to-frame transform (as given to beginFrame).
    const AffineTransform& designToFrame() const { return designToFrame_; }

    /// Whether rows are drawn with 256-bit (AVX2) kernels where the processor has them (the default).
    /// They give the same pixels as the narrower ones; tests turn them off to compare the two.
    void setWideKernels(bool on);
    /// True when the AVX2 kernels are in use (asked for and supported by this processor).
    bool wideKernels() const { return wide_; }

    /// Whether pixels of large turning pictures that a later opaque picture replaces are left undrawn (the
    /// default). The frame is the same either way; tests turn it off to compare the two.
    void setOcclusion(bool on);

    /// Bytes kept for filtered pictures between frames (default kDefaultFilteredCacheBytes); 0 keeps none.
    void setFilteredCacheCapacity(size_t bytes);
    static constexpr size_t kDefaultFilteredCacheBytes = 4u << 20;
    /// Bytes the kept filtered pictures take now (never more than the capacity).
    size_t filteredCacheBytes() const;

  private:
    struct Command;
    struct Clip;
    struct Span {
        int x0, x1;  // half-open pixel range on one row
    };
    struct MaskSource;
    void submit(const Texture2D* texture, const Vec2 framePos[4], const Vec2 uv[4], Color4B color,
                BlendMode blend, float globalZ);
    struct ClearMap;
    const ClearMap* clearMap(const Command& cmd);
    void rasterise(const Command& cmd, int clip, int y0, int y1);
    void rasteriseSpans(const Command& cmd, int clip, int y0, int y1);
    template <class Fn>
    void forEachDrawnSpan(const Command& cmd, int clip, int y0, int y1, Fn&& fn);
    int64_t countPixels(const Command& cmd);
    void drawPlanned(size_t first, bool cleared);
    struct OpaqueRuns;
    struct Hider {
        size_t order;  // drawing order, counted from the frame's first drawn command
        const Command* cmd;
        const OpaqueRuns* runs;  // null: every pixel of its bounds is opaque
    };
    const OpaqueRuns* opaqueRuns(const Texture2D* tex);
    static bool cutUnderHiders(const Command& cmd);
    void findHiders(size_t first);
    void hidersOf(const Command& cmd, size_t index, size_t last);
    void hiddenOnRow(const Hider& h, int y, Span s, std::vector<Span>& out) const;
    void drawnRows(const Command& cmd, int& y0, int& y1);
    const FilteredPicture* filteredPicture(const Command& cmd);
    void buildMask(int clip);
    static bool sameShape(const Command& a, const Command& b);
    bool maskUnchanged(const MaskSource& source, int clip, uint64_t parentStamp) const;
    template <class SpanFn>
    void forEachSpan(const Command& cmd, int x0, int y0, int x1, int y1, SpanFn&& fn);
    void drawSpan(const Command& cmd, const Span& s, uint32_t* row, int y);
    void record(const Command& cmd);
    QuadKey reuseKey(const Command& cmd);

    int width_, height_;
    AffineTransform designToFrame_;
    // The frame's pixels, started at least a quarter page away from a page boundary. Large pictures sit on
    // page boundaries (huge-page buffers), and copying between addresses only a few bytes apart modulo 4096
    // runs several times slower on this hardware (each load waits on an unrelated store of the same page
    // offset). Its storage is a pixel buffer: written once at the start, on huge pages where the kernel
    // offers them (a first frame otherwise pays a page fault per 4 KiB of it).
    class FrameStore {
      public:
        explicit FrameStore(size_t n, uint32_t value);
        uint32_t* data() { return first_; }
        const uint32_t* data() const { return first_; }
        uint32_t* begin() { return first_; }
        uint32_t* end() { return first_ + size_; }

      private:
        PixelBuffer store_;
        uint32_t* first_;
        size_t size_;
    };
    FrameStore frame_;
    Color4B clearColor_{0, 0, 0, 255};
    bool inFrame_ = false;
    int changedY0_ = 0, changedY1_ = 0;

    std::vector<Command> commands_;
    std::vector<Command> stencilCommands_;
    std::vector<uint32_t> order_;
    std::vector<Clip> clips_;
    // Pixel runs of each row: runs[rowStart[y] … rowStart[y + 1]) in pairs [x0, x1), left to right.
    struct RowRuns {
        std::vector<uint32_t> rowStart;
        std::vector<int32_t> runs;
    };
    std::vector<std::vector<uint8_t>> masks_;
    std::vector<RowRuns> maskRuns_;        // the runs of each mask's set pixels, made with it
    std::vector<MaskSource> maskSources_;  // what each mask was built from, to reuse it next frame
    uint64_t maskStamp_ = 0;               // counts mask builds
    std::vector<uint32_t> scratch_;        // one row of filtered texels
    std::vector<uint32_t> texelRow_;       // two texel rows blended vertically (axis-aligned sampling)
    int currentClip_ = -1;                 // clip whose content is being submitted
    int stencilClip_ = -1;                 // clip whose stencil is being submitted
    uint32_t sequence_ = 0;
    RenderStats stats_;
    std::vector<DrawRecord>* records_ = nullptr;
    bool wide_ = false;  // AVX2 row kernels; chosen once per renderer from what the processor supports
    std::unique_ptr<FilteredPictureCache> filtered_;
    const FilteredPicture* picture_ = nullptr;  // kept picture of the command being drawn
    std::unique_ptr<FrameReuse> reuse_;         // null while reuse is off
    std::vector<int64_t> partPixels_;           // per command, pixels drawn so far this frame
    std::vector<int> partRows_;                 // per command, rows drawn so far this frame
    // Which 16 × 16 texel blocks of a texture are all zero, so rotated sampling skips them unread (their
    // pixels are zero and blend to nothing). Kept for the few textures last drawn rotated, rebuilt when a
    // texture's version changes.
    struct ClearMap {
        RefPtr<Texture2D> texture;
        uint64_t version = 0;
        uint64_t lastUse = 0;
        int blocksWide = 0;
        std::vector<uint8_t> clear;  // 1: every texel of the block is zero
        bool any = false;            // some block is clear (else testing blocks only costs time)
    };
    static constexpr size_t kClearMaps = 8;
    // Pictures that hide what is under them: those covering at least kHidingArea pixels, hiding runs of at
    // least kMinHidden pixels (smaller ones cost more to cut out than to draw).
    struct OpaqueRuns {
        RefPtr<Texture2D> texture;
        uint64_t version = 0;
        uint64_t lastUse = 0;
        uint64_t frame = 0;  // the last frame a hider used it
        RowRuns opaque;      // per texel row, the runs of fully opaque texels
    };
    static constexpr int64_t kHidingArea = 4096;
    static constexpr int kMinHidden = 32;
    static constexpr int64_t kVictimArea = 65536;
    static constexpr size_t kOpaqueMaps = 8;
    std::vector<OpaqueRuns> opaqueRuns_;
    uint64_t opaqueUse_ = 0;
    uint64_t frames_ = 0;
    bool occlusion_ = true;
    std::vector<Hider> hiders_;            // this frame's
    std::vector<const Hider*> hidersNow_;  // those over the command being drawn
    std::vector<Span> hidden_;             // scratch: hidden parts of one span
    bool cut_ = false;                     // drawing pieces of natural_
    Span natural_{0, 0};
    std::vector<ClearMap> clearMaps_;
    uint64_t clearUse_ = 0;
    const ClearMap* clear_ = nullptr;       // clear-block map of the command being drawn
    kernels::TurnedRow* turned_ = nullptr;  // its turning rows' fixed part, when drawn by the wide kernel
};

}  // namespace engine
