#include "game/board/WordPathPiece.h"

#include <cmath>

#include "engine/render/Renderer.h"

using namespace engine;

namespace {

constexpr float kStartRing = 1.6f;  // radius of the first tile's ring, in line widths
constexpr int kRingSides = 8;

// A solid quad along a -> b, `halfWidth` to each side.
void drawSegment(Renderer* renderer, const AffineTransform& toWorld, Vec2 a, Vec2 b, float halfWidth,
                 Color4B color, float globalZ) {
    const Vec2 d = b - a;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length <= 0) return;
    const Vec2 n(-d.y / length * halfWidth, d.x / length * halfWidth);
    const QuadVertex corners[4] = {{toWorld.apply(a - n), {}},
                                   {toWorld.apply(b - n), {}},
                                   {toWorld.apply(a + n), {}},
                                   {toWorld.apply(b + n), {}}};
    renderer->drawQuad(nullptr, corners, color, BlendMode::NORMAL, globalZ);
}

// A round-looking joint: a square and the same square turned by 45 degrees.
void drawJoint(Renderer* renderer, const AffineTransform& toWorld, Vec2 c, float side, Color4B color,
               float globalZ) {
    renderer->drawRect(Rect(c.x - side / 2, c.y - side / 2, side, side), toWorld, color, BlendMode::NORMAL,
                       globalZ);
    const float r = side / std::sqrt(2.0f);
    const QuadVertex corners[4] = {{toWorld.apply(c + Vec2(0, -r)), {}},
                                   {toWorld.apply(c + Vec2(r, 0)), {}},
                                   {toWorld.apply(c + Vec2(-r, 0)), {}},
                                   {toWorld.apply(c + Vec2(0, r)), {}}};
    renderer->drawQuad(nullptr, corners, color, BlendMode::NORMAL, globalZ);
}

}  // namespace

void WordPathPiece::setLinks(Vec2 toPrevious, Vec2 toNext, bool first) {
    shown_ = true;
    toPrevious_ = toPrevious;
    toNext_ = toNext;
    first_ = first;
}

void WordPathPiece::clearLinks() {
    shown_ = false;
    first_ = false;
    toPrevious_ = toNext_ = Vec2::ZERO;
}

void WordPathPiece::draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t /*flags*/) {
    // A tile alone has no line to join: its overlay says enough.
    if (!renderer || !shown_ || (toPrevious_ == Vec2::ZERO && toNext_ == Vec2::ZERO)) return;
    const Size size = getContentSize();
    const float side = std::min(size.width, size.height);
    if (side <= 0) return;
    const float width = side * kWidthShare;
    const Color4B color(kColor.r, kColor.g, kColor.b,
                        static_cast<uint8_t>(kColor.a * getDisplayedOpacity() / 255));
    const float z = getGlobalZOrder();
    const Vec2 centre(size.width / 2, size.height / 2);
    for (Vec2 step : {toPrevious_, toNext_}) {
        if (step == Vec2::ZERO) continue;
        // Half way to the neighbour's centre: this tile's edge, or its corner for a diagonal step.
        const Vec2 end(centre.x + step.x * size.width / 2, centre.y + step.y * size.height / 2);
        drawSegment(renderer, nodeToWorld, centre, end, width / 2, color, z);
    }
    drawJoint(renderer, nodeToWorld, centre, width, color, z);
    if (!first_) return;
    // Where the word starts: a ring around the first tile's centre.
    const float r = width * kStartRing;
    for (int k = 0; k < kRingSides; ++k) {
        const float a0 = kPi * (2.0f * static_cast<float>(k) + 1) / kRingSides;
        const float a1 = a0 + 2 * kPi / kRingSides;
        drawSegment(renderer, nodeToWorld, centre + Vec2(r * std::cos(a0), r * std::sin(a0)),
                    centre + Vec2(r * std::cos(a1), r * std::sin(a1)), width / 4, color, z);
    }
}
