#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/action/ActionManager.h"
#include "engine/action/Actions.h"
#include "engine/director/Director.h"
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

// Many nodes with actions, their actions removed and started again in every order (removal outside an
// update, from a callback, by the action's own end): the manager finds each node's actions, keeps the
// order in which nodes first got actions, and lets every node go once its last action ends.
TEST_F(ActionTiming, ManyTargetsStartingAndStoppingActionsKeepTheirOrderAndCounts) {
    constexpr int kNodes = 200;
    std::vector<Node*> nodes;
    std::string order;
    for (int i = 0; i < kNodes; ++i) {
        Node* n = Node::create();
        scene->addChild(n);
        nodes.push_back(n);
        n->runAction(RepeatForever::create(
            Sequence::create(DelayTime::create(1.f / 60),
                             CallFunc::create([&order, i] { order += std::to_string(i) + " "; }))));
    }
    EXPECT_EQ(h.director()->getActionManager()->getNumberOfRunningActions(), static_cast<size_t>(kNodes));
    // Every other node stops, by hand; then a third of those start again (now last in order).
    for (int i = 0; i < kNodes; i += 2) nodes[i]->stopAllActions();
    for (int i = 0; i < kNodes; i += 6) nodes[i]->runAction(MoveBy::create(10.f, {1, 0}));
    for (int i = 1; i < kNodes; i += 4) nodes[i]->runAction(MoveBy::create(10.f, {0, 1}));
    size_t expected = kNodes / 2 + (kNodes + 5) / 6 + (kNodes + 2) / 4;
    EXPECT_EQ(h.director()->getActionManager()->getNumberOfRunningActions(), expected);
    for (int i = 0; i < kNodes; ++i) {
        const size_t running = (i % 2 ? 1u : 0u) + (i % 6 == 0 ? 1u : 0u) + (i % 4 == 1 ? 1u : 0u);
        EXPECT_EQ(nodes[i]->getNumberOfRunningActions(), running) << i;
    }
    order.clear();
    h.step(2);  // the repeat callbacks of the odd nodes, in order of first action
    std::string want;
    for (int i = 1; i < kNodes; i += 2) want += std::to_string(i) + " ";
    EXPECT_EQ(order, want + want);
    // Actions that end free their nodes' elements; nodes that start later are stepped too.
    for (int i = 1; i < kNodes; i += 2) nodes[i]->stopAllActions();
    h.advance(11.f);
    EXPECT_EQ(h.director()->getActionManager()->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(nodes[0]->getPositionX(), 1.f);
    EXPECT_FLOAT_EQ(nodes[6]->getPositionX(), 1.f);
    EXPECT_LT(nodes[1]->getPositionY(), 0.01f) << "stopped with its repeat";
    Node* late = Node::create();
    scene->addChild(late);
    late->runAction(MoveBy::create(1.f / 60, {5, 0}));
    h.step(2);
    EXPECT_FLOAT_EQ(late->getPositionX(), 5.f);
}

}  // namespace
