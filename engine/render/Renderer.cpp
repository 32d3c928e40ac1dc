#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/FilteredPictureCache.h"
#include "engine/render/FrameReuse.h"
#include "engine/render/RowKernels.h"
#include "engine/render/Texture2D.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

// A command after submission: corners already in frame row space (x right, y down, in pixels), the
// texel mapping solved once, the pixel bounds clipped to the frame.
struct Renderer::Command {
    float x[4], y[4];  // bl, br, tl, tr
    const Texture2D* tex;
    uint32_t color;    // premultiplied RGBA, r in the low byte
    Color4B straight;  // as submitted (for draw records)
    float z;
    uint32_t seq;
    int32_t clip;
    BlendMode blend;
    bool axisAligned;
    bool oneToOne;           // texel centres sit on pixel centres at scale 1: no filtering needed
    int offU, offV;          // for oneToOne: texel = pixel + offset
    int bx0, by0, bx1, by1;  // covered pixel bounds, half-open
    // u(px, py) = uo + dudx·px + dudy·py at pixel centre (px, py); likewise v.
    float uo, dudx, dudy, vo, dvdx, dvdy;
    int tu0, tv0, tu1, tv1;  // texel rectangle sampling stays inside (inclusive)
    bool flat;               // the texel rectangle is one colour: drawn as a fill of `flatColor`
    uint32_t flatColor;      // premultiplied texel × colour
};

struct Renderer::Clip {
    int parent;
    float z;
    float threshold;
    bool inverted;
    bool built;
    int mask;                // index into masks_
    bool rect;               // the region is exactly its bounds: no mask needed
    uint64_t stamp;          // the build of masks_[mask] in use (0 without a mask)
    int bx0, by0, bx1, by1;  // region where the mask is valid; outside it nothing passes
};

// The inputs a clip mask was built from. Stencil textures are held so that a texture address is never
// another texture's while the mask is kept.
struct Renderer::MaskSource {
    std::vector<Command> stencils;
    std::vector<RefPtr<Texture2D>> textures;
    std::vector<uint64_t> versions;  // of textures, when the mask was built
    float threshold = 0;
    bool inverted = false;
    uint64_t parentStamp = 0;
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    uint64_t stamp = 0;  // 0: never built
};

namespace {

constexpr uint32_t kWhite = 0xffffffffu;

inline uint32_t packPremultiplied(Color4B c) {
    uint32_t a = c.a;
    auto m = [a](uint32_t v) { return (v * a + 127) / 255; };
    return m(c.r) | (m(c.g) << 8) | (m(c.b) << 16) | (a << 24);
}

// x·f/255 on the four bytes of p at once, correctly rounded (f in 0…255).
inline uint32_t mulLanes(uint32_t p, uint32_t f) {
    uint32_t rb = (p & 0x00ff00ffu) * f + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint32_t ag = ((p >> 8) & 0x00ff00ffu) * f + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

inline uint32_t mul255(uint32_t a, uint32_t b) {
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Per-channel product of two premultiplied colours.
inline uint32_t modulate(uint32_t t, uint32_t c) {
    return mul255(t & 0xff, c & 0xff) | (mul255((t >> 8) & 0xff, (c >> 8) & 0xff) << 8) |
           (mul255((t >> 16) & 0xff, (c >> 16) & 0xff) << 16) | (mul255(t >> 24, c >> 24) << 24);
}

// Saturating byte-wise add.
inline uint32_t addSat(uint32_t s, uint32_t d) {
    uint32_t rb = (s & 0x00ff00ffu) + (d & 0x00ff00ffu);
    rb = (rb | (((rb >> 8) & 0x00010001u) * 0xffu)) & 0x00ff00ffu;
    uint32_t ag = ((s >> 8) & 0x00ff00ffu) + ((d >> 8) & 0x00ff00ffu);
    ag = (ag | (((ag >> 8) & 0x00010001u) * 0xffu)) & 0x00ff00ffu;
    return rb | (ag << 8);
}

inline uint32_t lerpLanes(uint32_t a, uint32_t b, uint32_t f) {  // f in 0…255, weight of b
    uint32_t g = 256 - f;
    uint32_t rb = (((a & 0x00ff00ffu) * g + (b & 0x00ff00ffu) * f) >> 8) & 0x00ff00ffu;
    uint32_t ag = (((a >> 8) & 0x00ff00ffu) * g + ((b >> 8) & 0x00ff00ffu) * f) & 0xff00ff00u;
    return rb | ag;
}

// Appends the runs of at least minRun (≥ 1) consecutive x in [x0, x1) for which inside(x) holds.
template <class Inside>
void appendRuns(std::vector<int32_t>& runs, int x0, int x1, int minRun, Inside&& inside) {
    int x = x0;
    while (x < x1) {
        while (x < x1 && !inside(x)) ++x;
        const int start = x;
        while (x < x1 && inside(x)) ++x;
        if (x - start >= minRun) runs.push_back(start), runs.push_back(x);
    }
}

inline bool near(float a, float b) {
    return std::fabs(a - b) < 1e-3f;
}

// Blends n source pixels (premultiplied) into dst, multiplying them by `color` first unless it is white.
// `wide`: the AVX2 kernels may be used (they give the same pixels).
void blendRow(uint32_t* dst, const uint32_t* src, int n, uint32_t color, BlendMode blend, bool srcOpaque,
              bool wide) {
    if (color == kWhite && blend == BlendMode::NORMAL && srcOpaque) {
        std::memcpy(dst, src, static_cast<size_t>(n) * 4);
        return;
    }
    int i = 0;
#if ENGINE_HAVE_AVX2_KERNELS
    if (wide) i = kernels::blendRowAvx2(dst, src, n, color, blend == BlendMode::ADDITIVE);
#else
    (void)wide;
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c128 = _mm_set1_epi16(128);
    const __m128i v255 = _mm_set1_epi16(255);
    const bool tinted = color != kWhite;
    const __m128i col16 =
        _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);  // r g b a r g b a
    auto div255 = [&](__m128i x) {  // (x + 128 + ((x + 128) >> 8)) >> 8 on 16-bit lanes
        x = _mm_add_epi16(x, c128);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (!tinted && blend == BlendMode::NORMAL) {
            // Sprites are mostly fully opaque or fully clear: copy or skip four pixels at once.
            const __m128i a = _mm_and_si128(s, alphaMask);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff) continue;
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaMask)) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
                continue;
            }
        }
        if (tinted) {
            __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), col16));
            __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), col16));
            s = _mm_packus_epi16(lo, hi);
        }
        __m128i* dp = reinterpret_cast<__m128i*>(dst + i);
        __m128i d = _mm_loadu_si128(dp);
        if (blend == BlendMode::NORMAL) {
            __m128i a = _mm_srli_epi32(s, 24);
            __m128i ia = _mm_sub_epi16(v255, _mm_or_si128(a, _mm_slli_epi32(a, 16)));
            __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(ia, ia)));
            __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(ia, ia)));
            d = _mm_packus_epi16(lo, hi);
        }
        _mm_storeu_si128(dp, _mm_adds_epu8(s, d));
    }
#endif
    for (; i < n; ++i) {
        uint32_t s = color == kWhite ? src[i] : modulate(src[i], color);
        uint32_t d = dst[i];
        if (blend == BlendMode::NORMAL) d = mulLanes(d, 255 - (s >> 24));
        dst[i] = addSat(s, d);
    }
}

// Fills n pixels with one premultiplied colour.
void fillRow(uint32_t* dst, int n, uint32_t color, BlendMode blend, bool wide) {
    if (blend == BlendMode::NORMAL && (color >> 24) == 255) {
        std::fill(dst, dst + n, color);
        return;
    }
    if (blend == BlendMode::NORMAL && color == 0) return;
    int i = 0;
#if ENGINE_HAVE_AVX2_KERNELS
    if (wide) i = kernels::fillRowAvx2(dst, n, color, blend == BlendMode::ADDITIVE);
#else
    (void)wide;
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c128 = _mm_set1_epi16(128);
    const __m128i s = _mm_set1_epi32(static_cast<int>(color));
    const __m128i ia = _mm_set1_epi16(static_cast<short>(255 - (color >> 24)));
    for (; i + 4 <= n; i += 4) {
        __m128i* dp = reinterpret_cast<__m128i*>(dst + i);
        __m128i d = _mm_loadu_si128(dp);
        if (blend == BlendMode::NORMAL) {
            auto div255 = [&](__m128i x) {
                x = _mm_add_epi16(x, c128);
                return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
            };
            __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia));
            __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia));
            d = _mm_packus_epi16(lo, hi);
        }
        _mm_storeu_si128(dp, _mm_adds_epu8(s, d));
    }
#endif
    for (; i < n; ++i) {
        uint32_t d = dst[i];
        if (blend == BlendMode::NORMAL) d = mulLanes(d, 255 - (color >> 24));
        dst[i] = addSat(color, d);
    }
}

inline int toFixed(float f) {
    f = std::clamp(f, -32000.f, 32000.f) * 65536.f;
    return static_cast<int>(f + (f >= 0 ? 0.5f : -0.5f));
}

// 16.16 texel coordinates of the centre of pixel (x, y) of a command, shifted by half a texel so that the
// integer part is the top-left texel of its 2 × 2 footprint. Spans and kept filtered rows both start from
// here, so a kept row matches a span exactly when their starting coordinates are equal.
template <class Cmd>
inline void texelOrigin(const Cmd& c, int x, int y, int& u, int& v) {
    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
    u = toFixed(c.uo + c.dudx * px + c.dudy * py - 0.5f);
    v = toFixed(c.vo + c.dvdx * px + c.dvdy * py - 0.5f);
}

// Horizontal bilinear samples of n pixels from one texel row: out[i] = lerp(row[iu], row[iu + 1], fu) with
// iu, fu from u + i·du (16.16). Every footprint must lie inside the row.
void lerpRow(const uint32_t* row, int n, int u, int du, uint32_t* out, bool wide) {
    int i = 0;
#if ENGINE_HAVE_AVX2_KERNELS
    if (wide) {
        i = kernels::lerpRowAvx2(row, n, u, du, out);
        u += i * du;
    }
#else
    (void)wide;
#endif
#if defined(__SSE2__)
    // Two pixels per step: both texel pairs in one register, weights (256 − fu, fu) on 16-bit lanes.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 2 <= n; i += 2, u += 2 * du) {
        const int ua = u, ub = u + du;
        const __m128i pa = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + (ua >> 16)));
        const __m128i pb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + (ub >> 16)));
        const short fa = static_cast<short>((ua >> 8) & 0xff), fb = static_cast<short>((ub >> 8) & 0xff);
        __m128i a = _mm_mullo_epi16(
            _mm_unpacklo_epi8(pa, zero),
            _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fa)), _mm_set1_epi16(fa)));
        __m128i b = _mm_mullo_epi16(
            _mm_unpacklo_epi8(pb, zero),
            _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fb)), _mm_set1_epi16(fb)));
        a = _mm_srli_epi16(_mm_add_epi16(a, _mm_srli_si128(a, 8)), 8);
        b = _mm_srli_epi16(_mm_add_epi16(b, _mm_srli_si128(b, 8)), 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_unpacklo_epi64(a, b), zero));
    }
#endif
    for (; i < n; ++i, u += du) {
        const uint32_t* t = row + (u >> 16);
        out[i] = lerpLanes(t[0], t[1], static_cast<uint32_t>(u >> 8) & 0xff);
    }
}

// texels [0, n) of out = lerp(r0, r1, f), f in 0…255 the weight of r1.
void lerpRows(const uint32_t* r0, const uint32_t* r1, int n, uint32_t f, uint32_t* out, bool wide) {
    int i = 0;
#if ENGINE_HAVE_AVX2_KERNELS
    if (wide) i = kernels::lerpRowsAvx2(r0, r1, n, f, out);
#else
    (void)wide;
#endif
#if defined(__SSE2__)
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
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
    }
#endif
    for (; i < n; ++i) out[i] = lerpLanes(r0[i], r1[i], f);
}

// Pixels whose 2 × 2 footprint lies inside the texel rectangle need no clamping; along a span of n pixels
// from (u, v) stepping (du, dv) they form one run [a, b) (u and v are linear), found by peeling the
// clamped pixels off both ends.
inline void insideRun(int n, int u, int v, int du, int dv, int tu0, int tv0, int tu1, int tv1, int& a,
                      int& b) {
    auto inside = [&](int i) {
        const int iu = (u + i * du) >> 16, iv = (v + i * dv) >> 16;
        return iu >= tu0 && iu + 1 <= tu1 && iv >= tv0 && iv + 1 <= tv1;
    };
    a = 0, b = n;
    while (a < n && !inside(a)) ++a;
    while (b > a && !inside(b - 1)) --b;
}

// Bilinear samples of n pixels from (u, v) stepping (du, dv), each texel coordinate clamped to the texel
// rectangle (texture `w` texels wide).
void sampleClamped(const uint32_t* texels, int w, int n, int u, int v, int du, int dv, int tu0, int tv0,
                   int tu1, int tv1, uint32_t* out) {
    for (int i = 0; i < n; ++i) {
        const int uu = u + i * du, vv = v + i * dv;
        const int iu = uu >> 16, iv = vv >> 16;
        const uint32_t fu = static_cast<uint32_t>(uu >> 8) & 0xff, fv = static_cast<uint32_t>(vv >> 8) & 0xff;
        const int u0 = std::clamp(iu, tu0, tu1), u1 = std::clamp(iu + 1, tu0, tu1);
        const uint32_t* r0 = texels + static_cast<size_t>(std::clamp(iv, tv0, tv1)) * w;
        const uint32_t* r1 = texels + static_cast<size_t>(std::clamp(iv + 1, tv0, tv1)) * w;
        out[i] = lerpLanes(lerpLanes(r0[u0], r0[u1], fu), lerpLanes(r1[u0], r1[u1], fu), fv);
    }
}

#if ENGINE_HAVE_AVX2_KERNELS
inline kernels::TurnedRow turnedRow(const uint32_t* texels, int w, int u, int v, int du, int dv, int tu0,
                                    int tv0, int tu1, int tv1, const uint8_t* clear, int blocksWide) {
    kernels::TurnedRow row;
    row.texels = texels, row.w = w, row.u = u, row.v = v, row.du = du, row.dv = dv;
    row.tu0 = tu0, row.tv0 = tv0, row.tu1 = tu1, row.tv1 = tv1;
    row.clearBlocks = clear, row.blocksWide = blocksWide;
    return row;
}
#endif

// Bilinear samples of n pixels along one row into out. (u, v) are 16.16 texel coordinates already shifted
// by half a texel, so the integer part is the top-left texel of the 2 × 2 footprint. `rowScratch` holds
// one blended texel row for axis-aligned spans (grown when a texture is wider than any before).
// `clear` (may be null) is the texture's clear-block map, `blocksWide` per row, used by rotated spans.
void sampleRow(const Texture2D* tex, int n, int u, int v, int du, int dv, int tu0, int tv0, int tu1, int tv1,
               uint32_t* out, std::vector<uint32_t>& rowScratch, bool wide,
               [[maybe_unused]] const uint8_t* clear = nullptr, [[maybe_unused]] int blocksWide = 0) {
    const uint32_t* texels = tex->getTexels();
    const int w = tex->getPixelsWide();
    if (dv == 0) {
        // Axis-aligned rows: both source rows and the vertical weight are fixed for the whole span, so
        // the two rows are blended once over the texels the span reads, then filtered horizontally.
        int iv = v >> 16;
        uint32_t fv = static_cast<uint32_t>(v >> 8) & 0xff;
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
        int a = 0, b = n;
        while (a < n && !inside(a)) ++a;
        while (b > a && !inside(b - 1)) --b;
        for (int i = 0; i < a; ++i) clamped(i);
        for (int i = b; i < n; ++i) clamped(i);
        if (a >= b) return;
        const int ua = u + a * du;
        if (fv == 0 || r0 == r1) {
            lerpRow(r0, b - a, ua, du, out + a, wide);
            return;
        }
        const int first = std::min(ua >> 16, (u + (b - 1) * du) >> 16);
        const int last = std::max(ua >> 16, (u + (b - 1) * du) >> 16) + 1;
        if (rowScratch.size() < static_cast<size_t>(last - first + 1))
            rowScratch.resize(static_cast<size_t>(w) + 1);
        lerpRows(r0 + first, r1 + first, last - first + 1, fv, rowScratch.data(), wide);
        lerpRow(rowScratch.data(), b - a, ua - (first << 16), du, out + a, wide);
        return;
    }
#if ENGINE_HAVE_AVX2_KERNELS
    if (wide && tu1 > tu0 && tv1 > tv0) {
        const kernels::TurnedRow row =
            turnedRow(texels, w, u, v, du, dv, tu0, tv0, tu1, tv1, clear, blocksWide);
        kernels::sampleRowAvx2(row, n, out);
        return;
    }
#endif
    int a, b;
    insideRun(n, u, v, du, dv, tu0, tv0, tu1, tv1, a, b);
    sampleClamped(texels, w, a, u, v, du, dv, tu0, tv0, tu1, tv1, out);
    int uu = u + a * du, vv = v + a * dv;
    int i = a;
#if defined(__SSE2__)
    // The same arithmetic as lerpLanes, on 16-bit lanes: both texels of a row in one register.
    const __m128i zero = _mm_setzero_si128();
    for (; i < b; ++i, uu += du, vv += dv) {
        const uint32_t* t = texels + static_cast<ptrdiff_t>(vv >> 16) * w + (uu >> 16);
        const int fu = (uu >> 8) & 0xff, fv = (vv >> 8) & 0xff;
        const __m128i wx = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fu)),
                                              _mm_set1_epi16(static_cast<short>(fu)));
        const __m128i wy = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fv)),
                                              _mm_set1_epi16(static_cast<short>(fv)));
        __m128i top = _mm_mullo_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t)), zero), wx);
        __m128i bot = _mm_mullo_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + w)), zero), wx);
        top = _mm_srli_epi16(_mm_add_epi16(top, _mm_srli_si128(top, 8)), 8);
        bot = _mm_srli_epi16(_mm_add_epi16(bot, _mm_srli_si128(bot, 8)), 8);
        __m128i col = _mm_mullo_epi16(_mm_unpacklo_epi64(top, bot), wy);
        col = _mm_srli_epi16(_mm_add_epi16(col, _mm_srli_si128(col, 8)), 8);
        out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(col, col)));
    }
#endif
    for (; i < b; ++i, uu += du, vv += dv) {
        const uint32_t* t = texels + static_cast<ptrdiff_t>(vv >> 16) * w + (uu >> 16);
        const uint32_t fu = static_cast<uint32_t>(uu >> 8) & 0xff, fv = static_cast<uint32_t>(vv >> 8) & 0xff;
        out[i] = lerpLanes(lerpLanes(t[0], t[1], fu), lerpLanes(t[w], t[w + 1], fu), fv);
    }
    sampleClamped(texels, w, n - b, u + b * du, v + b * dv, du, dv, tu0, tv0, tu1, tv1, out + b);
}

// Whether texels [tu0, tu1] × [tv0, tv1] all hold one value. Only asked of pictures stretched to at least
// four times the texels they read (nine-patch centres and edges), so the scan costs under a quarter of
// filtering them and stops at the first texel that differs.
bool isFlat(const Texture2D& tex, int tu0, int tv0, int tu1, int tv1, int pixelsWide, int pixelsHigh) {
    const int64_t texels = static_cast<int64_t>(tu1 - tu0 + 1) * (tv1 - tv0 + 1);
    if (texels * 4 > static_cast<int64_t>(pixelsWide) * pixelsHigh) return false;
    const int w = tex.getPixelsWide();
    const uint32_t* t = tex.getTexels();
    const uint32_t first = t[static_cast<size_t>(tv0) * w + tu0];
    for (int v = tv0; v <= tv1; ++v) {
        const uint32_t* row = t + static_cast<size_t>(v) * w;
        for (int u = tu0; u <= tu1; ++u)
            if (row[u] != first) return false;
    }
    return true;
}

}  // namespace

Renderer::FrameStore::FrameStore(size_t n, uint32_t value)
    : store_(n + 2048 / sizeof(uint32_t)), first_(nullptr), size_(n) {
    // Keep the start at least a quarter page away from page offset 0 (the slack covers the largest shift).
    constexpr uintptr_t kPage = 4096, kQuarter = 1024;
    const uintptr_t off = reinterpret_cast<uintptr_t>(store_.data()) % kPage;
    const uintptr_t shift = off >= kQuarter && off <= kPage - kQuarter ? 0 : (kPage + kQuarter - off) % kPage;
    first_ = store_.data() + shift / sizeof(uint32_t);
    std::fill(begin(), end(), value);
}

Renderer::Renderer(int frameWidth, int frameHeight)
    : width_(std::max(1, frameWidth)),
      height_(std::max(1, frameHeight)),
      frame_(static_cast<size_t>(width_) * height_, 0xff000000u) {
    commands_.reserve(1024);
    stencilCommands_.reserve(64);
    order_.reserve(1024);
    clips_.reserve(8);
    clearMaps_.reserve(kClearMaps);
    opaqueRuns_.reserve(kOpaqueMaps);
    scratch_.resize(static_cast<size_t>(width_));
    reuse_ = std::make_unique<FrameReuse>(width_, height_);
    setWideKernels(true);
    filtered_ = std::make_unique<FilteredPictureCache>(kDefaultFilteredCacheBytes);
}

void Renderer::setFilteredCacheCapacity(size_t bytes) {
    filtered_->setCapacity(bytes);
}

size_t Renderer::filteredCacheBytes() const {
    return filtered_->bytes();
}

void Renderer::setWideKernels(bool on) {
#if ENGINE_HAVE_AVX2_KERNELS
    wide_ = on && kernels::cpuHasAvx2();
#else
    (void)on;
    wide_ = false;
#endif
}

Renderer::~Renderer() = default;

void Renderer::beginFrame(const AffineTransform& designToFrame) {
    designToFrame_ = designToFrame;
    commands_.clear();
    stencilCommands_.clear();
    clips_.clear();
    currentClip_ = stencilClip_ = -1;
    sequence_ = 0;
    inFrame_ = true;
    filtered_->beginFrame();
}

void Renderer::drawQuad(const Texture2D* texture, const QuadVertex corners[4], Color4B color, BlendMode blend,
                        float globalZ) {
    Vec2 pos[4], uv[4];
    for (int i = 0; i < 4; ++i) {
        pos[i] = designToFrame_.apply(corners[i].pos);
        uv[i] = corners[i].uv;
    }
    submit(texture, pos, uv, color, blend, globalZ);
}

void Renderer::drawRect(const Rect& rect, const AffineTransform& transform, Color4B color, BlendMode blend,
                        float globalZ) {
    QuadVertex q[4] = {{{rect.getMinX(), rect.getMinY()}, {}},
                       {{rect.getMaxX(), rect.getMinY()}, {}},
                       {{rect.getMinX(), rect.getMaxY()}, {}},
                       {{rect.getMaxX(), rect.getMaxY()}, {}}};
    for (auto& v : q) v.pos = transform.apply(v.pos);
    drawQuad(nullptr, q, color, blend, globalZ);
}

void Renderer::submit(const Texture2D* texture, const Vec2 pos[4], const Vec2 uv[4], Color4B color,
                      BlendMode blend, float globalZ) {
    if (!inFrame_) return;
    if (color.a == 0 && blend == BlendMode::NORMAL) return;
    if (texture && (texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0)) return;
    Command c;
    for (int i = 0; i < 4; ++i) {
        c.x[i] = pos[i].x;
        c.y[i] = pos[i].y;
    }
    c.tex = texture;
    c.color = packPremultiplied(color);
    c.straight = color;
    c.z = globalZ;
    c.seq = sequence_++;
    c.blend = blend;

    float minX = std::min({c.x[0], c.x[1], c.x[2], c.x[3]}),
          maxX = std::max({c.x[0], c.x[1], c.x[2], c.x[3]});
    float minY = std::min({c.y[0], c.y[1], c.y[2], c.y[3]}),
          maxY = std::max({c.y[0], c.y[1], c.y[2], c.y[3]});
    if (!(maxX > minX) || !(maxY > minY)) return;  // empty, or NaN
    auto first = [](float lo) { return static_cast<int>(std::ceil(lo - 0.5f)); };
    c.bx0 = std::max(0, first(std::max(minX, -1e6f)));
    c.by0 = std::max(0, first(std::max(minY, -1e6f)));
    c.bx1 = std::min(width_, first(std::min(maxX, 1e6f)));
    c.by1 = std::min(height_, first(std::min(maxY, 1e6f)));
    if (c.bx0 >= c.bx1 || c.by0 >= c.by1) return;  // off screen or smaller than a pixel centre

    c.axisAligned =
        (near(c.x[0], c.x[2]) && near(c.x[1], c.x[3]) && near(c.y[0], c.y[1]) && near(c.y[2], c.y[3])) ||
        (near(c.x[0], c.x[1]) && near(c.x[2], c.x[3]) && near(c.y[0], c.y[2]) && near(c.y[1], c.y[3]));
    c.oneToOne = false;
    c.uo = c.dudx = c.dudy = c.vo = c.dvdx = c.dvdy = 0;
    c.tu0 = c.tv0 = c.tu1 = c.tv1 = 0;
    c.offU = c.offV = 0;
    c.flat = false;
    c.flatColor = 0;
    if (texture) {
        // Solve the affine texel mapping from the best-conditioned triple of corners.
        static constexpr int kTriples[4][3] = {{0, 1, 2}, {3, 2, 1}, {1, 3, 0}, {2, 0, 3}};
        int best = 0;
        float bestDet = 0;
        for (int t = 0; t < 4; ++t) {
            const int* k = kTriples[t];
            float det = (c.x[k[1]] - c.x[k[0]]) * (c.y[k[2]] - c.y[k[0]]) -
                        (c.y[k[1]] - c.y[k[0]]) * (c.x[k[2]] - c.x[k[0]]);
            if (std::fabs(det) > std::fabs(bestDet)) bestDet = det, best = t;
        }
        if (std::fabs(bestDet) < 1e-6f) return;
        const int* k = kTriples[best];
        float e1x = c.x[k[1]] - c.x[k[0]], e1y = c.y[k[1]] - c.y[k[0]];
        float e2x = c.x[k[2]] - c.x[k[0]], e2y = c.y[k[2]] - c.y[k[0]];
        auto solve = [&](float a0, float a1, float a2, float& ddx, float& ddy, float& o) {
            float d1 = a1 - a0, d2 = a2 - a0;
            ddx = (d1 * e2y - d2 * e1y) / bestDet;
            ddy = (d2 * e1x - d1 * e2x) / bestDet;
            o = a0 - ddx * c.x[k[0]] - ddy * c.y[k[0]];
        };
        solve(uv[k[0]].x, uv[k[1]].x, uv[k[2]].x, c.dudx, c.dudy, c.uo);
        solve(uv[k[0]].y, uv[k[1]].y, uv[k[2]].y, c.dvdx, c.dvdy, c.vo);
        float umin = std::min({uv[0].x, uv[1].x, uv[2].x, uv[3].x}),
              umax = std::max({uv[0].x, uv[1].x, uv[2].x, uv[3].x});
        float vmin = std::min({uv[0].y, uv[1].y, uv[2].y, uv[3].y}),
              vmax = std::max({uv[0].y, uv[1].y, uv[2].y, uv[3].y});
        const int tw = texture->getPixelsWide(), th = texture->getPixelsHigh();
        c.tu0 = std::clamp(static_cast<int>(std::floor(umin + 1e-3f)), 0, tw - 1);
        c.tu1 = std::clamp(static_cast<int>(std::ceil(umax - 1e-3f)) - 1, c.tu0, tw - 1);
        c.tv0 = std::clamp(static_cast<int>(std::floor(vmin + 1e-3f)), 0, th - 1);
        c.tv1 = std::clamp(static_cast<int>(std::ceil(vmax - 1e-3f)) - 1, c.tv0, th - 1);
        if (c.axisAligned && near(c.dudx, 1) && near(c.dvdy, 1) && near(c.dudy, 0) && near(c.dvdx, 0)) {
            // Unscaled and unrotated: the texel of pixel px is uo + px. At a fractional offset the picture is
            // snapped to the nearest whole pixel (under half a pixel away) instead of being filtered, so
            // unscaled pictures and text stay texel-sharp wherever they stand.
            c.oneToOne = true;
            // Half a pixel away both neighbours are nearest: take the one that keeps the covered pixels on
            // the picture's texels, or the edge column or row would fall back to filtering.
            auto snap = [](float o, int p0, int p1, int t0, int t1) {
                int off = static_cast<int>(std::lround(o));
                for (int alt : {off - 1, off + 1})
                    if ((p0 + off < t0 || p1 - 1 + off > t1) &&
                        std::fabs(static_cast<float>(alt) - o) <= 0.5f + 1e-3f && p0 + alt >= t0 &&
                        p1 - 1 + alt <= t1)
                        off = alt;
                return off;
            };
            c.offU = snap(c.uo, c.bx0, c.bx1, c.tu0, c.tu1);
            c.offV = snap(c.vo, c.by0, c.by1, c.tv0, c.tv1);
        } else if (isFlat(*texture, c.tu0, c.tv0, c.tu1, c.tv1, c.bx1 - c.bx0, c.by1 - c.by0)) {
            // Filtering a one-colour rectangle gives that colour exactly: a fill draws the same pixels.
            c.flat = true;
            c.flatColor = modulate(
                texture->getTexels()[static_cast<size_t>(c.tv0) * texture->getPixelsWide() + c.tu0], c.color);
        }
    }

    if (stencilClip_ >= 0) {
        c.clip = stencilClip_;
        stencilCommands_.push_back(c);
        return;
    }
    int clip = currentClip_;
    while (clip >= 0 && clips_[clip].z != globalZ) clip = clips_[clip].parent;
    c.clip = clip;
    commands_.push_back(c);
}

void Renderer::beginClip(float alphaThreshold, bool inverted, float globalZ) {
    if (!inFrame_) return;
    Clip clip{};
    clip.parent = currentClip_;
    clip.z = globalZ;
    clip.threshold = alphaThreshold;
    clip.inverted = inverted;
    clip.built = false;
    clip.mask = -1;
    clip.rect = false;
    clip.stamp = 0;
    clips_.push_back(clip);
    stencilClip_ = static_cast<int>(clips_.size()) - 1;
}

void Renderer::beginClipContent() {
    if (stencilClip_ < 0) return;
    currentClip_ = stencilClip_;
    stencilClip_ = -1;
}

void Renderer::endClip() {
    if (stencilClip_ >= 0) {  // content never began: the clip holds nothing
        currentClip_ = clips_[stencilClip_].parent;
        stencilClip_ = -1;
        return;
    }
    if (currentClip_ >= 0) currentClip_ = clips_[currentClip_].parent;
}

template <class SpanFn>
void Renderer::forEachSpan(const Command& c, int x0, int y0, int x1, int y1, SpanFn&& fn) {
    x0 = std::max(x0, c.bx0);
    x1 = std::min(x1, c.bx1);
    y0 = std::max(y0, c.by0);
    y1 = std::min(y1, c.by1);
    if (x0 >= x1 || y0 >= y1) return;
    if (c.axisAligned) {
        for (int y = y0; y < y1; ++y) fn(y, Span{x0, x1});
        return;
    }
    // A row crosses the edges whose ends lie on either side of its centre, and which those are changes
    // only at the corners' heights: between two consecutive corner heights the same edges (two, for a
    // convex quad) cross every row. So the bands between them are found once, and each row intersects
    // only its band's edges, in the same order and with the same expression as testing all four would.
    // A NaN height is left out: every test against it fails, so its edges never cross.
    static constexpr int kEdges[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    float heights[4];
    int corners = 0;
    for (float h : c.y)
        if (h == h) heights[corners++] = h;
    std::sort(heights, heights + corners);
    struct Band {
        float bottom;  // rows whose centre is under this lie in a later band (the top is the last's bottom)
        int edges;
        uint8_t edge[4];
    };
    Band bands[3];
    int count = 0;
    for (int k = 0; k + 1 < corners; ++k) {
        const float top = heights[k], bottom = heights[k + 1];
        if (!(top < bottom)) continue;
        Band& b = bands[count++];
        b.bottom = bottom, b.edges = 0;
        // An edge crosses every centre yc in [top, bottom) when one end is at most top and the other at
        // least bottom: no corner lies strictly between them.
        for (uint8_t e = 0; e < 4; ++e) {
            const float ya = c.y[kEdges[e][0]], yb = c.y[kEdges[e][1]];
            if ((ya <= top && bottom <= yb) || (yb <= top && bottom <= ya)) b.edge[b.edges++] = e;
        }
    }
    if (count == 0) return;
    const float first = heights[0];
    int band = 0;
    // Spans are found a few rows at a time before any is drawn, so that the rows' divisions overlap
    // instead of each waiting behind the drawing of the row before.
    constexpr int kBatch = 8;
    int rows[kBatch];
    Span spans[kBatch];
    for (int y = y0; y < y1;) {
        int found = 0;
        for (; y < y1 && found < kBatch; ++y) {
            float yc = static_cast<float>(y) + 0.5f;
            if (yc < first) continue;
            while (band < count && !(yc < bands[band].bottom)) ++band;
            if (band == count) {
                y = y1;
                break;
            }
            float lo = 1e30f, hi = -1e30f;
            const Band& b = bands[band];
            for (int k = 0; k < b.edges; ++k) {
                const int* e = kEdges[b.edge[k]];
                float ya = c.y[e[0]], yb = c.y[e[1]];
                float xa = c.x[e[0]], xb = c.x[e[1]];
                float xi = xa + (yc - ya) * (xb - xa) / (yb - ya);
                lo = std::min(lo, xi);
                hi = std::max(hi, xi);
            }
            if (hi <= lo) continue;
            int sx0 = std::max(x0, static_cast<int>(std::ceil(lo - 0.5f)));
            int sx1 = std::min(x1, static_cast<int>(std::ceil(hi - 0.5f)));
            if (sx0 < sx1) rows[found] = y, spans[found++] = Span{sx0, sx1};
        }
        for (int k = 0; k < found; ++k) fn(rows[k], spans[k]);
    }
}

#if ENGINE_HAVE_AVX2_KERNELS
// Textures larger than this (bytes) are prefetched kPrefetchRows rows ahead when drawn turning: a turning
// row crosses a new texel row every pixel or two, and in a texture that does not stay in L2 between
// frames the few new cache lines of each row would each wait on memory.
constexpr int64_t kPrefetchBytes = 256 << 10;
constexpr float kPrefetchRows = 8;
#endif

void Renderer::drawSpan(const Command& c, const Span& s, uint32_t* row, int y) {
    const int n = s.x1 - s.x0;
    stats_.pixels += n;
    uint32_t* dst = row + s.x0;
#if ENGINE_HAVE_AVX2_KERNELS
    if (turned_) {
        // Turning, with the row's constant fields set up once for the command (see rasterise).
        const int nx0 = cut_ ? natural_.x0 : s.x0;
        int u, v;
        texelOrigin(c, nx0, y, u, v);
        turned_->u = u + (s.x0 - nx0) * turned_->du, turned_->v = v + (s.x0 - nx0) * turned_->dv;
        kernels::drawTurnedRowAvx2(*turned_, n, dst, c.color, c.blend == BlendMode::ADDITIVE);
        return;
    }
#endif
    if (!c.tex || c.flat) {
        fillRow(dst, n, c.flat ? c.flatColor : c.color, c.blend, wide_);
        return;
    }
    // A piece of a span cut by a picture on top is drawn as the whole span would draw those pixels.
    const int nx0 = cut_ ? natural_.x0 : s.x0, nx1 = cut_ ? natural_.x1 : s.x1;
    if (c.oneToOne && nx0 + c.offU >= c.tu0 && nx1 - 1 + c.offU <= c.tu1 && y + c.offV >= c.tv0 &&
        y + c.offV <= c.tv1) {
        const uint32_t* src =
            c.tex->getTexels() + static_cast<size_t>(y + c.offV) * c.tex->getPixelsWide() + s.x0 + c.offU;
        blendRow(dst, src, n, c.color, c.blend, c.tex->isOpaque(), wide_);
        return;
    }
    int u, v;
    texelOrigin(c, nx0, y, u, v);
    int du = toFixed(c.dudx), dv = c.axisAligned && near(c.dvdx, 0) ? 0 : toFixed(c.dvdx);
    u += (s.x0 - nx0) * du, v += (s.x0 - nx0) * dv;
    if (picture_) {
        // A kept row is the row this span would filter when the span starts on its coordinates.
        const int row = y - c.by0, col = s.x0 - c.bx0;
        if (u == picture_->rowU[row] + col * du && v == picture_->rowV[row]) {
            const uint32_t* src =
                picture_->pixels.data() + static_cast<size_t>(row) * picture_->key.width + col;
            blendRow(dst, src, n, c.color, c.blend, c.tex->isOpaque(), wide_);
            return;
        }
    }
    sampleRow(c.tex, n, u, v, du, dv, c.tu0, c.tv0, c.tu1, c.tv1, scratch_.data(), texelRow_, wide_,
              clear_ ? clear_->clear.data() : nullptr, clear_ ? clear_->blocksWide : 0);
    // Filtering opaque texels (the footprint never leaves the texture) gives opaque pixels.
    blendRow(dst, scratch_.data(), n, c.color, c.blend, c.tex->isOpaque(), wide_);
}

// Whether two stencil commands cover and sample the same (z and submission order aside).
bool Renderer::sameShape(const Command& a, const Command& b) {
    for (int i = 0; i < 4; ++i)
        if (a.x[i] != b.x[i] || a.y[i] != b.y[i]) return false;
    return a.tex == b.tex && a.color == b.color && a.axisAligned == b.axisAligned && a.bx0 == b.bx0 &&
           a.by0 == b.by0 && a.bx1 == b.bx1 && a.by1 == b.by1 && a.uo == b.uo && a.dudx == b.dudx &&
           a.dudy == b.dudy && a.vo == b.vo && a.dvdx == b.dvdx && a.dvdy == b.dvdy && a.tu0 == b.tu0 &&
           a.tv0 == b.tv0 && a.tu1 == b.tu1 && a.tv1 == b.tv1;
}

bool Renderer::maskUnchanged(const MaskSource& source, int index, uint64_t parentStamp) const {
    const Clip& clip = clips_[index];
    if (source.stamp == 0 || source.threshold != clip.threshold || source.inverted != clip.inverted ||
        source.parentStamp != parentStamp || source.bx0 != clip.bx0 || source.by0 != clip.by0 ||
        source.bx1 != clip.bx1 || source.by1 != clip.by1)
        return false;
    size_t k = 0, t = 0;
    for (const Command& c : stencilCommands_) {
        if (c.clip != index) continue;
        if (k == source.stencils.size() || !sameShape(c, source.stencils[k++])) return false;
        if (c.tex && source.versions[t++] != c.tex->getVersion()) return false;
    }
    return k == source.stencils.size();
}

void Renderer::buildMask(int index) {
    Clip& clip = clips_[index];
    if (clip.built) return;
    clip.built = true;
    int px0 = 0, py0 = 0, px1 = width_, py1 = height_;
    if (clip.parent >= 0) {
        buildMask(clip.parent);
        const Clip& p = clips_[clip.parent];
        px0 = p.bx0, py0 = p.by0, px1 = p.bx1, py1 = p.by1;
    }
    int sx0 = width_, sy0 = height_, sx1 = 0, sy1 = 0;
    for (const Command& c : stencilCommands_) {
        if (c.clip != index) continue;
        sx0 = std::min(sx0, c.bx0), sy0 = std::min(sy0, c.by0);
        sx1 = std::max(sx1, c.bx1), sy1 = std::max(sy1, c.by1);
    }
    if (clip.inverted) {
        clip.bx0 = px0, clip.by0 = py0, clip.bx1 = px1, clip.by1 = py1;
    } else {
        clip.bx0 = std::max(px0, sx0), clip.by0 = std::max(py0, sy0);
        clip.bx1 = std::min(px1, sx1), clip.by1 = std::min(py1, sy1);
    }
    if (clip.bx0 >= clip.bx1 || clip.by0 >= clip.by1) {
        clip.bx0 = clip.by0 = clip.bx1 = clip.by1 = 0;
        return;
    }
    // One axis-aligned stencil quad that counts whole (list views, layouts) inside a rectangular parent
    // covers exactly its bounds: spans are cut to them instead of testing a mask pixel by pixel.
    const Command* only = nullptr;
    int stencils = 0;
    for (const Command& c : stencilCommands_) {
        if (c.clip != index) continue;
        only = &c;
        ++stencils;
    }
    if (!clip.inverted && stencils == 1 && only->axisAligned &&
        (clip.parent < 0 || clips_[clip.parent].rect) &&
        (clip.threshold >= 1.f ||
         (!only->tex &&
          (only->color >> 24) > static_cast<uint32_t>(std::clamp(clip.threshold, 0.f, 1.f) * 255.f)))) {
        clip.rect = true;
        return;
    }
    // Masks are handed out in clip order; the pool only grows when a frame has more clips than any before.
    clip.mask = index;
    while (static_cast<int>(masks_.size()) <= index) masks_.emplace_back();
    while (static_cast<int>(maskSources_.size()) <= index) maskSources_.emplace_back();
    MaskSource& source = maskSources_[index];
    const uint64_t parentStamp = clip.parent >= 0 ? clips_[clip.parent].stamp : 0;
    if (maskUnchanged(source, index, parentStamp)) {
        clip.stamp = source.stamp;
        return;
    }
    source.stencils.clear();
    source.textures.clear();
    source.versions.clear();
    for (const Command& c : stencilCommands_) {
        if (c.clip != index) continue;
        source.stencils.push_back(c);
        if (c.tex) {
            // Held only to keep the address unique; the renderer never writes to it.
            source.textures.emplace_back(const_cast<Texture2D*>(c.tex));
            source.versions.push_back(c.tex->getVersion());
        }
    }
    source.threshold = clip.threshold;
    source.inverted = clip.inverted;
    source.parentStamp = parentStamp;
    source.bx0 = clip.bx0, source.by0 = clip.by0, source.bx1 = clip.bx1, source.by1 = clip.by1;
    source.stamp = clip.stamp = ++maskStamp_;
    std::vector<uint8_t>& mask = masks_[index];
    mask.resize(static_cast<size_t>(width_) * height_);
    const int bw = clip.bx1 - clip.bx0;
    for (int y = clip.by0; y < clip.by1; ++y)
        std::memset(&mask[static_cast<size_t>(y) * width_ + clip.bx0], 0, bw);

    const bool wholeShape = clip.threshold >= 1.f;
    const uint32_t limit = static_cast<uint32_t>(std::clamp(clip.threshold, 0.f, 1.f) * 255.f);
    for (const Command& c : stencilCommands_) {
        if (c.clip != index) continue;
        forEachSpan(c, clip.bx0, clip.by0, clip.bx1, clip.by1, [&](int y, Span s) {
            uint8_t* m = &mask[static_cast<size_t>(y) * width_];
            const int n = s.x1 - s.x0;
            if (wholeShape) {
                std::memset(m + s.x0, 1, n);
                return;
            }
            const uint32_t ca = c.color >> 24;
            if (!c.tex) {
                if (ca > limit) std::memset(m + s.x0, 1, n);
                return;
            }
            float px = static_cast<float>(s.x0) + 0.5f, py = static_cast<float>(y) + 0.5f;
            int u = toFixed(c.uo + c.dudx * px + c.dudy * py - 0.5f);
            int v = toFixed(c.vo + c.dvdx * px + c.dvdy * py - 0.5f);
            sampleRow(c.tex, n, u, v, toFixed(c.dudx), toFixed(c.dvdx), c.tu0, c.tv0, c.tu1, c.tv1,
                      scratch_.data(), texelRow_, wide_);
            for (int i = 0; i < n; ++i)
                if (mul255(scratch_[i] >> 24, ca) > limit) m[s.x0 + i] = 1;
        });
    }
    for (int y = clip.by0; y < clip.by1; ++y) {
        uint8_t* m = &mask[static_cast<size_t>(y) * width_];
        if (clip.inverted)
            for (int x = clip.bx0; x < clip.bx1; ++x) m[x] ^= 1;
        if (clip.parent >= 0 && clips_[clip.parent].mask >= 0) {
            const uint8_t* pm = &masks_[clips_[clip.parent].mask][static_cast<size_t>(y) * width_];
            for (int x = clip.bx0; x < clip.bx1; ++x) m[x] &= pm[x];
        } else if (clip.parent >= 0 && !clips_[clip.parent].rect) {
            std::memset(m + clip.bx0, 0, bw);  // the parent lets nothing through
        }
    }
    // Spans are cut to the mask by its runs: a row of a clip holds a few, and walking them costs far less
    // than testing every pixel of every span drawn inside it.
    while (maskRuns_.size() < masks_.size()) maskRuns_.emplace_back();
    RowRuns& runs = maskRuns_[index];
    runs.rowStart.assign(static_cast<size_t>(height_) + 1, 0);
    runs.runs.clear();
    for (int y = 0; y < height_; ++y) {
        if (y >= clip.by0 && y < clip.by1) {
            const uint8_t* m = &mask[static_cast<size_t>(y) * width_];
            appendRuns(runs.runs, clip.bx0, clip.bx1, 1, [m](int x) { return m[x] != 0; });
        }
        runs.rowStart[static_cast<size_t>(y) + 1] = static_cast<uint32_t>(runs.runs.size());
    }
}

// The kept filtered picture of an axis-aligned scaled picture, made at its second sighting, or null.
const FilteredPicture* Renderer::filteredPicture(const Command& c) {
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
        ++stats_.filteredQuads;
        return kept;
    }
    if (!filtered_->seenBefore(key)) return nullptr;
    // Held only to keep the address unique; the renderer never writes to it.
    FilteredPictureCache::Picture* p = filtered_->insert(key, const_cast<Texture2D*>(c.tex));
    if (!p) return nullptr;
    for (int row = 0; row < key.height; ++row) {
        int u, v;
        texelOrigin(c, c.bx0, c.by0 + row, u, v);
        p->rowU[row] = u;
        p->rowV[row] = v;
        sampleRow(c.tex, key.width, u, v, key.du, 0, c.tu0, c.tv0, c.tu1, c.tv1,
                  p->pixels.data() + static_cast<size_t>(row) * key.width, texelRow_, wide_);
    }
    return p;
}

// Clear-block maps are made for rotated pictures that cover at least a quarter of their texture's
// texels in pixels (large turning pictures, small turning stars), so that scanning the texture once costs
// little next to drawing it; a texture shared by many small pictures (a sheet) gets none.
const Renderer::ClearMap* Renderer::clearMap(const Command& c) {
    if (!wide_ || !c.tex || c.flat || c.axisAligned) return nullptr;
    const int tw = c.tex->getPixelsWide(), th = c.tex->getPixelsHigh();
    if (static_cast<int64_t>(tw) * th > 4 * static_cast<int64_t>(c.bx1 - c.bx0) * (c.by1 - c.by0))
        return nullptr;
    ++clearUse_;
    ClearMap* slot = nullptr;
    for (ClearMap& m : clearMaps_) {
        if (m.texture.get() == c.tex) {
            slot = &m;
            break;
        }
        if (!slot || m.lastUse < slot->lastUse) slot = &m;  // least recently used, if none matches
    }
    if (slot && slot->texture.get() == c.tex && slot->version == c.tex->getVersion()) {
        slot->lastUse = clearUse_;
        return slot;
    }
    if (!slot || (slot->texture.get() != c.tex && clearMaps_.size() < kClearMaps)) {
        clearMaps_.emplace_back();
        slot = &clearMaps_.back();
    }
    // Held only to keep the address unique; the renderer never writes to it.
    slot->texture = RefPtr<Texture2D>(const_cast<Texture2D*>(c.tex));
    slot->version = c.tex->getVersion();
    slot->lastUse = clearUse_;
    constexpr int kSide = 1 << kernels::kClearBlockShift;
    slot->blocksWide = (tw + kSide - 1) / kSide;
    const int blocksHigh = (th + kSide - 1) / kSide;
    slot->clear.assign(static_cast<size_t>(slot->blocksWide) * blocksHigh, 1);
    const uint32_t* texels = c.tex->getTexels();
    for (int y = 0; y < th; ++y) {
        uint8_t* flags = slot->clear.data() + static_cast<size_t>(y / kSide) * slot->blocksWide;
        const uint32_t* row = texels + static_cast<size_t>(y) * tw;
        for (int x = 0; x < tw; ++x)
            if (row[x] != 0) flags[x / kSide] = 0;
    }
    slot->any = std::find(slot->clear.begin(), slot->clear.end(), 1) != slot->clear.end();
    return slot;
}

void Renderer::rasterise(const Command& c, int clipIndex, int y0, int y1) {
    if (c.by1 <= y0 || c.by0 >= y1) return;
    picture_ = filteredPicture(c);
#if ENGINE_HAVE_AVX2_KERNELS
    clear_ = clearMap(c);
    // Turning rows are sampled and blended by one kernel, which skips clear footprints unread and leaves
    // the pixels of zero samples alone. The fields of its rows that are the same on every row of the
    // command are set here once; drawSpan sets (u, v).
    kernels::TurnedRow turned;
    const int du = toFixed(c.dudx), dv = c.axisAligned && near(c.dvdx, 0) ? 0 : toFixed(c.dvdx);
    if (wide_ && c.tex && !c.flat && dv != 0 && c.tu1 > c.tu0 && c.tv1 > c.tv0) {
        turned = turnedRow(c.tex->getTexels(), c.tex->getPixelsWide(), 0, 0, du, dv, c.tu0, c.tv0, c.tu1,
                           c.tv1, clear_ && clear_->any ? clear_->clear.data() : nullptr,
                           clear_ ? clear_->blocksWide : 0);
        if (static_cast<int64_t>(turned.w) * c.tex->getPixelsHigh() * 4 > kPrefetchBytes)
            turned.aheadU = toFixed(c.dudy * kPrefetchRows), turned.aheadV = toFixed(c.dvdy * kPrefetchRows);
        turned_ = &turned;
    }
#endif
    rasteriseSpans(c, clipIndex, y0, y1);
    picture_ = nullptr;
    clear_ = nullptr;
    turned_ = nullptr;
}

// Calls fn(y, span) for every run of pixels of rows [y0, y1) the command draws, after its clip.
template <class Fn>
void Renderer::forEachDrawnSpan(const Command& c, int clipIndex, int y0, int y1, Fn&& fn) {
    if (clipIndex < 0) {
        forEachSpan(c, 0, y0, width_, y1, fn);
        return;
    }
    buildMask(clipIndex);
    const Clip& clip = clips_[clipIndex];
    const int cy0 = std::max(clip.by0, y0), cy1 = std::min(clip.by1, y1);
    if (clip.rect) {
        forEachSpan(c, clip.bx0, cy0, clip.bx1, cy1, fn);
        return;
    }
    if (clip.mask < 0) return;
    const RowRuns& runs = maskRuns_[clip.mask];
    forEachSpan(c, clip.bx0, cy0, clip.bx1, cy1, [&](int y, Span s) {
        const int32_t* r = runs.runs.data();
        for (uint32_t i = runs.rowStart[static_cast<size_t>(y)];
             i < runs.rowStart[static_cast<size_t>(y) + 1]; i += 2) {
            if (r[i] >= s.x1) break;
            const int x0 = std::max(r[i], s.x0), x1 = std::min(r[i + 1], s.x1);
            if (x0 < x1) fn(y, Span{x0, x1});
        }
    });
}

void Renderer::rasteriseSpans(const Command& c, int clipIndex, int y0, int y1) {
    if (hidersNow_.empty()) {
        forEachDrawnSpan(c, clipIndex, y0, y1, [&](int y, Span s) {
            drawSpan(c, s, frame_.data() + static_cast<size_t>(y) * width_, y);
        });
        return;
    }
    forEachDrawnSpan(c, clipIndex, y0, y1, [&](int y, Span s) {
        uint32_t* row = frame_.data() + static_cast<size_t>(y) * width_;
        hidden_.clear();
        for (const Hider* h : hidersNow_) hiddenOnRow(*h, y, s, hidden_);
        if (hidden_.empty()) {
            drawSpan(c, s, row, y);
            return;
        }
        std::sort(hidden_.begin(), hidden_.end(), [](Span a, Span b) { return a.x0 < b.x0; });
        // Pixels under a later opaque picture are counted but not drawn: that picture replaces them.
        cut_ = true;
        natural_ = s;
        int x = s.x0;
        for (const Span& h : hidden_) {
            if (h.x0 > x) drawSpan(c, Span{x, h.x0}, row, y);
            if (h.x1 > x) {
                stats_.pixels += h.x1 - std::max(x, h.x0);
                x = h.x1;
            }
        }
        if (x < s.x1) drawSpan(c, Span{x, s.x1}, row, y);
        cut_ = false;
    });
}

// Appends the part of span `s` on row y that hider `h` paints opaquely (pixels it replaces whatever is
// under them), cut to the span; nothing when it is narrower than a few pixels.
void Renderer::hiddenOnRow(const Hider& h, int y, Span s, std::vector<Span>& out) const {
    const Command& c = *h.cmd;
    if (y < c.by0 || y >= c.by1) return;
    auto add = [&](int x0, int x1) {
        x0 = std::max({x0, s.x0, c.bx0}), x1 = std::min({x1, s.x1, c.bx1});
        if (x1 - x0 >= kMinHidden) out.push_back(Span{x0, x1});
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

// The runs of fully opaque texels of each texel row of a texture, kept for the few textures last used by
// pictures that hide others.
const Renderer::OpaqueRuns* Renderer::opaqueRuns(const Texture2D* tex) {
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

// Only large turning pictures are cut under the pictures that hide them: their pixels cost the most, and
// few spans are cut.
bool Renderer::cutUnderHiders(const Command& c) {
    return !c.axisAligned && static_cast<int64_t>(c.bx1 - c.bx0) * (c.by1 - c.by0) >= kVictimArea;
}

// Lists this frame's pictures that hide what is drawn before them, after the first picture they could cut:
// large, unclipped, drawn over (not added), opaque fills and pictures drawn texel for pixel without tint.
void Renderer::findHiders(size_t first) {
    hiders_.clear();
    ++frames_;
    if (!occlusion_) return;
    // Only pictures drawn after one that can be cut hide anything: most frames have none, and then no
    // texture's opaque runs are looked for.
    size_t victim = first;
    while (victim < order_.size() && !cutUnderHiders(commands_[order_[victim]])) ++victim;
    for (size_t k = victim + 1; k < order_.size(); ++k) {
        const Command& c = commands_[order_[k]];
        if (c.clip >= 0 || c.blend != BlendMode::NORMAL || !c.axisAligned ||
            static_cast<int64_t>(c.bx1 - c.bx0) * (c.by1 - c.by0) < kHidingArea)
            continue;
        if (!c.tex || c.flat) {
            if (((c.flat ? c.flatColor : c.color) >> 24) == 255) hiders_.push_back({k - first, &c, nullptr});
            continue;
        }
        // Drawn as a copy of texels only when the whole row's texels lie in its texel rectangle.
        if (!c.oneToOne || c.color != kWhite || c.bx0 + c.offU < c.tu0 || c.bx1 - 1 + c.offU > c.tu1 ||
            c.by0 + c.offV < c.tv0 || c.by1 - 1 + c.offV > c.tv1)
            continue;
        const OpaqueRuns* runs = nullptr;
        if (!c.tex->isOpaque() && !(runs = opaqueRuns(c.tex))) continue;
        hiders_.push_back({k - first, &c, runs});
    }
}

// The hiders drawn after command `index` (drawing order from the frame's first) and at most at `last`
// that overlap it.
void Renderer::hidersOf(const Command& c, size_t index, size_t last) {
    hidersNow_.clear();
    if (!cutUnderHiders(c)) return;
    for (const Hider& h : hiders_) {
        if (h.order <= index || h.order > last) continue;
        const Command& o = *h.cmd;
        if (o.bx0 < c.bx1 && o.bx1 > c.bx0 && o.by0 < c.by1 && o.by1 > c.by0) hidersNow_.push_back(&h);
    }
}

void Renderer::setOcclusion(bool on) {
    occlusion_ = on;
}

int64_t Renderer::countPixels(const Command& c) {
    int64_t n = 0;
    forEachDrawnSpan(c, c.clip, 0, height_, [&](int, Span s) { n += s.x1 - s.x0; });
    return n;
}

void Renderer::record(const Command& c) {
    DrawRecord r{};
    r.texture = c.tex;
    for (int i = 0; i < 4; ++i) {
        r.corners[i].pos = Vec2(c.x[i], c.y[i]);
        // The texel mapping is affine in frame positions, so it gives back each corner's coordinates.
        if (c.tex)
            r.corners[i].uv =
                Vec2(c.uo + c.dudx * c.x[i] + c.dudy * c.y[i], c.vo + c.dvdx * c.x[i] + c.dvdy * c.y[i]);
    }
    r.color = c.straight;
    r.blend = c.blend;
    if (c.clip >= 0) {
        const Clip& clip = clips_[c.clip];
        r.clipped = true;
        r.clipX0 = clip.bx0, r.clipY0 = clip.by0, r.clipX1 = clip.bx1, r.clipY1 = clip.by1;
    }
    records_->push_back(r);
}

void Renderer::setFrameReuse(bool enabled) {
    if (!enabled) {
        reuse_.reset();
    } else if (!reuse_) {
        reuse_ = std::make_unique<FrameReuse>(width_, height_);
    }
}

int64_t Renderer::reusedPixels() const {
    return reuse_ ? reuse_->reusedPixels() : 0;
}

// Redraws the rows the frame reuse planned; every other row still holds the previous frame, which had
// the same commands there.
void Renderer::drawPlanned(size_t first, bool cleared) {
    const uint32_t clear = packPremultiplied(clearColor_);
    const size_t n = order_.size() - first;
    std::vector<int64_t>& counts = reuse_->pixelCounts();
    // Commands whose count is unknown (new this frame) are counted as they are drawn; one drawn on all
    // its rows needs no separate count.
    partPixels_.assign(n, 0);
    partRows_.assign(n, 0);
    for (const FrameReuse::Region& r : reuse_->regions()) {
        uint32_t* rows = frame_.data() + static_cast<size_t>(r.y0) * width_;
        if (r.band >= 0)
            reuse_->restore(r, frame_.data());
        else if (cleared)
            std::fill(rows, rows + static_cast<size_t>(r.y1 - r.y0) * width_, clear);
        // Rows kept part-way must hold what the commands before that point drew: nothing later hides them.
        const size_t last = r.takeAfter >= 0 ? static_cast<size_t>(r.takeAfter) : n;
        for (size_t k = r.start; k < n; ++k) {
            const Command& c = commands_[order_[first + k]];
            hidersOf(c, k, k <= last ? last : n);
            if (counts[k] < 0) {
                const int64_t before = stats_.pixels;
                rasterise(c, c.clip, r.y0, r.y1);
                int y0, y1;
                drawnRows(c, y0, y1);
                partPixels_[k] += stats_.pixels - before;
                partRows_[k] += std::max(0, std::min(y1, r.y1) - std::max(y0, r.y0));
            } else {
                rasterise(c, c.clip, r.y0, r.y1);
            }
            if (static_cast<long>(k) == r.takeAfter) reuse_->take(r, frame_.data());
        }
    }
    hidersNow_.clear();
    const int64_t drawn = stats_.pixels;
    int64_t total = 0;
    for (size_t k = 0; k < n; ++k) {
        if (counts[k] < 0) {
            const Command& c = commands_[order_[first + k]];
            int y0, y1;
            drawnRows(c, y0, y1);
            counts[k] = partRows_[k] == std::max(0, y1 - y0) ? partPixels_[k] : countPixels(c);
        }
        total += counts[k];
    }
    stats_.pixels = total;
    reuse_->finish(total - drawn);
}

// The rows rasterising a command visits: its bounds, cut to its clip's.
void Renderer::drawnRows(const Command& c, int& y0, int& y1) {
    y0 = c.by0, y1 = c.by1;
    if (c.clip >= 0) {
        buildMask(c.clip);
        y0 = std::max(y0, clips_[c.clip].by0), y1 = std::min(y1, clips_[c.clip].by1);
    }
}

// What a command's pixels depend on, for comparing frames. Builds the command's clip mask first (as
// rasterising it would) so that the mask's build stamp and bounds are known.
QuadKey Renderer::reuseKey(const Command& c) {
    QuadKey k;
    k.texture = c.tex;
    k.version = c.tex ? c.tex->getVersion() : 0;
    for (int i = 0; i < 4; ++i) k.x[i] = c.x[i], k.y[i] = c.y[i];
    k.uo = c.uo, k.dudx = c.dudx, k.dudy = c.dudy, k.vo = c.vo, k.dvdx = c.dvdx, k.dvdy = c.dvdy;
    k.tu0 = c.tu0, k.tv0 = c.tv0, k.tu1 = c.tu1, k.tv1 = c.tv1;
    k.color = c.color;
    k.blend = static_cast<uint32_t>(c.blend);
    k.clip = c.clip;
    k.clipRect = 0;
    k.clipStamp = 0;
    k.cx0 = k.cy0 = k.cx1 = k.cy1 = 0;
    if (c.clip >= 0) {
        buildMask(c.clip);
        const Clip& clip = clips_[c.clip];
        k.clipRect = clip.rect ? 1 : 0;
        k.clipStamp = clip.stamp;
        k.cx0 = clip.bx0, k.cy0 = clip.by0, k.cx1 = clip.bx1, k.cy1 = clip.by1;
    }
    k.bx0 = c.bx0, k.by0 = c.by0, k.bx1 = c.bx1, k.by1 = c.by1;
    return k;
}

void Renderer::endFrame() {
    if (!inFrame_) return;
    inFrame_ = false;
    stats_ = {};
    order_.resize(commands_.size());
    bool sorted = true;
    for (size_t i = 0; i < commands_.size(); ++i) {
        order_[i] = static_cast<uint32_t>(i);
        if (i > 0 && commands_[i].z < commands_[i - 1].z) sorted = false;
    }
    if (!sorted) {
        // (z, submission order) is a total order, so an unstable sort gives the stable result without the
        // scratch buffer std::stable_sort would allocate.
        std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
            const Command &ca = commands_[a], &cb = commands_[b];
            return ca.z < cb.z || (ca.z == cb.z && ca.seq < cb.seq);
        });
    }
    // A picture that paints every pixel opaquely (a background) hides everything before it, the clear
    // included: drawing starts at the last such picture.
    auto coversFrame = [this](const Command& c) {
        return c.clip < 0 && c.blend == BlendMode::NORMAL && c.axisAligned && c.bx0 == 0 && c.by0 == 0 &&
               c.bx1 == width_ && c.by1 == height_ && (c.color >> 24) == 255 &&
               (c.tex == nullptr || (c.color == kWhite && c.tex->isOpaque()));
    };
    size_t first = order_.size();
    while (first > 0 && !coversFrame(commands_[order_[first - 1]])) --first;
    const bool cleared = first == 0;
    if (!cleared) --first;
    bool planned = false;
    if (reuse_) {
        std::vector<QuadKey>& keys = reuse_->beginKeys();
        for (size_t k = first; k < order_.size(); ++k) keys.push_back(reuseKey(commands_[order_[k]]));
        const AffineTransform& t = designToFrame_;
        FrameKey key{width_, height_, 0u, cleared ? 1 : 0, {t.a, t.b, t.c, t.d, t.tx, t.ty}};
        if (cleared) key.clear = packPremultiplied(clearColor_);
        planned = reuse_->plan(key);
    }
    findHiders(first);
    changedY0_ = planned ? height_ : 0, changedY1_ = planned ? 0 : height_;
    if (planned)
        for (const FrameReuse::Region& r : reuse_->regions())
            changedY0_ = std::min(changedY0_, r.y0), changedY1_ = std::max(changedY1_, r.y1);
    if (planned) {
        drawPlanned(first, cleared);
    } else {
        if (cleared) std::fill(frame_.begin(), frame_.end(), packPremultiplied(clearColor_));
        for (size_t k = first; k < order_.size(); ++k) {
            const Command& c = commands_[order_[k]];
            const int64_t before = stats_.pixels;
            hidersOf(c, k - first, order_.size());
            rasterise(c, c.clip, 0, height_);
            if (reuse_) reuse_->drawnWhole(k - first, stats_.pixels - before);
        }
        hidersNow_.clear();
        if (reuse_) reuse_->finish(0);
    }
    if (records_) records_->clear();
    for (size_t k = first; k < order_.size(); ++k) {
        ++stats_.quads;
        if (records_) record(commands_[order_[k]]);
    }
    for (const Clip& clip : clips_) stats_.clips += clip.built ? 1 : 0;
}

}  // namespace engine
