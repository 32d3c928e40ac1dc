#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/action/Actions.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

struct Fixture : ::testing::Test {
    Harness h;
    Scene* scene = nullptr;
    Node* node = nullptr;
    void SetUp() override {
        scene = Scene::create();
        h.runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
    }
};

using ActionTiming = Fixture;

// The tile-fly sequence: the callback must run on the frame where 0.88 s is reached (frame 53 at 60 fps).
TEST_F(ActionTiming, SequenceOfScaleSpawnCallFuncCallsBackOnFrame53) {
    int calledOnFrame = -1;
    int frame = 0;
    node->runAction(Sequence::create(ScaleBy::create(0.08f, 1.2f),
                                     Spawn::create(RotateBy::create(0.6f, 360), ScaleBy::create(0.8f, 0),
                                                   MoveTo::create(0.6f, {100, 200})),
                                     CallFunc::create([&] { calledOnFrame = frame; })));
    for (frame = 1; frame <= 60 && calledOnFrame < 0; ++frame) h.step();
    EXPECT_EQ(calledOnFrame, 53);
    EXPECT_FLOAT_EQ(node->getScale(), 0);
    EXPECT_FLOAT_EQ(node->getRotation(), 360);
    EXPECT_EQ(node->getPosition(), Vec2(100, 200));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

}  // namespace

namespace {

// Frame on which an action completes (its trailing callback runs), running it on a fresh node.
struct DoneCase {
    const char* name;
    std::function<FiniteTimeAction*()> make;
    int frame;  // 1-based; 0 = not within 200 frames
};

class ActionDoneFrame : public ::testing::TestWithParam<DoneCase> {};

TEST_P(ActionDoneFrame, CompletesOnTheFrameItsTimeIsReached) {
    Harness h;
    Scene* scene = Scene::create();
    h.runWithScene(scene);
    Node* n = Node::create();
    scene->addChild(n);
    int done = 0, frame = 0;
    n->runAction(Sequence::create(GetParam().make(), CallFunc::create([&] { done = frame; })));
    for (frame = 1; frame <= 200 && !done; ++frame) h.step();
    EXPECT_EQ(done, GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActionDoneFrame,
    ::testing::Values(
        DoneCase{"zeroLengthAtOnce",
                 [] {
                     return MoveTo::create(0, {1, 1});
                 },
                 1},
        DoneCase{"instantAtOnce", [] { return CallFunc::create([] {}); }, 1},
        DoneCase{"halfSecond", [] { return DelayTime::create(0.5f); }, 30},
        // 0.02 + 0.02: the first hands the rest of frame 2 to the second, so frame 3 (0.05 s), not 2 + 2.
        DoneCase{"sequenceHandsOnTheRest",
                 [] { return Sequence::create(DelayTime::create(0.02f), DelayTime::create(0.02f)); }, 3},
        DoneCase{"spawnIsItsLongest",
                 [] {
                     return Spawn::create(DelayTime::create(0.1f), DelayTime::create(0.8f),
                                          DelayTime::create(0.2f));
                 },
                 48},
        DoneCase{"repeatThrice", [] { return Repeat::create(DelayTime::create(0.25f), 3); }, 45},
        DoneCase{"easedKeepsTheDuration",
                 [] {
                     return EaseBackOut::create(MoveBy::create(0.2f, {10, 0}));
                 },
                 12},
        DoneCase{"emptySequence", [] { return Sequence::create({}); }, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionTiming, EndStatesAreExact) {
    node->setRotation(350);
    node->setOpacity(200);
    node->runAction(Spawn::create(RotateTo::create(0.3f, 10), FadeTo::create(0.3f, 55),
                                  EaseSineOut::create(ScaleTo::create(0.3f, 2, 3)),
                                  EaseBackOut::create(MoveBy::create(0.3f, {30, -30}))));
    h.step(9);
    // The shorter way round: 350 → 370, not down through 180.
    EXPECT_GT(node->getRotation(), 350);
    h.step(9);
    EXPECT_FLOAT_EQ(node->getRotation(), 370);
    EXPECT_EQ(node->getOpacity(), 55);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3);
    EXPECT_EQ(node->getPosition(), Vec2(30, -30));
}

TEST_F(ActionTiming, RemoveSelfFreesTheTargetAfterTheSequence) {
    struct Counted : Node {
        int* alive;
        explicit Counted(int* a) : alive(a) { ++*alive; }
        ~Counted() override { --*alive; }
    };
    int alive = 0;
    auto* c = new Counted(&alive);
    c->autorelease();
    scene->addChild(c);
    bool after = false;
    c->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(),
                                  CallFunc::create([&] { after = true; })));
    h.step(5);
    EXPECT_EQ(alive, 1);
    h.step(1);  // removed on frame 6 and freed when that frame's pool drains
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(after);  // cleanup stopped the rest of the sequence
}

TEST_F(ActionTiming, TagsStopAndFind) {
    Action* a = node->runAction(MoveBy::create(1, {10, 0}));
    a->setTag(5);
    node->runAction(FadeOut::create(1))->setTag(6);
    EXPECT_EQ(node->getActionByTag(5), a);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    node->stopActionByTag(5);
    EXPECT_EQ(node->getActionByTag(5), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node->runAction(nullptr), nullptr);
}

TEST_F(ActionTiming, ActionsOfANodeOutsideTheSceneWaitUntilItEnters) {
    RefPtr<Node> later = Node::create();
    later->runAction(MoveBy::create(0.5f, {30, 0}));
    h.step(10);
    EXPECT_EQ(later->getPositionX(), 0);
    scene->addChild(later.get());
    h.step(30);
    EXPECT_FLOAT_EQ(later->getPositionX(), 30);
}

TEST_F(ActionTiming, AnActionStartedFromACallbackBeginsNextFrame) {
    int frame = 0, secondDone = 0;
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
                                         node->runAction(
                                             Sequence::create(DelayTime::create(0.1f),
                                                              CallFunc::create([&] { secondDone = frame; })));
                                     })));
    for (frame = 1; frame <= 30 && !secondDone; ++frame) h.step();
    EXPECT_EQ(secondDone, 12);
}

TEST_F(ActionTiming, RepeatForeverCarriesTheRestOfAFrameIntoTheNextRound) {
    int calls = 0;
    node->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { ++calls; }))));
    h.advance(1.0f);
    EXPECT_EQ(calls, 4);
    h.advance(1.0f);
    EXPECT_EQ(calls, 8);
}

}  // namespace
