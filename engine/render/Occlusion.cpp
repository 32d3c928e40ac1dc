#include "engine/render/Occlusion.h"

#include "engine/render/RowKernels.h"
#include "engine/render/Texture2D.h"

namespace engine::raster {

namespace {

// Hiders cover at least kHidingArea pixels and hide runs of at least kMinHidden pixels (smaller ones cost
// more to cut out than to draw); victims cover at least kVictimArea pixels.
constexpr int64_t kHidingArea = 4096;
constexpr int kMinHidden = 32;
constexpr int64_t kVictimArea = 65536;
// Textures whose opaque runs are kept.
constexpr size_t kOpaqueMaps = 8;

// Only large turning pictures are cut under the pictures that hide them: their pixels cost the most, and
// few spans are cut.
bool cutUnderHiders(const Command& c) {
    return !c.axisAligned && static_cast<int64_t>(c.bx1 - c.bx0) * (c.by1 - c.by0) >= kVictimArea;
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

Occlusion::Occlusion() {
    opaqueRuns_.reserve(kOpaqueMaps);
}

Occlusion::~Occlusion() = default;

void Occlusion::findHiders(const std::vector<Command>& commands, const std::vector<uint32_t>& order,
                           size_t first) {
    hiders_.clear();
    ++frames_;
    if (!enabled_) return;
    // Only pictures drawn after one that can be cut hide anything: most frames have none, and then no
    // texture's opaque runs are looked for.
    size_t victim = first;
    while (victim < order.size() && !cutUnderHiders(commands[order[victim]])) ++victim;
    for (size_t k = victim + 1; k < order.size(); ++k) {
        const Command& c = commands[order[k]];
        if (c.clip >= 0 || c.blend != BlendMode::NORMAL || !c.axisAligned ||
            static_cast<int64_t>(c.bx1 - c.bx0) * (c.by1 - c.by0) < kHidingArea)
            continue;
        if (!c.tex || c.flat) {
            if (((c.flat ? c.flatColor : c.color) >> 24) == 255) hiders_.push_back({k - first, &c, nullptr});
            continue;
        }
        // Drawn as a copy of texels only when the whole row's texels lie in its texel rectangle.
        if (!c.oneToOne || c.color != kernels::kWhite || c.bx0 + c.offU < c.tu0 ||
            c.bx1 - 1 + c.offU > c.tu1 || c.by0 + c.offV < c.tv0 || c.by1 - 1 + c.offV > c.tv1)
            continue;
        const OpaqueRuns* runs = nullptr;
        if (!c.tex->isOpaque() && !(runs = opaqueRuns(c.tex))) continue;
        hiders_.push_back({k - first, &c, runs});
    }
}

const std::vector<const Occlusion::Hider*>& Occlusion::hidersOf(const Command& c, size_t index, size_t last) {
    hidersNow_.clear();
    if (!cutUnderHiders(c)) return hidersNow_;
    for (const Hider& h : hiders_) {
        if (h.order <= index || h.order > last) continue;
        const Command& o = *h.cmd;
        if (o.bx0 < c.bx1 && o.bx1 > c.bx0 && o.by0 < c.by1 && o.by1 > c.by0) hidersNow_.push_back(&h);
    }
    return hidersNow_;
}

// Appends the part of span `s` on row y that hider `h` paints opaquely (pixels it replaces whatever is
// under them), cut to the span; nothing when it is narrower than a few pixels.
void Occlusion::hiddenOnRow(const Hider& h, int y, Span s) {
    const Command& c = *h.cmd;
    if (y < c.by0 || y >= c.by1) return;
    auto add = [&](int x0, int x1) {
        x0 = std::max({x0, s.x0, c.bx0}), x1 = std::min({x1, s.x1, c.bx1});
        if (x1 - x0 >= kMinHidden) hidden_.push_back(Span{x0, x1});
    };
    if (!h.runs) {
        add(c.bx0, c.bx1);
        return;
    }
    const int tv = y + c.offV;
    const std::vector<int32_t>& runs = h.runs->opaque.runs;
    const std::vector<uint32_t>& rowStart = h.runs->opaque.rowStart;
    for (uint32_t r = rowStart[static_cast<size_t>(tv)]; r < rowStart[static_cast<size_t>(tv) + 1]; r += 2) {
        const int u0 = std::max(runs[r], c.tu0), u1 = std::min(runs[r + 1], c.tu1 + 1);
        if (u0 < u1) add(u0 - c.offU, u1 - c.offU);
    }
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
        appendRuns(opaque.runs, 0, tw, kMinHidden, [row](int u) { return (row[u] >> 24) == 255; });
        opaque.rowStart[static_cast<size_t>(v) + 1] = static_cast<uint32_t>(opaque.runs.size());
    }
    return slot;
}

}  // namespace engine::raster
