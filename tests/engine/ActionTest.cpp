#include <gtest/gtest.h>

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
