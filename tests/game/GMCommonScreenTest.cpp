// GMCommon's on-screen helpers: the proportion correction and the tips.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/director/Director.h"
#include "engine/render/Image.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/Harness.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "tests/game/GameTestEnv.h"

namespace {

// Each row gives a window, a policy, the factor autoScaleNode should return and the node's scale
// afterwards. Under EXACT_FIT the axis that is stretched more is shrunk and the other is left
// alone.
TEST(GMCommonAutoScale, CorrectsOnlyTheStretchedAxisAndNothingUnderTheUniformScale) {
    struct Case {
        float frameW, frameH;
        engine::ResolutionPolicy policy;
        float factor, scaleX, scaleY;  // for a node whose own scale was (2, 3)
    };
    using engine::ResolutionPolicy;
    // The window is 0.4865 wide per unit of height and the design 0.5625, so the factor is 0.4865
    // / 0.5625 ≈ 0.865 and a vertical scale of 3 becomes about 2.59.
    const float tall = (1440.f / 2960.f) / (720.f / 1280.f);  // ≈ 0.865
    // For a wider window the division turns round, which keeps the factor below 1: 1536 / 2048 is
    // 0.75, and 0.5625 / 0.75 gives 0.75, taking the horizontal scale from 2 to 1.5.
    const Case cases[] = {
        {1080, 1920, ResolutionPolicy::EXACT_FIT, 1.f, 2.f, 3.f},  // the design's shape: unchanged
        {720, 1280, ResolutionPolicy::EXACT_FIT, 1.f, 2.f, 3.f},
        {1440, 2960, ResolutionPolicy::EXACT_FIT, tall, 2.f, 3.f * tall},    // taller: vertical scale
        {1536, 2048, ResolutionPolicy::EXACT_FIT, 0.75f, 2.f * 0.75f, 3.f},  // wider: horizontal scale
        // The game's uniform scale distorts nothing, whatever the shape.
        {1440, 2960, ResolutionPolicy::EXPAND, 1.f, 2.f, 3.f},
        {1536, 2048, ResolutionPolicy::EXPAND, 1.f, 2.f, 3.f},
        {1080, 2400, ResolutionPolicy::EXPAND, 1.f, 2.f, 3.f},
    };
    for (const Case& c : cases) {
        // Environment and harness live for one pass of the loop, so a case does not inherit the
        // window of the one before.
        GameTestEnv env;
        engine::testing::Harness harness({c.frameW, c.frameH}, {720, 1280}, c.policy);
        engine::Node* node = engine::Node::create();
        // Unequal scales other than 1 tell the axes apart and show that the factor multiplies a
        // node's own scale instead of replacing it.
        node->setScaleX(2.f);
        node->setScaleY(3.f);
        float factor = GMCommon::getInstance()->autoScaleNode(node);
        EXPECT_NEAR(factor, c.factor, 1e-4) << c.frameW << "x" << c.frameH;
        EXPECT_NEAR(node->getScaleX(), c.scaleX, 1e-4) << c.frameW << "x" << c.frameH;
        EXPECT_NEAR(node->getScaleY(), c.scaleY, 1e-4) << c.frameW << "x" << c.frameH;
    }
    EXPECT_NEAR((1440.f / 2960.f) / (720.f / 1280.f), 0.865f, 1e-3f);
}

// A null node is accepted and gives the neutral factor 1, so a caller can multiply by the result
// without checking.
TEST(GMCommonAutoScale, NoNodeChangesNothing) {
    GameTestEnv env;
    engine::testing::Harness harness({1536, 2048});
    EXPECT_EQ(GMCommon::getInstance()->autoScaleNode(nullptr), 1.f);
}

// A tip needs a background picture, a font and a running scene; SetUp supplies them in that order
// before each test.
class GMCommonTipsTest : public ::testing::Test {
  protected:
    GameTestEnv env;
    // Declared after env, so it is built after the environment and destroyed before it.
    engine::testing::Harness harness{{1536, 2048}};

    void SetUp() override {
        engine::Image image;
        image.initWithRawData(std::vector<uint8_t>(40 * 20 * 4, 90), 40, 20);
        image.saveToFile(env.resDir() + "/tips_bg.png");
        // copy_file does not create folders, so this must come first. The copy also throws if
        // DejaVu Sans is not installed at that path, which fails the fixture's tests.
        std::filesystem::create_directories(env.resDir() + "/fonts");
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   env.resDir() + "/" + kFontAmerican);
        harness.runWithScene(engine::Scene::create());
    }
};

TEST_F(GMCommonTipsTest, ATipShowsForItsDurationThenGoes) {
    engine::Scene* scene = harness.runningScene();
    size_t before = scene->getChildren().size();
    GMCommon::getInstance()->showTips("Find the words in order", 1.2f, {360, 300});
    ASSERT_EQ(scene->getChildren().size(), before + 1);
    engine::Node* tip = scene->getChildren().back();
    EXPECT_EQ(tip->getPosition(), engine::Vec2(360, 300));
    // The wider screen shows more of the design space; nothing is stretched, so nothing is corrected.
    EXPECT_FLOAT_EQ(tip->getScaleX(), 1.f);
    EXPECT_FLOAT_EQ(tip->getScaleY(), 1.f);
    ASSERT_EQ(tip->getChildren().size(), 1u);
    auto* label = dynamic_cast<engine::Label*>(tip->getChildren().front());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Find the words in order");
    // The pill stretches round the text, which sits in its middle.
    const engine::Size pill = tip->getContentSize(), text = label->getContentSize();
    EXPECT_GE(pill.width, text.width + 2 * GMCommon::kTipPadding);
    EXPECT_GE(pill.height, text.height);
    EXPECT_EQ(label->getPosition(), engine::Vec2(pill.width / 2, pill.height / 2));

    // 1.1 s is inside the 1.2 s duration; the next step brings the total to 1.3 s, past it.
    harness.advance(1.1f);
    EXPECT_EQ(scene->getChildren().size(), before + 1);
    harness.advance(0.2f);
    EXPECT_EQ(scene->getChildren().size(), before);
}

// The text is two unbroken runs of 120 letters with one space between them, so a break at the
// space alone would still leave lines of 120 letters.
TEST_F(GMCommonTipsTest, ATextTooLongForTheScreenWrapsInsideIt) {
    const std::string text(120, 'W');
    GMCommon::getInstance()->showTips(text + " " + text, 1, {360, 300});
    engine::Node* tip = harness.runningScene()->getChildren().back();
    ASSERT_EQ(tip->getName(), GMCommon::kTipName);
    const engine::Size pill = tip->getContentSize();
    EXPECT_LE(pill.width, 720 - 2 * GMCommon::kTipMargin);
    auto* label = dynamic_cast<engine::Label*>(tip->getChildren().front());
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->getContentSize().width, pill.width - 2 * GMCommon::kTipPadding + 0.5f);
    EXPECT_GT(label->getContentSize().height, 60) << "more than one line";
    EXPECT_GE(pill.height, label->getContentSize().height);
}

TEST_F(GMCommonTipsTest, WithoutItsPictureATipLogsAndShowsNothing) {
    // SetUp wrote this picture, so it is removed before the tip asks for it. The call reports
    // nothing to its caller; the failure shows only in the log and the missing child.
    std::filesystem::remove(env.resDir() + "/tips_bg.png");
    engine::Scene* scene = harness.runningScene();
    size_t before = scene->getChildren().size();
    GMCommon::getInstance()->showTips("x", 1.f, {360, 300});
    EXPECT_EQ(scene->getChildren().size(), before);
    EXPECT_TRUE(harness.logs().contains("tips_bg.png"));
}

}  // namespace
