#include "engine/render/RenderCommand.h"

#include <algorithm>

#include "engine/render/RowKernels.h"
#include "engine/render/Texture2D.h"

namespace engine::raster {

namespace {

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

uint32_t packPremultiplied(Color4B c) {
    uint32_t a = c.a;
    auto m = [a](uint32_t v) { return (v * a + 127) / 255; };
    return m(c.r) | (m(c.g) << 8) | (m(c.b) << 16) | (a << 24);
}

bool makeCommand(const Texture2D* texture, const Vec2 pos[4], const Vec2 uv[4], Color4B color,
                 BlendMode blend, int width, int height, Command& c) {
    if (color.a == 0 && blend == BlendMode::NORMAL) return false;
    if (texture && (texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0)) return false;
    for (int i = 0; i < 4; ++i) {
        c.x[i] = pos[i].x;
        c.y[i] = pos[i].y;
    }
    c.tex = texture;
    c.color = packPremultiplied(color);
    c.straight = color;
    c.blend = blend;

    float minX = std::min({c.x[0], c.x[1], c.x[2], c.x[3]}),
          maxX = std::max({c.x[0], c.x[1], c.x[2], c.x[3]});
    float minY = std::min({c.y[0], c.y[1], c.y[2], c.y[3]}),
          maxY = std::max({c.y[0], c.y[1], c.y[2], c.y[3]});
    if (!(maxX > minX) || !(maxY > minY)) return false;  // empty, or NaN
    auto first = [](float lo) { return static_cast<int>(std::ceil(lo - 0.5f)); };
    c.bx0 = std::max(0, first(std::max(minX, -1e6f)));
    c.by0 = std::max(0, first(std::max(minY, -1e6f)));
    c.bx1 = std::min(width, first(std::min(maxX, 1e6f)));
    c.by1 = std::min(height, first(std::min(maxY, 1e6f)));
    if (c.bx0 >= c.bx1 || c.by0 >= c.by1) return false;  // off screen or smaller than a pixel centre

    c.axisAligned =
        (near(c.x[0], c.x[2]) && near(c.x[1], c.x[3]) && near(c.y[0], c.y[1]) && near(c.y[2], c.y[3])) ||
        (near(c.x[0], c.x[1]) && near(c.x[2], c.x[3]) && near(c.y[0], c.y[2]) && near(c.y[1], c.y[3]));
    c.oneToOne = false;
    c.uo = c.dudx = c.dudy = c.vo = c.dvdx = c.dvdy = 0;
    c.tu0 = c.tv0 = c.tu1 = c.tv1 = 0;
    c.offU = c.offV = 0;
    c.flat = false;
    c.flatColor = 0;
    c.soft = false;
    if (!texture) return true;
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
    if (std::fabs(bestDet) < 1e-6f) return false;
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
        c.flatColor = kernels::modulate(
            texture->getTexels()[static_cast<size_t>(c.tv0) * texture->getPixelsWide() + c.tu0], c.color);
    }
    return true;
}

bool sameShape(const Command& a, const Command& b) {
    for (int i = 0; i < 4; ++i)
        if (a.x[i] != b.x[i] || a.y[i] != b.y[i]) return false;
    return a.tex == b.tex && a.color == b.color && a.axisAligned == b.axisAligned && a.bx0 == b.bx0 &&
           a.by0 == b.by0 && a.bx1 == b.bx1 && a.by1 == b.by1 && a.uo == b.uo && a.dudx == b.dudx &&
           a.dudy == b.dudy && a.vo == b.vo && a.dvdx == b.dvdx && a.dvdy == b.dvdy && a.tu0 == b.tu0 &&
           a.tv0 == b.tv0 && a.tu1 == b.tu1 && a.tv1 == b.tv1 && a.soft == b.soft;
}

}  // namespace engine::raster
