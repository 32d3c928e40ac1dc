// Row kernels on WebAssembly's 128-bit vectors (SIMD128, the browser build), falling back to the general
// table. Blending and filtering are the SSE2 loops' arithmetic, four pixels a step; turning rows are the
// AVX2 table's, four pixels a group instead of eight. Every step is the general kernels' arithmetic on
// 16-bit lanes, so every rounding is unchanged.
//
// Only this file is built with -msimd128 (engine/CMakeLists.txt). A module cannot ask the browser what
// it runs, so the page needs SIMD128 as a whole, which every current browser has.

#include "engine/render/RowKernels.h"

#if ENGINE_KERNELS_SIMD128

#if !defined(__wasm_simd128__)
#error "RowKernelsSimd128.cpp must be built with -msimd128"
#endif

#include <wasm_simd128.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace engine::kernels {

namespace {

using V = v128_t;

inline V load(const uint32_t* p) {
    return wasm_v128_load(p);
}
inline void store(uint32_t* p, V v) {
    wasm_v128_store(p, v);
}
// Pixels 0, 1 (lo) and 2, 3 (hi) widened to 16-bit channels, and back with unsigned saturation.
inline V lo(V x) {
    return wasm_u16x8_extend_low_u8x16(x);
}
inline V hi(V x) {
    return wasm_u16x8_extend_high_u8x16(x);
}
inline V pack(V l, V h) {
    return wasm_u8x16_narrow_i16x8(l, h);
}

// (x + 128 + ((x + 128) >> 8)) >> 8 on 16-bit lanes: x / 255 correctly rounded for x ≤ 255 · 255.
inline V div255(V x) {
    x = wasm_i16x8_add(x, wasm_i16x8_splat(128));
    return wasm_u16x8_shr(wasm_i16x8_add(x, wasm_u16x8_shr(x, 8)), 8);
}

// x × f / 255 per channel, f a byte per channel (as x lays its channels out).
inline V mulBytes(V x, V f) {
    return pack(div255(wasm_u16x8_extmul_low_u8x16(x, f)), div255(wasm_u16x8_extmul_high_u8x16(x, f)));
}

// 255 − alpha of each pixel of s, in each of its channels' bytes.
inline V inverseAlphaBytes(V s) {
    return wasm_v128_not(wasm_i8x16_shuffle(s, s, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15));
}

// s × color (unless untinted) blended over d: four pixels of blendRow.
inline V blendFour(V s, V d, V color, bool tinted, bool additive) {
    if (tinted) s = mulBytes(s, color);
    if (!additive) d = mulBytes(d, inverseAlphaBytes(s));
    return wasm_u8x16_add_sat(s, d);
}

inline bool allOpaque(V s) {
    const V alpha = wasm_i32x4_splat(static_cast<int>(0xff000000u));
    return wasm_i32x4_all_true(wasm_i32x4_eq(wasm_v128_and(s, alpha), alpha));
}

void blendRowSimd128(uint32_t* dst, const uint32_t* src, int n, uint32_t color, bool additive) {
    const bool tinted = color != kWhite;
    const V col = wasm_i32x4_splat(static_cast<int>(color));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const V s = load(src + i);
        if (!tinted && !additive) {
            // Sprites are mostly fully opaque or fully clear: copy or skip four pixels at once.
            if (!wasm_v128_any_true(s)) continue;
            if (allOpaque(s)) {
                store(dst + i, s);
                continue;
            }
        }
        store(dst + i, blendFour(s, load(dst + i), col, tinted, additive));
    }
    for (; i < n; ++i)
        dst[i] = blendPixel(color == kWhite ? src[i] : modulate(src[i], color), dst[i], additive);
}

void fillRowSimd128(uint32_t* dst, int n, uint32_t color, bool additive) {
    const V s = wasm_i32x4_splat(static_cast<int>(color));
    const V ia = wasm_i8x16_splat(static_cast<int8_t>(255 - (color >> 24)));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        V d = load(dst + i);
        if (!additive) d = mulBytes(d, ia);
        store(dst + i, wasm_u8x16_add_sat(s, d));
    }
    for (; i < n; ++i) dst[i] = blendPixel(color, dst[i], additive);
}

// (x × (256 − f) + y × f) >> 8 on 16-bit lanes with one multiply: the sum equals x · 256 + (y − x) · f
// and lies in 0 … 255 × 256 (f in 0 … 256), so computing it modulo 2^16, where y − x wraps, gives it
// exactly.
inline V lerpByWeight(V x, V y, V f) {
    return wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_shl(x, 8), wasm_i16x8_mul(wasm_i16x8_sub(y, x), f)), 8);
}

// lerp(a, b, f) per channel of four pixels, f on 16-bit lanes as lo / hi lay them out.
inline V lerpFour(V a, V b, V fLo, V fHi) {
    return pack(lerpByWeight(lo(a), lo(b), fLo), lerpByWeight(hi(a), hi(b), fHi));
}

void lerpRowsSimd128(const uint32_t* r0, const uint32_t* r1, int n, uint32_t f, uint32_t* out) {
    const V f16 = wasm_i16x8_splat(static_cast<int16_t>(f));
    int i = 0;
    for (; i + 4 <= n; i += 4) store(out + i, lerpFour(load(r0 + i), load(r1 + i), f16, f16));
    for (; i < n; ++i) out[i] = lerpLanes(r0[i], r1[i], f);
}

// Per-pixel weights (one per 32-bit lane, at most 256) spread over the four 16-bit channel lanes of each
// pixel as lo / hi lay them out.
inline void spreadWeights(V f, V& fLo, V& fHi) {
    fLo = wasm_i8x16_shuffle(f, f, 0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
    fHi = wasm_i8x16_shuffle(f, f, 8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
}

// The 8-byte texel pairs at t + k0 … k3 split into their left and right texels (one pixel per lane).
inline void fourPairs(const uint32_t* t, int k0, int k1, int k2, int k3, V& left, V& right) {
    const V a = wasm_v128_load64_lane(t + k1, wasm_v128_load64_zero(t + k0), 1);
    const V b = wasm_v128_load64_lane(t + k3, wasm_v128_load64_zero(t + k2), 1);
    left = wasm_i32x4_shuffle(a, b, 0, 2, 4, 6);
    right = wasm_i32x4_shuffle(a, b, 1, 3, 5, 7);
}

inline V weightsOf(V coords) {
    return wasm_v128_and(wasm_u32x4_shr(coords, 8), wasm_i32x4_splat(0xff));
}

void lerpRowSimd128(const uint32_t* row, int n, int u, int du, uint32_t* out) {
    V uu = wasm_i32x4_make(u, u + du, u + 2 * du, u + 3 * du);
    const V step = wasm_i32x4_splat(4 * du);
    int i = 0;
    for (; i + 4 <= n; i += 4, u += 4 * du, uu = wasm_i32x4_add(uu, step)) {
        V left, right, fLo, fHi;
        fourPairs(row, u >> 16, (u + du) >> 16, (u + 2 * du) >> 16, (u + 3 * du) >> 16, left, right);
        spreadWeights(weightsOf(uu), fLo, fHi);
        store(out + i, lerpFour(left, right, fLo, fHi));
    }
    lerpRowFrom(row, i, n, u, du, out);
}

// The footprints of four pixels, one per 32-bit lane.
struct Footprints {
    V iu, iv;  // top-left texel
    V fu, fv;  // weights of the right column and the bottom row, 0 … 256
};

inline Footprints footprints(V uu, V vv) {
    return {wasm_i32x4_shr(uu, 16), wasm_i32x4_shr(vv, 16), weightsOf(uu), weightsOf(vv)};
}

// Every texel coordinate clamped to the rectangle [t0, t1] of its axis (t1 > t0), as the general kernels
// clamp: a pixel left of it reads texel t0 twice, which filters to texel t0, as does the pair (t0, t0 + 1)
// with weight 0; a pixel at or right of t1 reads t1 twice, as does the pair (t1 − 1, t1) with weight 256.
inline void clampAxis(V& i, V& f, int t0, int t1) {
    const V low = wasm_i32x4_lt(i, wasm_i32x4_splat(t0));
    const V high = wasm_i32x4_gt(i, wasm_i32x4_splat(t1 - 1));
    i = wasm_v128_bitselect(wasm_i32x4_splat(t1 - 1), wasm_v128_bitselect(wasm_i32x4_splat(t0), i, low),
                            high);
    f = wasm_v128_bitselect(wasm_i32x4_splat(256), wasm_v128_andnot(f, low), high);
}

// Bilinear samples of four pixels: each pixel's top and bottom texel pairs as 64-bit loads, split into
// the four corner texels of all four pixels, then the general kernels' lerps, horizontal (256 − fu, fu)
// and vertical (256 − fv, fv). `clear` is set when all 16 texels are zero (the samples then are too, and
// nothing was computed).
inline V sampleFour(const uint32_t* texels, int w, const Footprints& p, bool& clear) {
    const V idx = wasm_i32x4_add(wasm_i32x4_mul(p.iv, wasm_i32x4_splat(w)), p.iu);
    const int k0 = wasm_i32x4_extract_lane(idx, 0), k1 = wasm_i32x4_extract_lane(idx, 1);
    const int k2 = wasm_i32x4_extract_lane(idx, 2), k3 = wasm_i32x4_extract_lane(idx, 3);
    V t00, t01, t10, t11;
    fourPairs(texels, k0, k1, k2, k3, t00, t01);
    fourPairs(texels, k0 + w, k1 + w, k2 + w, k3 + w, t10, t11);
    clear = !wasm_v128_any_true(wasm_v128_or(wasm_v128_or(t00, t01), wasm_v128_or(t10, t11)));
    if (clear) return wasm_i32x4_splat(0);
    V fuLo, fuHi, fvLo, fvHi;
    spreadWeights(p.fu, fuLo, fuHi);
    spreadWeights(p.fv, fvLo, fvHi);
    const V topLo = lerpByWeight(lo(t00), lo(t01), fuLo), topHi = lerpByWeight(hi(t00), hi(t01), fuHi);
    const V botLo = lerpByWeight(lo(t10), lo(t11), fuLo), botHi = lerpByWeight(hi(t10), hi(t11), fuHi);
    return pack(lerpByWeight(topLo, botLo, fvLo), lerpByWeight(topHi, botHi, fvHi));
}

// Samples of four pixels of a row (lanes uu, vv; the first at u, v; `count` of them in the row): zero
// unread in clear blocks; plain footprints when the group lies `inside` the texel rectangle, clamped ones
// otherwise. Always inlined: left to itself the compiler calls it, for about a tenth more time in the
// turning rows.
inline __attribute__((always_inline)) V sampleGroup(const TurnedRow& row, bool inside, V uu, V vv, int u,
                                                    int v, int count, bool& clear) {
    if (row.clearBlocks &&
        (inside ? clearFootprints<false>(row, u, v, count) : clearFootprints<true>(row, u, v, count))) {
        clear = true;
        return wasm_i32x4_splat(0);
    }
    Footprints p = footprints(uu, vv);
    if (!inside) {
        clampAxis(p.iu, p.fu, row.tu0, row.tu1);
        clampAxis(p.iv, p.fv, row.tv0, row.tv1);
    }
    return sampleFour(row.texels, row.w, p, clear);
}

// Rows of at most this many pixels clamp every group: the few vector instructions that adds cost less
// than peeling the row's ends, whose length changes from row to row.
constexpr int kClampedRow = 24;

// Walks a turning row four pixels at a time, the pixels' coordinates in registers, calling
// `run(i, count, inside, uu, vv, u, v)` for each group: its first pixel, how many of the four are in the
// row (fewer only at its end, where the lanes past the last pixel repeat it, so that every lane reads
// texels of the row's footprints), whether all their footprints lie inside the texel rectangle, and the
// coordinates, as lanes and of the first pixel.
template <class Run>
inline void forEachGroup(const TurnedRow& row, int n, Run&& run) {
    int a = n, b = 0;
    if (n > kClampedRow) insideRun(row, n, a, b);
    const V lane = wasm_i32x4_make(0, 1, 2, 3);
    const V stepU = wasm_i32x4_splat(4 * row.du), stepV = wasm_i32x4_splat(4 * row.dv);
    V uu = wasm_i32x4_add(wasm_i32x4_splat(row.u), wasm_i32x4_mul(lane, wasm_i32x4_splat(row.du)));
    V vv = wasm_i32x4_add(wasm_i32x4_splat(row.v), wasm_i32x4_mul(lane, wasm_i32x4_splat(row.dv)));
    int u = row.u, v = row.v, i = 0;
    for (; i + 4 <= n; i += 4, u += 4 * row.du, v += 4 * row.dv) {
        run(i, 4, i >= a && i + 4 <= b, uu, vv, u, v);
        uu = wasm_i32x4_add(uu, stepU);
        vv = wasm_i32x4_add(vv, stepV);
    }
    if (i < n) {
        const int count = n - i;
        const V last = wasm_i32x4_min(lane, wasm_i32x4_splat(count - 1));
        uu = wasm_i32x4_add(wasm_i32x4_splat(u), wasm_i32x4_mul(last, wasm_i32x4_splat(row.du)));
        vv = wasm_i32x4_add(wasm_i32x4_splat(v), wasm_i32x4_mul(last, wasm_i32x4_splat(row.dv)));
        run(i, count, i >= a && n <= b, uu, vv, u, v);
    }
}

// The wide loads read texel pairs (t, t + 1) inside the rectangle: narrower rectangles are sampled by
// the general table.
inline bool pairsFit(const TurnedRow& row) {
    return row.tu1 > row.tu0 && row.tv1 > row.tv0;
}

void sampleTurnedSimd128(const TurnedRow& row, int n, uint32_t* out) {
    if (!pairsFit(row)) {
        kGeneral.sampleTurned(row, n, out);
        return;
    }
    forEachGroup(row, n, [&row, out](int i, int count, bool inside, V uu, V vv, int u, int v) {
        bool clear;
        const V s = sampleGroup(row, inside, uu, vv, u, v, count, clear);
        if (count == 4) {
            store(out + i, s);
            return;
        }
        uint32_t px[4];
        store(px, s);
        std::memcpy(out + i, px, static_cast<size_t>(count) * 4);
    });
}

void drawTurnedSimd128(const Table& self, const TurnedRow& row, int n, uint32_t* dst, uint32_t color,
                       bool additive) {
    if (!pairsFit(row)) {
        drawTurnedBySampling(self, row, n, dst, color, additive);
        return;
    }
    const V col = wasm_i32x4_splat(static_cast<int>(color));
    const bool tinted = color != kWhite;
    forEachGroup(row, n, [&](int i, int count, bool inside, V uu, V vv, int u, int v) {
        bool clear;
        const V s = sampleGroup(row, inside, uu, vv, u, v, count, clear);
        // A zero sample leaves the pixel as it is (over: d · 255 / 255 = d; add: d + 0), tinted or not.
        if (clear) return;
        if (count == 4) {
            store(dst + i, !tinted && !additive && allOpaque(s)
                               ? s
                               : blendFour(s, load(dst + i), col, tinted, additive));
            return;
        }
        uint32_t px[4] = {};
        std::memcpy(px, dst + i, static_cast<size_t>(count) * 4);
        store(px, blendFour(s, load(px), col, tinted, additive));
        std::memcpy(dst + i, px, static_cast<size_t>(count) * 4);
    });
}

}  // namespace

constinit const Table kSimd128 = {
    .name = "simd128",
    .fallback = &kGeneral,
    .vectorBits = 128,
    .skipsClearBlocks = true,
    .blendRow = blendRowSimd128,
    .fillRow = fillRowSimd128,
    .lerpRows = lerpRowsSimd128,
    .lerpRow = lerpRowSimd128,
    .sampleTurned = sampleTurnedSimd128,
    .drawTurned = drawTurnedSimd128,
    .blendMagnified = blendMagnifiedBySteps,
};

}  // namespace engine::kernels

#endif
