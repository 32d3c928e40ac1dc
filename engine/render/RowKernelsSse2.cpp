// Row kernels on 128-bit registers (SSE2), falling back to the general table. Each loop is the general
// kernel's arithmetic on 16-bit lanes, four (or two) pixels at a time; a row's last pixels are done
// one at a time with the general per-pixel helpers.

#include "engine/render/RowKernels.h"

#if ENGINE_KERNELS_SSE2

#include <emmintrin.h>

namespace engine::kernels {

namespace {

// (x + 128 + ((x + 128) >> 8)) >> 8 on 16-bit lanes: x / 255 correctly rounded for x ≤ 255 · 255.
inline __m128i div255(__m128i x) {
    // At the top of the range nothing wraps: 255 · 255 = 65025 becomes 65153, its high byte 254
    // makes that 65407, still under 65536, and the last shift gives 255.
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

void blendRowSse2(uint32_t* dst, const uint32_t* src, int n, uint32_t color, bool additive) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i v255 = _mm_set1_epi16(255);
    const bool tinted = color != kWhite;
    // One register holds the colour for two pixels, so it multiplies the low and the high half of
    // four source pixels alike.
    const __m128i col16 =
        _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);  // r g b a r g b a
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (!tinted && !additive) {
            // Sprites are mostly fully opaque or fully clear: copy or skip four pixels at once.
            const __m128i a = _mm_and_si128(s, alphaMask);
            // The whole pixel must be zero, not just its alpha: a source of alpha 0 with colour
            // left in it still adds that colour to the destination.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff) continue;
            // With alpha 255 the destination's share is 255 − 255 = 0, so the blend would give the
            // source itself.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaMask)) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
                continue;
            }
        }
        // Tinting comes before the destination is weighted, because the inverse alpha below must
        // be that of the tinted source.
        if (tinted) {
            __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), col16));
            __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), col16));
            s = _mm_packus_epi16(lo, hi);
        }
        __m128i* dp = reinterpret_cast<__m128i*>(dst + i);
        __m128i d = _mm_loadu_si128(dp);
        if (!additive) {
            __m128i a = _mm_srli_epi32(s, 24);
            // Alpha is copied into both 16-bit halves of its pixel's lane, and unpacking ia with
            // itself doubles that to all four channels. Alpha 0x80 gives 0x00800080, then 127 in
            // each half.
            __m128i ia = _mm_sub_epi16(v255, _mm_or_si128(a, _mm_slli_epi32(a, 16)));
            __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(ia, ia)));
            __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(ia, ia)));
            d = _mm_packus_epi16(lo, hi);
        }
        // The add saturates per byte, so 200 + 100 stops at 255 instead of wrapping to 44 or
        // carrying into the next channel.
        _mm_storeu_si128(dp, _mm_adds_epu8(s, d));
    }
    for (; i < n; ++i)
        dst[i] = blendPixel(color == kWhite ? src[i] : modulate(src[i], color), dst[i], additive);
}

void fillRowSse2(uint32_t* dst, int n, uint32_t color, bool additive) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = _mm_set1_epi32(static_cast<int>(color));
    // The colour is the same along the row, so the destination's weight is worked out once.
    // Additive fills don't use it.
    const __m128i ia = _mm_set1_epi16(static_cast<short>(255 - (color >> 24)));
    for (; i + 4 <= n; i += 4) {
        __m128i* dp = reinterpret_cast<__m128i*>(dst + i);
        __m128i d = _mm_loadu_si128(dp);
        if (!additive) {
            __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia));
            __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia));
            d = _mm_packus_epi16(lo, hi);
        }
        _mm_storeu_si128(dp, _mm_adds_epu8(s, d));
    }
    for (; i < n; ++i) dst[i] = blendPixel(color, dst[i], additive);
}

// Blends two rows with one weight for the whole row: f = 0 gives r0 and f = 256 gives r1 exactly.
// The two weights sum to 256, so a lane reaches at most 255 · 256 = 65280 and fits 16 unsigned
// bits.
void lerpRowsSse2(const uint32_t* r0, const uint32_t* r1, int n, uint32_t f, uint32_t* out) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i g16 = _mm_set1_epi16(static_cast<short>(256 - f)),
                  f16 = _mm_set1_epi16(static_cast<short>(f));
    for (; i + 4 <= n; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), g16),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), f16));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), g16),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), f16));
        // The shift drops the fraction: 10 and 20 with f = 64 give 1920 + 1280 = 3200, stored as
        // 12. Lanes are at most 255 by then, so the pack never has to saturate.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
    }
    for (; i < n; ++i) out[i] = lerpLanes(r0[i], r1[i], f);
}

// Resamples one row at 16.16 fixed-point positions: the high half of u picks the left texel and
// the next eight bits weigh the right one. For u = 0x18000 that is texels 1 and 2 at 128 each. The
// texel after the left one is read even when its weight is 0, so it must exist.
void lerpRowSse2(const uint32_t* row, int n, int u, int du, uint32_t* out) {
    int i = 0;
    // Two pixels per step: both texel pairs in one register, weights (256 − fu, fu) on 16-bit lanes.
    const __m128i zero = _mm_setzero_si128();
    // u advances together with i, so that lerpRowFrom below receives the coordinate of the first
    // pixel still to do.
    for (; i + 2 <= n; i += 2, u += 2 * du) {
        const int ua = u, ub = u + du;
        const __m128i pa = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + (ua >> 16)));
        const __m128i pb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + (ub >> 16)));
        const short fa = static_cast<short>((ua >> 8) & 0xff), fb = static_cast<short>((ub >> 8) & 0xff);
        // The low four lanes hold the left texel times 256 − fa, the high four the right texel
        // times fa.
        __m128i a = _mm_mullo_epi16(
            _mm_unpacklo_epi8(pa, zero),
            _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fa)), _mm_set1_epi16(fa)));
        __m128i b = _mm_mullo_epi16(
            _mm_unpacklo_epi8(pb, zero),
            _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fb)), _mm_set1_epi16(fb)));
        // Moving the register down eight bytes lines the right texel's products up with the left
        // one's. Only the low half is then a result; the high half is left over and is dropped
        // when a and b are joined.
        a = _mm_srli_epi16(_mm_add_epi16(a, _mm_srli_si128(a, 8)), 8);
        b = _mm_srli_epi16(_mm_add_epi16(b, _mm_srli_si128(b, 8)), 8);
        // Stores just eight bytes, the two pixels of this step, so nothing past them in out is
        // overwritten.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_unpacklo_epi64(a, b), zero));
    }
    lerpRowFrom(row, i, n, u, du, out);
}

void sampleTurnedSse2(const TurnedRow& r, int n, uint32_t* out) {
    // The same arithmetic as lerpLanes, on 16-bit lanes: both texels of a row in one register.
    const int w = r.w;
    const __m128i zero = _mm_setzero_si128();
    // The lambda filters one pixel from the texels t, t + 1, t + w and t + w + 1, so w is the
    // distance between texture rows, counted in texels.
    sampleTurnedRow(r, n, out, [w, zero](const uint32_t* t, int u, int v) {
        const int fu = (u >> 8) & 0xff, fv = (v >> 8) & 0xff;
        const __m128i wx = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fu)),
                                              _mm_set1_epi16(static_cast<short>(fu)));
        const __m128i wy = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fv)),
                                              _mm_set1_epi16(static_cast<short>(fv)));
        __m128i top = _mm_mullo_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t)), zero), wx);
        __m128i bot = _mm_mullo_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + w)), zero), wx);
        // Each row is brought back to 8 bits before the vertical step. That keeps the next
        // products within 16 bits, and it also fixes the rounding: merging both steps into one
        // shift could change results.
        top = _mm_srli_epi16(_mm_add_epi16(top, _mm_srli_si128(top, 8)), 8);
        bot = _mm_srli_epi16(_mm_add_epi16(bot, _mm_srli_si128(bot, 8)), 8);
        // The filtered top row sits in the low half and the bottom row in the high half, matching
        // the order of the weights in wy.
        __m128i col = _mm_mullo_epi16(_mm_unpacklo_epi64(top, bot), wy);
        col = _mm_srli_epi16(_mm_add_epi16(col, _mm_srli_si128(col, 8)), 8);
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(col, col)));
    });
}

}  // namespace

// Turned drawing and magnified blending have no loop of their own here and use shared helpers.
// Being constinit, the table is filled before any dynamic initialiser runs, so start-up code can
// read it.
constinit const Table kSse2 = {
    .name = "sse2",
    .fallback = &kGeneral,
    .vectorBits = 128,
    .skipsClearBlocks = false,
    .blendRow = blendRowSse2,
    .fillRow = fillRowSse2,
    .lerpRows = lerpRowsSse2,
    .lerpRow = lerpRowSse2,
    .sampleTurned = sampleTurnedSse2,
    .drawTurned = drawTurnedBySampling,
    .blendMagnified = blendMagnifiedBySteps,
};

}  // namespace engine::kernels

#endif
