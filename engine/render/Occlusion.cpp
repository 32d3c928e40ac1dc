#include "engine/render/Occlusion.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/render/ClipMasks.h"
#include "engine/render/RowKernels.h"
#include "engine/render/Texture2D.h"

namespace engine::raster {

namespace {

// Hiders cover at least kHidingArea pixels; victims at least kMinCutArea.
constexpr int64_t kHidingArea = 4096;
// Textures whose opaque runs are kept, and texel rectangles whose opacity is.
constexpr size_t kOpaqueMaps = 8;
constexpr size_t kOpaqueRects = 64;
// Pictures scaled from partly opaque texels hide only when this large (their runs are worked out row by
// row); the runs of this many of them are kept from frame to frame.
constexpr int64_t kScaledHidingArea = 8192;
constexpr size_t kScaledMaps = 32;

int64_t area(const Box& b) {
    return static_cast<int64_t>(b.x1 - b.x0) * (b.y1 - b.y0);
}

int64_t area(const Command& c) {
    return area(Box{c.bx0, c.by0, c.bx1, c.by1});
}

// The first of texel row v's opaque runs that ends past u (its index in pairs), found by halving: a
// row's runs cover the whole texture, and a sheet holds many pictures.
uint32_t firstRunPast(const RowRuns& r, size_t v, int u) {
    uint32_t lo = r.rowStart[v] / 2, hi = r.rowStart[v + 1] / 2;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (r.runs[2 * mid + 1] <= u)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool cutUnderHiders(const Command& c) {
    return area(c) >= Occlusion::kMinCutArea;
}

}  // namespace

// The runs of fully opaque texels of each texel row of a texture.
struct Occlusion::OpaqueRuns {
    RefPtr<Texture2D> texture;
    uint64_t version = 0;
    uint64_t lastUse = 0;
    uint64_t frame = 0;  // the last frame a hider used it
    RowRuns opaque;      // per texel row, the runs of fully opaque texels
};

// The hidden runs, in frame pixels, of one picture scaled from partly opaque texels, for the rows of its
// box; kept while the same picture is drawn at the same place.
struct Occlusion::ScaledRuns {
    RefPtr<Texture2D> texture;
    uint64_t version = 0;
    float mapping[6] = {};  // uo, dudx, dudy, vo, dvdx, dvdy
    int tu0 = 0, tv0 = 0, tu1 = 0, tv1 = 0;
    Box box{0, 0, 0, 0};
    uint64_t lastUse = 0;
    uint64_t frame = 0;          // the last frame a hider used it
    RowRuns runs;                // in frame pixels, rows box.y0 … box.y1 − 1
    std::vector<int> sameUntil;  // per row: the first row after it (from box.y0) whose runs differ
};

// Whether every texel of a texel rectangle is fully opaque.
struct Occlusion::OpaqueRect {
    RefPtr<Texture2D> texture;
    uint64_t version = 0;
    int tu0 = 0, tv0 = 0, tu1 = 0, tv1 = 0;
    uint64_t lastUse = 0;
    bool opaque = false;
};

Occlusion::Occlusion() {
    opaqueRuns_.reserve(kOpaqueMaps);
    opaqueRects_.reserve(kOpaqueRects);
    scaledRuns_.reserve(kScaledMaps);
}

Occlusion::~Occlusion() = default;

void Occlusion::findHiders(const std::vector<Command>& commands, const std::vector<uint32_t>& order,
                           size_t first, ClipMasks& masks) {
    hiders_.clear();
    ++frames_;
    frame_ = enabled_ ? Frame{&commands, &order, first, &masks} : Frame{};
}

// The frame's hiders, looked for when a picture that can be cut is first drawn: frames that redraw few
// rows often draw none.
void Occlusion::findNow() {
    const std::vector<Command>& commands = *frame_.commands;
    const std::vector<uint32_t>& order = *frame_.order;
    const size_t first = frame_.first;
    ClipMasks& masks = *frame_.masks;
    frame_ = Frame{};
    // Only pictures drawn after one that can be cut hide anything.
    size_t victim = first;
    while (victim < order.size() && !cutUnderHiders(commands[order[victim]])) ++victim;
    for (size_t k = victim + 1; k < order.size(); ++k) {
        const Command& c = commands[order[k]];
        if (c.blend != BlendMode::NORMAL || !c.axisAligned || area(c) < kHidingArea) continue;
        Box box{c.bx0, c.by0, c.bx1, c.by1};
        if (c.clip >= 0) {
            // A rectangle clip lets through exactly its bounds; a mask's pixels are not worth the walk.
            const ClipRegion& clip = masks.build(c.clip);
            if (!clip.rect) continue;
            box = Box{std::max(box.x0, clip.bx0), std::max(box.y0, clip.by0), std::min(box.x1, clip.bx1),
                      std::min(box.y1, clip.by1)};
            if (area(box) < kHidingArea) continue;
        }
        if (!c.tex || c.flat) {
            if (((c.flat ? c.flatColor : c.color) >> 24) == 255)
                hiders_.push_back({k - first, &c, nullptr, box});
            continue;
        }
        if (c.color != kernels::kWhite) continue;
        if (!c.oneToOne) {
            // Filtered along rows: a sample is opaque where the texels it reads are. From an opaque texel
            // rectangle every sample is.
            if (stepV(c) != 0) continue;
            if (texelsOpaque(c))
                hiders_.push_back({k - first, &c, nullptr, box});
            else if (area(box) >= kScaledHidingArea)
                hiders_.push_back({k - first, &c, nullptr, box, true});
            continue;
        }
        // Drawn as a copy of texels only when the whole row's texels lie in its texel rectangle.
        if (c.bx0 + c.offU < c.tu0 || c.bx1 - 1 + c.offU > c.tu1 || c.by0 + c.offV < c.tv0 ||
            c.by1 - 1 + c.offV > c.tv1)
            continue;
        const OpaqueRuns* runs = nullptr;
        if (!c.tex->isOpaque() && !(runs = opaqueRuns(c.tex))) continue;
        hiders_.push_back({k - first, &c, runs, box});
    }
}

bool Occlusion::hidersOf(const Command& c, size_t index, size_t last) {
    if (!cutUnderHiders(c)) return false;
    return hidersOver(Box{c.bx0, c.by0, c.bx1, c.by1}, index, last);
}

bool Occlusion::hidersOver(const Box& b, size_t index, size_t last, int64_t minCovered) {
    hidersNow_.clear();
    active_.clear();
    next_ = 0;
    activeEnd_ = INT_MAX;
    rowKnown_ = false;
    if (frame_.commands) findNow();
    if (hiders_.empty()) return false;
    int64_t covered = 0;
    for (const Hider& h : hiders_) {
        if (h.order <= index || h.order > last) continue;
        const Box& o = h.box;
        if (o.x0 < b.x1 && o.x1 > b.x0 && o.y0 < b.y1 && o.y1 > b.y0) {
            hidersNow_.push_back(&h);
            covered += static_cast<int64_t>(std::min(o.x1, b.x1) - std::max(o.x0, b.x0)) *
                       (std::min(o.y1, b.y1) - std::max(o.y0, b.y0));
        }
    }
    if (covered < minCovered) {
        hidersNow_.clear();
        return false;
    }
    std::stable_sort(hidersNow_.begin(), hidersNow_.end(),
                     [](const Hider* p, const Hider* q) { return p->box.y0 < q->box.y0; });
    return !hidersNow_.empty();
}

// The hidden runs of row y, from the hiders on it (kept from the row before, rows going down; kept
// whole while the same hiders, all opaque over their boxes, are on the rows).
void Occlusion::toRow(int y) {
    bool changed = !rowKnown_;
    if (rowKnown_ && y < rowY_) {
        active_.clear(), next_ = 0, activeEnd_ = INT_MAX;
        changed = true;
    }
    rowY_ = y, rowKnown_ = true;
    while (next_ < hidersNow_.size() && hidersNow_[next_]->box.y0 <= y) {
        const Hider* h = hidersNow_[next_++];
        active_.push_back(h);
        activeEnd_ = std::min(activeEnd_, h->box.y1);
        changed = true;
    }
    if (y >= activeEnd_) {
        active_.erase(
            std::remove_if(active_.begin(), active_.end(), [y](const Hider* h) { return h->box.y1 <= y; }),
            active_.end());
        activeEnd_ = INT_MAX;
        for (const Hider* h : active_) activeEnd_ = std::min(activeEnd_, h->box.y1);
        changed = true;
    }
    if (!changed && y < sameUntil_) return;
    sameUntil_ = INT_MAX;
    hidden_.clear();
    for (const Hider* h : active_) {
        sameUntil_ = std::min(sameUntil_, hiddenOnRow(*h, y));
    }
    // Few runs: sorted by insertion, then merged.
    for (size_t i = 1; i < hidden_.size(); ++i)
        for (size_t k = i; k > 0 && hidden_[k].x0 < hidden_[k - 1].x0; --k)
            std::swap(hidden_[k], hidden_[k - 1]);
    if (hidden_.size() < 2) return;
    size_t out = 0;
    for (size_t i = 1; i < hidden_.size(); ++i) {
        if (hidden_[i].x0 <= hidden_[out].x1)
            hidden_[out].x1 = std::max(hidden_[out].x1, hidden_[i].x1);
        else
            hidden_[++out] = hidden_[i];
    }
    hidden_.resize(out + 1);
}

// Appends the runs of row y that hider `h` paints opaquely (pixels it replaces whatever is under them);
// returns the first row after y where they may differ.
int Occlusion::hiddenOnRow(const Hider& h, int y) {
    const Box& b = h.box;
    if (h.scaled) return hiddenOnScaledRow(h, y);
    if (!h.runs) {
        hidden_.push_back(Span{b.x0, b.x1});
        return INT_MAX;
    }
    const Command& c = *h.cmd;
    const int tv = y + c.offV;
    // Only the texel row's runs inside the hider's box are looked at.
    const int u0 = std::max(b.x0 + c.offU, c.tu0), u1 = std::min(b.x1 + c.offU, c.tu1 + 1);
    const int32_t* runs = h.runs->opaque.runs.data();
    const std::vector<uint32_t>& rowStart = h.runs->opaque.rowStart;
    for (uint32_t r = 2 * firstRunPast(h.runs->opaque, static_cast<size_t>(tv), u0);
         r < rowStart[static_cast<size_t>(tv) + 1] && runs[r] < u1; r += 2) {
        const int a = std::max(runs[r], u0), e = std::min(runs[r + 1], u1);
        if (e - a >= kMinHiddenRun) hidden_.push_back(Span{a - c.offU, e - c.offU});
    }
    return y + 1;
}

int Occlusion::hiddenOnScaledRow(const Hider& h, int y) {
    if (!h.pixelsLooked) h.pixels = scaledRuns(*h.cmd, h.box), h.pixelsLooked = true;
    if (!h.pixels) return INT_MAX;
    const size_t r = static_cast<size_t>(y - h.box.y0);
    const RowRuns& p = h.pixels->runs;
    for (uint32_t k = p.rowStart[r]; k < p.rowStart[r + 1]; k += 2)
        hidden_.push_back(Span{p.runs[k], p.runs[k + 1]});
    return h.box.y0 + h.pixels->sameUntil[r];
}

// A picture filtered along its rows reads, for pixel (x, y), texels (iu, iv) and (iu + 1, iv + 1), both
// clamped to its texel rectangle, where (iu, iv) is the whole part of its 16.16 texel coordinates there
// (taken at the start of each span and stepped). Its pixels kept hidden are those whose texels are opaque
// on those texel rows (on one more each side when v also moves along a row) and lie in a run of opaque
// texels a texel and, mapped back to pixels, a pixel short of its ends: coordinates stepped from a span's
// start differ from the ones worked out here by far less than that.
const Occlusion::ScaledRuns* Occlusion::scaledRuns(const Command& c, const Box& b) {
    if (std::fabs(c.dudx) < 1e-6f) return nullptr;
    ++scaledUse_;
    const float mapping[6] = {c.uo, c.dudx, c.dudy, c.vo, c.dvdx, c.dvdy};
    ScaledRuns* slot = nullptr;
    for (ScaledRuns& m : scaledRuns_) {
        if (m.texture.get() == c.tex && m.version == c.tex->getVersion() &&
            std::memcmp(m.mapping, mapping, sizeof mapping) == 0 && m.tu0 == c.tu0 && m.tv0 == c.tv0 &&
            m.tu1 == c.tu1 && m.tv1 == c.tv1 && m.box.x0 == b.x0 && m.box.y0 == b.y0 && m.box.x1 == b.x1 &&
            m.box.y1 == b.y1) {
            m.lastUse = scaledUse_, m.frame = frames_;
            return &m;
        }
        // Least recently used, if none matches; never one this frame's hiders already point at.
        if (m.frame != frames_ && (!slot || m.lastUse < slot->lastUse)) slot = &m;
    }
    if (scaledRuns_.size() < kScaledMaps) slot = &scaledRuns_.emplace_back();  // reserved: none moves
    if (!slot) return nullptr;
    const OpaqueRuns* texels = opaqueRuns(c.tex);
    if (!texels) return nullptr;
    // Held only to keep the address unique; the renderer never writes to it.
    slot->texture = RefPtr<Texture2D>(const_cast<Texture2D*>(c.tex));
    slot->version = c.tex->getVersion();
    std::memcpy(slot->mapping, mapping, sizeof mapping);
    slot->tu0 = c.tu0, slot->tv0 = c.tv0, slot->tu1 = c.tu1, slot->tv1 = c.tv1;
    slot->box = b;
    slot->lastUse = scaledUse_, slot->frame = frames_;
    RowRuns& out = slot->runs;
    out.rowStart.assign(static_cast<size_t>(b.y1 - b.y0) + 1, 0);
    out.runs.clear();
    const int32_t* runs = texels->opaque.runs.data();
    const std::vector<uint32_t>& rowStart = texels->opaque.rowStart;
    const int spare = c.dvdx == 0 ? 0 : 1;
    for (int y = b.y0; y < b.y1; ++y) {
        int u, v;
        texelOrigin(c, b.x0, y, u, v);
        texelRuns_.clear();
        texelRuns_.push_back(Span{c.tu0, c.tu1 + 1});
        for (int r = (v >> 16) - spare; r <= (v >> 16) + 1 + spare && !texelRuns_.empty(); ++r) {
            const size_t tv = static_cast<size_t>(std::clamp(r, c.tv0, c.tv1));
            // Both lists are left to right: their intersection is one walk, from the row's first run
            // ending past the texel rectangle's start.
            texelRunsNext_.clear();
            size_t i = 0;
            for (uint32_t k = 2 * firstRunPast(texels->opaque, tv, c.tu0);
                 k < rowStart[tv + 1] && i < texelRuns_.size(); k += 2) {
                const int a = runs[k], e = runs[k + 1];
                while (i < texelRuns_.size() && texelRuns_[i].x1 <= a) ++i;
                for (size_t j = i; j < texelRuns_.size() && texelRuns_[j].x0 < e; ++j) {
                    const int x0 = std::max(a, texelRuns_[j].x0), x1 = std::min(e, texelRuns_[j].x1);
                    if (x0 < x1) texelRunsNext_.push_back(Span{x0, x1});
                }
            }
            std::swap(texelRuns_, texelRunsNext_);
        }
        // Texel coordinate u at pixel x: u0 + dudx · x; a pixel is kept when a + 1 ≤ u < e − 2.
        const float u0 = c.uo + c.dudx * 0.5f + c.dudy * (static_cast<float>(y) + 0.5f) - 0.5f;
        for (const Span& t : texelRuns_) {
            const float xa = (static_cast<float>(t.x0 + 1) - u0) / c.dudx;
            const float xe = (static_cast<float>(t.x1 - 2) - u0) / c.dudx;
            const int x0 = std::max(b.x0, static_cast<int>(std::ceil(std::min(xa, xe))) + 1);
            const int x1 = std::min(b.x1, static_cast<int>(std::floor(std::max(xa, xe))) - 1);
            if (x1 - x0 >= kMinHiddenRun) out.runs.push_back(x0), out.runs.push_back(x1);
        }
        out.rowStart[static_cast<size_t>(y - b.y0) + 1] = static_cast<uint32_t>(out.runs.size());
    }
    // Rows whose runs are those of the row before share its end.
    const int rows = b.y1 - b.y0;
    slot->sameUntil.assign(static_cast<size_t>(rows), rows);
    for (int r = rows - 2; r >= 0; --r) {
        const size_t i = static_cast<size_t>(r);
        const bool same =
            out.rowStart[i + 1] - out.rowStart[i] == out.rowStart[i + 2] - out.rowStart[i + 1] &&
            std::equal(out.runs.begin() + out.rowStart[i], out.runs.begin() + out.rowStart[i + 1],
                       out.runs.begin() + out.rowStart[i + 1]);
        slot->sameUntil[i] = same ? slot->sameUntil[i + 1] : r + 1;
    }
    return slot;
}

bool Occlusion::texelsOpaque(const Command& c) {
    const Texture2D* tex = c.tex;
    if (tex->isOpaque()) return true;
    ++opaqueUse_;
    OpaqueRect* slot = nullptr;
    // Frames ask in the same order as the frame before: the search starts after the last one found.
    const size_t n = opaqueRects_.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (rectHint_ + k) % n;
        OpaqueRect& r = opaqueRects_[i];
        if (r.texture.get() == tex && r.version == tex->getVersion() && r.tu0 == c.tu0 && r.tv0 == c.tv0 &&
            r.tu1 == c.tu1 && r.tv1 == c.tv1) {
            r.lastUse = opaqueUse_;
            rectHint_ = i + 1;
            return r.opaque;
        }
        if (!slot || r.lastUse < slot->lastUse) slot = &r;
    }
    if (opaqueRects_.size() < kOpaqueRects) slot = &opaqueRects_.emplace_back();
    bool opaque = true;
    const int w = tex->getPixelsWide();
    const uint32_t* texels = tex->getTexels();
    for (int v = c.tv0; v <= c.tv1 && opaque; ++v)
        for (int u = c.tu0; u <= c.tu1; ++u)
            if ((texels[static_cast<size_t>(v) * w + u] >> 24) != 255) {
                opaque = false;
                break;
            }
    // Held only to keep the address unique; the renderer never writes to it.
    slot->texture = RefPtr<Texture2D>(const_cast<Texture2D*>(tex));
    slot->version = tex->getVersion();
    slot->tu0 = c.tu0, slot->tv0 = c.tv0, slot->tu1 = c.tu1, slot->tv1 = c.tv1;
    slot->lastUse = opaqueUse_;
    slot->opaque = opaque;
    return opaque;
}

const Occlusion::OpaqueRuns* Occlusion::opaqueRuns(const Texture2D* tex) {
    ++opaqueUse_;
    OpaqueRuns* slot = nullptr;
    for (OpaqueRuns& m : opaqueRuns_) {
        if (m.texture.get() == tex) {
            slot = &m;
            break;
        }
        // Least recently used, if none matches; never one this frame's hiders already point at.
        if (m.frame != frames_ && (!slot || m.lastUse < slot->lastUse)) slot = &m;
    }
    if (slot && slot->texture.get() == tex && slot->version == tex->getVersion()) {
        slot->lastUse = opaqueUse_;
        slot->frame = frames_;
        return slot;
    }
    if (slot && slot->texture.get() == tex && slot->frame == frames_) return nullptr;  // changed mid-frame
    if ((!slot || slot->texture.get() != tex) && opaqueRuns_.size() < kOpaqueMaps) {
        opaqueRuns_.emplace_back();  // reserved: no earlier slot moves
        slot = &opaqueRuns_.back();
    }
    if (!slot) return nullptr;
    slot->frame = frames_;
    // Held only to keep the address unique; the renderer never writes to it.
    slot->texture = RefPtr<Texture2D>(const_cast<Texture2D*>(tex));
    slot->version = tex->getVersion();
    slot->lastUse = opaqueUse_;
    const int tw = tex->getPixelsWide(), th = tex->getPixelsHigh();
    RowRuns& opaque = slot->opaque;
    opaque.rowStart.assign(static_cast<size_t>(th) + 1, 0);
    opaque.runs.clear();
    const uint32_t* texels = tex->getTexels();
    for (int v = 0; v < th; ++v) {
        const uint32_t* row = texels + static_cast<size_t>(v) * tw;
        appendRuns(opaque.runs, 0, tw, kMinHiddenRun, [row](int u) { return (row[u] >> 24) == 255; });
        opaque.rowStart[static_cast<size_t>(v) + 1] = static_cast<uint32_t>(opaque.runs.size());
    }
    return slot;
}

}  // namespace engine::raster
