/*
 * Drives the director through a harness, frame by frame, and checks scene changes, timed
 * transitions, the mapping between frame pixels and design points, the drawing switch, and
 * teardown. A scene class writes its life-cycle calls to a journal shared between scenes, so a
 * test can compare the exact order of calls across them, and its static count of live instances
 * shows when scenes are freed. Asking for a replacement merely notes it; the change happens at the
 * next frame boundary, so the tests step the harness before they look for the new scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/director/HeadlessGLView.h"
#include "engine/director/TransitionScene.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/event/Touch.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

// A scene that journals its life cycle and counts live instances.
class JournalScene : public Scene {
  public:
    ENGINE_CREATE_FUNC(JournalScene)
    static inline int alive = 0;
    // Null means silent: note() skips a scene without a journal, so a test that just counts
    // instances can leave this unset. The vector is not owned and must outlive the scene, because
    // exit calls still write to it at teardown.
    std::vector<std::string>* journal = nullptr;
    std::string label;

    // Like the other overrides here, it writes its entry before calling the base, so whatever the
    // base call sets off is recorded after it.
    void onEnter() override {
        note("enter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("enterDone");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("exitStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        Scene::onExit();
    }
    // The count is shared by the whole test program, so a scene leaked by one test would upset the
    // numbers in the next.
    ~JournalScene() override { --alive; }

  protected:
    JournalScene() { ++alive; }
    void note(const char* what) {
        if (journal) journal->push_back(label + ":" + what);
    }
};

// The journal and label are set after create() has returned, so nothing that happens during
// creation is recorded.
JournalScene* journalScene(std::vector<std::string>* journal, const std::string& label) {
    auto* s = JournalScene::create();
    s->journal = journal;
    s->label = label;
    return s;
}

// A full-screen swallowing touch target that counts the touches that end on it.
int* addTapCounter(Scene* scene, int* counter) {
    // The listener hangs on a layer of its own inside the scene, so it goes away with that scene's
    // tree. The counter is captured by pointer and must outlive the scene.
    Layer* layer = Layer::create();
    scene->addChild(layer);
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    // Claims the touch; without the claim the end callback below would not be called.
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    l->onTouchEnded = [counter](Touch*, Event*) { ++*counter; };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, layer);
    return counter;
}

TEST(DirectorScenes, ReplacingRunsExitAndEnterStopsTheOldSceneAndFreesIt) {
    std::vector<std::string> journal;
    {
        // Sits in an inner block so that teardown has finished before the last check, which
        // expects the running scene b to be freed too.
        Harness h;
        auto* a = journalScene(&journal, "a");
        h.runWithScene(a);
        EXPECT_EQ(h.runningScene(), a);
        int ticks = 0, moves = 0;
        a->schedule([&](float) { ++ticks; }, "tick");
        Node* child = Node::create();
        a->addChild(child);
        // A wait of 0.1 s and then the call, over and over. Twelve frames of 1/60 s make 0.2 s, so
        // the call runs twice.
        child->runAction(RepeatForever::create(
            Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++moves; }))));
        h.step(12);
        EXPECT_EQ(ticks, 12);
        EXPECT_EQ(moves, 2);

        auto* b = journalScene(&journal, "b");
        // Drops the entries from the start of a, so that the comparison below covers the swap
        // alone.
        journal.clear();
        h.director()->replaceScene(b);
        EXPECT_EQ(h.runningScene(), a);  // not before the next frame boundary
        EXPECT_TRUE(journal.empty());
        h.step();
        EXPECT_EQ(h.runningScene(), b);
        EXPECT_EQ(journal, (std::vector<std::string>{"a:exitStart", "a:exit", "b:enter", "b:enterDone"}));
        // The swap comes before the scheduler within the frame; otherwise the old scene's timer
        // would have reached 13 here.
        EXPECT_EQ(ticks, 12);
        EXPECT_EQ(moves, 2);
        EXPECT_EQ(JournalScene::alive, 1);  // a and its tree are gone
        // The endless action cannot finish by itself, so a count of zero shows that leaving the
        // scene removed it.
        EXPECT_EQ(h.director()->getActionManager()->getNumberOfRunningActions(), 0u);
    }
    EXPECT_EQ(JournalScene::alive, 0);
}

TEST(DirectorScenes, TheLastReplacementBeforeTheBoundaryWins) {
    Harness h;
    h.runWithScene(Scene::create());
    auto* b = JournalScene::create();
    auto* c = Scene::create();
    h.director()->replaceScene(b);
    // Takes the place of the waiting b, which is dropped without having entered and is freed by
    // the end of the step.
    h.director()->replaceScene(c);
    h.step();
    EXPECT_EQ(h.runningScene(), c);
    EXPECT_EQ(JournalScene::alive, 0);
}

TEST(DirectorScenes, InputIsDispatchedBeforeTheReplacementOfTheSameFrame) {
    Harness h;
    Scene* a = Scene::create();
    h.runWithScene(a);
    Layer* layer = Layer::create();
    a->addChild(layer);
    int bTicks = 0;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        Scene* b = Scene::create();
        b->scheduleUpdate();
        b->schedule([&](float) { ++bTicks; }, "t");
        h.director()->replaceScene(b);
        return true;
    };
    h.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, layer);
    h.touchDown(10, 10);  // one frame: touch, swap, scheduler
    EXPECT_NE(h.runningScene(), a);
    // One tick shows that b was in place before the scheduler ran in the frame of the touch. If
    // the swap had waited for the next frame, this would be 0.
    EXPECT_EQ(bTicks, 1);
}

TEST(DirectorTransition, MoveInFromTheRightSwapsAfterTheDurationAndDropsTouchesMeanwhile) {
    std::vector<std::string> journal;
    Harness h;
    auto* a = journalScene(&journal, "a");
    h.runWithScene(a);
    int aTaps = 0, bTaps = 0;
    addTapCounter(a, &aTaps);
    auto* b = journalScene(&journal, "b");
    addTapCounter(b, &bTaps);
    journal.clear();

    // The transition is itself a scene wrapped around b. It keeps both scenes alive while it runs,
    // and b becomes the running scene when it is over.
    h.director()->replaceScene(TransitionMoveInR::create(0.5f, b));
    h.step();  // the transition starts at this frame boundary
    EXPECT_TRUE(h.director()->isInTransition());
    // Each scene has had half of its calls: a's exit and b's enterDone wait for the swap.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:exitStart", "b:enter"}));
    // The design is 720 points wide and 0.5 s is 30 frames, so b moves 24 points a frame and
    // stands at 696 after the first.
    EXPECT_NEAR(b->getPositionX(), 720 - 720 / 30.f, 1e-2);

    h.step(14);  // 0.25 s in: half-way
    EXPECT_NEAR(b->getPositionX(), 360, 1e-2);
    h.tap(300, 300);  // dropped: neither scene acts
    EXPECT_EQ(aTaps + bTaps, 0);

    // The tap took two frames, one for the down and one for the up: 1 + 14 + 2 + 13 = 30.
    h.step(13);  // frame 30: 0.5 s reached, the incoming scene is in place
    // Compared exactly, unlike the positions on the way: the move has to end on 0 with no rounding
    // remainder.
    EXPECT_EQ(b->getPositionX(), 0);
    EXPECT_TRUE(h.director()->isInTransition());
    EXPECT_EQ(JournalScene::alive, 2);
    h.step();  // the swap at the next boundary
    EXPECT_EQ(h.runningScene(), b);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:exitStart", "b:enter", "a:exit", "b:enterDone"}));
    h.step();
    EXPECT_EQ(JournalScene::alive, 1);  // the old scene and the transition are freed

    h.tap(300, 300);
    EXPECT_EQ(aTaps, 0);
    EXPECT_EQ(bTaps, 1);
}

TEST(DirectorTransition, AReplacementDuringTheTransitionEndsBothScenes) {
    std::vector<std::string> journal;
    Harness h;
    h.runWithScene(journalScene(&journal, "a"));
    h.director()->replaceScene(TransitionMoveInR::create(0.5f, journalScene(&journal, "b")));
    h.step(10);
    auto* c = journalScene(&journal, "c");
    journal.clear();
    h.director()->replaceScene(c);
    h.step(2);
    EXPECT_EQ(h.runningScene(), c);
    // When the transition began, a got its exitStart and b its enter, both before the journal was
    // cleared. So a is owed just its exit, while b, cut off before its enterDone, still gets both
    // exit calls, and c enters after that.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a:exit", "b:exitStart", "b:exit", "c:enter", "c:enterDone"}));
    EXPECT_EQ(JournalScene::alive, 1);
}

TEST(DirectorTransition, BadArgumentsGiveNoTransition) {
    Harness h;
    // Bad arguments yield null instead of a transition, so a caller has to be ready for null.
    EXPECT_EQ(TransitionMoveInR::create(0.5f, nullptr), nullptr);
    EXPECT_EQ(TransitionMoveInR::create(-1, Scene::create()), nullptr);
    EXPECT_TRUE(h.logs().contains("TransitionScene:"));
}

// One policy and frame size with the expected scales and visible area, plus a single point written
// in both systems. Pixels run down from the top and design points up from the bottom, so y is
// flipped: at 1080 by 1920 the scale is 1.5, and pixel y 480 gives 1280 - 480 / 1.5 = 960.
struct FitCase {
    ResolutionPolicy policy;
    float frameW, frameH;
    float scaleX, scaleY;
    Rect visible;     // design points
    Vec2 frameTouch;  // pixels, y down
    Vec2 design;      // expected design point, y up
};

class ViewFit : public ::testing::TestWithParam<FitCase> {};

// Follows one point along four routes: frame to design, the renderer's transform, the conversion
// back, and a raw touch that ends in a listener. If they drifted apart, a picture would be drawn
// in one place and touched in another.
TEST_P(ViewFit, ConvertsFramePixelsToDesignPointsAndTouchesArriveThere) {
    const FitCase& c = GetParam();
    Harness h({c.frameW, c.frameH}, {720, 1280}, c.policy);
    EXPECT_FLOAT_EQ(h.view()->getScaleX(), c.scaleX);
    EXPECT_FLOAT_EQ(h.view()->getScaleY(), c.scaleY);
    const Rect v = h.director()->getVisibleRect();
    EXPECT_NEAR(v.origin.x, c.visible.origin.x, 1e-3);
    EXPECT_NEAR(v.origin.y, c.visible.origin.y, 1e-3);
    EXPECT_NEAR(v.size.width, c.visible.size.width, 1e-3);
    EXPECT_NEAR(v.size.height, c.visible.size.height, 1e-3);
    const Vec2 d = h.view()->convertFrameToDesign(c.frameTouch);
    EXPECT_NEAR(d.x, c.design.x, 1e-3);
    EXPECT_NEAR(d.y, c.design.y, 1e-3);
    // The renderer's transform and the conversion back agree with it.
    const Vec2 f = h.view()->getDesignToFrameTransform().apply(c.design);
    EXPECT_NEAR(f.x, c.frameTouch.x, 1e-2);
    EXPECT_NEAR(f.y, c.frameTouch.y, 1e-2);
    const Vec2 back = h.view()->convertDesignToFrame(c.design);
    EXPECT_NEAR(back.x, c.frameTouch.x, 1e-2);
    EXPECT_NEAR(back.y, c.frameTouch.y, 1e-2);
    // The visible area's corners are the frame's.
    const Vec2 corner = h.view()->convertDesignToFrame(v.origin);
    // The visible origin is the lower left corner. As pixels run down, that is x 0 and a y equal
    // to the frame height.
    EXPECT_NEAR(corner.x, 0, 1e-2);
    EXPECT_NEAR(corner.y, c.frameH, 1e-2);

    // Through the host path: raw frame pixels in, design points out of the listener.
    Scene* s = Scene::create();
    h.runWithScene(s);
    // A point that no case expects, so a touch that fails to arrive fails the checks.
    Vec2 got{-1, -1};
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        got = t->getLocation();
        return true;
    };
    h.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, s);
    const int id = 3;
    h.view()->handleTouchesBegin(1, &id, &c.frameTouch.x, &c.frameTouch.y);
    h.step();
    EXPECT_NEAR(got.x, c.design.x, 1e-3);
    EXPECT_NEAR(got.y, c.design.y, 1e-3);
}

// Scales each axis on its own: 1440 by 2960 gives 2 across and 2960 / 1280 = 2.3125 up. The
// visible area stays the design, at the price of stretched pictures.
constexpr auto kFit = ResolutionPolicy::EXACT_FIT;
// Uses the smaller axis scale for both. For 1080 by 2340 that is 1.5 rather than 1.83, so 2340 /
// 1.5 = 1560 points are visible, 280 more than the design, with 140 of them below it: the origin's
// y is -140.
constexpr auto kExpand = ResolutionPolicy::EXPAND;
// Margins are rounded to whole pixels, which shows in two rows. At 1600 by 900 the margin (1600 -
// 506.25) / 2 = 546.875 becomes 547, so the middle of the design lies at 547 + 253.125 = 800.125.
// At 721 by 1280 the spare pixel goes wholly to the left, so x runs from -1 to 720.
INSTANTIATE_TEST_SUITE_P(
    Frames, ViewFit,
    ::testing::Values(
        // Stretched: each axis on its own, the visible area is the design.
        FitCase{kFit, 1080, 1920, 1.5f, 1.5f, {0, 0, 720, 1280}, {540, 480}, {360, 960}},
        FitCase{kFit, 1080, 1920, 1.5f, 1.5f, {0, 0, 720, 1280}, {0, 1920}, {0, 0}},
        FitCase{kFit, 1440, 2960, 2, 2960.f / 1280, {0, 0, 720, 1280}, {720, 740}, {360, 960}},
        FitCase{kFit, 1536, 2048, 1536.f / 720, 1.6f, {0, 0, 720, 1280}, {153.6f, 1843.2f}, {72, 128}},
        // Uniform, the design's shape: the same as stretched.
        FitCase{kExpand, 1080, 1920, 1.5f, 1.5f, {0, 0, 720, 1280}, {540, 480}, {360, 960}},
        // Taller phones (19.5:9, 20:9, 22:9): the width limits, the design sits in the middle and the
        // visible area grows above and below it.
        FitCase{kExpand, 1080, 2340, 1.5f, 1.5f, {0, -140, 720, 1560}, {540, 210 + 480}, {360, 960}},
        FitCase{kExpand, 1080, 2340, 1.5f, 1.5f, {0, -140, 720, 1560}, {0, 2340}, {0, -140}},
        FitCase{kExpand, 1440, 3200, 2, 2, {0, -160, 720, 1600}, {1440, 320}, {720, 1280}},
        FitCase{kExpand, 720, 1760, 1, 1, {0, -240, 720, 1760}, {360, 240 + 640}, {360, 640}},
        // A 4:3 tablet: the height limits, the visible area grows left and right.
        FitCase{kExpand, 1536, 2048, 1.6f, 1.6f, {-120, 0, 960, 1280}, {192, 2048}, {0, 0}},
        FitCase{kExpand, 1536, 2048, 1.6f, 1.6f, {-120, 0, 960, 1280}, {0, 0}, {-120, 1280}},
        // A landscape desktop window: far wider than the design.
        // (the design is 506.25 px wide; its left edge on pixel 547)
        FitCase{kExpand,
                1600,
                900,
                900.f / 1280,
                900.f / 1280,
                {-547 * 1280.f / 900, 0, 1600 * 1280.f / 900, 1280},
                {800.125f, 450},
                {360, 640}},
        // Odd sizes: the design area's corners on whole pixels (here 0.5 px rounded to 1).
        FitCase{kExpand, 721, 1280, 1, 1, {-1, 0, 721, 1280}, {1, 1280}, {0, 0}}));

// Counts draw calls so the draw switch can be observed without pixels.
class DrawCounter : public Node {
  public:
    ENGINE_CREATE_FUNC(DrawCounter)
    int draws = 0;
    void draw(Renderer*, const AffineTransform&, uint32_t) override { ++draws; }
};

TEST(DirectorDraw, DrawsEveryFrameOrOnlyWhenNeededWithHooksAfterTheDraw) {
    Harness h;
    h.enableRendering();
    Scene* s = Scene::create();
    h.runWithScene(s);
    auto* counter = DrawCounter::create();
    s->addChild(counter);
    h.step(3);
    EXPECT_EQ(counter->draws, 3);

    // From here a frame is drawn when something asks for it. Nothing in the scene changes, so the
    // next three frames leave the count at 3.
    h.director()->setDrawEveryFrame(false);
    h.step(3);
    EXPECT_EQ(counter->draws, 3);
    int drawsSeenByHook = -1;
    // Adding a hook is itself a reason to draw: the count goes from 3 to 4 although the scene is
    // unchanged.
    h.director()->addAfterDrawHook([&] { drawsSeenByHook = counter->draws; });
    h.step(2);
    EXPECT_EQ(drawsSeenByHook, 4);  // the hook ran after the one needed draw
    EXPECT_EQ(counter->draws, 4);
    // One request is worth one draw, so two frames take the count from 4 to 5.
    h.director()->requestDraw();
    h.step(2);
    EXPECT_EQ(counter->draws, 5);
}

TEST(DirectorLoop, EndSetsTheFlagAndStoppedAnimationFreezesTime) {
    Harness h;
    Scene* s = Scene::create();
    h.runWithScene(s);
    int ticks = 0;
    s->schedule([&](float) { ++ticks; }, "t");
    h.director()->stopAnimation();
    h.step(5);
    EXPECT_EQ(ticks, 0);
    h.director()->startAnimation();
    h.step(5);
    EXPECT_EQ(ticks, 5);
    // The five steps made while stopped are not counted, and neither is setting up the scene.
    EXPECT_EQ(h.director()->getTotalFrames(), 5u);
    // The stopped stretch is not made up for afterwards: the step is still one ordinary frame.
    EXPECT_FLOAT_EQ(h.director()->getDeltaTime(), Harness::kFrameTime);
    EXPECT_FALSE(h.director()->isEnded());
    h.director()->end();
    EXPECT_TRUE(h.director()->isEnded());
}

// Sets up the things that could keep a scene alive past its time: an endless action, a timer, a
// listener and a replacement still waiting. Tearing down the harness has to let go of them all.
TEST(DirectorLoop, DestroyInstanceLeavesNothingBehind) {
    {
        Harness h;
        auto* a = JournalScene::create();
        h.runWithScene(a);
        Node* n = Node::create();
        a->addChild(n);
        n->runAction(RepeatForever::create(RotateBy::create(1, 10)));
        n->schedule([](float) {}, "t");
        auto* l = EventListenerTouchAllAtOnce::create();
        l->onTouchesBegan = [](const std::vector<Touch*>&, Event*) {};
        h.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, n);
        h.director()->replaceScene(JournalScene::create());  // pending at teardown
        // Runs no frame, so the second scene is freed without ever having entered.
        h.step(0);
    }
    EXPECT_EQ(JournalScene::alive, 0);
    // The peek can give null, so the check does not itself bring up a director.
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

}  // namespace
