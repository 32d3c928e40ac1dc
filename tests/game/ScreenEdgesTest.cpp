// ScreenEdges on screens of several shapes: pinned strips on the screen's edges, backgrounds over it,
// lists between its edges, backdrops over it wherever their parent stands; all following a resize.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/director/HeadlessGLView.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "game/ui/ScreenEdges.h"
#include "tests/game/GameTestEnv.h"

using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// The nodes belong to the scene tree, so these pointers hold only while the scene lives.
struct Placed {
    engine::Node* top;         // a strip anchored at its top, at (360, 1280)
    engine::Node* button;      // 40 points above the bottom, at (90, 40)
    engine::Node* background;  // 960 × 1760, centred
    engine::Node* strip;       // 960 × 96, centred, for spanWidth
    engine::Node* list;        // 600 × 1100 from y = 50 (anchor at its bottom)
    engine::LayerColor* backdrop;
};

Placed place(engine::Scene* scene, engine::Node* dialog) {
    auto node = [](Size size, Vec2 anchor, Vec2 at) {
        engine::Node* n = engine::Node::create();
        n->setContentSize(size);
        n->setAnchorPoint(anchor);
        n->setPosition(at);
        return n;
    };
    // The values are matched to the fields of Placed by position, so their order must follow the
    // struct.
    Placed p{node({960, 100}, {0.5f, 1}, {360, 1280}),
             node({80, 80}, {0.5f, 0.5f}, {90, 40}),
             node({960, 1760}, {0.5f, 0.5f}, {360, 640}),
             node({960, 96}, {0.5f, 1}, {360, 1280}),
             node({600, 1100}, {0.5f, 0}, {360, 50}),
             engine::LayerColor::create(engine::Color4B(0, 0, 0, 200), 800, 1380)};
    for (engine::Node* n : {p.top, p.button, p.background, p.strip, p.list}) scene->addChild(n);
    dialog->addChild(p.backdrop);
    // The positions given above are design positions on a 720 × 1280 screen, and each call keeps
    // the gap they imply. The button at y = 40, for example, stays 40 above the visible bottom
    // wherever that edge lies.
    ScreenEdges::pinTop(p.top);
    ScreenEdges::pinBottom(p.button);
    ScreenEdges::cover(p.background);
    ScreenEdges::spanWidth(p.strip);
    ScreenEdges::stretchHeight(p.list);
    ScreenEdges::fill(p.backdrop);
    return p;
}

// A bounding box is in the parent's coordinates, so its origin is converted to world space. The
// size is taken over unchanged, which is right only while no ancestor is scaled or rotated.
Rect worldBox(const engine::Node* n) {
    const Rect b = n->getBoundingBox();
    return n->getParent() ? Rect(n->getParent()->convertToWorldSpace(b.origin), b.size) : b;
}

}  // namespace

TEST(ScreenEdges, StripsKeepToTheEdgesBackgroundsAndBackdropsCoverTheScreen) {
    struct Case {
        Size frame;
        // In design points: the frame is divided by the smaller of its two ratios to 720 × 1280,
        // and the surplus is split evenly. For 1080 × 2340 that ratio is 1.5, giving 720 × 1560
        // with 140 extra below and above.
        Rect visible;
        // Pictures grow when the screen exceeds them but never shrink below 1. A height of 1920
        // over 1760 gives 1.0909, and a width of 2275.5556 over 960 gives 2.3704. The strip
        // depends on the width alone.
        float coverScale, stripScale;
    } cases[] = {
        {{720, 1280}, {0, 0, 720, 1280}, 1, 1},
        {{1080, 2340}, {0, -140, 720, 1560}, 1, 1},       // a taller phone: more above and below
        {{1536, 2048}, {-120, 0, 960, 1280}, 1, 1},       // a tablet: more left and right
        {{720, 1920}, {0, -320, 720, 1920}, 1.0909f, 1},  // taller than the pictures are drawn for
        {{1600, 900}, {-777.9556f, 0, 2275.5556f, 1280}, 2.3704f, 2.3704f},  // a landscape window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame.width);
        // Built anew for each case, since the harness takes its frame size when constructed.
        GameTestEnv env;
        engine::testing::Harness h(c.frame);
        engine::Scene* scene = engine::Scene::create();
        h.runWithScene(scene);
        engine::Node* dialog = engine::Node::create();
        dialog->setPosition(900, 640);  // sliding in from the right
        scene->addChild(dialog);
        const Placed p = place(scene, dialog);
        // The dialog moves after its backdrop was placed, so a backdrop positioned once for x =
        // 900 would now lie off the screen; the next step must correct it.
        dialog->setPosition(360, 640);
        h.step();
        const Rect v = ScreenEdges::visibleRect();
        EXPECT_NEAR(v.origin.x, c.visible.origin.x, 1e-3);
        EXPECT_NEAR(v.origin.y, c.visible.origin.y, 1e-3);
        EXPECT_NEAR(v.size.height, c.visible.size.height, 1e-3);

        EXPECT_NEAR(worldBox(p.top).getMaxY(), v.getMaxY(), 1e-3);
        EXPECT_NEAR(p.top->getPositionX(), 360, 1e-3);
        EXPECT_NEAR(p.button->getPositionY(), v.getMinY() + 40, 1e-3);
        EXPECT_NEAR(p.button->getPositionX(), 90, 1e-3);  // design positions stay across
        EXPECT_NEAR(p.background->getScaleX(), c.coverScale, 1e-3);
        const Rect bg = worldBox(p.background);
        EXPECT_LE(bg.getMinX(), v.getMinX() + 1e-3);
        EXPECT_GE(bg.getMaxX(), v.getMaxX() - 1e-3);
        EXPECT_LE(bg.getMinY(), v.getMinY() + 1e-3);
        EXPECT_GE(bg.getMaxY(), v.getMaxY() - 1e-3);
        EXPECT_NEAR(p.strip->getScaleX(), c.stripScale, 1e-3);
        // Only the width is stretched, so a strip keeps its height even on a wide screen.
        EXPECT_NEAR(p.strip->getScaleY(), 1, 1e-3);
        EXPECT_NEAR(worldBox(p.list).getMinY(), v.getMinY() + 50, 1e-3);
        // In the design the list runs from 50 to 1150, which is 130 below the top at 1280. Both
        // gaps are kept and the height takes up the difference.
        EXPECT_NEAR(worldBox(p.list).getMaxY(), v.getMaxY() - 130, 1e-3);
        // The backdrop followed its dialog to the middle and lies over the whole screen.
        const Rect back = worldBox(p.backdrop);
        EXPECT_NEAR(back.origin.x, v.origin.x, 1e-2);
        EXPECT_NEAR(back.origin.y, v.origin.y, 1e-2);
        EXPECT_NEAR(back.size.width, v.size.width, 1e-2);
        EXPECT_NEAR(back.size.height, v.size.height, 1e-2);
    }
}

TEST(ScreenEdges, PlacementsFollowAResizedWindow) {
    GameTestEnv env;
    engine::testing::Harness h({720, 1280});
    engine::Scene* scene = engine::Scene::create();
    h.runWithScene(scene);
    const Placed p = place(scene, scene);
    h.step();
    EXPECT_NEAR(worldBox(p.top).getMaxY(), 1280, 1e-3);
    // The width still fits at scale 1, so the 320 extra points are split into 160 above and 160
    // below: the top edge moves to 1440 and the bottom to -160.
    h.view()->setFrameSize(720, 1600);  // dragged taller
    h.step();
    EXPECT_NEAR(worldBox(p.top).getMaxY(), 1440, 1e-3);
    EXPECT_NEAR(p.button->getPositionY(), -160 + 40, 1e-3);
    EXPECT_NEAR(worldBox(p.list).size.height, 1100 + 320, 1e-3);
    EXPECT_NEAR(worldBox(p.backdrop).size.height, 1600, 1e-2);
    // Going back must restore the first values exactly, so each placement has to start from the
    // design and not add to the previous adjustment.
    h.view()->setFrameSize(720, 1280);  // and back
    h.step();
    EXPECT_NEAR(worldBox(p.top).getMaxY(), 1280, 1e-3);
    EXPECT_NEAR(p.button->getPositionY(), 40, 1e-3);
    EXPECT_NEAR(worldBox(p.list).size.height, 1100, 1e-3);
}

TEST(ScreenEdges, WithoutAViewTheScreenIsTheDesign) {
    GameTestEnv env;
    // With the director gone there is no view to ask, and visibleRect() falls back to the design
    // size.
    engine::Director::destroyInstance();
    EXPECT_EQ(ScreenEdges::visibleRect(), Rect(0, 0, 720, 1280));
    // Opened before the node is created, so the autoreleased node is let go at the end of this
    // test.
    engine::AutoreleasePool pool;
    engine::Node* top = engine::Node::create();
    top->setPosition(360, 1200);
    ScreenEdges::pinTop(top);
    EXPECT_EQ(top->getPosition(), Vec2(360, 1200));
    ScreenEdges::pinTop(nullptr);  // nothing to place
    ScreenEdges::fill(nullptr);
    // No director instance is left behind for the next test.
    engine::Director::destroyInstance();
}
