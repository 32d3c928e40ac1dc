#pragma once
// The renderer's clip regions: their stencil commands, the masks built from them and the runs of pixels
// each mask lets through. Private to engine/render.
//
// Regions nest (each has a parent, or none) and are numbered in the order they were opened in the frame.
// A region is built the first time a command inside it is drawn: its bounds, then either nothing more
// (one axis-aligned stencil that counts whole, inside a rectangular parent: the region is its bounds) or
// a mask of the frame's size. Masks are kept between frames, one per region number, with what they were
// built from (stencil shapes, stencil textures and their versions, threshold, inversion, bounds, the
// parent mask's build), and rebuilt only when any of that changes; each build gets a new stamp.

#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/RenderCommand.h"
#include "engine/render/RowKernels.h"
#include "engine/render/Spans.h"

namespace engine::raster {

struct ClipRegion {
    int parent;  ///< enclosing region, -1 for none
    float z;     ///< the clipping node's global z
    float threshold;
    bool inverted;
    bool built;
    int mask;                ///< the mask in use, -1 without one
    bool rect;               ///< the region is exactly its bounds: no mask needed
    uint64_t stamp;          ///< the build of the mask in use (0 without a mask)
    int bx0, by0, bx1, by1;  ///< where the region may let pixels through; outside it nothing passes
};

class ClipMasks {
  public:
    ClipMasks(int width, int height);
    ~ClipMasks();

    /// The kernels stencil pictures are sampled with.
    void setTable(const kernels::Table& k) { table_ = &k; }

    /// Forgets the regions of the previous frame (not their masks).
    void beginFrame();
    /// Opens a region inside the current one; commands added next are its stencil.
    void open(float threshold, bool inverted, float z);
    /// Ends the stencil: commands are now the region's content.
    void beginContent();
    /// Closes the innermost region.
    void close();
    /// Whether a stencil is being collected (then a submitted command belongs to it).
    bool inStencil() const { return stencilClip_ >= 0; }
    /// Adds a stencil command to the region being opened.
    void addStencil(Command c);
    /// The region a content command of global z is clipped by: the innermost open one of equal z, or -1.
    int regionFor(float z) const;

    /// Region `index`, built if it was not yet this frame.
    const ClipRegion& build(int index);
    /// Region `index` as it stands (built or not).
    const ClipRegion& region(int index) const { return clips_[static_cast<size_t>(index)]; }
    /// The mask of a built region (width × height bytes, top row first, 1 where pixels pass), or null
    /// when it has none.
    const uint8_t* maskPixels(const ClipRegion& r) const {
        return r.mask < 0 ? nullptr : masks_[static_cast<size_t>(r.mask)].data();
    }
    /// How many regions were built this frame.
    int builtCount() const;

    /// Calls fn(y, span) for every run of pixels of rows [y0, y1) that command `c` covers and its region
    /// (c.clip, built here if need be) lets through.
    template <class SpanFn>
    void forEachSpan(const Command& c, int y0, int y1, SpanFn&& fn);

  private:
    struct MaskSource;
    bool maskUnchanged(const MaskSource& source, int index, uint64_t parentStamp) const;

    int width_, height_;
    const kernels::Table* table_ = &kernels::chosenTable();
    std::vector<Command> stencils_;
    std::vector<ClipRegion> clips_;
    int currentClip_ = -1;  // region whose content is being submitted
    int stencilClip_ = -1;  // region whose stencil is being submitted
    std::vector<std::vector<uint8_t>> masks_;
    std::vector<RowRuns> maskRuns_;        // the runs of each mask's set pixels, made with it
    std::vector<MaskSource> maskSources_;  // what each mask was built from, to reuse it next frame
    uint64_t maskStamp_ = 0;               // counts mask builds
    std::vector<uint32_t> samples_;        // one row of sampled stencil texels
    std::vector<uint32_t> texelRow_;       // two texel rows blended (axis-aligned sampling)
};

template <class SpanFn>
void ClipMasks::forEachSpan(const Command& c, int y0, int y1, SpanFn&& fn) {
    if (c.clip < 0) {
        raster::forEachSpan(c, Box{0, y0, width_, y1}, fn);
        return;
    }
    const ClipRegion& clip = build(c.clip);
    const Box box{clip.bx0, std::max(clip.by0, y0), clip.bx1, std::min(clip.by1, y1)};
    if (clip.rect) {
        raster::forEachSpan(c, box, fn);
        return;
    }
    if (clip.mask < 0) return;
    forEachSpanInRuns(c, box, maskRuns_[static_cast<size_t>(clip.mask)], fn);
}

}  // namespace engine::raster
