// The general row kernels (plain C++, one pixel at a time), the choice of table, and the row sampler
// every table shares.

#include "engine/render/RowKernels.h"

#include "engine/render/CpuFeatures.h"

namespace engine {

// The answer is kept in a function-local static, which C++ initialises once even when threads race
// on the first call. Builds without the AVX2 table never ask the processor.
bool cpuHasAvx2() {
#if ENGINE_KERNELS_AVX2
    static const bool has = [] {
        // Fills in the data __builtin_cpu_supports reads, in case this runs during static
        // initialisation.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace engine

namespace engine::kernels {

namespace {

// The tint goes on before blending, so the tinted alpha fades dst: white under colour 0x80808080
// leaves 127/255 of it.
void blendRowGeneral(uint32_t* dst, const uint32_t* src, int n, uint32_t color, bool additive) {
    for (int i = 0; i < n; ++i)
        dst[i] = blendPixel(color == kWhite ? src[i] : modulate(src[i], color), dst[i], additive);
}

void fillRowGeneral(uint32_t* dst, int n, uint32_t color, bool additive) {
    for (int i = 0; i < n; ++i) dst[i] = blendPixel(color, dst[i], additive);
}

// Weights are out of 256, so f = 255 still leaves r0 1/256: channels 0 and 255 give 254.
void lerpRowsGeneral(const uint32_t* r0, const uint32_t* r1, int n, uint32_t f, uint32_t* out) {
    for (int i = 0; i < n; ++i) out[i] = lerpLanes(r0[i], r1[i], f);
}

void lerpRowGeneral(const uint32_t* row, int n, int u, int du, uint32_t* out) {
    lerpRowFrom(row, 0, n, u, du, out);
}

// The lambda only gets footprints inside the texel rectangle, so t[w + 1] needs no clamping.
void sampleTurnedGeneral(const TurnedRow& r, int n, uint32_t* out) {
    const int w = r.w;
    sampleTurnedRow(r, n, out, [w](const uint32_t* t, int u, int v) {
        const uint32_t fu = static_cast<uint32_t>(u >> 8) & 0xff, fv = static_cast<uint32_t>(v >> 8) & 0xff;
        return lerpLanes(lerpLanes(t[0], t[1], fu), lerpLanes(t[w], t[w + 1], fu), fv);
    });
}

}  // namespace

// row.scratch must have room for n pixels; dst is untouched until the whole row is sampled.
void drawTurnedBySampling(const Table& self, const TurnedRow& row, int n, uint32_t* dst, uint32_t color,
                          bool additive) {
    self.sampleTurned(row, n, row.scratch);
    // Filtering opaque texels (the footprint never leaves the texture) gives opaque pixels.
    blendRow(self, dst, row.scratch, n, color, additive, row.opaque);
}

// With phase 1, pixel 0 lies halfway between samples 0 and 1, and pixel 1 is sample 1.
void blendMagnifiedBySteps(const Table& self, uint32_t* dst, const uint32_t* r0, const uint32_t* r1, int n,
                           int phase, uint32_t color, bool additive) {
    constexpr int kStretch = 64;  // even, so that every stretch starts on the same phase
    uint32_t px[kStretch];
    auto sample = [r0, r1](int k) { return r1 ? halfway(r0[k], r1[k]) : r0[k]; };
    for (int i = 0; i < n; i += kStretch) {
        const int m = std::min(kStretch, n - i);
        for (int o = 0; o < m; ++o) {
            const int at = i + o + phase;
            // The next sample is read only at odd positions, so a row ending on an even one reads
            // nothing past its last sample.
            px[o] = at & 1 ? halfway(sample(at / 2), sample(at / 2 + 1)) : sample(at / 2);
        }
        self.blendRow(dst + i, px, m, color, additive);
    }
}

// The null fallback ends the chain narrowestUpTo() walks.
constinit const Table kGeneral = {
    .name = "general",
    .fallback = nullptr,
    .vectorBits = 0,
    .skipsClearBlocks = false,
    .blendRow = blendRowGeneral,
    .fillRow = fillRowGeneral,
    .lerpRows = lerpRowsGeneral,
    .lerpRow = lerpRowGeneral,
    .sampleTurned = sampleTurnedGeneral,
    .drawTurned = drawTurnedBySampling,
    .blendMagnified = blendMagnifiedBySteps,
};

// Only AVX2 needs a check at run time; the build settles the rest.
const Table& chosenTable() {
    static const Table* const chosen = [] {
#if ENGINE_KERNELS_AVX2
        if (cpuHasAvx2()) return &kAvx2;
#endif
#if ENGINE_KERNELS_SIMD128
        return &kSimd128;
#elif ENGINE_KERNELS_SSE2
        return &kSse2;
#else
        return &kGeneral;
#endif
    }();
    return *chosen;
}

// From the AVX2 table, 128 bits gives SSE2 and 0 the general table.
const Table& narrowestUpTo(const Table& from, int bits) {
    const Table* t = &from;
    while (t->vectorBits > bits && t->fallback) t = t->fallback;
    return *t;
}

void sampleRow(const Table& k, const Texels& t, int n, int u, int v, int du, int dv, uint32_t* out,
               std::vector<uint32_t>& rowScratch) {
    const uint32_t* texels = t.texels;
    const int w = t.w, tu0 = t.tu0, tv0 = t.tv0, tu1 = t.tu1, tv1 = t.tv1;
    if (dv == 0) {
        // Axis-aligned rows: both source rows and the vertical weight are fixed for the whole span, so
        // the two rows are blended once over the texels the span reads, then filtered horizontally.
        int iv = v >> 16;
        uint32_t fv = static_cast<uint32_t>(v >> 8) & 0xff;
        // Each row is clamped by itself, so beyond the top or bottom edge both pointers name the
        // same row.
        const uint32_t* r0 = texels + static_cast<size_t>(std::clamp(iv, tv0, tv1)) * w;
        const uint32_t* r1 = texels + static_cast<size_t>(std::clamp(iv + 1, tv0, tv1)) * w;
        auto clamped = [&](int i) {
            const int uu = u + i * du, iu = uu >> 16;
            const uint32_t fu = static_cast<uint32_t>(uu >> 8) & 0xff;
            const int u0 = std::clamp(iu, tu0, tu1), u1 = std::clamp(iu + 1, tu0, tu1);
            out[i] = lerpLanes(lerpLanes(r0[u0], r0[u1], fu), lerpLanes(r1[u0], r1[u1], fu), fv);
        };
        // Pixels whose two texels lie inside the rectangle form one run; the ends are clamped.
        auto inside = [&](int i) {
            const int iu = (u + i * du) >> 16;
            return iu >= tu0 && iu + 1 <= tu1;
        };
        // In a rectangle one texel wide no pixel is inside: a reaches n and the first loop below
        // clamps them all.
        int a = 0, b = n;
        while (a < n && !inside(a)) ++a;
        while (b > a && !inside(b - 1)) --b;
        for (int i = 0; i < a; ++i) clamped(i);
        for (int i = b; i < n; ++i) clamped(i);
        if (a >= b) return;
        const int ua = u + a * du;
        // Here the vertical lerp would return r0 exactly, so it is skipped.
        if (fv == 0 || r0 == r1) {
            k.lerpRow(r0, b - a, ua, du, out + a);
            return;
        }
        // du may be negative, hence min and max; the + 1 takes in the last footprint's right
        // texel. From texel 5 in four steps of -0.5, the span is texels 3 to 6.
        const int first = std::min(ua >> 16, (u + (b - 1) * du) >> 16);
        const int last = std::max(ua >> 16, (u + (b - 1) * du) >> 16) + 1;
        // Sized by the texture's width, not this span, so longer spans of the same texture need no
        // regrowth.
        if (rowScratch.size() < static_cast<size_t>(last - first + 1))
            rowScratch.resize(static_cast<size_t>(w) + 1);
        k.lerpRows(r0 + first, r1 + first, last - first + 1, fv, rowScratch.data());
        // The scratch row starts at texel `first`, so u moves back by whole texels and its
        // fraction, the weight, stays the same.
        k.lerpRow(rowScratch.data(), b - a, ua - (first << 16), du, out + a);
        return;
    }
    // The fields left at their defaults mean no clear-block map, no look-ahead and no scratch row,
    // so this row suits sampleTurned but not drawTurnedBySampling().
    TurnedRow row;
    row.texels = texels, row.w = w, row.u = u, row.v = v, row.du = du, row.dv = dv;
    row.tu0 = tu0, row.tv0 = tv0, row.tu1 = tu1, row.tv1 = tv1;
    k.sampleTurned(row, n, out);
}

}  // namespace engine::kernels
