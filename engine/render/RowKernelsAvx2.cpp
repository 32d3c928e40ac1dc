#include "engine/render/RowKernels.h"

#if ENGINE_HAVE_AVX2_KERNELS

#include <immintrin.h>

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
                              uint32_t* out) {
    // Two pixels per step, one per half: a half holds its pixel's top texel pair then its bottom pair,
    // and the horizontal then vertical weights are that pixel's own, as in the one-pixel SSE2 step.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                                            0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3);
    const __m256i pickU = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1),
                  pickV = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    auto weights = [](int f) { return (256 - f) | (f << 16); };  // (256 − f, f) on two 16-bit lanes
    int i = 0;
    for (; i + 2 <= n; i += 2, u += 2 * du, v += 2 * dv) {
        const int u1 = u + du, v1 = v + dv;
        const uint32_t* t0 = texels + static_cast<ptrdiff_t>(v >> 16) * w + (u >> 16);
        const uint32_t* t1 = texels + static_cast<ptrdiff_t>(v1 >> 16) * w + (u1 >> 16);
        const __m128i q0 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t0)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t0 + w)));
        const __m128i q1 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t1)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t1 + w)));
        const __m256i quad = _mm256_set_m128i(q1, q0);
        const __m256i wv =
            _mm256_castsi128_si256(_mm_setr_epi32(weights((u >> 8) & 0xff), weights((u1 >> 8) & 0xff),
                                                  weights((v >> 8) & 0xff), weights((v1 >> 8) & 0xff)));
        const __m256i wx = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(wv, pickU), spread);
        const __m256i wy = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(wv, pickV), spread);
        __m256i top = _mm256_mullo_epi16(_mm256_unpacklo_epi8(quad, zero), wx);
        __m256i bot = _mm256_mullo_epi16(_mm256_unpackhi_epi8(quad, zero), wx);
        top = _mm256_srli_epi16(_mm256_add_epi16(top, _mm256_bsrli_epi128(top, 8)), 8);
        bot = _mm256_srli_epi16(_mm256_add_epi16(bot, _mm256_bsrli_epi128(bot, 8)), 8);
        __m256i col = _mm256_mullo_epi16(_mm256_unpacklo_epi64(top, bot), wy);
        col = _mm256_srli_epi16(_mm256_add_epi16(col, _mm256_bsrli_epi128(col, 8)), 8);
        const __m256i packed = _mm256_packus_epi16(col, zero);  // pixel 0 in word 0, pixel 1 in word 4
        out[i] = static_cast<uint32_t>(_mm256_extract_epi32(packed, 0));
        out[i + 1] = static_cast<uint32_t>(_mm256_extract_epi32(packed, 4));
    }
    return i;
}

}  // namespace engine::kernels

#endif
