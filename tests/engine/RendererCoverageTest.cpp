// Which pixels a turning quad covers: those whose centre lies between the row's two edge crossings. The
// renderer works out once per quad which edges bound which rows and finds several rows' spans before
// drawing them; the pixels must be those of intersecting every edge with every row, also where corners
// and edges land exactly on pixel centres, for triangles, crossed quads and a corner that is not a number.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

using namespace engine;

namespace {

constexpr int kW = 64, kH = 56;

// The clip rectangle some quads are drawn in: rows start part-way down a quad and spans are cut.
constexpr int kClipX0 = 7, kClipY0 = 9, kClipX1 = 50, kClipY1 = 43;

struct Quad {
    std::string name;
    float x[4], y[4];  // bl, br, tl, tr in frame rows (y down)
};

// Covered pixels of one quad by testing each edge on each row, cut to its pixel bounds and the frame (and
// the clip rectangle when `clipped`).
std::vector<uint8_t> referenceCoverage(const Quad& q, bool clipped, int64_t& count) {
    std::vector<uint8_t> cover(static_cast<size_t>(kW) * kH, 0);
    count = 0;
    const float minX = std::min({q.x[0], q.x[1], q.x[2], q.x[3]}),
                maxX = std::max({q.x[0], q.x[1], q.x[2], q.x[3]});
    const float minY = std::min({q.y[0], q.y[1], q.y[2], q.y[3]}),
                maxY = std::max({q.y[0], q.y[1], q.y[2], q.y[3]});
    if (!(maxX > minX) || !(maxY > minY)) return cover;
    auto first = [](float lo) { return static_cast<int>(std::ceil(lo - 0.5f)); };
    const int bx0 = std::max(clipped ? kClipX0 : 0, first(minX)),
              by0 = std::max(clipped ? kClipY0 : 0, first(minY));
    const int bx1 = std::min(clipped ? kClipX1 : kW, first(maxX)),
              by1 = std::min(clipped ? kClipY1 : kH, first(maxY));
    static constexpr int kEdges[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    for (int y = by0; y < by1; ++y) {
        const float yc = static_cast<float>(y) + 0.5f;
        float lo = 1e30f, hi = -1e30f;
        for (const auto& e : kEdges) {
            const float ya = q.y[e[0]], yb = q.y[e[1]];
            if ((ya <= yc && yc < yb) || (yb <= yc && yc < ya)) {
                const float xa = q.x[e[0]], xb = q.x[e[1]];
                const float xi = xa + (yc - ya) * (xb - xa) / (yb - ya);
                lo = std::min(lo, xi);
                hi = std::max(hi, xi);
            }
        }
        if (hi <= lo) continue;
        const int x0 = std::max(bx0, first(lo)), x1 = std::min(bx1, first(hi));
        for (int x = x0; x < x1; ++x) cover[static_cast<size_t>(y) * kW + x] = 1, ++count;
    }
    return cover;
}

// A square of side `side` about (cx, cy) turned by `degrees`.
Quad turned(std::string name, float cx, float cy, float side, float degrees) {
    const float a = degrees * 3.14159265f / 180.f, c = std::cos(a) * side / 2, s = std::sin(a) * side / 2;
    return {std::move(name),
            {cx - c + s, cx + c + s, cx - c - s, cx + c - s},
            {cy + s + c, cy - s + c, cy + s - c, cy - s - c}};
}

}  // namespace

TEST(RendererCoverageTest, TurningQuadsCoverThePixelsEveryEdgeTestGives) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Quad> quads = {
        // Corners on pixel centres: rows through a corner and edges through centres.
        {"diamond on centres", {20.5f, 30.5f, 10.5f, 20.5f}, {40.5f, 30.5f, 30.5f, 20.5f}},
        {"parallelogram on centres", {5.5f, 25.5f, 15.5f, 35.5f}, {30.5f, 30.5f, 10.5f, 10.5f}},
        {"leaning on centres", {10.5f, 30.5f, 14.5f, 34.5f}, {40.5f, 36.5f, 20.5f, 16.5f}},
        {"corners on row edges", {8.f, 28.f, 12.f, 32.f}, {41.f, 37.f, 21.f, 17.f}},
        // Two corners at one height, one of them a point: triangles.
        {"triangle", {10.3f, 40.7f, 25.2f, 25.2f}, {45.5f, 45.5f, 12.5f, 12.5f}},
        {"triangle on its point", {25.5f, 25.5f, 5.25f, 50.75f}, {50.5f, 50.5f, 8.5f, 20.5f}},
        // Edges that cross (the rows between the crossing and the corners meet four edges).
        {"crossed", {6.25f, 50.5f, 50.5f, 6.25f}, {48.5f, 40.25f, 8.5f, 16.75f}},
        {"crossed on centres", {10.5f, 40.5f, 40.5f, 10.5f}, {40.5f, 40.5f, 10.5f, 10.5f}},
        // Past the frame's edges on every side.
        {"over the frame", {-20.3f, 70.1f, -5.7f, 84.2f}, {80.6f, 60.2f, -10.4f, -30.9f}},
        // A corner whose height is not a number: its two edges never cross a row.
        {"unknown corner", {10.f, 40.f, 25.f, 40.f}, {12.f, nan, 44.f, 10.f}},
        // Thinner than a pixel.
        {"sliver", {10.2f, 50.7f, 10.6f, 51.1f}, {30.3f, 20.8f, 30.1f, 20.6f}},
        // Corners closer in height than a row: a row's centre passes several of them at once.
        {"corners within a row", {10.2f, 40.7f, 12.4f, 42.9f}, {30.45f, 30.52f, 30.48f, 30.55f}},
        {"kite", {30.3f, 45.1f, 15.2f, 30.6f}, {40.2f, 20.55f, 20.7f, 20.6f}},
        // A tip exactly on a pixel centre.
        {"tip on a centre", {30.5f, 31.6f, 29.4f, 30.5f}, {20.5f, 21.6f, 21.6f, 22.7f}},
    };
    for (int k = 0; k < 48; ++k) {
        const float cx = 20.f + static_cast<float>(k % 7) * 3.37f,
                    cy = 18.f + static_cast<float>(k % 5) * 4.11f;
        quads.push_back(turned("turned " + std::to_string(k),
                               cx + (k % 4 == 0 ? 0.5f - std::fmod(cx, 1.f) : 0.f), cy,
                               4.f + static_cast<float>(k % 6) * 6.5f, static_cast<float>(k) * 7.5f));
    }
    Renderer r(kW, kH);
    r.setFrameReuse(false);
    for (const Quad& q : quads)
        for (bool clipped : {false, true}) {
            SCOPED_TRACE(q.name + (clipped ? ", clipped" : ""));
            r.beginFrame(AffineTransform::identity());
            if (clipped) {
                r.beginClip(1, false, 0);
                const QuadVertex box[4] = {{{kClipX0, kClipY0}, {}},
                                           {{kClipX1, kClipY0}, {}},
                                           {{kClipX0, kClipY1}, {}},
                                           {{kClipX1, kClipY1}, {}}};
                r.drawQuad(nullptr, box, Color4B::WHITE);
                r.beginClipContent();
            }
            QuadVertex v[4];
            for (int i = 0; i < 4; ++i) v[i].pos = Vec2(q.x[i], q.y[i]);
            r.drawQuad(nullptr, v, Color4B::WHITE);
            if (clipped) r.endClip();
            r.endFrame();
            int64_t count = 0;
            const std::vector<uint8_t> cover = referenceCoverage(q, clipped, count);
            EXPECT_EQ(r.stats().pixels, count);
            EXPECT_GT(count, 0);
            int wrong = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const uint8_t red = r.pixels()[(static_cast<size_t>(y) * kW + x) * 4];
                    if ((red == 255) != (cover[static_cast<size_t>(y) * kW + x] == 1) && wrong++ < 4)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                }
            EXPECT_EQ(wrong, 0);
        }
}

// Edge crossings far outside the frame: a quad whose corners lie billions of pixels away still covers the
// pixels its edges enclose (crossings beyond any int are cut to the frame's reach before they become pixel
// columns), turned either way.
TEST(RendererCoverageTest, HugeTurningQuadsCoverTheFrame) {
    constexpr int kSide = 64;
    for (float halfSize : {3e9f, 4e12f, 1e30f})
        for (float degrees : {30.f, -30.f, 61.f}) {
            SCOPED_TRACE(std::to_string(halfSize) + " at " + std::to_string(degrees));
            const Quad q = turned("huge", kSide / 2.f, kSide / 2.f, 2 * halfSize, degrees);
            Renderer r(kSide, kSide);
            r.setFrameReuse(false);
            r.beginFrame(AffineTransform::identity());
            QuadVertex v[4];
            for (int i = 0; i < 4; ++i) v[i].pos = Vec2(q.x[i], q.y[i]);
            r.drawQuad(nullptr, v, Color4B::WHITE);
            r.endFrame();
            EXPECT_EQ(r.stats().pixels, kSide * kSide);
            int painted = 0;
            for (int i = 0; i < kSide * kSide; ++i) painted += r.pixels()[static_cast<size_t>(i) * 4] == 255;
            EXPECT_EQ(painted, kSide * kSide);
        }
}
