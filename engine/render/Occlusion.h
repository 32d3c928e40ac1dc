#pragma once
// Pixels the renderer need not draw: those of large pictures that a later opaque picture replaces.
// Private to engine/render.
//
// Hiders are a frame's pictures drawn over (not added), unclipped or clipped to a rectangle, that paint
// runs of pixels opaquely: opaque fills; untinted pictures drawn texel for pixel, through the runs of
// fully opaque texels of their texture (kept for the few textures last used so); and untinted pictures
// scaled along their rows (not turned): all of them where their whole texel rectangle is opaque (the
// parts of a stretched panel), else the pixels whose filter reads only opaque texels, with a texel and
// a pixel to spare at each end of a run.
// Victims are the large pictures drawn before them (the background, panels, veils, turning pictures),
// whose pixels cost the most; each of their spans is cut around the hidden runs. Cutting does not
// change the frame: a hider replaces whatever is under its opaque pixels.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/RenderCommand.h"
#include "engine/render/Spans.h"

namespace engine::raster {

class ClipMasks;

class Occlusion {
  public:
    struct OpaqueRuns;
    struct ScaledRuns;
    struct Hider {
        size_t order;  ///< drawing order, counted from the frame's first drawn command
        const Command* cmd;
        const OpaqueRuns* runs;  ///< null: every pixel of `box` is opaque
        Box box;                 ///< its bounds cut to its clip rectangle
        /// Filtered along its rows from partly opaque texels: its hidden runs are those of `pixels`
        /// (found when first needed; none when they cannot be kept).
        bool scaled = false;
        mutable const ScaledRuns* pixels = nullptr;
        mutable bool pixelsLooked = false;
    };

    /// Hidden runs shorter than this are drawn over anyway: they cost more to cut out than to draw.
    static constexpr int kMinHiddenRun = 32;
    /// Pictures (and kept rows) covering fewer pixels than this are not cut: their pixels cost less to
    /// draw than finding the hidden runs does.
    static constexpr int64_t kMinCutArea = 65536;

    Occlusion();
    ~Occlusion();

    void setEnabled(bool on) { enabled_ = on; }

    /// Finds this frame's hiders among commands[order[first]] … in drawing order (none when disabled or
    /// when no picture there could be cut), when first asked for them: the lists must stay as they are
    /// until the frame is drawn. Builds the clip regions of clipped candidates.
    void findHiders(const std::vector<Command>& commands, const std::vector<uint32_t>& order, size_t first,
                    ClipMasks& masks);
    /// Makes the hiders over command `c`, drawn at `index` (from the frame's first), that are drawn after
    /// it and at most at `last`, the ones cut() cuts around; false when none (or `c` is not cut).
    bool hidersOf(const Command& c, size_t index, size_t last);
    /// The same for pixels already in the frame over box `b` (a band's rows copied back before the
    /// commands after `index` are drawn): the hiders drawn after `index` and at most at `last` over it.
    /// False also when their boxes cover less than `minCovered` pixels of `b`.
    bool hidersOver(const Box& b, size_t index, size_t last, int64_t minCovered = 1);

    /// Calls draw(piece) for each piece of span `s` on row y that none of the hiders hidersOf() made
    /// paints opaquely, left to right; returns how many pixels of `s` were left out. Rows of one command
    /// come top to bottom (an earlier row starts the walk over).
    template <class DrawFn>
    int64_t cut(int y, Span s, DrawFn&& draw);

  private:
    struct Frame {
        const std::vector<Command>* commands = nullptr;  // null: hiders found (or none to find)
        const std::vector<uint32_t>* order = nullptr;
        size_t first = 0;
        ClipMasks* masks = nullptr;
    };
    void findNow();
    void toRow(int y);
    int hiddenOnRow(const Hider& h, int y);
    int hiddenOnScaledRow(const Hider& h, int y);
    const ScaledRuns* scaledRuns(const Command& c, const Box& b);
    const OpaqueRuns* opaqueRuns(const Texture2D* tex);
    bool texelsOpaque(const Command& c);

    struct OpaqueRect;
    bool enabled_ = true;
    Frame frame_;                          // this frame's commands until its hiders are found
    std::vector<Hider> hiders_;            // this frame's
    std::vector<const Hider*> hidersNow_;  // those over the command being drawn, by their first row
    std::vector<const Hider*> active_;     // of those, the ones on row rowY_
    size_t next_ = 0;                      // the first of hidersNow_ not yet reached
    int activeEnd_ = 0;                    // the first row past one of active_
    int rowY_ = 0;
    bool rowKnown_ = false;
    int sameUntil_ = 0;         // hidden_ holds on the rows before this while active_ stays as it is
    std::vector<Span> hidden_;  // row rowY_'s hidden runs, merged, left to right
    std::vector<ScaledRuns> scaledRuns_;
    uint64_t scaledUse_ = 0;
    std::vector<Span> texelRuns_, texelRunsNext_;  // a scaled hider's runs opaque on all its texel rows
    std::vector<OpaqueRuns> opaqueRuns_;
    std::vector<OpaqueRect> opaqueRects_;
    size_t rectHint_ = 0;  // where the search for the next texel rectangle starts
    uint64_t opaqueUse_ = 0;
    uint64_t frames_ = 0;
};

template <class DrawFn>
int64_t Occlusion::cut(int y, Span s, DrawFn&& draw) {
    if (!rowKnown_ || y != rowY_) toRow(y);
    int64_t left = 0;
    int x = s.x0;
    for (const Span& h : hidden_) {
        if (h.x1 <= x) continue;
        if (h.x0 >= s.x1) break;
        const int a = std::max(h.x0, x), b = std::min(h.x1, s.x1);
        if (b - a < kMinHiddenRun) continue;
        if (a > x) draw(Span{x, a});
        left += b - a;
        x = b;
    }
    if (x < s.x1) draw(Span{x, s.x1});
    return left;
}

}  // namespace engine::raster
