#pragma once
// The renderer's first stage: a submitted quad becomes a command, with its corners in frame pixels, the
// pixels it may cover and its texel mapping solved once. Private to engine/render.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/base/Math.h"
#include "engine/render/Renderer.h"

namespace engine {
class Texture2D;
}

namespace engine::raster {

/// A command after submission: corners in frame row space (x right, y down, in pixels), the texel mapping
/// solved once, the pixel bounds cut to the frame.
struct Command {
    float x[4], y[4];  ///< bl, br, tl, tr
    const Texture2D* tex;
    uint32_t color;    ///< premultiplied RGBA, r in the low byte
    Color4B straight;  ///< as submitted (for draw records)
    float z;
    uint32_t seq;  ///< submission order
    int32_t clip;  ///< clip region, -1 when unclipped
    BlendMode blend;
    bool axisAligned;
    bool oneToOne;           ///< texel centres sit on pixel centres at scale 1: no filtering needed
    int offU, offV;          ///< for oneToOne: texel = pixel + offset
    int bx0, by0, bx1, by1;  ///< covered pixel bounds, half-open
    /// u(px, py) = uo + dudx·px + dudy·py at pixel centre (px, py); likewise v.
    float uo, dudx, dudy, vo, dvdx, dvdy;
    int tu0, tv0, tu1, tv1;  ///< texel rectangle sampling stays inside (inclusive)
    bool flat;               ///< the texel rectangle is one colour: drawn as a fill of `flatColor`
    uint32_t flatColor;      ///< premultiplied texel × colour
    bool soft;               ///< the picture's texture has soft detail (Texture2D::setSoftDetail)
};

/// Makes the command of a quad with corners `pos` in frame pixels (bl, br, tl, tr) and texel coordinates
/// `uv`, for a frame of width × height pixels; `z`, `seq` and `clip` are left for the caller (`soft` is
/// false: the caller sets it from the texture it was given). False when
/// the quad draws nothing (clear, empty, off the frame, or a texture mapping that does not solve).
bool makeCommand(const Texture2D* texture, const Vec2 pos[4], const Vec2 uv[4], Color4B color,
                 BlendMode blend, int width, int height, Command& out);

/// The colour premultiplied by its alpha, packed r in the low byte.
uint32_t packPremultiplied(Color4B c);

/// Whether two commands cover and sample the same (z, submission order and clip aside).
bool sameShape(const Command& a, const Command& b);

inline bool near(float a, float b) {
    return std::fabs(a - b) < 1e-3f;
}

/// 16.16 fixed point, rounded, clamped to ±32000.
inline int toFixed(float f) {
    f = std::clamp(f, -32000.f, 32000.f) * 65536.f;
    return static_cast<int>(f + (f >= 0 ? 0.5f : -0.5f));
}

/// 16.16 texel coordinates of the centre of pixel (x, y), shifted by half a texel so that the integer part
/// is the top-left texel of its 2 × 2 footprint. Spans and kept filtered rows both start from here, so a
/// kept row matches a span exactly when their starting coordinates are equal.
inline void texelOrigin(const Command& c, int x, int y, int& u, int& v) {
    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
    u = toFixed(c.uo + c.dudx * px + c.dudy * py - 0.5f);
    v = toFixed(c.vo + c.dvdx * px + c.dvdy * py - 0.5f);
}

/// The 16.16 steps of the texel coordinates from one pixel of a row to the next. An axis-aligned picture
/// steps v by nothing along a row (its rows are filtered as rows).
inline int stepU(const Command& c) {
    return toFixed(c.dudx);
}
inline int stepV(const Command& c) {
    return c.axisAligned && near(c.dvdx, 0) ? 0 : toFixed(c.dvdx);
}

}  // namespace engine::raster
