#include "game/board/WordPathPiece.h"

#include <cmath>

#include "engine/render/Renderer.h"

using namespace engine;

namespace {

constexpr float kFirstJointScale = 2.0f;  // the first tile's joint, against the line's width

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
    if (!renderer || !shown_) return;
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
    drawJoint(renderer, nodeToWorld, centre, first_ ? width * kFirstJointScale : width, color, z);
}
