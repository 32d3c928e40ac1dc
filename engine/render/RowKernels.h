#pragma once
// The renderer's row kernels: the loops that blend, fill and filter one row of pixels. Private to
// engine/render.
//
// Kernels come in tables, one per instruction set and each in its own file:
//   RowKernels.cpp       the general table: plain C++, one pixel at a time. It always works, and it is the
//                        reference every other table is tested against (tests/engine/RowKernelsTest).
//   RowKernelsSse2.cpp   four (or two) pixels at a time, falling back to the general table;
//   RowKernelsAvx2.cpp   eight (or four), falling back to the SSE2 table;
//   RowKernelsSimd128.cpp  the browser build's (wasm SIMD128): four pixels at a time, falling back to the
//                        general table.
// A faster table does the same arithmetic as the general one on several pixels at once, so every table
// gives the same pixels bit for bit. Each does its whole row: the last few pixels one at a time with the
// per-pixel helpers below or handed to the table it falls back to, which also gets the work it does not
// speed up at all (a texel rectangle too small for its loads). The processor is asked once which table
// to use (chosenTable()).
//
// A new instruction set is one new file: a table whose fallback is the widest table it can run beside,
// with kernels for what it speeds up and, for the rest, entries that hand the row to its fallback's;
// chosenTable() lists it where the processor or the build has it. The tables are constant-initialised,
// so one may name another before any code runs.
//
// Pixels are premultiplied RGBA8 in one 32-bit word, r in the low byte. Texel coordinates are 16.16
// fixed point, shifted by half a texel so that the integer part is the top-left texel of a pixel's
// 2 × 2 footprint; weights are the fraction's top 8 bits.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#define ENGINE_KERNELS_SSE2 1
#else
#define ENGINE_KERNELS_SSE2 0
#endif
#if ENGINE_KERNELS_SSE2 && (defined(__x86_64__) || defined(__i386__))
#define ENGINE_KERNELS_AVX2 1
#else
#define ENGINE_KERNELS_AVX2 0
#endif
// The browser build's table: every browser that runs the page runs SIMD128 (its one file is built with
// -msimd128).
#if defined(__EMSCRIPTEN__)
#define ENGINE_KERNELS_SIMD128 1
#else
#define ENGINE_KERNELS_SIMD128 0
#endif

namespace engine::kernels {

constexpr uint32_t kWhite = 0xffffffffu;

/// Texels per side of the blocks of a clear-block map (as a shift: 16).
constexpr int kClearBlockShift = 4;

/// One row of a turning (rotated or sheared) picture: pixel i reads the 2 × 2 texels at
/// (u, v) + i·(du, dv) of a texture `w` texels wide, each texel coordinate clamped to the rectangle
/// [tu0, tu1] × [tv0, tv1] inside the texture.
struct TurnedRow {
    const uint32_t* texels = nullptr;
    int w = 0;
    int u = 0, v = 0, du = 0, dv = 0;
    int tu0 = 0, tv0 = 0, tu1 = 0, tv1 = 0;
    /// May be null. Marks with 1 the 16 × 16 texel blocks of the texture whose texels are all zero,
    /// `blocksWide` per row; pixels whose footprints fall in such blocks are zero. Only a table that
    /// `skipsClearBlocks` reads it.
    const uint8_t* clearBlocks = nullptr;
    int blocksWide = 0;
    /// Offset (16.16) from a pixel's footprint to the one a few rows below, whose texels may be asked for
    /// ahead of time (large textures, where a turning row reaches new cache lines); 0, 0: none. A hint.
    int aheadU = 0, aheadV = 0;
    /// Every texel of the texture is opaque (samples then are too).
    bool opaque = false;
    /// Room for a row of samples, for tables that sample a row before blending it.
    uint32_t* scratch = nullptr;
};

/// One instruction set's kernels. Every entry does its whole row.
struct Table {
    const char* name;
    const Table* fallback;  ///< the table this one falls back to; null for the general one
    int vectorBits;         ///< register width its loops use: 0 (general), 128, 256
    bool skipsClearBlocks;  ///< its turning rows use TurnedRow::clearBlocks (worth making them)

    /// dst = src × color (unless color is white) blended over dst: premultiplied over, or a saturating
    /// add.
    void (*blendRow)(uint32_t* dst, const uint32_t* src, int n, uint32_t color, bool additive);
    /// dst = color over dst (or added to it).
    void (*fillRow)(uint32_t* dst, int n, uint32_t color, bool additive);
    /// out = lerp(r0, r1, f) per channel, f in 0…255 the weight of r1.
    void (*lerpRows)(const uint32_t* r0, const uint32_t* r1, int n, uint32_t f, uint32_t* out);
    /// Horizontal bilinear samples: out[i] = lerp(row[iu], row[iu + 1], fu) with iu, fu from u + i·du.
    /// Every footprint must lie inside the row.
    void (*lerpRow)(const uint32_t* row, int n, int u, int du, uint32_t* out);
    /// Bilinear samples of the n pixels of `row` into out.
    void (*sampleTurned)(const TurnedRow& row, int n, uint32_t* out);
    /// The same samples × color (unless white) blended over dst[0 … n), as blendRow blends. `self` is the
    /// table this entry was taken from (so that a shared entry samples and blends with its kernels).
    void (*drawTurned)(const Table& self, const TurnedRow& row, int n, uint32_t* dst, uint32_t color,
                       bool additive);
    /// A row of samples magnified 2 × along it, blended over dst[0 … n) as blendRow blends: pixel i is
    /// sample (i + phase) / 2 when i + phase is even, else halfway between it and the next (phase 0 or
    /// 1); sample k is r0[k], or halfway(r0[k], r1[k]) when r1 is set. Reads samples 0 … (n + phase) / 2.
    void (*blendMagnified)(const Table& self, uint32_t* dst, const uint32_t* r0, const uint32_t* r1, int n,
                           int phase, uint32_t color, bool additive);
};

extern const Table kGeneral;
#if ENGINE_KERNELS_SSE2
extern const Table kSse2;
#endif
#if ENGINE_KERNELS_AVX2
extern const Table kAvx2;
#endif
#if ENGINE_KERNELS_SIMD128
extern const Table kSimd128;
#endif

/// The widest table this processor runs; the processor is asked on the first call only.
const Table& chosenTable();
/// The widest table in `from`'s chain (from itself on) whose registers are at most `bits` wide.
const Table& narrowestUpTo(const Table& from, int bits);

/// drawTurned of tables without a turning kernel of their own: samples into row.scratch with
/// self.sampleTurned, then blends with blendRow below.
void drawTurnedBySampling(const Table& self, const TurnedRow& row, int n, uint32_t* dst, uint32_t color,
                          bool additive);

/// blendMagnified of tables without one of their own: magnifies a stretch of the row at a time, then
/// blends it with self.blendRow.
void blendMagnifiedBySteps(const Table& self, uint32_t* dst, const uint32_t* r0, const uint32_t* r1, int n,
                           int phase, uint32_t color, bool additive);

/// A texel rectangle of a texture, the region sampling never leaves (inclusive bounds).
struct Texels {
    const uint32_t* texels;
    int w;
    int tu0, tv0, tu1, tv1;
};

/// Bilinear samples of n pixels along one row from (u, v) stepping (du, dv) into out. Axis-aligned rows
/// (dv = 0) blend their two texel rows once into `rowScratch` (grown when a texture is wider than any
/// before), then filter it horizontally; others go to the table's sampleTurned.
void sampleRow(const Table& k, const Texels& t, int n, int u, int v, int du, int dv, uint32_t* out,
               std::vector<uint32_t>& rowScratch);

// Per pixel: the general table's arithmetic, also used by the others for a row's last pixels.

/// x·f/255 on the four bytes of p at once, correctly rounded (f in 0…255).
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

/// Per-channel product of two premultiplied colours.
inline uint32_t modulate(uint32_t t, uint32_t c) {
    return mul255(t & 0xff, c & 0xff) | (mul255((t >> 8) & 0xff, (c >> 8) & 0xff) << 8) |
           (mul255((t >> 16) & 0xff, (c >> 16) & 0xff) << 16) | (mul255(t >> 24, c >> 24) << 24);
}

/// Saturating byte-wise add.
inline uint32_t addSat(uint32_t s, uint32_t d) {
    uint32_t rb = (s & 0x00ff00ffu) + (d & 0x00ff00ffu);
    rb = (rb | (((rb >> 8) & 0x00010001u) * 0xffu)) & 0x00ff00ffu;
    uint32_t ag = ((s >> 8) & 0x00ff00ffu) + ((d >> 8) & 0x00ff00ffu);
    ag = (ag | (((ag >> 8) & 0x00010001u) * 0xffu)) & 0x00ff00ffu;
    return rb | (ag << 8);
}

/// lerp(a, b, f) per channel, f in 0…255 the weight of b.
inline uint32_t lerpLanes(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t g = 256 - f;
    uint32_t rb = (((a & 0x00ff00ffu) * g + (b & 0x00ff00ffu) * f) >> 8) & 0x00ff00ffu;
    uint32_t ag = (((a >> 8) & 0x00ff00ffu) * g + ((b >> 8) & 0x00ff00ffu) * f) & 0xff00ff00u;
    return rb | ag;
}

/// Per channel, (a + b) / 2 rounded down: the bilinear sample halfway between two texels.
inline uint32_t halfway(uint32_t a, uint32_t b) {
    return (a & b) + (((a ^ b) & 0xfefefefeu) >> 1);
}

/// Source pixel s (already tinted) blended over destination pixel d.
inline uint32_t blendPixel(uint32_t s, uint32_t d, bool additive) {
    if (!additive) d = mulLanes(d, 255 - (s >> 24));
    return addSat(s, d);
}

/// The bilinear sample at (u, v) with every texel coordinate clamped to the texel rectangle.
inline uint32_t sampleClamped(const uint32_t* texels, int w, int u, int v, int tu0, int tv0, int tu1,
                              int tv1) {
    const int iu = u >> 16, iv = v >> 16;
    const uint32_t fu = static_cast<uint32_t>(u >> 8) & 0xff, fv = static_cast<uint32_t>(v >> 8) & 0xff;
    const int u0 = std::clamp(iu, tu0, tu1), u1 = std::clamp(iu + 1, tu0, tu1);
    const uint32_t* r0 = texels + static_cast<size_t>(std::clamp(iv, tv0, tv1)) * w;
    const uint32_t* r1 = texels + static_cast<size_t>(std::clamp(iv + 1, tv0, tv1)) * w;
    return lerpLanes(lerpLanes(r0[u0], r0[u1], fu), lerpLanes(r1[u0], r1[u1], fu), fv);
}

/// Samples of pixels [from, to) of a turning row, clamped.
inline void sampleClampedRun(const TurnedRow& r, int from, int to, uint32_t* out) {
    for (int i = from; i < to; ++i)
        out[i] = sampleClamped(r.texels, r.w, r.u + i * r.du, r.v + i * r.dv, r.tu0, r.tv0, r.tu1, r.tv1);
}

/// Pixels of a turning row whose 2 × 2 footprint lies inside the texel rectangle need no clamping; along
/// the row they form one run [a, b) (u and v are linear), found by peeling the clamped pixels off both
/// ends.
inline void insideRun(const TurnedRow& r, int n, int& a, int& b) {
    auto inside = [&r](int i) {
        const int iu = (r.u + i * r.du) >> 16, iv = (r.v + i * r.dv) >> 16;
        return iu >= r.tu0 && iu + 1 <= r.tu1 && iv >= r.tv0 && iv + 1 <= r.tv1;
    };
    a = 0, b = n;
    while (a < n && !inside(a)) ++a;
    while (b > a && !inside(b - 1)) --b;
}

/// The samples of a turning row: the clamped pixels at its ends one at a time, those between by
/// `sample(t, u, v)`, t the top-left texel of the footprint at (u, v), which lies inside the rectangle.
template <class Sample>
inline void sampleTurnedRow(const TurnedRow& r, int n, uint32_t* out, Sample&& sample) {
    int a, b;
    insideRun(r, n, a, b);
    sampleClampedRun(r, 0, a, out);
    int uu = r.u + a * r.du, vv = r.v + a * r.dv;
    for (int i = a; i < b; ++i, uu += r.du, vv += r.dv)
        out[i] = sample(r.texels + static_cast<ptrdiff_t>(vv >> 16) * r.w + (uu >> 16), uu, vv);
    sampleClampedRun(r, b, n, out);
}

/// Whether the footprints of `count` pixels of a turning row from (u, v) on lie in clear blocks
/// (row.clearBlocks set); kClamped: their texel coordinates are clamped to the rectangle. They lie in the
/// texel box spanned by the first and the last one (u and v are linear; clamping to the texel rectangle
/// keeps the order), so looking at the (at most 2 × 2) blocks under that box is enough; a box over more
/// blocks is taken as not clear.
template <bool kClamped>
inline bool clearFootprints(const TurnedRow& row, int u, int v, int count) {
    const int ue = u + (count - 1) * row.du, ve = v + (count - 1) * row.dv;
    int iu0 = std::min(u, ue) >> 16, iu1 = std::max(u, ue) >> 16;
    int iv0 = std::min(v, ve) >> 16, iv1 = std::max(v, ve) >> 16;
    if (kClamped) {
        iu0 = std::clamp(iu0, row.tu0, row.tu1 - 1), iu1 = std::clamp(iu1, row.tu0, row.tu1 - 1);
        iv0 = std::clamp(iv0, row.tv0, row.tv1 - 1), iv1 = std::clamp(iv1, row.tv0, row.tv1 - 1);
    }
    const int bu0 = iu0 >> kClearBlockShift, bu1 = (iu1 + 1) >> kClearBlockShift;
    const int bv0 = iv0 >> kClearBlockShift, bv1 = (iv1 + 1) >> kClearBlockShift;
    if (bu1 - bu0 > 1 || bv1 - bv0 > 1) return false;
    const uint8_t* r0 = row.clearBlocks + static_cast<ptrdiff_t>(bv0) * row.blocksWide;
    const uint8_t* r1 = row.clearBlocks + static_cast<ptrdiff_t>(bv1) * row.blocksWide;
    return (r0[bu0] & r0[bu1] & r1[bu0] & r1[bu1]) != 0;
}

/// Horizontal bilinear samples of pixels [i, n) of a row, as Table::lerpRow (u is pixel i's).
inline void lerpRowFrom(const uint32_t* row, int i, int n, int u, int du, uint32_t* out) {
    for (; i < n; ++i, u += du) {
        const uint32_t* t = row + (u >> 16);
        out[i] = lerpLanes(t[0], t[1], static_cast<uint32_t>(u >> 8) & 0xff);
    }
}

// Row operations over a table, with the shortcuts every table shares.

/// blendRow through `k`; an untinted opaque source drawn over is a copy.
inline void blendRow(const Table& k, uint32_t* dst, const uint32_t* src, int n, uint32_t color, bool additive,
                     bool srcOpaque) {
    if (color == kWhite && !additive && srcOpaque) {
        std::memcpy(dst, src, static_cast<size_t>(n) * 4);
        return;
    }
    k.blendRow(dst, src, n, color, additive);
}

/// fillRow through `k`; an opaque colour drawn over is a store, a clear one nothing.
inline void fillRow(const Table& k, uint32_t* dst, int n, uint32_t color, bool additive) {
    if (!additive && (color >> 24) == 255) {
        std::fill(dst, dst + n, color);
        return;
    }
    if (!additive && color == 0) return;
    k.fillRow(dst, n, color, additive);
}

}  // namespace engine::kernels
