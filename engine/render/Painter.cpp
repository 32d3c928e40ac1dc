#include "engine/render/Painter.h"

#include <algorithm>

#include "engine/render/FilteredPictureCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace engine::raster {

namespace {

// Textures larger than this (bytes) are prefetched kPrefetchRows rows ahead when drawn turning: a turning
// row crosses a new texel row every pixel or two, and in a texture that does not stay in L2 between
// frames the few new cache lines of each row would each wait on memory.
constexpr int64_t kPrefetchBytes = 256 << 10;
constexpr float kPrefetchRows = 8;
// Textures whose clear-block maps are kept.
constexpr size_t kClearMaps = 8;

kernels::Texels texelsOf(const Command& c) {
    return {c.tex->getTexels(), c.tex->getPixelsWide(), c.tu0, c.tv0, c.tu1, c.tv1};
}

}  // namespace

// Which 16 × 16 texel blocks of a texture are all zero, so that turning rows skip them unread (their
// pixels are zero and blend to nothing). Kept for the few textures last drawn turning, rebuilt when a
// texture's version changes.
struct Painter::ClearMap {
    RefPtr<Texture2D> texture;
    uint64_t version = 0;
    uint64_t lastUse = 0;
    int blocksWide = 0;
    std::vector<uint8_t> clear;  // 1: every texel of the block is zero
    bool any = false;            // some block is clear (else testing blocks only costs time)
};

Painter::Painter(int width, size_t filteredBytes)
    : filtered_(std::make_unique<FilteredPictureCache>(filteredBytes)), samples_(static_cast<size_t>(width)) {
    clearMaps_.reserve(kClearMaps);
}

Painter::~Painter() = default;

CommandPaint Painter::prepare(const Command& c, RenderStats& stats) {
    CommandPaint p;
    p.cmd = &c;
    p.picture = filteredPicture(c, stats);
    p.du = stepU(c), p.dv = stepV(c);
    if (!c.tex || c.flat || p.dv == 0) return p;
    // Turning rows are sampled and blended by one kernel. The fields of its rows that are the same on
    // every row of the command are set here once; drawSpan sets (u, v).
    const ClearMap* clear = clearMap(c);
    kernels::TurnedRow& t = p.turned;
    t.texels = c.tex->getTexels(), t.w = c.tex->getPixelsWide(), t.du = p.du, t.dv = p.dv;
    t.tu0 = c.tu0, t.tv0 = c.tv0, t.tu1 = c.tu1, t.tv1 = c.tv1;
    if (clear && clear->any) t.clearBlocks = clear->clear.data(), t.blocksWide = clear->blocksWide;
    if (static_cast<int64_t>(t.w) * c.tex->getPixelsHigh() * 4 > kPrefetchBytes)
        t.aheadU = toFixed(c.dudy * kPrefetchRows), t.aheadV = toFixed(c.dvdy * kPrefetchRows);
    t.opaque = c.tex->isOpaque();
    t.scratch = samples_.data();
    p.turning = true;
    return p;
}

void Painter::drawSpan(CommandPaint& p, Span s, Span whole, uint32_t* row, int y) {
    const Command& c = *p.cmd;
    const kernels::Table& k = *table_;
    const int n = s.x1 - s.x0;
    uint32_t* dst = row + s.x0;
    const bool additive = c.blend == BlendMode::ADDITIVE;
    if (p.turning) {
        int u, v;
        texelOrigin(c, whole.x0, y, u, v);
        p.turned.u = u + (s.x0 - whole.x0) * p.du, p.turned.v = v + (s.x0 - whole.x0) * p.dv;
        k.drawTurned(k, p.turned, n, dst, c.color, additive);
        return;
    }
    if (!c.tex || c.flat) {
        kernels::fillRow(k, dst, n, c.flat ? c.flatColor : c.color, additive);
        return;
    }
    if (c.oneToOne && whole.x0 + c.offU >= c.tu0 && whole.x1 - 1 + c.offU <= c.tu1 && y + c.offV >= c.tv0 &&
        y + c.offV <= c.tv1) {
        const uint32_t* src =
            c.tex->getTexels() + static_cast<size_t>(y + c.offV) * c.tex->getPixelsWide() + s.x0 + c.offU;
        kernels::blendRow(k, dst, src, n, c.color, additive, c.tex->isOpaque());
        return;
    }
    int u, v;
    texelOrigin(c, whole.x0, y, u, v);
    u += (s.x0 - whole.x0) * p.du, v += (s.x0 - whole.x0) * p.dv;
    if (p.picture) {
        // A kept row is the row this span would filter when the span starts on its coordinates.
        const int r = y - c.by0, col = s.x0 - c.bx0;
        if (u == p.picture->rowU[static_cast<size_t>(r)] + col * p.du &&
            v == p.picture->rowV[static_cast<size_t>(r)]) {
            const uint32_t* src =
                p.picture->pixels.data() + static_cast<size_t>(r) * p.picture->key.width + col;
            kernels::blendRow(k, dst, src, n, c.color, additive, c.tex->isOpaque());
            return;
        }
    }
    kernels::sampleRow(k, texelsOf(c), n, u, v, p.du, p.dv, samples_.data(), texelRow_);
    // Filtering opaque texels (the footprint never leaves the texture) gives opaque pixels.
    kernels::blendRow(k, dst, samples_.data(), n, c.color, additive, c.tex->isOpaque());
}

// The kept filtered picture of an axis-aligned scaled picture, made at its second sighting, or null.
const FilteredPicture* Painter::filteredPicture(const Command& c, RenderStats& stats) {
    if (!c.tex || c.flat || c.oneToOne || !c.axisAligned || !near(c.dvdx, 0) || filtered_->capacity() == 0)
        return nullptr;
    FilteredPictureCache::Key key{};
    key.texture = c.tex;
    key.version = c.tex->getVersion();
    key.tu0 = c.tu0, key.tv0 = c.tv0, key.tu1 = c.tu1, key.tv1 = c.tv1;
    key.width = c.bx1 - c.bx0;
    key.height = c.by1 - c.by0;
    key.du = toFixed(c.dudx);
    texelOrigin(c, c.bx0, c.by0, key.u0, key.v0);
    texelOrigin(c, c.bx0, c.by1 - 1, key.u1, key.v1);
    if (const FilteredPictureCache::Picture* kept = filtered_->find(key)) {
        ++stats.filteredQuads;
        return kept;
    }
    if (!filtered_->seenBefore(key)) return nullptr;
    // Held only to keep the address unique; the renderer never writes to it.
    FilteredPictureCache::Picture* p = filtered_->insert(key, const_cast<Texture2D*>(c.tex));
    if (!p) return nullptr;
    for (int row = 0; row < key.height; ++row) {
        int u, v;
        texelOrigin(c, c.bx0, c.by0 + row, u, v);
        p->rowU[static_cast<size_t>(row)] = u;
        p->rowV[static_cast<size_t>(row)] = v;
        kernels::sampleRow(*table_, texelsOf(c), key.width, u, v, key.du, 0,
                           p->pixels.data() + static_cast<size_t>(row) * key.width, texelRow_);
    }
    return p;
}

// Clear-block maps are made for turning pictures that cover at least a quarter of their texture's texels
// in pixels (large turning pictures, small turning stars), so that scanning the texture once costs little
// next to drawing it; a texture shared by many small pictures (a sheet) gets none. Only for tables that
// skip clear blocks.
const Painter::ClearMap* Painter::clearMap(const Command& c) {
    if (!table_->skipsClearBlocks || c.axisAligned) return nullptr;
    const int tw = c.tex->getPixelsWide(), th = c.tex->getPixelsHigh();
    if (static_cast<int64_t>(tw) * th > 4 * static_cast<int64_t>(c.bx1 - c.bx0) * (c.by1 - c.by0))
        return nullptr;
    ++clearUse_;
    ClearMap* slot = nullptr;
    for (ClearMap& m : clearMaps_) {
        if (m.texture.get() == c.tex) {
            slot = &m;
            break;
        }
        if (!slot || m.lastUse < slot->lastUse) slot = &m;  // least recently used, if none matches
    }
    if (slot && slot->texture.get() == c.tex && slot->version == c.tex->getVersion()) {
        slot->lastUse = clearUse_;
        return slot;
    }
    if (!slot || (slot->texture.get() != c.tex && clearMaps_.size() < kClearMaps)) {
        clearMaps_.emplace_back();
        slot = &clearMaps_.back();
    }
    // Held only to keep the address unique; the renderer never writes to it.
    slot->texture = RefPtr<Texture2D>(const_cast<Texture2D*>(c.tex));
    slot->version = c.tex->getVersion();
    slot->lastUse = clearUse_;
    constexpr int kSide = 1 << kernels::kClearBlockShift;
    slot->blocksWide = (tw + kSide - 1) / kSide;
    const int blocksHigh = (th + kSide - 1) / kSide;
    slot->clear.assign(static_cast<size_t>(slot->blocksWide) * blocksHigh, 1);
    const uint32_t* texels = c.tex->getTexels();
    for (int y = 0; y < th; ++y) {
        uint8_t* flags = slot->clear.data() + static_cast<size_t>(y / kSide) * slot->blocksWide;
        const uint32_t* row = texels + static_cast<size_t>(y) * tw;
        for (int x = 0; x < tw; ++x)
            if (row[x] != 0) flags[x / kSide] = 0;
    }
    slot->any = std::find(slot->clear.begin(), slot->clear.end(), 1) != slot->clear.end();
    return slot;
}

}  // namespace engine::raster
