/*
 * Turns the stencil commands of nested clip regions into bounds, byte masks and pixel runs that
 * later drawing is cut to. Submission goes open, addStencil for each stencil, beginContent,
 * content commands, close; two indices track the region whose content and the region whose stencil
 * is being submitted. Nothing is rasterised until build is asked for a region, and build first
 * builds the parent, because a child's bounds and mask are cut by it. Masks, their sources and
 * their runs share the region's number as index and outlive the frame, so a region with unchanged
 * inputs reuses last frame's pixels.
 */
#include "engine/render/ClipMasks.h"

#include <algorithm>
#include <cstring>

#include "engine/render/Texture2D.h"

namespace engine::raster {

// The inputs a clip mask was built from. Stencil textures are held so that a texture address is never
// another texture's while the mask is kept.
struct ClipMasks::MaskSource {
    std::vector<Command> stencils;
    std::vector<RefPtr<Texture2D>> textures;
    std::vector<uint64_t> versions;  // of textures, when the mask was built
    float threshold = 0;
    bool inverted = false;
    uint64_t parentStamp = 0;
    // Half-open pixel bounds: bx1 and by1 lie one past the last column and row.
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    uint64_t stamp = 0;  // 0: never built
};

// One row of samples is enough: spans are cut to bounds inside the frame, so none is longer than
// the width.
ClipMasks::ClipMasks(int width, int height)
    : width_(width), height_(height), samples_(static_cast<size_t>(width)) {
    stencils_.reserve(64);
    clips_.reserve(8);
}

// Defined here, where MaskSource is complete; the header only declares it, and a vector of it
// can't be destroyed there.
ClipMasks::~ClipMasks() = default;

void ClipMasks::beginFrame() {
    stencils_.clear();
    clips_.clear();
    currentClip_ = stencilClip_ = -1;
}

// The new region's parent is the region whose content is being submitted. currentClip_ stays on
// that parent until beginContent, while stencilClip_ points at the new region.
void ClipMasks::open(float threshold, bool inverted, float z) {
    ClipRegion clip{};
    clip.parent = currentClip_;
    clip.z = z;
    clip.threshold = threshold;
    clip.inverted = inverted;
    clip.built = false;
    clip.mask = -1;
    clip.rect = false;
    clip.stamp = 0;
    clips_.push_back(clip);
    stencilClip_ = static_cast<int>(clips_.size()) - 1;
}

void ClipMasks::beginContent() {
    if (stencilClip_ < 0) return;
    currentClip_ = stencilClip_;
    stencilClip_ = -1;
}

void ClipMasks::close() {
    if (stencilClip_ >= 0) {  // content never began: the region holds nothing
        currentClip_ = clips_[static_cast<size_t>(stencilClip_)].parent;
        stencilClip_ = -1;
        return;
    }
    if (currentClip_ >= 0) currentClip_ = clips_[static_cast<size_t>(currentClip_)].parent;
}

// Must be called between open and beginContent: outside a stencil the command would get clip -1,
// which no region collects.
void ClipMasks::addStencil(Command c) {
    c.clip = stencilClip_;
    stencils_.push_back(c);
}

// Walks outwards from the innermost region by parent links and compares z exactly, so regions of
// another z are passed over. Returns -1, meaning unclipped, when none matches.
int ClipMasks::regionFor(float z) const {
    int clip = currentClip_;
    while (clip >= 0 && clips_[static_cast<size_t>(clip)].z != z)
        clip = clips_[static_cast<size_t>(clip)].parent;
    return clip;
}

int ClipMasks::builtCount() const {
    int n = 0;
    for (const ClipRegion& clip : clips_) n += clip.built ? 1 : 0;
    return n;
}

bool ClipMasks::maskUnchanged(const MaskSource& source, int index, uint64_t parentStamp) const {
    const ClipRegion& clip = clips_[static_cast<size_t>(index)];
    if (source.stamp == 0 || source.threshold != clip.threshold || source.inverted != clip.inverted ||
        source.parentStamp != parentStamp || source.bx0 != clip.bx0 || source.by0 != clip.by0 ||
        source.bx1 != clip.bx1 || source.by1 != clip.by1)
        return false;
    size_t k = 0, t = 0;
    for (const Command& c : stencils_) {
        if (c.clip != index) continue;
        // Stencils are compared in submission order. The size test comes first so that an extra
        // stencil this frame never reads past the stored ones.
        if (k == source.stencils.size() || !sameShape(c, source.stencils[k++])) return false;
        // versions has entries for textured stencils only, hence its own counter t.
        if (c.tex && source.versions[t++] != c.tex->getVersion()) return false;
    }
    // Fewer stencils than last time also means a rebuild.
    return k == source.stencils.size();
}

const ClipRegion& ClipMasks::build(int index) {
    ClipRegion& clip = clips_[static_cast<size_t>(index)];
    if (clip.built) return clip;
    // Set before the early returns, so an empty region counts as built too; with no mask and rect
    // false, forEachSpan draws nothing in it.
    clip.built = true;
    int px0 = 0, py0 = 0, px1 = width_, py1 = height_;
    if (clip.parent >= 0) {
        const ClipRegion& p = build(clip.parent);
        px0 = p.bx0, py0 = p.by0, px1 = p.bx1, py1 = p.by1;
    }
    // Starts inside out, so a region without stencils ends up empty. Stencils covering columns 10
    // to 30 and 50 to 70 give 10 to 70; the gap is left to the mask.
    int sx0 = width_, sy0 = height_, sx1 = 0, sy1 = 0;
    for (const Command& c : stencils_) {
        if (c.clip != index) continue;
        sx0 = std::min(sx0, c.bx0), sy0 = std::min(sy0, c.by0);
        sx1 = std::max(sx1, c.bx1), sy1 = std::max(sy1, c.by1);
    }
    // An inverted region passes what its stencils don't cover, so only the parent can bound it.
    if (clip.inverted) {
        clip.bx0 = px0, clip.by0 = py0, clip.bx1 = px1, clip.by1 = py1;
    } else {
        clip.bx0 = std::max(px0, sx0), clip.by0 = std::max(py0, sy0);
        clip.bx1 = std::min(px1, sx1), clip.by1 = std::min(py1, sy1);
    }
    if (clip.bx0 >= clip.bx1 || clip.by0 >= clip.by1) {
        clip.bx0 = clip.by0 = clip.bx1 = clip.by1 = 0;
        return clip;
    }
    const ClipRegion* parent = clip.parent >= 0 ? &clips_[static_cast<size_t>(clip.parent)] : nullptr;
    // One axis-aligned stencil quad that counts whole (list views, layouts) inside a rectangular parent
    // covers exactly its bounds: spans are cut to them instead of testing a mask pixel by pixel.
    const Command* only = nullptr;
    int stencils = 0;
    for (const Command& c : stencils_) {
        if (c.clip != index) continue;
        only = &c;
        ++stencils;
    }
    if (!clip.inverted && stencils == 1 && only->axisAligned && (!parent || parent->rect) &&
        (clip.threshold >= 1.f ||
         (!only->tex &&
          (only->color >> 24) > static_cast<uint32_t>(std::clamp(clip.threshold, 0.f, 1.f) * 255.f)))) {
        clip.rect = true;
        return clip;
    }
    // Masks are handed out in region order; the pool only grows when a frame has more regions than any
    // before.
    clip.mask = index;
    while (static_cast<int>(masks_.size()) <= index) masks_.emplace_back();
    while (static_cast<int>(maskSources_.size()) <= index) maskSources_.emplace_back();
    MaskSource& source = maskSources_[static_cast<size_t>(index)];
    // A rectangular parent has stamp 0, like no parent: it affects the child only through the
    // bounds, which are compared separately.
    const uint64_t parentStamp = parent ? parent->stamp : 0;
    if (maskUnchanged(source, index, parentStamp)) {
        // Keeping the old stamp lets child regions find their own masks unchanged as well.
        clip.stamp = source.stamp;
        return clip;
    }
    source.stencils.clear();
    source.textures.clear();
    source.versions.clear();
    for (const Command& c : stencils_) {
        if (c.clip != index) continue;
        source.stencils.push_back(c);
        if (c.tex) {
            // Held only to keep the address unique; the renderer never writes to it.
            source.textures.emplace_back(const_cast<Texture2D*>(c.tex));
            source.versions.push_back(c.tex->getVersion());
        }
    }
    source.threshold = clip.threshold;
    source.inverted = clip.inverted;
    source.parentStamp = parentStamp;
    source.bx0 = clip.bx0, source.by0 = clip.by0, source.bx1 = clip.bx1, source.by1 = clip.by1;
    // A fresh stamp makes the masks of child regions rebuild too.
    source.stamp = clip.stamp = ++maskStamp_;
    std::vector<uint8_t>& mask = masks_[static_cast<size_t>(index)];
    mask.resize(static_cast<size_t>(width_) * height_);
    const int bw = clip.bx1 - clip.bx0;
    // Only the bounds are cleared. Bytes outside them may be left from an earlier build, so
    // readers must stay inside the region's bounds.
    for (int y = clip.by0; y < clip.by1; ++y)
        std::memset(&mask[static_cast<size_t>(y) * width_ + clip.bx0], 0, bw);

    const bool wholeShape = clip.threshold >= 1.f;
    // Alpha must exceed this limit: a threshold of 0.5 gives 127, so alpha 128 passes and 127
    // doesn't. With threshold 0, fully transparent pixels still fail.
    const uint32_t limit = static_cast<uint32_t>(std::clamp(clip.threshold, 0.f, 1.f) * 255.f);
    for (const Command& c : stencils_) {
        if (c.clip != index) continue;
        raster::forEachSpan(c, Box{clip.bx0, clip.by0, clip.bx1, clip.by1}, [&](int y, Span s) {
            uint8_t* m = &mask[static_cast<size_t>(y) * width_];
            const int n = s.x1 - s.x0;
            if (wholeShape) {
                std::memset(m + s.x0, 1, n);
                return;
            }
            const uint32_t ca = c.color >> 24;
            if (!c.tex) {
                if (ca > limit) std::memset(m + s.x0, 1, n);
                return;
            }
            int u, v;
            texelOrigin(c, s.x0, y, u, v);
            const kernels::Texels texels{
                c.tex->getTexels(), c.tex->getPixelsWide(), c.tu0, c.tv0, c.tu1, c.tv1};
            kernels::sampleRow(*table_, texels, n, u, v, toFixed(c.dudx), toFixed(c.dvdx), samples_.data(),
                               texelRow_);
            // Failing texels write nothing, so overlapping stencils add up instead of erasing one
            // another.
            for (int i = 0; i < n; ++i)
                if (kernels::mul255(samples_[static_cast<size_t>(i)] >> 24, ca) > limit) m[s.x0 + i] = 1;
        });
    }
    const int parentMask = parent ? parent->mask : -1;
    const bool parentRect = parent && parent->rect;
    for (int y = clip.by0; y < clip.by1; ++y) {
        uint8_t* m = &mask[static_cast<size_t>(y) * width_];
        // Flipping relies on mask bytes being just 0 or 1, and must come before the parent's mask
        // is applied, or pixels the parent blocks would be let through.
        if (clip.inverted)
            for (int x = clip.bx0; x < clip.bx1; ++x) m[x] ^= 1;
        if (parentMask >= 0) {
            const uint8_t* pm = &masks_[static_cast<size_t>(parentMask)][static_cast<size_t>(y) * width_];
            for (int x = clip.bx0; x < clip.bx1; ++x) m[x] &= pm[x];
        } else if (parent && !parentRect) {
            std::memset(m + clip.bx0, 0, bw);  // the parent lets nothing through
        }
    }
    // Spans are cut to the mask by its runs: a row of a region holds a few, and walking them costs far
    // less than testing every pixel of every span drawn inside it.
    while (maskRuns_.size() < masks_.size()) maskRuns_.emplace_back();
    RowRuns& runs = maskRuns_[static_cast<size_t>(index)];
    // Row y owns the runs from rowStart[y] up to rowStart[y + 1], hence one extra entry. Rows
    // outside the bounds get an empty range.
    runs.rowStart.assign(static_cast<size_t>(height_) + 1, 0);
    runs.runs.clear();
    for (int y = 0; y < height_; ++y) {
        if (y >= clip.by0 && y < clip.by1) {
            const uint8_t* m = &mask[static_cast<size_t>(y) * width_];
            appendRuns(runs.runs, clip.bx0, clip.bx1, 1, [m](int x) { return m[x] != 0; });
        }
        runs.rowStart[static_cast<size_t>(y) + 1] = static_cast<uint32_t>(runs.runs.size());
    }
    return clip;
}

}  // namespace engine::raster
