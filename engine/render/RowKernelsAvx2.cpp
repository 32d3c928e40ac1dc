// Row kernels on 256-bit registers (AVX2), falling back to the SSE2 table.
//
// Only these functions are compiled for AVX2 (the target attribute); the rest of the engine stays on the
// baseline instruction set, and the table is chosen only where the processor runs AVX2 (chosenTable()).
// The 256-bit unpack and pack instructions work within each 128-bit half, so every step below is the
// SSE2 loop's step done on two halves at once, and the arithmetic (and with it every rounding) is
// unchanged.

#include "engine/render/RowKernels.h"

#if ENGINE_KERNELS_AVX2

#include <immintrin.h>

#include <algorithm>
#include <cstddef>

namespace engine::kernels {

namespace {

#define ENGINE_AVX2 __attribute__((target("avx2")))

// (x + 128 + ((x + 128) >> 8)) >> 8 on 16-bit lanes: x / 255 correctly rounded for x ≤ 255 · 255.
ENGINE_AVX2 inline __m256i div255(__m256i x) {
    x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// d × (255 − alpha of s) / 255 per channel, eight pixels.
ENGINE_AVX2 inline __m256i scaleByInverseAlpha(__m256i d, __m256i s) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a = _mm256_srli_epi32(s, 24);
    const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_or_si256(a, _mm256_slli_epi32(a, 16)));
    const __m256i lo =
        div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi32(ia, ia)));
    const __m256i hi =
        div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi32(ia, ia)));
    return _mm256_packus_epi16(lo, hi);
}

// Lanes 0 … count − 1 set (count in 1 … 8), for masked loads and stores of a row's last pixels.
ENGINE_AVX2 inline __m256i firstLanes(int count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Per-pixel weights f (one per 32-bit lane) spread over the four 16-bit channel lanes of each pixel as
// _mm256_unpacklo_epi8 / _mm256_unpackhi_epi8 lay them out.
ENGINE_AVX2 inline void spreadWeights(__m256i f, __m256i& lo, __m256i& hi) {
    const __m256i f2 = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
    lo = _mm256_unpacklo_epi32(f2, f2);
    hi = _mm256_unpackhi_epi32(f2, f2);
}

// Eight 64-bit texel pairs (a: pixels 0, 1 | 4, 5, b: 2, 3 | 6, 7) split into their left and right texels
// (pixels 0 1 2 3 | 4 5 6 7).
ENGINE_AVX2 inline void splitPairs(__m256i a, __m256i b, __m256i& left, __m256i& right) {
    left = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// The texel pairs at texels + k0 … k3 (8 bytes each): k0, k1 in the low half, k2, k3 in the high.
ENGINE_AVX2 inline __m256i fourPairs(const uint32_t* texels, int k0, int k1, int k2, int k3) {
    auto pair = [texels](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + k)); };
    return _mm256_set_m128i(_mm_unpacklo_epi64(pair(k2), pair(k3)), _mm_unpacklo_epi64(pair(k0), pair(k1)));
}

// src × color (unless untinted) blended over d: eight pixels of blendRowAvx2.
ENGINE_AVX2 inline __m256i blendEight(__m256i s, __m256i d, __m256i col16, bool tinted, bool additive) {
    const __m256i zero = _mm256_setzero_si256();
    if (tinted) {
        const __m256i lo = div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), col16));
        const __m256i hi = div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), col16));
        s = _mm256_packus_epi16(lo, hi);
    }
    if (!additive) d = scaleByInverseAlpha(d, s);
    return _mm256_adds_epu8(s, d);
}

ENGINE_AVX2 void blendRowAvx2(uint32_t* dst, const uint32_t* src, int n, uint32_t color, bool additive) {
    const __m256i zero = _mm256_setzero_si256();
    const bool tinted = color != kWhite;
    const __m256i col16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(color)), zero);
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (!tinted && !additive) {
            // Sprites are mostly fully opaque or fully clear: copy or skip eight pixels at once.
            if (_mm256_testz_si256(s, s)) continue;
            const __m256i a = _mm256_and_si256(s, alphaMask);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alphaMask)) == -1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
                continue;
            }
        }
        __m256i* dp = reinterpret_cast<__m256i*>(dst + i);
        _mm256_storeu_si256(dp, blendEight(s, _mm256_loadu_si256(dp), col16, tinted, additive));
    }
    if (i < n) {
        // The last few pixels in masked lanes: the lanes past the row are neither read nor written.
        const __m256i mask = firstLanes(n - i);
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), mask);
        if (tinted || additive || !_mm256_testz_si256(s, s)) {
            int* dp = reinterpret_cast<int*>(dst + i);
            _mm256_maskstore_epi32(dp, mask,
                                   blendEight(s, _mm256_maskload_epi32(dp, mask), col16, tinted, additive));
        }
    }
}

ENGINE_AVX2 void fillRowAvx2(uint32_t* dst, int n, uint32_t color, bool additive) {
    const __m256i s = _mm256_set1_epi32(static_cast<int>(color));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* dp = reinterpret_cast<__m256i*>(dst + i);
        __m256i d = _mm256_loadu_si256(dp);
        if (!additive) d = scaleByInverseAlpha(d, s);
        _mm256_storeu_si256(dp, _mm256_adds_epu8(s, d));
    }
    if (i < n) {
        const __m256i mask = firstLanes(n - i);
        int* dp = reinterpret_cast<int*>(dst + i);
        __m256i d = _mm256_maskload_epi32(dp, mask);
        if (!additive) d = scaleByInverseAlpha(d, s);
        _mm256_maskstore_epi32(dp, mask, _mm256_adds_epu8(s, d));
    }
}

ENGINE_AVX2 void lerpRowsAvx2(const uint32_t* r0, const uint32_t* r1, int n, uint32_t f, uint32_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i g16 = _mm256_set1_epi16(static_cast<short>(256 - f)),
                  f16 = _mm256_set1_epi16(static_cast<short>(f));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + i));
        const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), g16),
                                            _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), f16));
        const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), g16),
                                            _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), f16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8)));
    }
    if (i < n) kSse2.lerpRows(r0 + i, r1 + i, n - i, f, out + i);
}

ENGINE_AVX2 void lerpRowAvx2(const uint32_t* row, int n, int u, int du, uint32_t* out) {
    // Four pixels per step. Pixel k's texel pair (8 bytes at row + (u_k >> 16)) goes to half k / 2 of
    // the register, so after widening to 16 bits half 0 holds pixels 0 and 1, half 1 pixels 2 and 3.
    // Each pixel's weights (256 − fu, fu) are built as one 32-bit word and spread over its lanes.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i spreadEven = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                                                0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3);
    const __m256i spreadOdd = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7,  //
                                               4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
    __m128i uv = _mm_setr_epi32(u, u + du, u + 2 * du, u + 3 * du);
    const __m128i step = _mm_set1_epi32(4 * du);
    const __m128i byteMask = _mm_set1_epi32(0xff), w256 = _mm_set1_epi32(256);
    int i = 0;
    for (; i + 4 <= n; i += 4, u += 4 * du, uv = _mm_add_epi32(uv, step)) {
        const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + (u >> 16)));
        const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + ((u + du) >> 16)));
        const __m128i p2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + ((u + 2 * du) >> 16)));
        const __m128i p3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + ((u + 3 * du) >> 16)));
        const __m256i texels = _mm256_set_m128i(_mm_unpacklo_epi64(p2, p3), _mm_unpacklo_epi64(p0, p1));
        const __m128i fu = _mm_and_si128(_mm_srli_epi32(uv, 8), byteMask);
        const __m128i gf = _mm_or_si128(_mm_sub_epi32(w256, fu), _mm_slli_epi32(fu, 16));
        // Halves: (gf0, gf1, gf0, gf1) and (gf2, gf3, gf2, gf3).
        const __m256i w = _mm256_permute4x64_epi64(_mm256_castsi128_si256(gf), _MM_SHUFFLE(1, 1, 0, 0));
        __m256i a =
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(texels, zero), _mm256_shuffle_epi8(w, spreadEven));
        __m256i b = _mm256_mullo_epi16(_mm256_unpackhi_epi8(texels, zero), _mm256_shuffle_epi8(w, spreadOdd));
        a = _mm256_srli_epi16(_mm256_add_epi16(a, _mm256_bsrli_epi128(a, 8)), 8);  // pixels 0 | 2
        b = _mm256_srli_epi16(_mm256_add_epi16(b, _mm256_bsrli_epi128(b, 8)), 8);  // pixels 1 | 3
        const __m256i packed = _mm256_packus_epi16(_mm256_unpacklo_epi64(a, b), zero);
        const __m256i ordered = _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(ordered));
    }
    if (i < n) kSse2.lerpRow(row, n - i, u, du, out + i);
}

// (x × (256 − f) + y × f) >> 8 on 16-bit lanes with one multiply: the sum equals x · 256 + (y − x) · f
// and lies in 0 … 255 × 256 (f in 0 … 256), so computing it modulo 2^16, where y − x wraps, gives it
// exactly.
ENGINE_AVX2 inline __m256i lerpByWeight(__m256i x, __m256i y, __m256i f) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_slli_epi16(x, 8), _mm256_mullo_epi16(_mm256_sub_epi16(y, x), f)), 8);
}

// The texel pairs (u, u + 1) and weights of eight pixels, one per 32-bit lane.
struct Footprints {
    __m256i iu, iv;  // top-left texel
    __m256i fu, fv;  // weights of the right column and the bottom row, 0 … 256
};

// Footprints of pixels whose coordinates are the lanes of uu, vv (16.16, integer part the top-left
// texel).
ENGINE_AVX2 inline Footprints footprints(__m256i uu, __m256i vv) {
    const __m256i byteMask = _mm256_set1_epi32(0xff);
    return {_mm256_srai_epi32(uu, 16), _mm256_srai_epi32(vv, 16),
            _mm256_and_si256(_mm256_srli_epi32(uu, 8), byteMask),
            _mm256_and_si256(_mm256_srli_epi32(vv, 8), byteMask)};
}

// The same with every texel coordinate clamped to the rectangle [t0, t1] of its axis (t1 > t0), as the
// general kernels clamp: a pixel left of it (iu < t0) reads texel t0 twice, which filters to texel t0, as
// does the pair (t0, t0 + 1) with weight 0; a pixel at or right of t1 reads t1 twice, as does the pair
// (t1 − 1, t1) with weight 256. Every pair then lies inside the rectangle.
ENGINE_AVX2 inline void clampAxis(__m256i& i, __m256i& f, int t0, int t1) {
    const __m256i low = _mm256_cmpgt_epi32(_mm256_set1_epi32(t0), i);
    const __m256i high = _mm256_cmpgt_epi32(i, _mm256_set1_epi32(t1 - 1));
    i = _mm256_blendv_epi8(_mm256_blendv_epi8(i, _mm256_set1_epi32(t0), low), _mm256_set1_epi32(t1 - 1),
                           high);
    f = _mm256_blendv_epi8(_mm256_andnot_si256(low, f), _mm256_set1_epi32(256), high);
}

// Bilinear samples of eight pixels. Each pixel's top texel pair and bottom texel pair are fetched as
// 64-bit loads (four pixels per register, in the order 0 1 4 5 and 2 3 6 7, so that the split, which
// works within each 128-bit half, leaves them in order), then split into the four corner texels of all
// eight pixels, so the filter works on whole registers. The arithmetic is the general kernels':
// horizontal lerps (256 − fu, fu) >> 8, then the vertical one (256 − fv, fv). `clear` is set when all 32
// texels are zero (the samples are then zero, and nothing was computed). With `ahead` ≠ 0, the texels
// `ahead` further on of pixels 0, 2, 4 and 6 are asked for (see TurnedRow::aheadU).
ENGINE_AVX2 inline __m256i sampleEight(const uint32_t* texels, int w, const Footprints& p, ptrdiff_t ahead,
                                       bool& clear) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(p.iv, _mm256_set1_epi32(w)), p.iu);
    alignas(32) int at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), idx);
    if (ahead != 0)  // only a hint: an address outside the texture is never read
        for (int k = 0; k < 8; k += 2)
            _mm_prefetch(reinterpret_cast<const char*>(texels + at[k] + ahead), _MM_HINT_T0);
    const __m256i top0 = fourPairs(texels, at[0], at[1], at[4], at[5]);
    const __m256i top1 = fourPairs(texels, at[2], at[3], at[6], at[7]);
    const __m256i bot0 = fourPairs(texels, at[0] + w, at[1] + w, at[4] + w, at[5] + w);
    const __m256i bot1 = fourPairs(texels, at[2] + w, at[3] + w, at[6] + w, at[7] + w);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(top0, top1), _mm256_or_si256(bot0, bot1));
    clear = _mm256_testz_si256(any, any);
    if (clear) return zero;  // four clear texels filter to a clear pixel: skip the arithmetic
    __m256i t00, t01, t10, t11;
    splitPairs(top0, top1, t00, t01);
    splitPairs(bot0, bot1, t10, t11);
    __m256i fuLo, fuHi, fvLo, fvHi;
    spreadWeights(p.fu, fuLo, fuHi);
    spreadWeights(p.fv, fvLo, fvHi);
    const __m256i topLo =
        lerpByWeight(_mm256_unpacklo_epi8(t00, zero), _mm256_unpacklo_epi8(t01, zero), fuLo);
    const __m256i topHi =
        lerpByWeight(_mm256_unpackhi_epi8(t00, zero), _mm256_unpackhi_epi8(t01, zero), fuHi);
    const __m256i botLo =
        lerpByWeight(_mm256_unpacklo_epi8(t10, zero), _mm256_unpacklo_epi8(t11, zero), fuLo);
    const __m256i botHi =
        lerpByWeight(_mm256_unpackhi_epi8(t10, zero), _mm256_unpackhi_epi8(t11, zero), fuHi);
    return _mm256_packus_epi16(lerpByWeight(topLo, botLo, fvLo), lerpByWeight(topHi, botHi, fvHi));
}

// Samples of eight pixels of a row (lanes uu, vv; the first at u, v; `count` of them in the row): zero
// unread in clear blocks; plain footprints when the group lies `inside` the texel rectangle, clamped ones
// otherwise. Always inlined: a call would pass its registers through memory, and left to itself the
// compiler calls it from the turning kernel (a tenth more instructions per frame of turning rays).
ENGINE_AVX2 inline __attribute__((always_inline)) __m256i sampleGroup(const TurnedRow& row, bool inside,
                                                                      __m256i uu, __m256i vv, int u, int v,
                                                                      int count, ptrdiff_t ahead,
                                                                      bool& clear) {
    if (inside) {
        if (row.clearBlocks && clearFootprints<false>(row, u, v, count)) {
            clear = true;
            return _mm256_setzero_si256();
        }
        return sampleEight(row.texels, row.w, footprints(uu, vv), ahead, clear);
    }
    if (row.clearBlocks && clearFootprints<true>(row, u, v, count)) {
        clear = true;
        return _mm256_setzero_si256();
    }
    Footprints p = footprints(uu, vv);
    clampAxis(p.iu, p.fu, row.tu0, row.tu1);
    clampAxis(p.iv, p.fv, row.tv0, row.tv1);
    return sampleEight(row.texels, row.w, p, 0, clear);
}

// Rows of at most this many pixels clamp every group (see forEachGroup).
constexpr int kClampedRow = 48;

// Walks a turning row eight pixels at a time, keeping the pixels' coordinates in registers. For each
// group `group.run(i, count, inside, uu, vv, u, v)` gets the first pixel's index, how many of the eight
// are in the row (fewer only at its end, where the lanes past the last pixel repeat it, so that every lane
// reads texels of the row's footprints), whether all their footprints lie inside the texel rectangle, and
// the coordinates, as lanes and of the first pixel. (A struct rather than a lambda: its member function
// can carry the AVX2 target.)
template <class Group>
ENGINE_AVX2 inline void forEachGroup(const TurnedRow& row, int n, Group& group) {
    // Clamping leaves the footprints inside the rectangle as they are, so any group may take the clamped
    // path. Short rows (small turning pictures, a pixel or two of them clamped at either end) take it for
    // every group: the few vector instructions it adds cost less than peeling the row's ends, whose
    // length changes from row to row.
    int a = n, b = 0;
    if (n > kClampedRow) insideRun(row, n, a, b);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepU = _mm256_set1_epi32(8 * row.du), stepV = _mm256_set1_epi32(8 * row.dv);
    __m256i uu =
        _mm256_add_epi32(_mm256_set1_epi32(row.u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(row.du)));
    __m256i vv =
        _mm256_add_epi32(_mm256_set1_epi32(row.v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(row.dv)));
    int u = row.u, v = row.v, i = 0;
    for (; i + 8 <= n; i += 8, u += 8 * row.du, v += 8 * row.dv) {
        group.run(i, 8, i >= a && i + 8 <= b, uu, vv, u, v);
        uu = _mm256_add_epi32(uu, stepU);
        vv = _mm256_add_epi32(vv, stepV);
    }
    if (i < n) {
        const int count = n - i;
        const __m256i last = _mm256_min_epi32(lane, _mm256_set1_epi32(count - 1));
        uu = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(last, _mm256_set1_epi32(row.du)));
        vv = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(last, _mm256_set1_epi32(row.dv)));
        group.run(i, count, i >= a && n <= b, uu, vv, u, v);
    }
}

// Samples into out.
struct SampleGroup {
    const TurnedRow& row;
    uint32_t* out;
    ptrdiff_t ahead;  // texel offset of the footprints to ask for, 0: none
    ENGINE_AVX2 inline __attribute__((always_inline)) void run(int i, int count, bool inside, __m256i uu,
                                                               __m256i vv, int u, int v) {
        bool clear;
        const __m256i s = sampleGroup(row, inside, uu, vv, u, v, count, ahead, clear);
        if (count == 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), s);
        else
            _mm256_maskstore_epi32(reinterpret_cast<int*>(out + i), firstLanes(count), s);
    }
};

// Samples × colour blended over dst.
struct DrawGroup {
    const TurnedRow& row;
    uint32_t* dst;
    __m256i col16;  // the colour on 16-bit lanes (twice)
    bool tinted, additive;
    ptrdiff_t ahead;  // texel offset of the footprints to ask for, 0: none
    ENGINE_AVX2 inline __attribute__((always_inline)) void run(int i, int count, bool inside, __m256i uu,
                                                               __m256i vv, int u, int v) {
        bool clear;
        const __m256i s = sampleGroup(row, inside, uu, vv, u, v, count, ahead, clear);
        // A zero sample leaves the pixel as it is (over: d · 255 / 255 = d; add: d + 0), tinted or not.
        if (clear) return;
        const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xff000000u));
        __m256i* dp = reinterpret_cast<__m256i*>(dst + i);
        if (count == 8 && !tinted && !additive &&
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alphaMask), alphaMask)) == -1) {
            _mm256_storeu_si256(dp, s);  // opaque over anything is itself
            return;
        }
        if (count == 8) {
            _mm256_storeu_si256(dp, blendEight(s, _mm256_loadu_si256(dp), col16, tinted, additive));
        } else {
            const __m256i mask = firstLanes(count);
            int* d = reinterpret_cast<int*>(dp);
            _mm256_maskstore_epi32(d, mask,
                                   blendEight(s, _mm256_maskload_epi32(d, mask), col16, tinted, additive));
        }
    }
};

// Texel offset of the footprints row.aheadU, row.aheadV further on.
inline ptrdiff_t aheadOf(const TurnedRow& row) {
    return static_cast<ptrdiff_t>(row.aheadV >> 16) * row.w + (row.aheadU >> 16);
}

// The wide loads read texel pairs (t, t + 1) inside the rectangle: narrower rectangles are sampled by
// the SSE2 table.
inline bool pairsFit(const TurnedRow& row) {
    return row.tu1 > row.tu0 && row.tv1 > row.tv0;
}

ENGINE_AVX2 void sampleTurnedAvx2(const TurnedRow& row, int n, uint32_t* out) {
    if (!pairsFit(row)) {
        kSse2.sampleTurned(row, n, out);
        return;
    }
    SampleGroup group{row, out, aheadOf(row)};
    forEachGroup(row, n, group);
}

ENGINE_AVX2 void drawTurnedAvx2(const Table& self, const TurnedRow& row, int n, uint32_t* dst, uint32_t color,
                                bool additive) {
    if (!pairsFit(row)) {
        drawTurnedBySampling(self, row, n, dst, color, additive);
        return;
    }
    DrawGroup group{row,
                    dst,
                    _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(color)), _mm256_setzero_si256()),
                    color != kWhite,
                    additive,
                    aheadOf(row)};
    forEachGroup(row, n, group);
}

// Per channel, (a + b) / 2 rounded down (halfway): the rounded-up average less the bit it rounded up by.
ENGINE_AVX2 inline __m256i halfwayEight(__m256i a, __m256i b) {
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b),
                           _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
}

// Samples k … k + 7 of blendMagnified's rows, of which `count` may be read (the others zero).
ENGINE_AVX2 inline __m256i magnifiedSamples(const uint32_t* r0, const uint32_t* r1, int k, int count) {
    if (count >= 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + k));
        return r1 ? halfwayEight(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + k))) : a;
    }
    if (count <= 0) return _mm256_setzero_si256();
    const __m256i mask = firstLanes(count);
    const __m256i a = _mm256_maskload_epi32(reinterpret_cast<const int*>(r0 + k), mask);
    return r1 ? halfwayEight(a, _mm256_maskload_epi32(reinterpret_cast<const int*>(r1 + k), mask)) : a;
}

// Eight pixels s blended over dst as blendRowAvx2 blends them; `count` < 8 of them in masked lanes (the
// lanes past them may hold anything: a zero lane would leave its pixel as it is).
ENGINE_AVX2 inline void blendGroup(uint32_t* dst, __m256i s, int count, __m256i col16, bool tinted,
                                   bool additive) {
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    if (count == 8) {
        if (!tinted && !additive) {
            if (_mm256_testz_si256(s, s)) return;
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alphaMask), alphaMask)) == -1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), s);
                return;
            }
        }
        __m256i* dp = reinterpret_cast<__m256i*>(dst);
        _mm256_storeu_si256(dp, blendEight(s, _mm256_loadu_si256(dp), col16, tinted, additive));
        return;
    }
    const __m256i mask = firstLanes(count);
    int* dp = reinterpret_cast<int*>(dst);
    _mm256_maskstore_epi32(dp, mask, blendEight(s, _mm256_maskload_epi32(dp, mask), col16, tinted, additive));
}

ENGINE_AVX2 inline __m256i eightAt(const uint32_t* r, int k) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + k));
}

// Sixteen pixels of blendMagnified from samples a (k … k + 7) and b (k + 1 … k + 8): even pixels a and odd
// ones halfway between a and b, or (phase 1) even ones halfway and odd ones b, interleaved; `m` of them
// blended over dst.
ENGINE_AVX2 inline void blendSixteen(uint32_t* dst, __m256i a, __m256i b, int phase, int m, __m256i col16,
                                     bool tinted, bool additive) {
    const __m256i h = halfwayEight(a, b);
    const __m256i even = phase ? h : a, odd = phase ? b : h;
    const __m256i lo = _mm256_unpacklo_epi32(even, odd), hi = _mm256_unpackhi_epi32(even, odd);
    blendGroup(dst, _mm256_permute2x128_si256(lo, hi, 0x20), std::min(8, m), col16, tinted, additive);
    if (m > 8)
        blendGroup(dst + 8, _mm256_permute2x128_si256(lo, hi, 0x31), std::min(8, m - 8), col16, tinted,
                   additive);
}

ENGINE_AVX2 void blendMagnifiedAvx2(const Table&, uint32_t* dst, const uint32_t* r0, const uint32_t* r1,
                                    int n, int phase, uint32_t color, bool additive) {
    const bool tinted = color != kWhite;
    const __m256i col16 =
        _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(color)), _mm256_setzero_si256());
    const int samples = n > 0 ? (n + phase) / 2 + 1 : 0;
    int i = 0;
    // Whole steps: their nine samples lie inside the row.
    if (r1)
        for (; i + 16 <= n && i / 2 + 9 <= samples; i += 16) {
            const int k = i / 2;
            blendSixteen(dst + i, halfwayEight(eightAt(r0, k), eightAt(r1, k)),
                         halfwayEight(eightAt(r0, k + 1), eightAt(r1, k + 1)), phase, 16, col16, tinted,
                         additive);
        }
    else
        for (; i + 16 <= n && i / 2 + 9 <= samples; i += 16)
            blendSixteen(dst + i, eightAt(r0, i / 2), eightAt(r0, i / 2 + 1), phase, 16, col16, tinted,
                         additive);
    for (; i < n; i += 16) {
        const int k = i / 2;
        blendSixteen(dst + i, magnifiedSamples(r0, r1, k, samples - k),
                     magnifiedSamples(r0, r1, k + 1, samples - k - 1), phase, n - i, col16, tinted, additive);
    }
}

}  // namespace

constinit const Table kAvx2 = {
    .name = "avx2",
    .fallback = &kSse2,
    .vectorBits = 256,
    .skipsClearBlocks = true,
    .blendRow = blendRowAvx2,
    .fillRow = fillRowAvx2,
    .lerpRows = lerpRowsAvx2,
    .lerpRow = lerpRowAvx2,
    .sampleTurned = sampleTurnedAvx2,
    .drawTurned = drawTurnedAvx2,
    .blendMagnified = blendMagnifiedAvx2,
};

}  // namespace engine::kernels

#endif
