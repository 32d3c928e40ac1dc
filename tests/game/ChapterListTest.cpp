// ChapterView: chapter and level states from the stored level, the one open level block, batches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/ui/ListView.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/UserData.h"
#include "game/screens/ChapterView.h"
#include "game/screens/HomeScene.h"
#include "game/screens/ItemChaper.h"
#include "game/screens/ItemLevel.h"
#include "game/ui/GMButtonFrame.h"
#include "tests/game/ScreenTestWorld.h"

namespace {

using engine::Vec2;
using engine::ui::ListView;
using engine::ui::Widget;

// Works on 40 level lines, enough for eight chapters of five, yet the list opens with 30 chapter
// rows: the expected numbers below follow from the chapter number and the stored level, not from
// how many puzzles there are.
class ChapterListTest : public ScreenTestWorld {
  protected:
    ChapterListTest() { useLevels(GameTestEnv::levelLines(40), GameTestEnv::levelLines(5)); }

    /// A fresh chapter list for the stored level `level`, running and laid out.
    void open(int level) {
        // The level is stored before the view is created, so the rows can be built from it.
        // Another open() in the same test repoints view and list, and rows fetched earlier must
        // not be used any more.
        UserData::getInstance()->setLevel(level);
        engine::Scene* scene = engine::Scene::create();
        view = ChapterView::create();
        ASSERT_NE(view, nullptr);
        scene->addChild(view);
        harness->runWithScene(scene);
        harness->step(2);
        list = view->getListView();
    }

    // Searches by chapter number instead of position or tag: an open block shifts the indexes
    // below it, and one chapter shares the block's tag. Null means the chapter has not been
    // appended yet.
    ItemChaper* chapterRow(int chapter) const {
        for (Widget* item : list->getItems())
            if (auto* row = dynamic_cast<ItemChaper*>(item); row && row->getChapter() == chapter) return row;
        return nullptr;
    }
    // Keeps the order of the children, which the tests rely on to match row 0 with the chapter's
    // first level. With no block open the result is empty.
    std::vector<ItemLevel*> blockRows() const {
        std::vector<ItemLevel*> rows;
        if (engine::ui::Layout* block = view->getLevelLayout())
            for (engine::Node* child : block->getChildren())
                if (auto* row = dynamic_cast<ItemLevel*>(child)) rows.push_back(row);
        return rows;
    }
    // Counts by tag, which is exact only while the list ends before chapter 1119, whose row has
    // the same tag.
    int blocksInList() const {
        int n = 0;
        for (Widget* item : list->getItems()) n += item->getTag() == kTagOpenLevelBlock;
        return n;
    }
    // The point is given in the node's own space, measured from its lower left corner, so the
    // result does not depend on the anchor point.
    static Vec2 worldCentre(engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
    }
    /// The middle of the list view on screen.
    float listMiddleY() const { return worldCentre(list).y; }

    /// Brings chapter `chapter` into view (if need be) and taps it through the dispatcher.
    void tapChapter(int chapter) {
        ItemChaper* row = chapterRow(chapter);
        ASSERT_NE(row, nullptr) << "chapter " << chapter;
        // Lines the middle of the row up with the middle of the list. The index is asked of the
        // list because a block open further up adds one to it.
        list->jumpToItem(list->getIndex(row), Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
        // The position is read after this frame, once the jump has moved the row; read earlier,
        // the tap could land on another row.
        harness->step();
        const Vec2 p = worldCentre(row);
        harness->tap(p.x, p.y);
        harness->step();
    }

    ChapterView* view = nullptr;
    ListView* list = nullptr;
};

// Levels below the stored one are finished, the stored one is in play and those above are locked;
// chapters follow the same rule. Stored level 6 is the first of chapter 2, so chapter 1 shows as
// cleared and chapter 3 as locked.
TEST_F(ChapterListTest, StatesFollowTheStoredLevel) {
    enum Look { LOCKED, FINISHED, PLAYING };
    struct Case {
        int level;
        std::vector<std::string> chapters;  // pictures of chapters 1, 2, 3
        int blockChapter;
        std::vector<Look> levels;  // the five rows of that block
    };
    // Levels 5 and 6 lie on either side of the border between chapters 1 and 2. Level 6 appears
    // twice because one block is open at a time, so the rows of the two chapters need separate
    // runs.
    const Case cases[] = {
        {1,
         {"guanqia.png", "guanqia_lock.png", "guanqia_lock.png"},
         1,
         {PLAYING, LOCKED, LOCKED, LOCKED, LOCKED}},
        {5,
         {"guanqia.png", "guanqia_lock.png", "guanqia_lock.png"},
         1,
         {FINISHED, FINISHED, FINISHED, FINISHED, PLAYING}},
        {6,
         {"guanqia_clear.png", "guanqia.png", "guanqia_lock.png"},
         1,
         {FINISHED, FINISHED, FINISHED, FINISHED, FINISHED}},
        {6,
         {"guanqia_clear.png", "guanqia.png", "guanqia_lock.png"},
         2,
         {PLAYING, LOCKED, LOCKED, LOCKED, LOCKED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("L = " + std::to_string(c.level) + ", block of chapter " +
                     std::to_string(c.blockChapter));
        open(c.level);
        ASSERT_EQ(list->getItems().size(), 30u);
        for (int ch = 1; ch <= 3; ++ch) EXPECT_EQ(chapterRow(ch)->getPictureFrame(), c.chapters[ch - 1]);
        EXPECT_EQ(chapterRow(30)->getPictureFrame(), "guanqia_lock.png");

        tapChapter(c.blockChapter);
        std::vector<ItemLevel*> rows = blockRows();
        ASSERT_EQ(rows.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            ItemLevel* row = rows[i];
            // Chapter c starts at level 5c - 4: for chapter 2 the rows run from 6 to 10.
            EXPECT_EQ(row->getLevel(), 5 * c.blockChapter - 4 + i);
            EXPECT_EQ(row->getChapter(), c.blockChapter);
            EXPECT_EQ(row->getPictureFrame(), c.levels[i] == LOCKED ? "anse.png" : "ch_light.png");
            GMButtonFrame* button = row->getButton();
            if (c.levels[i] == LOCKED) {
                EXPECT_EQ(button, nullptr) << "level " << row->getLevel();
            } else {
                ASSERT_NE(button, nullptr) << "level " << row->getLevel();
                EXPECT_EQ(button->getDumpImage().find(
                              c.levels[i] == FINISHED ? "restart.png" : "start.png") != std::string::npos,
                          true)
                    << button->getDumpImage();
            }
        }
        // First level on top.
        EXPECT_GT(worldCentre(rows[0]).y, worldCentre(rows[4]).y);
    }
}

// A locked chapter can still be opened. With level 1 stored, chapter 4 holds levels 16 to 20, all
// of them locked.
TEST_F(ChapterListTest, ALockedChaptersBlockHasNoButtons) {
    open(1);
    tapChapter(4);
    std::vector<ItemLevel*> rows = blockRows();
    ASSERT_EQ(rows.size(), 5u);
    for (ItemLevel* row : rows) {
        EXPECT_EQ(row->getButton(), nullptr);
        EXPECT_EQ(row->getPictureFrame(), "anse.png");
    }
}

TEST_F(ChapterListTest, OneBlockMovesUnderTheTappedChapterAndClosesOnASecondTap) {
    open(1);
    tapChapter(3);
    EXPECT_EQ(view->getExpandedChapter(), 3);
    // Indexes start at 0, so chapters 1 to 3 take 0 to 2 and the block follows at 3.
    EXPECT_EQ(list->getIndex(view->getLevelLayout()), 3);

    tapChapter(7);
    EXPECT_EQ(view->getExpandedChapter(), 7);
    EXPECT_EQ(blocksInList(), 1);
    ASSERT_NE(view->getLevelLayout(), nullptr);
    EXPECT_EQ(list->getIndex(view->getLevelLayout()), list->getIndex(chapterRow(7)) + 1) << "right under 7";
    EXPECT_EQ(blockRows().front()->getLevel(), 31);
    // The list moved so that the block sits in the middle (tapChapter's own jump centred the row, not
    // the block).
    EXPECT_NEAR(worldCentre(view->getLevelLayout()).y, listMiddleY(), 1.f);

    // Tapped where it stands, without tapChapter(), whose jump would move the list first.
    const Vec2 p = worldCentre(chapterRow(7));
    harness->tap(p.x, p.y);
    harness->step();
    EXPECT_EQ(view->getExpandedChapter(), -1);
    EXPECT_EQ(blocksInList(), 0);
    EXPECT_EQ(view->getLevelLayout(), nullptr);
    EXPECT_EQ(list->getItems().size(), 30u);
}

TEST_F(ChapterListTest, ReachingTheBottomAppendsTheNextBatchAndCentresIt) {
    open(1);
    // Stops as soon as the second batch is in, so that further drags cannot bring a third; the
    // limit of 12 ends the loop if none arrives.
    for (int drag = 0; drag < 12 && list->getItems().size() == 30; ++drag) {
        harness->drag(360, 150, 360, 1000, 0.15f);  // finger up: towards the bottom
        harness->advance(1.f);
    }
    ASSERT_EQ(list->getItems().size(), 60u);
    EXPECT_EQ(view->getFirstChapterIndex(), 30);
    for (int ch = 31; ch <= 60; ++ch) {
        ItemChaper* row = chapterRow(ch);
        ASSERT_NE(row, nullptr) << ch;
        EXPECT_EQ(row->getTag(), ch - 1);
    }
    harness->advance(2.f);  // let any bounce settle
    EXPECT_NEAR(worldCentre(chapterRow(31)).y, listMiddleY(), 1.f);
}

TEST_F(ChapterListTest, ABatchAppendedUnderAnOpenBlockLandsOnItsFirstChapter) {
    open(1);
    tapChapter(2);
    ASSERT_EQ(view->getExpandedChapter(), 2);
    list->jumpToBottom();
    harness->step();
    ASSERT_EQ(list->getItems().size(), 61u);  // 60 chapters and the block
    // One more than its usual 30, since the block under chapter 2 stands above it.
    EXPECT_EQ(list->getIndex(chapterRow(31)), 31);
    EXPECT_NEAR(worldCentre(chapterRow(31)).y, listMiddleY(), 1.f);
}

TEST_F(ChapterListTest, TheRowSharingTheBlocksTagIsAChapterLikeAnyOther) {
    // Chapter 1119's row carries 1118 as its tag, the level block's number.
    open(1);
    // Raises the bottom event by hand: at 30 chapters a call, 37 calls take the list from 30 to
    // 1140 rows, and chapter 1119 lies in the last batch.
    while (list->getItems().size() < 1140)
        view->selectedItemEventScrollView(list, engine::ui::ScrollView::EventType::SCROLL_TO_BOTTOM);
    ASSERT_EQ(chapterRow(1119)->getTag(), kTagOpenLevelBlock);
    tapChapter(1119);
    EXPECT_EQ(view->getExpandedChapter(), 1119);
    ASSERT_NE(view->getLevelLayout(), nullptr);
    EXPECT_EQ(blockRows().front()->getLevel(), 5591);
    // Opening chapter 2 closes the block under 1119. That must remove the block itself; a search
    // by tag would meet the chapter row first, as it stands above the block.
    tapChapter(2);
    EXPECT_EQ(view->getExpandedChapter(), 2);
    EXPECT_NE(chapterRow(1119), nullptr) << "closing the block kept the chapter row";
    EXPECT_EQ(list->getItems().size(), 1141u);
}

TEST_F(ChapterListTest, LevelButtonsBackAndHome) {
    open(6);
    tapChapter(1);
    ItemLevel* third = blockRows().at(2);
    Vec2 p = worldCentre(third->getButton());
    // Drops the sounds of the taps that opened the block, so the check below sees one click.
    env.audio()->clear();
    harness->tap(p.x, p.y);
    EXPECT_EQ(GMCommon::getInstance()->getLevelIsPlay(), 3) << "restart replays a finished level";
    EXPECT_EQ(env.audio()->effectsPlayed(), std::vector<std::string>{kSoundButton});

    open(6);
    harness->tap(720 - 10 - 46, 1280 - 5 - 46);  // back: the newest level
    EXPECT_EQ(GMCommon::getInstance()->getLevelIsPlay(), 6);

    open(6);
    harness->tap(10 + 46, 1280 - 5 - 46);  // home
    harness->step();
    EXPECT_EQ(harness->runningScene()->getTypeName(), "HomeScene");
}

TEST_F(ChapterListTest, RendersWithAnOpenBlock) {
    // Level 8 gives chapter 2 all three looks at once: 6 and 7 finished, 8 in play, 9 and 10
    // locked.
    open(8);
    tapChapter(2);
    harness->enableRendering();
    harness->step();
    savePng("chapters");
    EXPECT_EQ(harness->logs().count("not created"), 0);
}

}  // namespace

TEST_F(ChapterListTest, BackLeadsHome) {
    open(1);
    harness->pressKey(engine::KeyCode::BACK);
    harness->step();
    EXPECT_NE(dynamic_cast<HomeScene*>(harness->runningScene()), nullptr);
    EXPECT_FALSE(harness->director()->isEnded()) << "Back ends the game only on the home screen";
}
