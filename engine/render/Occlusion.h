#pragma once
// Pixels the renderer need not draw: those of large turning pictures that a later opaque picture
// replaces. Private to engine/render.
//
// Hiders are a frame's large, unclipped pictures drawn over (not added) that paint runs of pixels
// opaquely: opaque fills, and pictures drawn texel for pixel without tint, through the runs of fully
// opaque texels of their texture (kept for the few textures last used so). Victims are the large turning
// pictures drawn before them, whose pixels cost the most; each of their spans is cut around the hidden
// runs. Cutting does not change the frame: a hider replaces whatever is under its opaque pixels.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/RenderCommand.h"
#include "engine/render/Spans.h"

namespace engine::raster {

class Occlusion {
  public:
    struct OpaqueRuns;
    struct Hider {
        size_t order;  ///< drawing order, counted from the frame's first drawn command
        const Command* cmd;
        const OpaqueRuns* runs;  ///< null: every pixel of its bounds is opaque
    };

    Occlusion();
    ~Occlusion();

    void setEnabled(bool on) { enabled_ = on; }

    /// Finds this frame's hiders among commands[order[first]] … in drawing order (none when disabled or
    /// when no picture there could be cut).
    void findHiders(const std::vector<Command>& commands, const std::vector<uint32_t>& order, size_t first);
    /// The hiders over command `c`, drawn at `index` (from the frame's first), that are drawn after it and
    /// at most at `last`; empty when `c` is not cut.
    const std::vector<const Hider*>& hidersOf(const Command& c, size_t index, size_t last);

    /// Calls draw(piece) for each piece of span `s` on row y that none of `hiders` paints opaquely, left
    /// to right; returns how many pixels of `s` were left out.
    template <class DrawFn>
    int64_t cut(const std::vector<const Hider*>& hiders, int y, Span s, DrawFn&& draw);

  private:
    void hiddenOnRow(const Hider& h, int y, Span s);
    const OpaqueRuns* opaqueRuns(const Texture2D* tex);

    bool enabled_ = true;
    std::vector<Hider> hiders_;            // this frame's
    std::vector<const Hider*> hidersNow_;  // those over the command being drawn
    std::vector<Span> hidden_;             // scratch: hidden parts of one span
    std::vector<OpaqueRuns> opaqueRuns_;
    uint64_t opaqueUse_ = 0;
    uint64_t frames_ = 0;
};

template <class DrawFn>
int64_t Occlusion::cut(const std::vector<const Hider*>& hiders, int y, Span s, DrawFn&& draw) {
    hidden_.clear();
    for (const Hider* h : hiders) hiddenOnRow(*h, y, s);
    if (hidden_.empty()) {
        draw(s);
        return 0;
    }
    std::sort(hidden_.begin(), hidden_.end(), [](Span a, Span b) { return a.x0 < b.x0; });
    int64_t left = 0;
    int x = s.x0;
    for (const Span& h : hidden_) {
        if (h.x0 > x) draw(Span{x, h.x0});
        if (h.x1 > x) {
            left += h.x1 - std::max(x, h.x0);
            x = h.x1;
        }
    }
    if (x < s.x1) draw(Span{x, s.x1});
    return left;
}

}  // namespace engine::raster
