#include "engine/render/Painter.h"

#include <algorithm>
#include <cmath>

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
// Textures with fewer texels get no clear-block map (see clearMap).
constexpr int64_t kClearMapTexels = 256 * 256;
// Soft samples are taken on frames with at least this many pixels per design point (below, halving
// their resolution would show), for pictures covering at least kSoftPixels, and kept for this many
// commands at once.
constexpr float kSoftFrom = 1.5f;
constexpr int64_t kSoftPixels = 1 << 16;
constexpr size_t kSoftKept = 2;
// Soft samples around the picture's bounds on each side.
constexpr int kSoftRim = 1;
// Soft samples are made in runs of this many along a row, as pixels need them (pixels under a later
// opaque picture need none).
constexpr int kSoftRun = 64;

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

// The soft samples of one turning command, one per 2 × 2 frame pixels: sample (i, j) is the picture's
// bilinear sample at the centre of frame pixel (bx0 + 2·(i − rim), by0 + 2·(j − rim)), taken from its
// half level where it is shown at half its size or less at that spacing. The pixels between samples are
// halfway between their two or four neighbours. Samples are made in runs on first use, so rows frame
// reuse keeps and pixels a later opaque picture hides cost nothing; every sample is a function of the
// command alone, so pixels do not depend on which rows or pieces of rows are drawn.
struct SoftSamples {
    Command key;
    uint64_t version = 0;
    uint64_t lastUse = 0;
    int w = 0, h = 0;
    int runs = 0;  // per row
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> made;  // per run of each row
    // Sampling the source: texel (u, v) = (au + bu·i + cu·j, av + bv·i + cv·j), in `turned`'s texture.
    float au = 0, bu = 0, cu = 0, av = 0, bv = 0, cv = 0;
    float u0 = 0, u1 = 0, v0 = 0, v1 = 0;  // texel coordinates whose samples are not all clamped ones
    kernels::TurnedRow turned;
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
    if (c.soft && (p.soft = softSamples(c))) return p;
    // Turning rows are sampled and blended by one kernel. The fields of its rows that are the same on
    // every row of the command are set here once; drawSpan sets (u, v).
    const ClearMap* clear =
        c.axisAligned ? nullptr : clearMap(c.tex, static_cast<int64_t>(c.bx1 - c.bx0) * (c.by1 - c.by0));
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
    if (p.soft) {
        SoftSamples& soft = *p.soft;
        const int dy = y - c.by0, j = dy / 2 + kSoftRim;
        const int i0 = s.x0 - c.bx0, k0 = i0 / 2 + kSoftRim, k1 = (s.x1 - 1 - c.bx0) / 2 + kSoftRim + 1;
        const uint32_t* r = softRow(soft, j, k0, k1) + k0;
        // An odd row lies halfway between two rows of samples.
        const uint32_t* below = dy & 1 ? softRow(soft, j + 1, k0, k1) + k0 : nullptr;
        k.blendMagnified(k, dst, r, below, n, i0 & 1, c.color, additive);
        return;
    }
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
// in pixels, so that scanning the texture once costs little next to drawing it; a texture shared by many
// small pictures (a sheet) gets none, nor does a small texture (a star): eight pixels of it seldom lie in
// clear blocks only, and testing every group costs more than the few it skips (the sampling skips clear
// texels anyway). Only for tables that skip clear blocks.
const Painter::ClearMap* Painter::clearMap(const Texture2D* tex, int64_t covered) {
    if (!table_->skipsClearBlocks) return nullptr;
    const int tw = tex->getPixelsWide(), th = tex->getPixelsHigh();
    const int64_t count = static_cast<int64_t>(tw) * th;
    if (count > 4 * covered || count < kClearMapTexels) return nullptr;
    ++clearUse_;
    ClearMap* slot = nullptr;
    for (ClearMap& m : clearMaps_) {
        if (m.texture.get() == tex) {
            slot = &m;
            break;
        }
        if (!slot || m.lastUse < slot->lastUse) slot = &m;  // least recently used, if none matches
    }
    if (slot && slot->texture.get() == tex && slot->version == tex->getVersion()) {
        slot->lastUse = clearUse_;
        return slot;
    }
    if (!slot || (slot->texture.get() != tex && clearMaps_.size() < kClearMaps)) {
        clearMaps_.emplace_back();
        slot = &clearMaps_.back();
    }
    // Held only to keep the address unique; the renderer never writes to it.
    slot->texture = RefPtr<Texture2D>(const_cast<Texture2D*>(tex));
    slot->version = tex->getVersion();
    slot->lastUse = clearUse_;
    constexpr int kSide = 1 << kernels::kClearBlockShift;
    slot->blocksWide = (tw + kSide - 1) / kSide;
    const int blocksHigh = (th + kSide - 1) / kSide;
    slot->clear.assign(static_cast<size_t>(slot->blocksWide) * blocksHigh, 1);
    const uint32_t* texels = tex->getTexels();
    for (int y = 0; y < th; ++y) {
        uint8_t* flags = slot->clear.data() + static_cast<size_t>(y / kSide) * slot->blocksWide;
        const uint32_t* row = texels + static_cast<size_t>(y) * tw;
        for (int x = 0; x < tw; ++x)
            if (row[x] != 0) flags[x / kSide] = 0;
    }
    slot->any = std::find(slot->clear.begin(), slot->clear.end(), 1) != slot->clear.end();
    return slot;
}

// The soft samples of a large turning picture of soft detail on a frame with more pixels than design
// points: those kept for the same command, or new ones. Null when the picture is drawn as it is.
SoftSamples* Painter::softSamples(const Command& c) {
    if (pixelsPerPoint_ < kSoftFrom || static_cast<int64_t>(c.bx1 - c.bx0) * (c.by1 - c.by0) < kSoftPixels)
        return nullptr;
    ++softUse_;
    SoftSamples* slot = nullptr;
    for (const std::unique_ptr<SoftSamples>& s : soft_) {
        if (s->version == c.tex->getVersion() && sameShape(s->key, c)) {
            s->lastUse = softUse_;
            return s.get();
        }
        if (!slot || s->lastUse < slot->lastUse) slot = s.get();
    }
    if (soft_.size() < kSoftKept) {
        soft_.push_back(std::make_unique<SoftSamples>());
        slot = soft_.back().get();
    }
    SoftSamples& s = *slot;
    s.key = c, s.version = c.tex->getVersion(), s.lastUse = softUse_;
    s.w = (c.bx1 - c.bx0 + 1) / 2 + 2 * kSoftRim + 1;
    s.h = (c.by1 - c.by0 + 1) / 2 + 2 * kSoftRim + 1;
    s.runs = (s.w + kSoftRun - 1) / kSoftRun;
    s.pixels.resize(static_cast<size_t>(s.w) * s.h);
    s.made.assign(static_cast<size_t>(s.runs) * s.h, 0);
    // Samples two pixels apart read texels 2 · scale apart: at two or more, the half level's.
    const Texture2D* tex = c.tex;
    float f = 1;
    if (2 * std::sqrt(std::fabs(c.dudx * c.dvdy - c.dudy * c.dvdx)) >= 2 - 1e-3f)
        if (const Texture2D* half = tex->halfLevel()) tex = half, f = 0.5f;
    const float x0 = static_cast<float>(c.bx0 - 2 * kSoftRim) + 0.5f;
    const float y0 = static_cast<float>(c.by0 - 2 * kSoftRim) + 0.5f;
    s.au = f * (c.uo + c.dudx * x0 + c.dudy * y0), s.bu = 2 * f * c.dudx, s.cu = 2 * f * c.dudy;
    s.av = f * (c.vo + c.dvdx * x0 + c.dvdy * y0), s.bv = 2 * f * c.dvdx, s.cv = 2 * f * c.dvdy;
    kernels::TurnedRow& t = s.turned;
    t = {};
    t.texels = tex->getTexels(), t.w = tex->getPixelsWide();
    t.du = toFixed(s.bu), t.dv = toFixed(s.bv);
    t.tu0 = f < 1 ? c.tu0 / 2 : c.tu0, t.tv0 = f < 1 ? c.tv0 / 2 : c.tv0;
    t.tu1 = f < 1 ? c.tu1 / 2 : c.tu1, t.tv1 = f < 1 ? c.tv1 / 2 : c.tv1;
    // Samples beyond the texel rectangle by more than a footprint are all clamped edge texels, which the
    // pixels inside the picture never read: left zero (as they are for transparent edges, the usual case).
    const float rim = 2 * (std::fabs(s.bu) + std::fabs(s.bv) + std::fabs(s.cu) + std::fabs(s.cv)) + 1;
    s.u0 = static_cast<float>(t.tu0) - rim, s.u1 = static_cast<float>(t.tu1 + 1) + rim;
    s.v0 = static_cast<float>(t.tv0) - rim, s.v1 = static_cast<float>(t.tv1 + 1) + rim;
    if (const ClearMap* clear = clearMap(tex, static_cast<int64_t>(s.w) * s.h); clear && clear->any)
        t.clearBlocks = clear->clear.data(), t.blocksWide = clear->blocksWide;
    if (static_cast<int64_t>(t.w) * tex->getPixelsHigh() * 4 > kPrefetchBytes)
        t.aheadU = toFixed(s.cu * kPrefetchRows), t.aheadV = toFixed(s.cv * kPrefetchRows);
    t.opaque = tex->isOpaque();
    if (samples_.size() < static_cast<size_t>(s.w)) samples_.resize(static_cast<size_t>(s.w));
    t.scratch = samples_.data();
    return &s;
}

// Row j of soft samples with samples [k0, k1] made: zero outside the columns whose samples reach the
// texel rectangle. Each sample's coordinates step from the row's first, wherever a run starts.
const uint32_t* Painter::softRow(SoftSamples& s, int j, int k0, int k1) {
    uint32_t* out = s.pixels.data() + static_cast<size_t>(j) * s.w;
    uint8_t* made = s.made.data() + static_cast<size_t>(j) * s.runs;
    const int r0 = k0 / kSoftRun, r1 = k1 / kSoftRun;
    int r = r0;
    while (r <= r1 && made[r]) ++r;
    if (r > r1) return out;
    const float fj = static_cast<float>(j);
    const float au = s.au + s.cu * fj, av = s.av + s.cv * fj;
    // Columns i with a + b·i in [lo, hi].
    float first = 0, last = static_cast<float>(s.w - 1);
    auto within = [&](float a, float b, float lo, float hi) {
        if (std::fabs(b) < 1e-6f) {
            if (a < lo || a > hi) first = 1, last = 0;
            return;
        }
        const float i0 = (lo - a) / b, i1 = (hi - a) / b;
        first = std::max(first, std::min(i0, i1)), last = std::min(last, std::max(i0, i1));
    };
    within(au, s.bu, s.u0, s.u1);
    within(av, s.bv, s.v0, s.v1);
    const int i0 = first > last ? 0 : std::max(0, static_cast<int>(std::floor(first)));
    const int i1 = first > last ? 0 : std::min(s.w, static_cast<int>(std::ceil(last)) + 1);
    kernels::TurnedRow row = s.turned;
    const int u = toFixed(au - 0.5f), v = toFixed(av - 0.5f);
    row.scratch = samples_.data();
    for (; r <= r1; ++r) {
        if (made[r]) continue;
        made[r] = 1;
        const int a = r * kSoftRun, b = std::min(s.w, a + kSoftRun);
        const int from = std::clamp(i0, a, b), to = std::clamp(i1, from, b);
        std::fill(out + a, out + from, 0u);
        std::fill(out + to, out + b, 0u);
        if (from >= to) continue;
        // Untinted samples drawn over clear pixels are the samples themselves: stored, not blended.
        row.u = u + from * row.du, row.v = v + from * row.dv;
        table_->sampleTurned(row, to - from, out + from);
    }
    return out;
}

}  // namespace engine::raster
