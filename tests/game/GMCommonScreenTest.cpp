// GMCommon's on-screen helpers: the proportion correction and the tips.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/testing/Harness.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "tests/game/GameTestEnv.h"

namespace {

TEST(GMCommonAutoScale, CorrectsOnlyTheStretchedAxis) {
    struct Case {
        float frameW, frameH;
        float factor, scaleX, scaleY;  // for a node whose own scale was (2, 3)
    };
    const float tall = (1440.f / 2960.f) / (720.f / 1280.f);  // ≈ 0.865
    const Case cases[] = {
        {1080, 1920, 1.f, 2.f, 3.f},  // the design's shape: unchanged
        {720, 1280, 1.f, 2.f, 3.f},
        {1440, 2960, tall, 2.f, 3.f * tall},    // relatively taller: vertical scale
        {1536, 2048, 0.75f, 2.f * 0.75f, 3.f},  // relatively wider: horizontal scale
    };
    for (const Case& c : cases) {
        GameTestEnv env;
        engine::testing::Harness harness({c.frameW, c.frameH});
        engine::Node* node = engine::Node::create();
        node->setScaleX(2.f);
        node->setScaleY(3.f);
        float factor = GMCommon::getInstance()->autoScaleNode(node);
        EXPECT_NEAR(factor, c.factor, 1e-4) << c.frameW << "x" << c.frameH;
        EXPECT_NEAR(node->getScaleX(), c.scaleX, 1e-4) << c.frameW << "x" << c.frameH;
        EXPECT_NEAR(node->getScaleY(), c.scaleY, 1e-4) << c.frameW << "x" << c.frameH;
    }
    EXPECT_NEAR((1440.f / 2960.f) / (720.f / 1280.f), 0.865f, 1e-3f);
}

TEST(GMCommonAutoScale, NoNodeChangesNothing) {
    GameTestEnv env;
    engine::testing::Harness harness({1536, 2048});
    EXPECT_EQ(GMCommon::getInstance()->autoScaleNode(nullptr), 1.f);
}

}  // namespace
