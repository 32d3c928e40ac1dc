#include "engine/render/FrameReuse.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Spans.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

// How far past the damage a new band reaches, in rows.
constexpr int kBandPad = 32;
// Bands kept at most (each frame compares every band with the frame's commands).
constexpr size_t kMaxBands = 16;
// Bands lower than this are dropped when damage next to them outgrows them.
constexpr int kMergeRows = 256;
// Frames in a row that more of a band's commands stay the same before it is kept again further on.
constexpr int kBetterFrames = 3;
// Frames a band is kept without serving a damaged row.
constexpr uint64_t kIdleFrames = 120;
// Unmatched commands of the previous frame skipped at most when looking for the next equal one.
constexpr size_t kLookAhead = 64;

bool sameKey(const FrameKey& a, const FrameKey& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool equal(const QuadKey& a, const QuadKey& b) {
    return std::memcmp(&a, &b, sizeof(QuadKey)) == 0;
}

// The rows and columns a command can change: its bounds, cut to its clip's.
void drawnBox(const QuadKey& k, int& x0, int& y0, int& x1, int& y1) {
    x0 = k.bx0, y0 = k.by0, x1 = k.bx1, y1 = k.by1;
    if (k.clip >= 0)
        x0 = std::max(x0, k.cx0), y0 = std::max(y0, k.cy0), x1 = std::min(x1, k.cx1),
        y1 = std::min(y1, k.cy1);
    if (x0 >= x1) y1 = y0;
}

// How far a new layer reaches past the damage it is made for, so that a turning picture's bounds that
// grow a little next frame stay inside.
constexpr int kLayerPad = 16;
// Turning pictures whose bounds are smaller than this (pixels) damage their bounds on every row.
constexpr int64_t kTurningDamagePixels = 1 << 14;
// Opaque runs of a layer shorter than this are not cut out of the pictures under it (cutting costs more).
constexpr int kOpaqueRun = 16;

}  // namespace

FrameReuse::FrameReuse(int width, int height)
    : width_(width),
      height_(height),
      damaged_(static_cast<size_t>(height)),
      damageX0_(static_cast<size_t>(height)),
      damageX1_(static_cast<size_t>(height)),
      served_(static_cast<size_t>(height), -1) {
    // As the renderer's command lists: steady frames of the usual size allocate nothing.
    keys_.reserve(1024);
    previous_.reserve(1024);
    rows_.reserve(1024);
    previousRows_.reserve(1024);
    counts_.reserve(1024);
    previousCounts_.reserve(1024);
    match_.reserve(1024);
    previousTextures_.reserve(64);
    bands_.reserve(kMaxBands);
    layers_.reserve(kMaxLayers);
}

FrameReuse::~FrameReuse() = default;

void FrameReuse::rowsOf(const std::vector<QuadKey>& keys, std::vector<Rows>& out) {
    out.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) drawnBox(keys[i], out[i].x0, out[i].y0, out[i].x1, out[i].y1);
}

void FrameReuse::holdTextures(const std::vector<QuadKey>& keys, std::vector<RefPtr<Texture2D>>& out) {
    out.clear();
    for (const QuadKey& k : keys) {
        // Held only to keep the address unique; never written through.
        auto* t = reinterpret_cast<Texture2D*>(static_cast<uintptr_t>(k.texture));
        if (t && (out.empty() || out.back().get() != t)) out.emplace_back(t);
    }
}

void FrameReuse::markDamage(const Rows& r, const QuadKey& k) {
    if (r.y0 >= r.y1) return;
    std::memset(&damaged_[static_cast<size_t>(r.y0)], 1, static_cast<size_t>(r.y1 - r.y0));
    // A large turning picture covers much less than its bounds on most rows: each row is damaged where
    // its edges cross the row's centre, a pixel wider on each side (the pixels covered lie inside).
    const bool turning = !(k.x[0] == k.x[2] && k.y[0] == k.y[1]) && !(k.y[0] == k.y[2] && k.x[0] == k.x[1]);
    if (!turning || static_cast<int64_t>(r.x1 - r.x0) * (r.y1 - r.y0) < kTurningDamagePixels) {
        for (int y = r.y0; y < r.y1; ++y) {
            int32_t &x0 = damageX0_[static_cast<size_t>(y)], &x1 = damageX1_[static_cast<size_t>(y)];
            x0 = std::min(x0, r.x0), x1 = std::max(x1, r.x1);
        }
        return;
    }
    constexpr int kEdges[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    float slope[4];
    for (int e = 0; e < 4; ++e) {
        const float dy = k.y[kEdges[e][1]] - k.y[kEdges[e][0]];
        slope[e] = dy != 0 ? (k.x[kEdges[e][1]] - k.x[kEdges[e][0]]) / dy : 0;
    }
    for (int y = r.y0; y < r.y1; ++y) {
        const float yc = static_cast<float>(y) + 0.5f;
        float lo = 1e30f, hi = -1e30f;
        for (int e = 0; e < 4; ++e) {
            const float ya = k.y[kEdges[e][0]], yb = k.y[kEdges[e][1]];
            if ((yc < ya) == (yc < yb)) continue;
            const float x = k.x[kEdges[e][0]] + slope[e] * (yc - ya);
            lo = std::min(lo, x), hi = std::max(hi, x);
        }
        int a = r.x0, b = r.x1;
        if (lo <= hi && lo > -1e6f && hi < 1e6f)
            a = std::max(a, static_cast<int>(std::floor(lo)) - 1),
            b = std::min(b, static_cast<int>(std::ceil(hi)) + 1);
        if (a >= b) a = r.x0, b = r.x1;  // nothing crosses: the whole bounds, to be safe
        int32_t &x0 = damageX0_[static_cast<size_t>(y)], &x1 = damageX1_[static_cast<size_t>(y)];
        x0 = std::min(x0, a), x1 = std::max(x1, b);
    }
}

// Damaged rows [y0, y1) of band `band`, continuing at command `start`: the columns their damage spans
// and the last command over them that changed.
FrameReuse::Region FrameReuse::bandRegion(int y0, int y1, size_t start, int band) const {
    Region r{y0, y1, start, band, -1, width_, 0, -1};
    for (int y = y0; y < y1; ++y)
        r.x0 = std::min(r.x0, damageX0_[static_cast<size_t>(y)]),
        r.x1 = std::max(r.x1, damageX1_[static_cast<size_t>(y)]);
    r.x0 = std::max(r.x0, 0), r.x1 = std::min(r.x1, width_);
    if (r.x0 >= r.x1) r.x0 = 0, r.x1 = width_;
    for (size_t i = start; i < keys_.size(); ++i)
        if (match_[i] < 0 && rows_[i].touch(y0, y1)) r.lastChanged = static_cast<long>(i);
    return r;
}

// Pairs equal commands of this frame and the previous one in order, marks the rows the others touch as
// damaged and takes the pixel counts of the paired ones.
void FrameReuse::matchWithPrevious() {
    const size_t n = keys_.size(), m = previous_.size();
    match_.assign(n, -1);
    std::fill(damaged_.begin(), damaged_.end(), 0);
    std::fill(damageX0_.begin(), damageX0_.end(), width_);
    std::fill(damageX1_.begin(), damageX1_.end(), 0);
    size_t p = 0;
    while (p < n && p < m && equal(keys_[p], previous_[p])) ++p;
    size_t q = 0;
    while (q < n - p && q < m - p && equal(keys_[n - 1 - q], previous_[m - 1 - q])) ++q;
    for (size_t i = 0; i < p; ++i) match_[i] = static_cast<int32_t>(i);
    for (size_t i = 0; i < q; ++i) match_[n - 1 - i] = static_cast<int32_t>(m - 1 - i);
    // In between, each command takes the next equal one of the previous frame not far ahead; previous
    // commands passed over stay unmatched.
    size_t next = p;
    for (size_t i = p; i < n - q; ++i) {
        const size_t end = std::min(m - q, next + kLookAhead);
        for (size_t t = next; t < end; ++t)
            if (equal(keys_[i], previous_[t])) {
                match_[i] = static_cast<int32_t>(t);
                next = t + 1;
                break;
            }
    }
    size_t expected = 0;  // the previous commands come up in order: the gaps between matches are unmatched
    for (size_t i = 0; i < n; ++i) {
        if (match_[i] < 0) {
            markDamage(rows_[i], keys_[i]);
            continue;
        }
        const size_t t = static_cast<size_t>(match_[i]);
        for (; expected < t; ++expected) markDamage(previousRows_[expected], previous_[expected]);
        expected = t + 1;
        counts_[i] = previousCounts_[t];
    }
    for (; expected < m; ++expected) markDamage(previousRows_[expected], previous_[expected]);
}

// Where this frame's commands continue over band `b`'s kept rows: one past the last kept command, or -1
// when the frame's commands touching the rows do not begin with the kept ones.
long FrameReuse::bandStart(const Band& b) const {
    size_t j = 0;
    if (b.keys.empty()) return -1;
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (!rows_[i].touch(b.y0, b.y1)) continue;
        if (!equal(keys_[i], b.keys[j])) return -1;
        if (++j == b.keys.size()) return static_cast<long>(i) + 1;
    }
    return -1;
}

// How many of the commands touching rows [y0, y1) this frame shares with the previous one from the
// start; `lastIndex` is the last shared one's index (-1 if none) and `area` their pixels on those rows
// (bounding boxes).
size_t FrameReuse::sharedStart(int y0, int y1, long& lastIndex, int64_t& area) const {
    size_t i = 0, t = 0, shared = 0;
    lastIndex = -1;
    area = 0;
    for (;;) {
        while (i < keys_.size() && !rows_[i].touch(y0, y1)) ++i;
        while (t < previous_.size() && !previousRows_[t].touch(y0, y1)) ++t;
        if (i == keys_.size() || t == previous_.size() || !equal(keys_[i], previous_[t])) return shared;
        const QuadKey& k = keys_[i];
        const int a = rows_[i].y0, b = rows_[i].y1;
        int x0 = k.bx0, x1 = k.bx1;
        if (k.clip >= 0) x0 = std::max(x0, k.cx0), x1 = std::min(x1, k.cx1);
        area += static_cast<int64_t>(std::max(0, x1 - x0)) * (std::min(b, y1) - std::max(a, y0));
        lastIndex = static_cast<long>(i);
        ++shared, ++i, ++t;
    }
}

// A damaged run of rows no band holds: redrawn from the start, kept as a new band when that pays.
void FrameReuse::planRun(int y0, int y1) {
    // Reach a few rows further, over rows nothing else redraws or keeps.
    for (int k = 0; k < kBandPad && y0 > 0 && served_[static_cast<size_t>(y0 - 1)] == -1 &&
                    !damaged_[static_cast<size_t>(y0 - 1)];
         ++k)
        --y0;
    for (int k = 0; k < kBandPad && y1 < height_ && served_[static_cast<size_t>(y1)] == -1 &&
                    !damaged_[static_cast<size_t>(y1)];
         ++k)
        ++y1;
    for (int y = y0; y < y1; ++y) served_[static_cast<size_t>(y)] = -2;  // redrawn from the start
    long last = -1;
    int64_t area = 0;
    const size_t shared = sharedStart(y0, y1, last, area);
    Region r{y0, y1, 0, -1, -1, 0, width_, -1};
    if (shared > 0 && area >= static_cast<int64_t>(y1 - y0) * width_ && bands_.size() < kMaxBands) {
        Band b;
        b.y0 = y0, b.y1 = y1;
        b.lastUse = frame_;
        for (size_t i = 0; i <= static_cast<size_t>(last); ++i)
            if (rows_[i].touch(y0, y1)) b.keys.push_back(keys_[i]);
        holdTextures(b.keys, b.textures);
        r.takeAfter = last;
        bands_.push_back(std::move(b));
    }
    regions_.push_back(r);
}

bool FrameReuse::plan(const FrameKey& key) {
    key_ = key;
    regions_.clear();
    reusedPixels_ = 0;
    counts_.assign(keys_.size(), -1);
    if (!havePrevious_ || !sameKey(key, previousKey_)) {
        bands_.clear();
        layers_.clear();
        return false;
    }
    rowsOf(keys_, rows_);
    rowsOf(previous_, previousRows_);
    matchWithPrevious();

    // Bands whose kept commands still begin the commands over their rows serve their damaged rows.
    ++frame_;
    starts_.resize(bands_.size());
    std::fill(served_.begin(), served_.end(), -1);
    for (size_t b = 0; b < bands_.size(); ++b) {
        Band& band = bands_[b];
        starts_[b] = bandStart(band);
        // A band kept while the commands under a change were still changing too (a layer fading in)
        // keeps less than it could: once more of them have stayed the same for a few frames, it is
        // dropped and its rows kept again further on.
        if (starts_[b] >= 0) {
            long last;
            int64_t area;
            const bool more = sharedStart(band.y0, band.y1, last, area) > band.keys.size();
            band.better = more ? band.better + 1 : 0;
            if (band.better >= kBetterFrames) starts_[b] = -1;
        }
        if (starts_[b] >= 0)
            std::fill(served_.begin() + bands_[b].y0, served_.begin() + bands_[b].y1,
                      static_cast<int32_t>(b));
    }
    // A small band next to damage it does not hold (a burst outgrowing it) is dropped, so that the
    // damage around it is kept again as one band instead of several slivers.
    for (int y = 0; y < height_;) {
        if (!damaged_[static_cast<size_t>(y)] || served_[static_cast<size_t>(y)] != -1) {
            ++y;
            continue;
        }
        const int from = y;
        while (y < height_ && damaged_[static_cast<size_t>(y)] && served_[static_cast<size_t>(y)] == -1) ++y;
        for (size_t b = 0; b < bands_.size(); ++b)
            if (starts_[b] >= 0 && bands_[b].y1 - bands_[b].y0 < kMergeRows &&
                bands_[b].y1 + kBandPad >= from && bands_[b].y0 <= y + kBandPad)
                starts_[b] = -1;
    }
    std::fill(served_.begin(), served_.end(), -1);
    size_t live = 0;
    for (size_t b = 0; b < bands_.size(); ++b) {
        const long start = starts_[b];
        if (start < 0) continue;
        Band& band = bands_[b];
        bool serves = false;
        for (int y = band.y0; y < band.y1 && !serves; ++y) serves = damaged_[static_cast<size_t>(y)] != 0;
        if (serves) band.lastUse = frame_;
        if (frame_ - band.lastUse > kIdleFrames) continue;  // nothing changed there for a while
        if (live != b) bands_[live] = std::move(band);
        Band& kept = bands_[live];
        std::fill(served_.begin() + kept.y0, served_.begin() + kept.y1, static_cast<int32_t>(live));
        int y = kept.y0;
        while (y < kept.y1) {
            if (!damaged_[static_cast<size_t>(y)]) {
                ++y;
                continue;
            }
            const int from = y;
            while (y < kept.y1 && damaged_[static_cast<size_t>(y)]) ++y;
            regions_.push_back(bandRegion(from, y, static_cast<size_t>(start), static_cast<int>(live)));
        }
        ++live;
    }
    bands_.resize(live);
    // The other damaged rows, in runs (runs a few rows apart are redrawn as one).
    int y = 0;
    while (y < height_) {
        if (!damaged_[static_cast<size_t>(y)] || served_[static_cast<size_t>(y)] != -1) {
            ++y;
            continue;
        }
        int end = y + 1;
        for (int scan = end; scan < height_ && scan <= end + 2 * kBandPad; ++scan) {
            if (served_[static_cast<size_t>(scan)] != -1) break;
            if (damaged_[static_cast<size_t>(scan)]) end = scan + 1;
        }
        planRun(y, end);
        y = end;
        while (y < height_ && served_[static_cast<size_t>(y)] == -2) ++y;
    }
    return true;
}

int FrameReuse::layerServing(const Region& r, size_t from, long& end) {
    for (size_t li = 0; li < layers_.size(); ++li) {
        Layer& l = layers_[li];
        if (!l.valid || r.x0 < l.x0 || r.x1 > l.x1 || r.y0 < l.y0 || r.y1 > l.y1) continue;
        size_t j = 0;
        for (size_t i = from; i < keys_.size(); ++i) {
            if (!rows_[i].touch(l.x0, l.y0, l.x1, l.y1)) continue;
            if (!equal(keys_[i], l.keys[j])) break;
            if (++j == l.keys.size()) {
                if (l.lastUse != frame_) layerMisses_ = 0;
                l.lastUse = frame_;
                end = static_cast<long>(i) + 1;
                return static_cast<int>(li);
            }
        }
    }
    return -1;
}

int FrameReuse::beginLayer(int x0, int y0, int x1, int y1, size_t from) {
    // Replaced: a layer over the same place (its commands changed, or it is to grow); else a new one;
    // else one no longer valid, or the one used longest ago.
    auto overlaps = [&](const Layer& l) {
        return l.valid && l.x0 < x1 && l.x1 > x0 && l.y0 < y1 && l.y1 > y0;
    };
    size_t slot = 0;
    while (slot < layers_.size() && !overlaps(layers_[slot])) ++slot;
    if (slot == layers_.size() && layers_.size() == kMaxLayers) {
        slot = 0;
        for (size_t i = 1; i < layers_.size(); ++i)
            if (layers_[slot].valid && (!layers_[i].valid || layers_[i].lastUse < layers_[slot].lastUse))
                slot = i;
    }
    if (slot == layers_.size()) layers_.emplace_back();
    Layer& l = layers_[slot];
    // A layer a little larger than the one it replaces (a turning picture's bounds grow as it turns) is
    // made over both, so that it soon holds every angle.
    if (overlaps(l) && std::max(x1, l.x1) - std::min(x0, l.x0) <= 2 * (x1 - x0) + 2 * kLayerPad &&
        std::max(y1, l.y1) - std::min(y0, l.y0) <= 2 * (y1 - y0) + 2 * kLayerPad)
        x0 = std::min(x0, l.x0), y0 = std::min(y0, l.y0), x1 = std::max(x1, l.x1), y1 = std::max(y1, l.y1);
    else
        x0 = std::max(0, x0 - kLayerPad), y0 = std::max(0, y0 - kLayerPad),
        x1 = std::min(width_, x1 + kLayerPad), y1 = std::min(height_, y1 + kLayerPad);
    // Layers never overlap, so that each place has one.
    for (Layer& other : layers_)
        if (&other != &l && overlaps(other)) other.valid = false;
    ++layerMisses_;
    l.valid = false;
    l.lastUse = frame_;
    l.x0 = x0, l.y0 = y0, l.x1 = x1, l.y1 = y1;
    l.width = width_;
    l.keys.clear();
    l.drawn.clear();
    for (size_t i = from; i < keys_.size(); ++i) {
        if (!rows_[i].touch(x0, y0, x1, y1)) continue;
        if (keys_[i].blend != 0) break;  // an added picture does not compose as "over"
        l.keys.push_back(keys_[i]);
        l.drawn.push_back(i);
    }
    holdTextures(l.keys, l.textures);
    const size_t rows = static_cast<size_t>(y1 - y0);
    // Allocated, not touched: only the rectangle's columns become resident.
    if (l.capacity < rows) {
        // The old store goes first (a growing layer never holds two), and the new one has room to grow.
        l.pixels.reset();
        l.capacity = std::min(static_cast<size_t>(height_), rows + 4 * kLayerPad);
        l.pixels.reset(new uint32_t[l.capacity * static_cast<size_t>(width_)]);
    }
    for (int y = y0; y < y1; ++y) std::fill(l.row(y) + x0, l.row(y) + x1, 0u);
    return static_cast<int>(slot);
}

void FrameReuse::endLayer(int i) {
    Layer& l = layers_[static_cast<size_t>(i)];
    l.spanX0.assign(static_cast<size_t>(l.y1 - l.y0), 0);
    l.opaqueStart.assign(static_cast<size_t>(l.y1 - l.y0) + 1, 0);
    l.opaqueRuns.clear();
    l.spanX1.assign(static_cast<size_t>(l.y1 - l.y0), 0);
    for (int y = l.y0; y < l.y1; ++y) {
        const uint32_t* row = l.row(y);
        int a = l.x0, b = l.x1;
        while (a < b && row[a] == 0) ++a;
        while (b > a && row[b - 1] == 0) --b;
        l.spanX0[static_cast<size_t>(y - l.y0)] = a, l.spanX1[static_cast<size_t>(y - l.y0)] = b;
        l.opaqueStart[static_cast<size_t>(y - l.y0)] = static_cast<uint32_t>(l.opaqueRuns.size());
        raster::appendRuns(l.opaqueRuns, a, b, kOpaqueRun, [&](int x) { return (row[x] >> 24) == 255; });
    }
    l.opaqueStart.back() = static_cast<uint32_t>(l.opaqueRuns.size());
    l.valid = !l.keys.empty();
}

void FrameReuse::take(const Region& r, const uint32_t* frame) {
    // Allocated, not touched: only the rows of bands become resident.
    if (!store_) store_.reset(new uint32_t[static_cast<size_t>(width_) * static_cast<size_t>(height_)]);
    const size_t w = static_cast<size_t>(width_);
    std::memcpy(store_.get() + static_cast<size_t>(r.y0) * w, frame + static_cast<size_t>(r.y0) * w,
                static_cast<size_t>(r.y1 - r.y0) * w * 4);
}

void FrameReuse::finish(int64_t reusedPixels) {
    reusedPixels_ = reusedPixels;
    std::swap(previous_, keys_);
    std::swap(previousCounts_, counts_);
    holdTextures(previous_, previousTextures_);
    previousKey_ = key_;
    havePrevious_ = true;
}

void FrameReuse::reset() {
    keys_.clear();
    previous_.clear();
    counts_.clear();
    previousCounts_.clear();
    previousTextures_.clear();
    havePrevious_ = false;
    regions_.clear();
    bands_.clear();
    starts_.clear();
    store_.reset();
    layers_.clear();
    layerMisses_ = 0;
    reusedPixels_ = 0;
}

}  // namespace engine
