/*
 * Checks one letter tile of the board: the pictures it is built from, the letter it stores, its
 * touch area and its movements. Each test starts with a tile of 100 by 100 at (300, 400) in a
 * running scene, and most of the expected numbers follow from that. The letter and its picture are
 * checked separately, since a tile must keep its letter even when no picture exists for it.
 * Movements are tested by advancing the harness clock to just before and just after the moment
 * they should end.
 */
#include "game/board/WordShow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "tests/game/BoardTestWorld.h"

using boardtest::BoardTestWorld;
using engine::Vec2;

namespace {

class WordShowTest : public ::testing::Test {
  protected:
    BoardTestWorld world;
    WordShow* tile = nullptr;

    void SetUp() override {
        engine::Scene* scene = engine::Scene::create();
        tile = WordShow::create();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the tile
        // without checking it again.
        ASSERT_NE(tile, nullptr);
        tile->setSize(engine::Size(100, 100));
        tile->setPosition(Vec2(300, 400));
        scene->addChild(tile);
        world.harness->runWithScene(scene);
    }
};

TEST_F(WordShowTest, StartsWithHiddenOverlayAndPlaceholderLetter) {
    EXPECT_FALSE(tile->getSelectedSprite()->isVisible());
    EXPECT_TRUE(tile->getLetterSprite()->isVisible());
    EXPECT_EQ(tile->getLetterSprite()->getDumpImage(), "word::a.png");
    // The picture of an "a" is only a placeholder; until a letter is set the tile spells nothing.
    EXPECT_EQ(tile->getWord(), "");
    // Overlay before letter, both covering the tile from its origin.
    EXPECT_EQ(tile->getChildren()[0], tile->getSelectedSprite());
    // The letter picture takes the size given to the tile in SetUp.
    EXPECT_EQ(tile->getLetterSprite()->getContentSize(), engine::Size(100, 100));
    EXPECT_EQ(tile->getLetterSprite()->getAnchorPoint(), Vec2::ANCHOR_BOTTOM_LEFT);
}

struct LetterCase {
    const char* given;
    const char* stored;  // nullptr: refused
};

class SetWordTextureTest : public WordShowTest, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(SetWordTextureTest, StoresOneLowerCaseLetter) {
    const LetterCase c = GetParam();
    // Gives the tile a known letter first, so a refused call can be seen to leave both letter and
    // picture alone.
    tile->setWordTexture("k");
    // From here on the log holds only what the tested call writes.
    world.harness->logs().clear();
    tile->setWordTexture(c.given);
    if (c.stored) {
        EXPECT_EQ(tile->getWord(), c.stored);
        EXPECT_EQ(tile->getLetterSprite()->getDumpImage(), std::string("word::") + c.stored + ".png");
        EXPECT_FALSE(world.harness->logs().contains("Error length Word"));
    } else {
        EXPECT_EQ(tile->getWord(), "k");
        EXPECT_EQ(tile->getLetterSprite()->getDumpImage(), "word::k.png");
        EXPECT_TRUE(world.harness->logs().contains("Error length Word"));
    }
    // Swapping the picture, or refusing to, must not change the size set in SetUp.
    EXPECT_EQ(tile->getLetterSprite()->getContentSize(), engine::Size(100, 100));
}

// Exactly one character is accepted: too many and none at all are refused alike.
INSTANTIATE_TEST_SUITE_P(Letters, SetWordTextureTest,
                         ::testing::Values(LetterCase{"q", "q"}, LetterCase{"Q", "q"},
                                           LetterCase{"ab", nullptr}, LetterCase{"", nullptr}));

// Found by the bad-content tests: a letter whose frame was missing was not stored, so no swipe could
// spell a word through that tile and the level could never be won.
TEST_F(WordShowTest, LetterWithoutAFrameIsStillTheTilesLetter) {
    tile->setWordTexture("7");  // the sheet has frames for a-z only
    EXPECT_EQ(tile->getWord(), "7");
    EXPECT_TRUE(world.harness->logs().contains("Sprite with resource [word::7.png] not created."));
    EXPECT_FALSE(tile->getLetterSprite()->isVisible());  // no placeholder "a" pretending to be the letter
    ASSERT_NE(tile->getPlainLetter(), nullptr);          // the letter in a font instead
    EXPECT_TRUE(tile->getPlainLetter()->isVisible());
    EXPECT_EQ(tile->getPlainLetter()->getString(), "7");
    // A letter that has a frame must undo the fallback: the picture comes back and the font letter
    // is hidden.
    tile->setWordTexture("q");
    EXPECT_EQ(tile->getWord(), "q");
    EXPECT_TRUE(tile->getLetterSprite()->isVisible());
    EXPECT_EQ(tile->getLetterSprite()->getDumpImage(), "word::q.png");
    EXPECT_FALSE(tile->getPlainLetter()->isVisible());
}

// No word sheet at all: the tile is still made, its letter stored and shown in a font on a plain square,
// the selection shown as a tint; the missing pictures are logged once each, however many tiles there are.
TEST_F(WordShowTest, ATileWithoutAnyPictureShowsPlainStandIns) {
    // The tile from SetUp was built with the sheet loaded, so this test makes its own tiles after
    // the reset.
    resetAllSingletonsForTesting();  // a fresh manager: no sheet loaded
    world.harness->logs().clear();
    std::vector<WordShow*> tiles;
    // The repeated "q" shows that a second tile missing the same picture adds no log line.
    for (const char* letter : {"q", "q", "x"}) {
        WordShow* t = WordShow::create();
        ASSERT_NE(t, nullptr);
        t->setWordTexture(letter);
        t->setSize(engine::Size(100, 100));
        world.harness->runningScene()->addChild(t);
        tiles.push_back(t);
    }
    EXPECT_EQ(tiles[1]->getWord(), "q");
    ASSERT_NE(tiles[1]->getPlainLetter(), nullptr);
    // The font shows a capital while the stored letter stays in lower case.
    EXPECT_EQ(tiles[1]->getPlainLetter()->getString(), "Q");
    EXPECT_FALSE(tiles[1]->getLetterSprite()->isVisible());
    // Two backgrounds, the placeholder "a" that create asks for, and the two letters used: five
    // names, one line each.
    for (const char* frame :
         {"bg_word_on_board.png", "bg_word_on_board_press.png", "a.png", "q.png", "x.png"})
        EXPECT_EQ(world.harness->logs().count(std::string("Sprite with resource [word::") + frame + "]"), 1)
            << frame;
    // The total rules out any further message beside those five.
    EXPECT_EQ(world.harness->logs().lines().size(), 5u);
    // The tint follows the selection.
    const size_t shown = tiles[0]->getChildrenCount();
    tiles[0]->setTextureSelected(true);
    int visible = 0;
    // isVisible adds 0 or 1, so the sum is the number of visible children.
    for (engine::Node* c : tiles[0]->getChildren()) visible += c->isVisible();
    tiles[0]->setTextureSelected(false);
    int after = 0;
    for (engine::Node* c : tiles[0]->getChildren()) after += c->isVisible();
    EXPECT_EQ(visible, after + 2) << "the overlay and its tint, of " << shown << " children";
}

TEST_F(WordShowTest, ResetWordUnselectsAndHidesTheOverlay) {
    // The flag and the overlay are set by separate calls, and resetWord has to clear both.
    tile->setIsSelect(true);
    tile->setTextureSelected(true);
    tile->resetWord();
    EXPECT_FALSE(tile->getIsSelect());
    EXPECT_FALSE(tile->getSelectedSprite()->isVisible());
}

TEST_F(WordShowTest, HitBoxLeavesOutTheOuterFifth) {
    const engine::Rect box = tile->getBox();
    const engine::Rect bounds = tile->getBoundingBox();
    // A fifth of 100 is 20, taken off every side, which leaves 60 by 60. A swipe that only clips a
    // tile's edge therefore does not hit it.
    EXPECT_FLOAT_EQ(box.origin.x, bounds.origin.x + 20);
    EXPECT_FLOAT_EQ(box.origin.y, bounds.origin.y + 20);
    EXPECT_FLOAT_EQ(box.size.width, 60);
    EXPECT_FLOAT_EQ(box.size.height, 60);
    // One unit either side of the left edge at 20, halfway up the tile.
    EXPECT_FALSE(box.containsPoint(Vec2(bounds.origin.x + 19, bounds.origin.y + 50)));
    EXPECT_TRUE(box.containsPoint(Vec2(bounds.origin.x + 21, bounds.origin.y + 50)));
}

TEST_F(WordShowTest, FlyAwayTakes088SecondsAndDrawsOnTop) {
    int done = 0;
    tile->runActionFounded(Vec2(100, 100), [&] { ++done; });
    // Three rising values keep the overlay above the tile and the letter above the overlay while
    // they fly.
    EXPECT_EQ(tile->getGlobalZOrder(), 100);
    EXPECT_EQ(tile->getSelectedSprite()->getGlobalZOrder(), 101);
    EXPECT_EQ(tile->getLetterSprite()->getGlobalZOrder(), 102);
    // 0.86 seconds is just short of the end and the next step reaches 0.90, so the callback has to
    // come in between, exactly once.
    world.harness->advance(0.86f);
    EXPECT_EQ(done, 0);
    world.harness->advance(0.04f);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(tile->getPosition().fuzzyEquals(Vec2(100, 100), 0.01f));
    EXPECT_NEAR(tile->getScale(), 0.0f, 1e-4f);
}

TEST_F(WordShowTest, FlyAwayOfAMovingTileDoesNothing) {
    // The first pass has the tile falling through runActionGravity, the second dropping in through
    // setPositionG; either must block the fly-away.
    for (int drop = 0; drop < 2; ++drop) {
        int done = 0;
        if (drop) {
            tile->setPositionG(Vec2(300, 400));
        } else {
            tile->runActionGravity(0.2f, Vec2(300, 300));
        }
        tile->runActionFounded(Vec2(0, 0), [&] { ++done; });
        // Still just the movement already under way: the fly-away is neither added nor put in its
        // place.
        EXPECT_EQ(tile->getNumberOfRunningActions(), 1u);
        // Longer than the fall and the fly-away together, so a callback that was merely postponed
        // would show up.
        world.harness->advance(1.0f);
        EXPECT_EQ(done, 0);
    }
    // The second pass ends at its own target, not at the (0, 0) asked of the fly-away.
    EXPECT_TRUE(tile->getPosition().fuzzyEquals(Vec2(300, 400), 0.01f));
}

TEST_F(WordShowTest, DropInStartsAtTheTopOfTheScreen) {
    tile->setPositionG(Vec2(300, 500));
    // The tile jumps to the top edge at once, before any frame has run.
    EXPECT_FLOAT_EQ(tile->getPositionY(), 1280);
    world.harness->advance(0.15f);
    // Strictly between start and target after 0.15 seconds, which proves a gradual drop; by 0.35
    // seconds it has arrived.
    EXPECT_GT(tile->getPositionY(), 500);
    EXPECT_LT(tile->getPositionY(), 1280);
    world.harness->advance(0.2f);
    EXPECT_TRUE(tile->getPosition().fuzzyEquals(Vec2(300, 500), 0.01f));
}

}  // namespace
