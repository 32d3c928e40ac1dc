#include "engine/render/RowKernels.h"

#if ENGINE_HAVE_AVX2_KERNELS

#include <immintrin.h>

#include <algorithm>
#include <cstddef>

// Only these functions are compiled for AVX2 (the target attribute); the rest of the engine stays on the
// baseline instruction set, and the renderer calls them after asking cpuHasAvx2(). The 256-bit unpack and
// pack instructions work within each 128-bit half, so every step below is the SSE2 loop's step done on
// two halves at once, and the arithmetic (and with it every rounding) is unchanged.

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

// Per-pixel weights f (one per 32-bit lane) spread over the four 16-bit channel lanes of each pixel as
// _mm256_unpacklo_epi8 / _mm256_unpackhi_epi8 lay them out.
ENGINE_AVX2 inline void spreadWeights(__m256i f, __m256i& lo, __m256i& hi) {
    const __m256i f2 = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
    lo = _mm256_unpacklo_epi32(f2, f2);
    hi = _mm256_unpackhi_epi32(f2, f2);
}

// Eight 64-bit texel pairs (a: pixels 0–3, b: 4–7) split into their left and right texels.
ENGINE_AVX2 inline void splitPairs(__m256i a, __m256i b, __m256i& left, __m256i& right) {
    left = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// (x × g + y × f) >> 8 on 16-bit lanes (g + f = 256); never above 255 × 256, so no lane overflows.
ENGINE_AVX2 inline __m256i lerp16(__m256i x, __m256i y, __m256i g, __m256i f) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, g), _mm256_mullo_epi16(y, f)), 8);
}

// The texel pairs at texels + k0 … k3 (8 bytes each): pixels 0, 1 in the low half, 2, 3 in the high.
ENGINE_AVX2 inline __m256i fourPairs(const uint32_t* texels, int k0, int k1, int k2, int k3) {
    auto pair = [texels](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + k)); };
    return _mm256_set_m128i(_mm_unpacklo_epi64(pair(k2), pair(k3)), _mm_unpacklo_epi64(pair(k0), pair(k1)));
}

}  // namespace

bool cpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

ENGINE_AVX2 int blendRowAvx2(uint32_t* dst, const uint32_t* src, int n, uint32_t color, bool additive) {
    const __m256i zero = _mm256_setzero_si256();
    const bool tinted = color != 0xffffffffu;
    const __m256i col16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(color)), zero);
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (!tinted && !additive) {
            // Sprites are mostly fully opaque or fully clear: copy or skip eight pixels at once.
            if (_mm256_testz_si256(s, s)) continue;
            const __m256i a = _mm256_and_si256(s, alphaMask);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alphaMask)) == -1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
                continue;
            }
        }
        if (tinted) {
            const __m256i lo = div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), col16));
            const __m256i hi = div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), col16));
            s = _mm256_packus_epi16(lo, hi);
        }
        __m256i* dp = reinterpret_cast<__m256i*>(dst + i);
        __m256i d = _mm256_loadu_si256(dp);
        if (!additive) d = scaleByInverseAlpha(d, s);
        _mm256_storeu_si256(dp, _mm256_adds_epu8(s, d));
    }
    return i;
}

ENGINE_AVX2 int fillRowAvx2(uint32_t* dst, int n, uint32_t color, bool additive) {
    const __m256i s = _mm256_set1_epi32(static_cast<int>(color));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* dp = reinterpret_cast<__m256i*>(dst + i);
        __m256i d = _mm256_loadu_si256(dp);
        if (!additive) d = scaleByInverseAlpha(d, s);
        _mm256_storeu_si256(dp, _mm256_adds_epu8(s, d));
    }
    return i;
}

ENGINE_AVX2 int lerpRowsAvx2(const uint32_t* r0, const uint32_t* r1, int n, uint32_t f, uint32_t* out) {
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
    return i;
}

ENGINE_AVX2 int lerpRowAvx2(const uint32_t* row, int n, int u, int du, uint32_t* out) {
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
    return i;
}

ENGINE_AVX2 int sampleRowAvx2(const uint32_t* texels, int w, int n, int u, int v, int du, int dv,
                              uint32_t* out, const uint8_t* clearBlocks, int blocksWide) {
    // Eight pixels per step. Each pixel's top texel pair and bottom texel pair are fetched as 64-bit
    // gathers (four pixels each), then split into the four corner texels of all eight pixels, so the
    // filter works on whole registers. The split leaves the pixels in the order 0 1 4 5 | 2 3 6 7; the
    // weights are put in that order too and the result is put back at the end. The arithmetic is the
    // one-pixel SSE2 step's: horizontal lerps (256 − fu, fu) >> 8, then the vertical one (256 − fv, fv).
    const __m256i zero = _mm256_setzero_si256();
    const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);  // its own inverse
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i byteMask = _mm256_set1_epi32(0xff), w256 = _mm256_set1_epi32(256);
    const __m256i width = _mm256_set1_epi32(w);
    const __m256i stepU = _mm256_set1_epi32(8 * du), stepV = _mm256_set1_epi32(8 * dv);
    __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(du)));
    __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dv)));
    int i = 0;
    for (; i + 8 <= n; i += 8, u += 8 * du, v += 8 * dv, uu = _mm256_add_epi32(uu, stepU),
                                                         vv = _mm256_add_epi32(vv, stepV)) {
        if (clearBlocks) {
            // The eight footprints lie in the texel box spanned by the first and last one (u and v are
            // linear); when that box is inside clear blocks, every pixel is clear and nothing is loaded.
            const int ue = u + 7 * du, ve = v + 7 * dv;
            const int bu0 = (std::min(u, ue) >> 16) >> kClearBlockShift,
                      bu1 = ((std::max(u, ue) >> 16) + 1) >> kClearBlockShift;
            const int bv0 = (std::min(v, ve) >> 16) >> kClearBlockShift,
                      bv1 = ((std::max(v, ve) >> 16) + 1) >> kClearBlockShift;
            if (bu1 - bu0 <= 1 && bv1 - bv0 <= 1) {
                const uint8_t* r0 = clearBlocks + static_cast<ptrdiff_t>(bv0) * blocksWide;
                const uint8_t* r1 = clearBlocks + static_cast<ptrdiff_t>(bv1) * blocksWide;
                if (r0[bu0] & r0[bu1] & r1[bu0] & r1[bu1]) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), zero);
                    continue;
                }
            }
        }
        const __m256i idx =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vv, 16), width), _mm256_srai_epi32(uu, 16));
        alignas(32) int at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), idx);
        const __m256i top0 = fourPairs(texels, at[0], at[1], at[2], at[3]);
        const __m256i top1 = fourPairs(texels, at[4], at[5], at[6], at[7]);
        const __m256i bot0 = fourPairs(texels, at[0] + w, at[1] + w, at[2] + w, at[3] + w);
        const __m256i bot1 = fourPairs(texels, at[4] + w, at[5] + w, at[6] + w, at[7] + w);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(top0, top1), _mm256_or_si256(bot0, bot1));
        if (_mm256_testz_si256(any, any)) {
            // Four clear texels filter to a clear pixel: skip the arithmetic.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), zero);
            continue;
        }
        __m256i t00, t01, t10, t11;
        splitPairs(top0, top1, t00, t01);
        splitPairs(bot0, bot1, t10, t11);
        const __m256i fu =
            _mm256_permutevar8x32_epi32(_mm256_and_si256(_mm256_srli_epi32(uu, 8), byteMask), order);
        const __m256i fv =
            _mm256_permutevar8x32_epi32(_mm256_and_si256(_mm256_srli_epi32(vv, 8), byteMask), order);
        __m256i fuLo, fuHi, guLo, guHi, fvLo, fvHi, gvLo, gvHi;
        spreadWeights(fu, fuLo, fuHi);
        spreadWeights(_mm256_sub_epi32(w256, fu), guLo, guHi);
        spreadWeights(fv, fvLo, fvHi);
        spreadWeights(_mm256_sub_epi32(w256, fv), gvLo, gvHi);
        const __m256i topLo =
            lerp16(_mm256_unpacklo_epi8(t00, zero), _mm256_unpacklo_epi8(t01, zero), guLo, fuLo);
        const __m256i topHi =
            lerp16(_mm256_unpackhi_epi8(t00, zero), _mm256_unpackhi_epi8(t01, zero), guHi, fuHi);
        const __m256i botLo =
            lerp16(_mm256_unpacklo_epi8(t10, zero), _mm256_unpacklo_epi8(t11, zero), guLo, fuLo);
        const __m256i botHi =
            lerp16(_mm256_unpackhi_epi8(t10, zero), _mm256_unpackhi_epi8(t11, zero), guHi, fuHi);
        const __m256i col =
            _mm256_packus_epi16(lerp16(topLo, botLo, gvLo, fvLo), lerp16(topHi, botHi, gvHi, fvHi));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(col, order));
    }
    return i;
}

}  // namespace engine::kernels

#endif
