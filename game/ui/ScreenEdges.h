#pragma once
// ScreenEdges: places what belongs to the screen rather than to the 720 × 1280 design.
//
// The design is scaled uniformly and centred (GLView's EXPAND policy), so a screen of another shape
// shows design space beyond the design area: a taller phone above and below it, a tablet left and right
// (Director::getVisibleRect). Everything keeps its design position except what these place:
//  - backgrounds cover the whole screen (their pictures are drawn larger than the design for it, from
//    4:3 to 22:9; only a screen beyond that enlarges them);
//  - strips and bars reach the left and right edges;
//  - the top strip, the header and the bottom bar (with what stands on them) keep to the top or bottom
//    edge: they keep their design distance from the design area's edge, measured from the screen's;
//  - a list under a header reaches down to the bottom edge and up to the header;
//  - dialog backdrops and veils fill the screen wherever their parent stands.
// Each placement follows the screen when its shape changes (a resized window) and, for fills, when the
// parent moves (a dialog sliding in); it runs as a per-frame schedule of the node, so it pauses and ends
// with the node. Call them after adding the node to its parent; the parent must not be scaled or turned
// (a scene, a full-screen layer, a dialog).

namespace engine {
class LayerColor;
class Node;
struct Rect;
}  // namespace engine

class ScreenEdges {
  public:
    /// The visible area in design points (the whole screen; the design area without a view).
    static engine::Rect visibleRect();

    /// Moves `node` with the screen's top edge (it stays as far below it as it was below y = 1280).
    static void pinTop(engine::Node* node);
    /// Moves `node` with the screen's bottom edge (as far above it as it was above y = 0).
    static void pinBottom(engine::Node* node);
    /// Centres a background picture on the screen, enlarged uniformly only as far as the screen is
    /// larger than the picture.
    static void cover(engine::Node* node);
    /// Centres a strip or bar horizontally on the screen, stretched sideways only as far as the screen
    /// is wider than the picture.
    static void spanWidth(engine::Node* node);
    /// Stretches `node` (a list) between the screen's top and bottom edges: it keeps its design distances
    /// from the design area's top and bottom, measured from the screen's; its content size grows.
    static void stretchHeight(engine::Node* node);
    /// Sizes and places a colour layer over the whole screen, in its parent's space.
    static void fill(engine::LayerColor* layer);
};
