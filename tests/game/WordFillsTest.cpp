/*
 * Checks the row of letter boxes that stands for one word to be found, the single box it is made
 * of, and the preview that shows the word being spelled. Rows are put into a running scene, so a
 * test can read the state right after a call and again once the harness has advanced the clock.
 * The tests follow a box from hidden, through a dimmed hint, to a full reveal with a particle
 * burst. Sizes and positions are compared with a layout 720 units wide.
 */
#include "game/board/WordFills.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Scene.h"
#include "game/board/WordFindWiew.h"
#include "tests/game/BoardTestWorld.h"

using boardtest::BoardTestWorld;
using engine::Vec2;

namespace {

class WordFillsTest : public ::testing::Test {
  protected:
    BoardTestWorld world;
    engine::Scene* scene = nullptr;

    void SetUp() override {
        // The scene runs before any row joins it, so that actions started by a reveal progress
        // when the harness advances time.
        scene = engine::Scene::create();
        world.harness->runWithScene(scene);
    }
    WordFills* row(const std::string& word) {
        WordFills* r = WordFills::create();
        r->setWords(word, true);
        scene->addChild(r);
        return r;
    }
};

struct SlotCase {
    const char* word;
    // Nine letters still use 70, ten switch to 55: with the gap of 5, nine large boxes take 675 of
    // the 720 units, while ten would take 750.
    float side;
};
class SlotSizeTest : public WordFillsTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(SlotSizeTest, LongWordsUseSmallerBoxesCentredOnTheScreen) {
    const SlotCase c = GetParam();
    WordFills* r = row(c.word);
    const float n = static_cast<float>(std::string(c.word).size());
    const float step = c.side + 5;
    ASSERT_EQ(r->getLetterSlots().size(), std::string(c.word).size());
    EXPECT_EQ(r->getSizeWords(), static_cast<int>(n));
    EXPECT_EQ(r->getContentSize(), engine::Size(step * n, c.side));
    for (size_t i = 0; i < r->getLetterSlots().size(); ++i) {
        WordFill* slot = r->getLetterSlots()[i];
        EXPECT_EQ(slot->getContentSize(), engine::Size(c.side, c.side));
        // For "abc" the step is 75 and the row 225 wide, so it starts at 247.5 and the centres
        // fall at 285, 360 and 435. The middle box is then exactly at the screen's centre.
        EXPECT_FLOAT_EQ(slot->getPositionX(), (720 - step * n) / 2 + static_cast<float>(i) * step + step / 2);
        EXPECT_FLOAT_EQ(slot->getPositionY(), c.side / 2);
        EXPECT_FALSE(slot->getIsFounded());
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SlotSizeTest,
                         ::testing::Values(SlotCase{"abc", 70}, SlotCase{"abcdefghi", 70},
                                           SlotCase{"abcdefghij", 55}, SlotCase{"abcdefghijkl", 55}));

TEST_F(WordFillsTest, WordsAreKeptInLowerCase) {
    EXPECT_EQ(row("CaT")->getWords(), "cat");
}

TEST_F(WordFillsTest, HintsRevealLettersInOrderUntilTheLast) {
    WordFills* r = row("cat");
    for (int i = 0; i < 3; ++i) {
        // Checked before every hint, so the flag may turn true only with the last letter.
        EXPECT_FALSE(r->getFinishHint());
        r->showHintLetter();
        EXPECT_TRUE(r->getIsUseHint());
        // After hint i the boxes 0 to i are revealed and the later ones are not.
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(r->getLetterSlots()[static_cast<size_t>(s)]->getIsFounded(), s <= i);
    }
    EXPECT_TRUE(r->getFinishHint());
    r->showHintLetter();  // nothing left
    EXPECT_EQ(r->getLetterSlots()[2]->getLetterSprite()->getDumpImage(), "word::t.png");
    // A hinted letter stays dimmer than the 255 of a found word.
    EXPECT_EQ(r->getLetterSlots()[0]->getLetterSprite()->getOpacity(), 180);
    // Using up the hints does not count as finding the word.
    EXPECT_FALSE(r->getIsFounded());
}

TEST_F(WordFillsTest, FoundWordShowsEveryLetterAtFullStrengthAndBursts) {
    WordFills* r = row("dog");
    r->setVisible(false);
    // Leaves the first box dimmed and the others hidden, so the full reveal has to handle both
    // states.
    r->showHintLetter();
    r->showWordFills();
    EXPECT_TRUE(r->getIsFounded());
    EXPECT_TRUE(r->isVisible());
    for (WordFill* slot : r->getLetterSlots()) {
        EXPECT_EQ(slot->getLetterSprite()->getOpacity(), 255);
        EXPECT_EQ(slot->getBackSprite()->getOpacity(), 255);
        // Read before any time passes: the letter starts small and has grown to full size 0.12
        // seconds later.
        EXPECT_FLOAT_EQ(slot->getLetterSprite()->getScale(), 0.2f);
    }
    world.harness->advance(0.12f);
    WordFill* first = r->getLetterSlots()[0];
    EXPECT_FLOAT_EQ(first->getLetterSprite()->getScale(), 1.0f);
    ASSERT_NE(first->getParticle(), nullptr);
    EXPECT_EQ(first->getParticle()->getTotalParticles(), 100);
    EXPECT_EQ(first->getParticle()->getLocalZOrder(), 10);
    // The centre of a box with side 70.
    EXPECT_EQ(first->getParticle()->getPosition(), Vec2(35, 35));
    // A second reveal replaces the burst rather than piling them up.
    first->showWordTexture();
    world.harness->advance(0.12f);
    int bursts = 0;
    // Counted among the children, because getParticle returns a single burst and would not show a
    // leftover one.
    for (engine::Node* child : first->getChildren())
        if (dynamic_cast<engine::ParticleSystemQuad*>(child)) ++bursts;
    EXPECT_EQ(bursts, 1);
}

TEST_F(WordFillsTest, OpacityReachesOnlyTheRevealedPictures) {
    WordFill* slot = WordFill::create();
    scene->addChild(slot);
    slot->setOpacity(100);  // before a reveal: nothing to dim, the box keeps its own
    // The qualified call reads the base node's own value, past any override in WordFill.
    EXPECT_EQ(slot->engine::Node::getOpacity(), 255);
}

TEST_F(WordFillsTest, SetWordRefusesAnythingButOneLetter) {
    WordFill* slot = WordFill::create();
    scene->addChild(slot);
    slot->setWord("X");
    slot->setWord("xy");
    // The first letter was stored in lower case, and the refused second call leaves it in place.
    EXPECT_EQ(slot->getWord(), "x");
    EXPECT_TRUE(world.harness->logs().contains("Error length Word"));
}

TEST_F(WordFillsTest, PreviewBoxGrowsWithTheWord) {
    WordFindWiew* preview = WordFindWiew::create();
    scene->addChild(preview);
    preview->loadTextureBackground("", "TISHI_BROWN.png");
    ASSERT_NE(preview->getBackground(), nullptr);
    ASSERT_NE(preview->getLabel(), nullptr);
    preview->showWordView("");
    // An empty word closes the box instead of leaving an empty frame.
    EXPECT_FLOAT_EQ(preview->getBackground()->getContentSize().width, 0);
    preview->showWordView("cat");
    EXPECT_EQ(preview->getBackground()->getContentSize(), engine::Size(135, 70));
    EXPECT_EQ(preview->getLabel()->getString(), "CAT");
    // The label needs the higher order, or the background would cover the text.
    EXPECT_EQ(preview->getBackground()->getLocalZOrder(), 1);
    EXPECT_EQ(preview->getLabel()->getLocalZOrder(), 2);
}

}  // namespace
