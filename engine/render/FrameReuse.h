#pragma once
// Redrawing only what changed since the previous frame (a private helper of Renderer).
//
// Most game frames are the previous one with a few commands changed: a moving finger trail, turning
// rays, star bursts. FrameReuse compares a frame's commands (by value) with the previous frame's and
// plans which rows the renderer redraws and from where:
//
// Damage. The two command lists are matched in order (a common start, a common end, and equal commands
// in between paired in order). A row that no unmatched command of either frame touches is covered by the
// same commands in the same order in both frames, so its pixels are still right: the frame buffer holds
// the previous frame and the row is not drawn at all. Rows (not rectangles) are the unit because
// rasterising is exact per row: a command's span on a row and its texel coordinates do not depend on
// which other rows are drawn, while cutting a span short would change where its coordinates start.
//
// Bands. A damaged row is redrawn from the frame's start, unless a band holds it: a band is a run of
// rows kept as they stood after the first P commands touching them (commands touching other rows do
// not matter to these rows). When the current frame's commands touching the band begin with those P
// commands, its damaged rows are copied back from the band and only the later commands are drawn there.
// A band is taken while a damaged run is redrawn from the start, at the end of the commands it shares
// with the previous frame, when those cover at least the band's area (copying a row back costs no more
// than drawing it: the cheapest picture, 1:1 and opaque, is itself a copy); new bands reach a few rows
// past the damage, so that a shape that grows a little next frame stays inside. Bands never overlap;
// their rows sit at their own rows of one frame-sized store, touched only where a band was kept.
//
// Columns. A band's damaged rows are redrawn only over the columns the changed commands touch there
// (each command's span cut to them, sampled as the whole span would be): the other columns of those
// rows are covered by the same commands in the same order, like undamaged rows.
//
// Layer. On a band's damaged rows the commands after the last one that changed there are the same as in
// the previous frame. Their composite over the damage's rectangle is kept as one premultiplied layer
// (drawn over transparent pixels), so that a frame draws the changed picture and blends the layer over
// it instead of drawing every picture above it again. Premultiplied "over" is associative, so this
// differs from drawing them one by one only by rounding (a level or two per channel). A layer is used
// only while its commands are still the ones over the rectangle, in order, and is never used across an
// added (saturating) command, which does not compose that way.
//
// Stale pictures are impossible by construction: commands are compared with their texture's address and
// version (texel updates bump it), and every kept command list (the previous frame's and each band's)
// holds a reference to its textures, so no address is another texture's while it is kept; clipped
// commands are compared with their clip's mask build (masks are rebuilt under a new stamp) and bounds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Texture2D;

/// Everything the pixels of one command depend on besides the pixels under it. Compared with memcmp, so
/// that equal keys are equal bit for bit (floats included): it has no padding on any target (each field
/// starts where the one before ends, asserted below; the texture's address is kept as a 64-bit integer
/// so that a 32-bit pointer leaves no gap), and keys are value-initialised before their fields are set.
struct QuadKey {
    uint64_t texture;                      ///< the texture's address (identity only), 0 for a fill
    uint64_t version;                      ///< the texture's texel version
    float x[4], y[4];                      ///< corners in frame pixels
    float uo, dudx, dudy, vo, dvdx, dvdy;  ///< texel mapping
    int32_t tu0, tv0, tu1, tv1;            ///< texel rectangle sampled
    uint32_t color;                        ///< premultiplied
    uint32_t blend;
    int32_t clip;                ///< clip slot, -1 when unclipped
    int32_t clipRect;            ///< the clip is its bounds (no mask)
    uint64_t clipStamp;          ///< the clip mask's build, 0 without a mask
    int32_t cx0, cy0, cx1, cy1;  ///< the clip's bounds (0 when unclipped)
    int32_t bx0, by0, bx1, by1;  ///< pixels the command may write, half-open
};
// No padding: every field follows the one before without a gap, and nothing follows the last.
static_assert(offsetof(QuadKey, texture) == 0);
static_assert(offsetof(QuadKey, version) == offsetof(QuadKey, texture) + sizeof(QuadKey::texture));
static_assert(offsetof(QuadKey, x) == offsetof(QuadKey, version) + sizeof(QuadKey::version));
static_assert(offsetof(QuadKey, y) == offsetof(QuadKey, x) + sizeof(QuadKey::x));
static_assert(offsetof(QuadKey, uo) == offsetof(QuadKey, y) + sizeof(QuadKey::y));
static_assert(offsetof(QuadKey, tu0) == offsetof(QuadKey, uo) + 6 * sizeof(float));
static_assert(offsetof(QuadKey, color) == offsetof(QuadKey, tu0) + 4 * sizeof(int32_t));
static_assert(offsetof(QuadKey, blend) == offsetof(QuadKey, color) + sizeof(QuadKey::color));
static_assert(offsetof(QuadKey, clip) == offsetof(QuadKey, blend) + sizeof(QuadKey::blend));
static_assert(offsetof(QuadKey, clipRect) == offsetof(QuadKey, clip) + sizeof(QuadKey::clip));
static_assert(offsetof(QuadKey, clipStamp) == offsetof(QuadKey, clipRect) + sizeof(QuadKey::clipRect));
static_assert(offsetof(QuadKey, cx0) == offsetof(QuadKey, clipStamp) + sizeof(QuadKey::clipStamp));
static_assert(offsetof(QuadKey, bx0) == offsetof(QuadKey, cx0) + 4 * sizeof(int32_t));
static_assert(sizeof(QuadKey) == offsetof(QuadKey, bx0) + 4 * sizeof(int32_t),
              "QuadKey must have no padding");

/// What the whole frame depends on besides its commands.
struct FrameKey {
    int32_t width, height;
    uint32_t clear;   ///< the premultiplied clear colour when the frame is cleared, else 0
    int32_t cleared;  ///< 1 when the frame starts from the clear colour (no full-frame background)
    float transform[6];
};
static_assert(sizeof(FrameKey) == 40, "FrameKey must have no padding");

class FrameReuse {
  public:
    /// Rows [y0, y1) to redraw: commands `start`… (drawing order), over the kept rows of `band` when it
    /// is not -1, else from the frame's start (over the clear colour, or a background covering the
    /// frame). After command `takeAfter` (if not -1) the rows are kept as a new band.
    /// Only columns [x0, x1) need redrawing (the whole width unless the rows start from a band);
    /// `lastChanged` is the last command over the rows that differs from the previous frame (-1: none).
    struct Region {
        int y0, y1;
        size_t start;
        int band;
        long takeAfter;
        int x0, x1;
        long lastChanged;
    };

    /// The kept composite of commands over a rectangle of the frame: premultiplied pixels of rows
    /// [y0, y1), each row `width` long at the frame's columns (only [x0, x1) is held), and per row the
    /// columns [spanX0, spanX1) it is not transparent in and the runs of it that are opaque (what lies
    /// under them does not show).
    struct Layer {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool valid = false;
        std::vector<QuadKey> keys;  // its commands, in drawing order
        std::vector<size_t> drawn;  // while it is made: their places in the frame's drawing order
        std::vector<RefPtr<Texture2D>> textures;
        std::unique_ptr<uint32_t[]> pixels;
        size_t capacity = 0;  // rows the store holds
        int width = 0;        // of a row: the frame's
        std::vector<int32_t> spanX0, spanX1;
        std::vector<uint32_t> opaqueStart;  // per row, into opaqueRuns; one more at the end
        std::vector<int32_t> opaqueRuns;    // [x0, x1) pairs, left to right
        uint64_t lastUse = 0;               // the last frame it served or was made
        /// Calls open(x0, x1) for the pieces of [a, b) on row y outside the opaque runs and opaque(x0, x1)
        /// for those inside, left to right.
        template <class OpenFn, class OpaqueFn>
        void split(int y, int a, int b, OpenFn&& open, OpaqueFn&& opaque) const {
            const size_t i = static_cast<size_t>(y - y0);
            int x = a;
            for (uint32_t r = opaqueStart[i]; r < opaqueStart[i + 1] && x < b; r += 2) {
                const int r0 = opaqueRuns[r], r1 = opaqueRuns[r + 1];
                if (r1 <= x) continue;
                if (r0 >= b) break;
                if (r0 > x) open(x, r0);
                opaque(std::max(r0, x), std::min(r1, b));
                x = r1;
            }
            if (x < b) open(x, b);
        }
        uint32_t* row(int y) {
            return pixels.get() + static_cast<size_t>(y - y0) * static_cast<size_t>(width);
        }
        const uint32_t* row(int y) const {
            return pixels.get() + static_cast<size_t>(y - y0) * static_cast<size_t>(width);
        }
    };

    /// For a frame buffer of width × height pixels.
    FrameReuse(int width, int height);
    ~FrameReuse();

    /// The current frame's commands, emptied: the renderer appends them in drawing order, then calls
    /// plan().
    std::vector<QuadKey>& beginKeys() {
        keys_.clear();
        return keys_;
    }

    /// Plans the frame. False: draw it whole (no previous frame to compare with); the renderer then
    /// passes each command's pixel count to drawnWhole(). True: regions() lists the rows to redraw (none
    /// when nothing changed) and pixelCount() each command's pixel count, where known (-1 where the
    /// renderer must count it: commands the previous frame did not have).
    bool plan(const FrameKey& key);
    const std::vector<Region>& regions() const { return regions_; }
    std::vector<int64_t>& pixelCounts() { return counts_; }

    /// Copies the kept rows of region `r`'s band into `frame` (before drawing the region), over the
    /// region's damaged columns, but under the opaque runs of layer `over` (if not null), which will
    /// replace them. `cut(y, x0, x1, copy)` calls copy(a, b) for the pieces of row y's [x0, x1) to copy
    /// back: it may leave out pieces a later opaque picture replaces.
    template <class CutFn>
    void restore(const Region& r, uint32_t* frame, const Layer* over, CutFn&& cut) const {
        const size_t w = static_cast<size_t>(width_);
        for (int y = r.y0; y < r.y1; ++y) {
            int x0, x1;
            damagedColumns(y, x0, x1);
            if (x0 >= x1) continue;
            auto copy = [&](int a, int b) {
                const size_t at = static_cast<size_t>(y) * w + static_cast<size_t>(a);
                std::memcpy(frame + at, store_.get() + at, static_cast<size_t>(b - a) * 4);
            };
            if (over)
                over->split(
                    y, x0, x1, [&](int a, int b) { cut(y, a, b, copy); }, [](int, int) {});
            else
                cut(y, x0, x1, copy);
        }
    }
    void restore(const Region& r, uint32_t* frame, const Layer* over = nullptr) const {
        restore(r, frame, over, [](int, int a, int b, auto& copy) { copy(a, b); });
    }

    /// The columns [x0, x1) of damaged row y (a band's) that need redrawing: those its changed commands
    /// touch (the whole width for rows redrawn from the start).
    void damagedColumns(int y, int& x0, int& x1) const {
        x0 = std::max(0, damageX0_[static_cast<size_t>(y)]);
        x1 = std::min(width_, damageX1_[static_cast<size_t>(y)]);
    }

    /// Which kept layer serves region `r` (a band's rows) for the commands from `from` on (drawing
    /// order), and `end`, one past its last command, where drawing continues; -1 when none holds
    /// exactly the commands from `from` over its rectangle and the region's whole rectangle.
    int layerServing(const Region& r, size_t from, long& end);
    /// Starts a new layer over rectangle [x0, x1) × [y0, y1) (or over more, when it grows a kept one) of
    /// the commands from `from` on that touch it, up to the first added one; returns the layer. Its
    /// rectangle is cleared; the renderer draws its commands into it, then calls endLayer().
    int beginLayer(int x0, int y0, int x1, int y1, size_t from);
    /// A kept layer (as returned above).
    Layer& layer(int i) { return layers_[static_cast<size_t>(i)]; }
    /// Ends drawing layer `i`: it may serve this frame and later ones.
    void endLayer(int i);
    /// Whether a layer may be made this frame: when layers are made again and again without serving a
    /// later frame (their commands keep changing), only now and then.
    bool mayMakeLayer() const { return layerMisses_ < kLayerRetries || frame_ % kLayerRetryEvery == 0; }
    /// Keeps rows of region `r` of `frame` as its new band (after command r.takeAfter was drawn there).
    void take(const Region& r, const uint32_t* frame);
    /// After a frame drawn whole: the pixel count of command `index`.
    void drawnWhole(size_t index, int64_t pixels) { counts_[index] = pixels; }
    /// Ends the frame: its commands become the previous frame's; `reusedPixels` is how many pixels of
    /// the frame's pixel count the renderer did not draw but kept (unchanged rows, bands), as
    /// reusedPixels() then tells.
    void finish(int64_t reusedPixels);
    /// Forgets the bands and the previous frame (releases memory and texture references). The next frame
    /// is drawn whole.
    void reset();

    /// Pixels of the current frame that were not drawn (0 without reuse).
    int64_t reusedPixels() const { return reusedPixels_; }

  private:
    struct Band {
        int y0 = 0, y1 = 0;
        uint64_t lastUse = 0;       // the last frame it served a damaged row
        int better = 0;             // frames in a row that more of its commands stayed the same
        std::vector<QuadKey> keys;  // the commands touching the rows, up to where they were kept
        std::vector<RefPtr<Texture2D>> textures;
    };
    struct Rows {
        int y0, y1;  // the rows a command can change; empty when y0 >= y1
        int x0, x1;  // and the columns
        bool touch(int from, int to) const { return y0 < y1 && y0 < to && y1 > from; }
        bool touch(int ax0, int ay0, int ax1, int ay1) const {
            return touch(ay0, ay1) && x0 < x1 && x0 < ax1 && x1 > ax0;
        }
    };
    static constexpr int kLayerRetries = 4;
    static constexpr size_t kMaxLayers = 4;
    static constexpr uint64_t kLayerRetryEvery = 30;
    static void rowsOf(const std::vector<QuadKey>& keys, std::vector<Rows>& out);
    static void holdTextures(const std::vector<QuadKey>& keys, std::vector<RefPtr<Texture2D>>& out);
    void matchWithPrevious();
    void markDamage(const Rows& r, const QuadKey& k);
    Region bandRegion(int y0, int y1, size_t start, int band) const;
    long bandStart(const Band& b) const;
    size_t sharedStart(int y0, int y1, long& lastIndex, int64_t& area) const;
    void planRun(int y0, int y1);

    int width_, height_;
    std::vector<QuadKey> keys_, previous_;
    std::vector<Rows> rows_, previousRows_;  // of keys_ and previous_, worked out once a frame in plan()
    std::vector<int64_t> counts_, previousCounts_;
    std::vector<RefPtr<Texture2D>> previousTextures_;  // held so no address is another texture's
    FrameKey key_{}, previousKey_{};
    bool havePrevious_ = false;

    std::vector<int32_t> match_;                // per current command, the previous command it equals, or -1
    std::vector<uint8_t> damaged_;              // per row
    std::vector<int32_t> damageX0_, damageX1_;  // per row: the columns the damage spans
    std::vector<int32_t> served_;               // per row: the band whose kept rows it starts from, or -1
    std::vector<Region> regions_;
    std::vector<Band> bands_;
    std::vector<long> starts_;  // per band, where this frame continues over it (-1: not usable)
    uint64_t frame_ = 0;
    std::unique_ptr<uint32_t[]> store_;  // bands' rows at their own rows; allocated, not touched, at first
    int64_t reusedPixels_ = 0;
    std::vector<Layer> layers_;
    int layerMisses_ = 0;  // layers made since one last served a frame it was not made in
};

}  // namespace engine
