/*
 * Places nodes against the visible screen by working in world space and converting the result back
 * into the parent's space. Each public method records the node's design values once, then passes a
 * placement closure to keep, which runs it at once and again from a per-frame schedule when the
 * geometry changes. The closures compute from the recorded values, not from the last result, so
 * repeated runs do not add up.
 */
#include "game/ui/ScreenEdges.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Node.h"
#include "game/core/GMConstants.h"

using namespace engine;

namespace {

// Without a view the version stays 0, so it gives no reason to place again.
uint64_t geometryVersion() {
    GLView* view = Director::getInstance()->getOpenGLView();
    return view ? view->getGeometryVersion() : 0;
}

AffineTransform parentToWorld(const Node* node) {
    return node->getParent() ? node->getParent()->getNodeToWorldTransform() : AffineTransform::identity();
}

// Exact comparison is enough here: an unmoved parent yields the same numbers, and a needless
// difference costs just one more placement.
bool sameTransform(const AffineTransform& a, const AffineTransform& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

// A world point in the node's parent space.
Vec2 inParent(const Node* node, Vec2 world) {
    return parentToWorld(node).inverted().apply(world);
}

// Runs `place` now and again in any frame where the screen's geometry (or, with `followParent`, the
// parent's place) has changed since.
void keep(Node* node, const char* key, bool followParent, std::function<void()> place) {
    // The first placement runs before scheduling, so the node is already right in its first frame.
    // The closure holds its own copies of version and parent, hence mutable, and updates them
    // before placing again.
    place();
    uint64_t version = geometryVersion();
    AffineTransform parent = parentToWorld(node);
    node->schedule(
        [node, followParent, place = std::move(place), version, parent](float) mutable {
            const uint64_t nowVersion = geometryVersion();
            const AffineTransform nowParent = parentToWorld(node);
            if (nowVersion == version && (!followParent || sameTransform(nowParent, parent))) return;
            version = nowVersion;
            parent = nowParent;
            place();
        },
        key);
}

// Keeps `node` at its design place shifted by the distance between a design edge and the screen's.
void pin(Node* node, bool top) {
    if (!node) return;
    // The world position at the time of the call becomes the design place, so the node must
    // already have its parent and its design position.
    const Vec2 design =
        node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition()) : node->getPosition();
    keep(node, top ? "screen_edges_top" : "screen_edges_bottom", false, [node, design, top] {
        const Rect v = ScreenEdges::visibleRect();
        // With a visible area from y = -140 to 1420, the top shift is 1420 - 1280 = 140 and the
        // bottom shift is -140.
        const float shift = top ? v.getMaxY() - kDesignHeight : v.getMinY();
        node->setPosition(inParent(node, design + Vec2(0, shift)));
    });
}

}  // namespace

Rect ScreenEdges::visibleRect() {
    // Without a view (some tests) the screen is the design.
    const Rect v = Director::getInstance()->getVisibleRect();
    return v.size.width > 0 && v.size.height > 0 ? v : Rect(0, 0, kDesignWidth, kDesignHeight);
}

void ScreenEdges::pinTop(Node* node) {
    pin(node, true);
}

void ScreenEdges::pinBottom(Node* node) {
    pin(node, false);
}

void ScreenEdges::cover(Node* node) {
    if (!node) return;
    // The scale set before the call is the base that each run multiplies, so enlargements do not
    // compound.
    const float baseX = node->getScaleX(), baseY = node->getScaleY();
    keep(node, "screen_edges_cover", false, [node, baseX, baseY] {
        const Rect v = visibleRect();
        const Size size = node->getContentSize();
        node->setPosition(inParent(node, Vec2(v.getMidX(), v.getMidY())));
        // An empty picture is centred but not scaled, which avoids dividing by zero.
        if (size.width <= 0 || size.height <= 0) return;
        // The larger ratio wins so both directions are covered, and 1 keeps the picture from
        // shrinking. A 720 × 1280 picture at scale 1 on a 720 × 1560 screen gets k = 1560 / 1280,
        // about 1.22.
        const float k =
            std::max({1.f, v.size.width / (size.width * baseX), v.size.height / (size.height * baseY)});
        node->setScale(baseX * k, baseY * k);
    });
}

void ScreenEdges::spanWidth(Node* node) {
    if (!node) return;
    const float baseX = node->getScaleX();
    keep(node, "screen_edges_span", false, [node, baseX] {
        const Rect v = visibleRect();
        const float width = node->getContentSize().width * baseX;
        node->setPositionX(inParent(node, Vec2(v.getMidX(), 0)).x);
        // A 720 wide strip at scale 1 on a 960 wide screen gets 960 / 720, about 1.33; a strip
        // that is wide enough, or has no width, returns to its base scale.
        node->setScaleX(width > 0 && v.size.width > width ? baseX * v.size.width / width : baseX);
    });
}

void ScreenEdges::stretchHeight(Node* node) {
    if (!node) return;
    const Size size = node->getContentSize();
    const float bottom = (node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition())
                                            : node->getPosition())
                             .y -
                         node->getAnchorPoint().y * size.height;
    // Here above is the gap under the node and below the gap over it. A list with its bottom at
    // 100 and height 1000 has gaps of 100 and 180; on a screen from -140 to 1420 it becomes 1560 -
    // 280 = 1280 high, from -40 to 1240.
    const float above = bottom, below = kDesignHeight - (bottom + size.height);  // the design's margins
    keep(node, "screen_edges_stretch", false, [node, above, below] {
        const Rect v = visibleRect();
        const float height = std::max(0.f, v.size.height - above - below);
        node->setContentSize({node->getContentSize().width, height});
        // The anchor share of the new height is added because the position refers to the anchor
        // point, not the bottom edge.
        const float y = v.getMinY() + above + node->getAnchorPoint().y * height;
        node->setPositionY(inParent(node, Vec2(0, y)).y);
    });
}

void ScreenEdges::fill(LayerColor* layer) {
    if (!layer) return;
    // Follows the parent too, since the layer must stay on the screen while its parent moves.
    keep(layer, "screen_edges_fill", true, [layer] {
        const Rect v = visibleRect();
        layer->setPosition(inParent(layer, v.origin));
        layer->setContentSize(v.size);
    });
}
