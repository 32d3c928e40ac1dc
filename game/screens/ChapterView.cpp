/*
 * Builds the chapter list and reacts to it through two callbacks: reaching the bottom appends a
 * batch of rows, and a released tap opens, moves or closes one block of level rows. Rows carry a
 * zero-based chapter index as their tag, while expandedChapter and the level arithmetic count
 * chapters from 1, hence the tag + 1 conversions. firstChapterIndex marks where the current batch
 * begins and must advance before initChapters runs. Progress is read from UserData each time a
 * block is built.
 */
#include "game/screens/ChapterView.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "game/platform/GameAdmob.h"
#include "game/screens/HomeScene.h"
#include "game/screens/ItemChaper.h"
#include "game/screens/ItemLevel.h"
#include "game/screens/ScreenHeader.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

namespace {

constexpr float kListWidth = 605;
constexpr float kChapterRowHeight = 147;
constexpr float kListBottom = 50, kListGap = 6;
const Vec2 kMiddle(0.5f, 0.5f);

void playClick() {
    SoundGame* sound = SoundGame::getInstance();
    if (sound->getSoundOn()) sound->playEffect(kSoundButton);
}

}  // namespace

bool ChapterView::init() {
    if (!Layer::init()) return false;

    GameAdmob* ads = GameAdmob::getInstance();
    ads->hideBanner(kAdsTopBanner);
    ads->showBanner(kAdsHome);

    const Size design = Director::getInstance()->getWinSize();
    GMCommon* common = GMCommon::getInstance();

    if (Sprite* background = Sprite::create("login_bg1.png")) {
        background->setPosition(Vec2(design.width * 0.5f, design.height * 0.5f));
        addChild(background);
        ScreenEdges::cover(background);
    }

    listView = ui::ListView::create();
    if (!listView) return false;
    listView->setDirection(ui::ScrollView::Direction::VERTICAL);
    listView->setBounceEnabled(true);
    listView->setClippingEnabled(true);
    listView->setScrollBarEnabled(false);
    // A provisional height; the final one is set once the header's lower edge is known.
    listView->setContentSize(Size(kListWidth, 1150));
    listView->setAnchorPoint(Vec2(0.5f, 0));
    listView->setPosition(Vec2(design.width * 0.5f, kListBottom));
    addChild(listView);

    // The list ends a little below the header: its first row must not run under it.
    const float headerBottom = ScreenHeader::addTo(this, "Chapter List ");
    // With a header bottom of 1180 the height is 1180 − 50 − 6 = 1124; from 1206 upward the cap of
    // 1150 applies.
    listView->setContentSize(Size(kListWidth, std::min(1150.f, headerBottom - kListBottom - kListGap)));
    ScreenEdges::stretchHeight(listView);  // between the header and the screen's bottom edge
    if (GMButtonFrame* back = GMButtonFrame::create()) {
        back->loadFrameTextureNormal(kKey_Button, "back.png");
        back->loadFrameTexturePressed(kKey_Button, "back_0.png");
        back->setAnchorPoint(Vec2(1, 1));
        back->setPosition(Vec2(design.width - 10, design.height - 5));
        // Acts on release only, and reads the level at that moment rather than when the button was
        // built.
        back->addTouchEventListener([](Ref*, ui::Widget::TouchEventType type) {
            if (type != ui::Widget::TouchEventType::ENDED) return;
            playClick();
            GMCommon::getInstance()->goToGameOffLine(UserData::getInstance()->getLevel());
        });
        addChild(back);
        common->autoScaleNode(back);
        ScreenEdges::pinTop(back);
    }

    // The event type in each lambda selects the overload: ListView's for item selection,
    // ScrollView's for scrolling.
    listView->addEventListener(
        [this](Ref* sender, ui::ListView::EventType type) { selectedItemEvent(sender, type); });
    listView->addEventListener(
        [this](Ref* sender, ui::ScrollView::EventType type) { selectedItemEventScrollView(sender, type); });

    firstChapterIndex = 0;
    loadingMore = false;
    expandedChapter = -1;
    initChapters(kChaptersPerBatch);
    return true;
}

void ChapterView::initChapters(int count) {
    ItemChaper* firstNew = nullptr;
    for (int i = firstChapterIndex; i < firstChapterIndex + count; ++i) {
        ItemChaper* row = ItemChaper::create();
        if (!row) continue;  // a row that cannot be made is left out
        row->setTouchEnabled(true);
        row->setChapter(i + 1);
        // selectedItemEvent recovers the chapter from this tag. In the second batch
        // firstChapterIndex is 30, giving tags 30 to 59 and chapters 31 to 60.
        row->setTag(i);
        listView->pushBackCustomItem(row);
        if (!firstNew) firstNew = row;
    }
    listView->setInnerContainerSize(
        Size(kListWidth, kChapterRowHeight * static_cast<float>(firstChapterIndex + count)));
    // Released only after the rows are in and the container is resized, so a bottom event raised
    // during a scroll-triggered batch cannot start another one.
    loadingMore = false;
    // An open block above the batch shifts its rows by one item: look the row up rather than assume
    // its index is firstChapterIndex.
    ssize_t index = firstNew ? listView->getIndex(firstNew) : -1;
    if (index >= 0) listView->jumpToItem(index, kMiddle, kMiddle);
}

ui::Layout* ChapterView::getLevelLayout() const {
    return levelLayout;
}

void ChapterView::insertLayoutLevel(int chapter) {
    removeLevelLayout();
    auto* block = ui::Layout::create();
    if (!block) return;
    const int stored = UserData::getInstance()->getLevel();
    Size rowSize;
    for (int i = 0; i < kLevelsPerChapter; ++i) {
        // Chapter 3 gives 5 · 3 − 4 + i, which is levels 11 to 15.
        const int level = kLevelsPerChapter * chapter - (kLevelsPerChapter - 1) + i;
        ItemLevel* row = ItemLevel::create();
        if (!row) continue;
        row->setLevel(level);
        row->setChapter(chapter);
        // With a stored level of 13, levels 11 and 12 are marked finished and 13 playing; 14 and
        // 15 get neither call.
        if (level < stored) {
            row->setFinished();
        } else if (level == stored) {
            row->setPlaying();
        }
        rowSize = row->getContentSize();
        const float h = rowSize.height;
        // Positions count up from the block's bottom, so the first level gets the largest y: with
        // h = 100 the rows sit at 400, 300, 200, 100 and 0.
        row->setPosition(Vec2(0, h * kLevelsPerChapter - static_cast<float>(i + 1) * h));
        block->addChild(row);
    }
    block->setContentSize(Size(rowSize.width, rowSize.height * kLevelsPerChapter));
    block->setTag(kTagOpenLevelBlock);
    // The chapter's own row is at chapter − 1 and any earlier block is already gone, so this index
    // falls directly beneath that row.
    listView->insertCustomItem(block, chapter);
    levelLayout = block;
}

void ChapterView::removeLevelLayout() {
    // Found by pointer, not by its tag: chapter 1119's row carries the same number as its tag.
    if (levelLayout) {
        ssize_t index = listView->getIndex(levelLayout);
        if (index >= 0) listView->removeItem(index);
    }
    // Cleared even when the list no longer holds the block, so getLevelLayout() and the tap check
    // see no stale pointer.
    levelLayout = nullptr;
}

void ChapterView::selectedItemEvent(Ref*, ui::ListView::EventType type) {
    ui::Widget* item = listView->getItem(listView->getCurSelectedIndex());
    if (!item) return;
    const int tag = item->getTag();
    if (type == ui::ListView::EventType::ON_SELECTED_ITEM_START) {
        log("select child start index = %d", tag);
        return;
    }
    log("select child end index = %d vs %d", tag + 1, expandedChapter);
    // Must come before the tag is used as a chapter: the block's tag is kTagOpenLevelBlock, not a
    // row index.
    if (item == levelLayout) return;  // a tap inside the open block
    playClick();
    // Tapping the row with tag 6 opens chapter 7; a second tap finds expandedChapter at 7 and
    // closes it.
    if (expandedChapter == tag + 1) {
        removeLevelLayout();
        expandedChapter = -1;
    } else {
        expandedChapter = tag + 1;
        insertLayoutLevel(tag + 1);
    }
    // Rows from chapter 6 on would leave the block out of sight: bring it (or, after a close, the next
    // row) to the middle.
    if (tag > 4) listView->jumpToItem(tag + 1, kMiddle, kMiddle);
}

void ChapterView::selectedItemEventScrollView(Ref*, ui::ScrollView::EventType type) {
    if (type != ui::ScrollView::EventType::SCROLL_TO_BOTTOM || loadingMore) return;
    loadingMore = true;
    firstChapterIndex += kChaptersPerBatch;
    initChapters(kChaptersPerBatch);
}
