#pragma once
// Row kernels of the software renderer that use 256-bit registers (AVX2). Private to engine/render.
//
// Each kernel does the same arithmetic as the renderer's SSE2 and scalar loops, eight (or four) pixels at
// a time, so its pixels are bit-identical to theirs; it handles the leading multiple of its step and
// returns how many pixels it did, and the caller finishes the row with its narrower loops. Callers must
// only call them when `cpuHasAvx2()` is true.

#include <cstdint>

namespace engine::kernels {

/// Texels per side of the blocks of a clear-block map (as a shift: 16).
constexpr int kClearBlockShift = 4;

#if defined(__x86_64__) || defined(__i386__)
#define ENGINE_HAVE_AVX2_KERNELS 1

/// Whether this processor runs the kernels below.
bool cpuHasAvx2();

/// dst = src × color (unless color is white) blended over dst: premultiplied over, or a saturating add.
/// Does the whole row (its last pixels in masked lanes); likewise fillRowAvx2.
int blendRowAvx2(uint32_t* dst, const uint32_t* src, int n, uint32_t color, bool additive);
/// dst = color over dst (or added to it).
int fillRowAvx2(uint32_t* dst, int n, uint32_t color, bool additive);
/// out = lerp(r0, r1, f) per channel, f in 0…255 the weight of r1.
int lerpRowsAvx2(const uint32_t* r0, const uint32_t* r1, int n, uint32_t f, uint32_t* out);
/// Horizontal bilinear samples: out[i] = lerp(row[iu], row[iu + 1], fu) with iu, fu from u + i·du (16.16).
int lerpRowAvx2(const uint32_t* row, int n, int u, int du, uint32_t* out);
/// One row of a turning (rotated or sheared) picture: pixel i reads the 2 × 2 texels at
/// (u, v) + i·(du, dv) (16.16, integer part the top-left texel) of a texture `w` texels wide, each texel
/// coordinate clamped to the rectangle [tu0, tu1] × [tv0, tv1] inside the texture, which must be at least
/// 2 × 2 texels.
struct TurnedRow {
    const uint32_t* texels = nullptr;
    int w = 0;
    int u = 0, v = 0, du = 0, dv = 0;
    int tu0 = 0, tv0 = 0, tu1 = 0, tv1 = 0;
    /// May be null. Marks with 1 the 16 × 16 texel blocks of the texture whose texels are all zero,
    /// `blocksWide` per row; pixels whose footprints fall in such blocks are zero and read no texel.
    const uint8_t* clearBlocks = nullptr;
    int blocksWide = 0;
    /// Offset (16.16) from a pixel's footprint to the one a few rows below, whose texels are asked for
    /// ahead of time (large textures, where a turning row reaches new cache lines); 0, 0: none.
    int aheadU = 0, aheadV = 0;
};
/// Bilinear samples of the n pixels of `row` into out. Does every pixel.
int sampleRowAvx2(const TurnedRow& row, int n, uint32_t* out);
/// The same samples × color (unless white) blended over dst[0 … n): premultiplied over, or a saturating
/// add; pixels whose sample is zero are left as they are (blending zero changes nothing). Does every pixel.
int drawTurnedRowAvx2(const TurnedRow& row, int n, uint32_t* dst, uint32_t color, bool additive);

#else
#define ENGINE_HAVE_AVX2_KERNELS 0
#endif

}  // namespace engine::kernels
