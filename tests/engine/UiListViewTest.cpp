// ListView: item layout, selection by tap through the real dispatcher, jumpToItem, growth at the bottom.
#include <gtest/gtest.h>

#include <map>

#include "UiTestSupport.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"

using engine::Size;
using engine::Vec2;
using engine::ui::Layout;
using engine::ui::ListView;
using engine::ui::ScrollView;
using engine::ui::Widget;
using uitest::Recorder;
using uitest::Stage;
using Selection = ListView::EventType;

namespace {

// A row: a 300 × 100 layout tagged with its number, holding a 100 × 60 button at (100, 20).
Layout* makeRow(int tag, Widget** button = nullptr) {
    Layout* row = Layout::create();
    row->setContentSize(Size(300, 100));
    row->setTag(tag);
    Widget* b = uitest::makeTarget(Size(100, 60), Vec2(100, 20));
    row->addChild(b);
    if (button) *button = b;
    return row;
}

// A 300 × 400 list at (100, 100) with rows 0 … 9, 10 points apart.
struct ListFixture : ::testing::Test {
    Stage stage;
    ListView* list = nullptr;
    std::string selections;  // "S3" start on index 3, "E3" end
    std::map<ScrollView::EventType, int> scrolls;

    void SetUp() override {
        list = ListView::create();
        list->setContentSize(Size(300, 400));
        list->setPosition(100, 100);
        list->setItemsMargin(10);
        for (int i = 0; i < 10; ++i) list->pushBackCustomItem(makeRow(i));
        list->addEventListener([this](engine::Ref*, Selection e) {
            selections += (e == Selection::ON_SELECTED_ITEM_START ? "S" : "E") +
                          std::to_string(list->getCurSelectedIndex());
        });
        list->addEventListener([this](engine::Ref*, ScrollView::EventType e) { ++scrolls[e]; });
        stage.scene->addChild(list);
    }
    // The world centre of an item.
    Vec2 centreOf(ssize_t index) const {
        Widget* item = list->getItem(index);
        return item->convertToWorldSpace(
            Vec2(item->getContentSize().width / 2, item->getContentSize().height / 2));
    }
    // The item's centre in view coordinates (0 … 400 is visible).
    float centreInView(ssize_t index) const { return list->convertToNodeSpace(centreOf(index)).y; }
};

}  // namespace

TEST_F(ListFixture, ItemsStackFromTheTopWithMarginsAndTheContainerFollows) {
    EXPECT_EQ(list->getInnerContainerSize(), Size(300, 10 * 100 + 9 * 10));
    EXPECT_EQ(list->getItems().size(), 10u);
    // first item at the top of the view
    EXPECT_FLOAT_EQ(centreInView(0), 350);
    EXPECT_FLOAT_EQ(centreInView(1), 240);
    EXPECT_EQ(list->getIndex(list->getItem(4)), 4);
    EXPECT_EQ(list->getItem(10), nullptr);
    EXPECT_EQ(list->getItem(-1), nullptr);
    EXPECT_EQ(list->getIndex(nullptr), -1);
    // a caller may ask for more room; never less than the items need
    list->setInnerContainerSize(Size(300, 2000));
    EXPECT_EQ(list->getInnerContainerSize().height, 2000);
    list->setInnerContainerSize(Size(300, 50));
    EXPECT_EQ(list->getInnerContainerSize().height, 1090);
    // a narrow item is centred
    Layout* narrow = Layout::create();
    narrow->setContentSize(Size(100, 40));
    list->pushBackCustomItem(narrow);
    EXPECT_FLOAT_EQ(narrow->getBoundingBox().getMidX(), 150);
}

TEST_F(ListFixture, AnItemThatChangesSizeIsLaidOutAgainNextFrame) {
    list->getItem(0)->setContentSize(Size(300, 200));
    stage.h.step();
    EXPECT_FLOAT_EQ(list->getInnerContainerSize().height, 1190);
    EXPECT_FLOAT_EQ(centreInView(1), 140);
}

TEST_F(ListFixture, TapOnAnItemSelectsItStartAndEnd) {
    Vec2 c = centreOf(1);
    stage.h.tap(c.x - 120, c.y);  // on the row, beside its button
    EXPECT_EQ(selections, "S1E1");
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    // a touch-enabled row takes the touch itself; the list still sees the tap, once
    list->getItem(2)->setTouchEnabled(true);
    Recorder row;
    row.attach(list->getItem(2));
    c = centreOf(2);
    stage.h.tap(c.x - 120, c.y);
    EXPECT_EQ(selections, "S1E1S2E2");
    EXPECT_EQ(row.log, "BEK");
    // in the margin between rows nothing is selected
    stage.h.tap(c.x - 120, c.y + 55);
    EXPECT_EQ(selections, "S1E1S2E2");
}

TEST_F(ListFixture, TapOnAButtonInsideAnItemClicksItAndSelectsTheItem) {
    Widget* button = nullptr;
    list->insertCustomItem(makeRow(99, &button), 0);
    Recorder rec;
    rec.attach(button);
    Vec2 c = button->convertToWorldSpace(Vec2(50, 30));
    stage.h.tap(c.x, c.y);
    EXPECT_EQ(rec.log, "BEK");
    EXPECT_EQ(selections, "S0E0");
}

TEST_F(ListFixture, DragReportsStartButNoEndAndCancelsTheButton) {
    Widget* button = nullptr;
    list->insertCustomItem(makeRow(99, &button), 0);
    Recorder rec;
    rec.attach(button);
    Vec2 c = button->convertToWorldSpace(Vec2(50, 30));
    stage.h.drag(c.x, c.y, c.x, c.y + 200, 0.5f);
    EXPECT_EQ(rec.withoutMoves(), "BC");
    EXPECT_EQ(selections, "S0");
    stage.h.advance(3);
    EXPECT_EQ(selections, "S0");
}

TEST_F(ListFixture, EndReportsTheIndexAfterInsertionsAndRemovalsAbove) {
    Widget* target = list->getItem(2);
    list->insertCustomItem(makeRow(100), 0);
    list->insertCustomItem(makeRow(101), 1);
    list->removeItem(3);  // row 1, above the target
    ASSERT_EQ(list->getIndex(target), 3);
    // and while the touch is down
    Vec2 c = target->convertToWorldSpace(Vec2(20, 50));
    stage.h.touchDown(c.x, c.y);
    list->removeItem(0);
    list->insertCustomItem(makeRow(102), 0);
    list->insertCustomItem(makeRow(103), 0);
    stage.h.touchUp(c.x, c.y);
    EXPECT_EQ(selections, "S3E4");
    EXPECT_EQ(list->getItem(list->getCurSelectedIndex()), target);
}

TEST_F(ListFixture, RemovingTheSelectedItemForgetsTheSelection) {
    Vec2 c = centreOf(0);
    stage.h.touchDown(c.x - 120, c.y);
    list->removeItem(0);
    stage.h.touchUp(c.x - 120, c.y);
    EXPECT_EQ(selections, "S0");
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
}

TEST_F(ListFixture, JumpToItemCentresItClampedAtTheEnds) {
    struct Case {
        ssize_t index;
        float expectedCentre;  // in view coordinates; the view's centre is 200
    };
    const Case cases[] = {
        {5, 200},           // the middle: centred exactly
        {0, 350},           // the first item cannot come further down than the top
        {1, 240}, {9, 50},  // the last item cannot go further up than the bottom
        {8, 160},
    };
    for (const Case& c : cases) {
        list->jumpToItem(c.index, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
        EXPECT_FLOAT_EQ(centreInView(c.index), c.expectedCentre) << c.index;
    }
    // other ratios: the item's top at the view's top
    list->jumpToItem(4, Vec2(0, 1), Vec2(0, 1));
    EXPECT_FLOAT_EQ(centreInView(4), 350);
    // out of range: nothing moves
    Vec2 before = list->getInnerContainerPosition();
    list->jumpToItem(42, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_EQ(list->getInnerContainerPosition(), before);
}

TEST_F(ListFixture, ScrollToItemArrivesAfterItsTime) {
    list->scrollToItem(5, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), 0.5f);
    stage.h.step(30);
    EXPECT_FLOAT_EQ(centreInView(5), 200);
    EXPECT_EQ(scrolls[ScrollView::EventType::AUTOSCROLL_ENDED], 1);
}

TEST_F(ListFixture, GrowingAtTheBottomFromTheBottomEvent) {
    // the pattern of a list that appends a batch whenever its bottom is reached
    int batches = 0;
    list->addEventListener([&](engine::Ref*, ScrollView::EventType e) {
        if (e != ScrollView::EventType::SCROLL_TO_BOTTOM) return;
        ++batches;
        ssize_t first = static_cast<ssize_t>(list->getItems().size());
        for (int i = 0; i < 10; ++i) list->pushBackCustomItem(makeRow(static_cast<int>(first) + i));
        list->jumpToItem(first, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    });
    list->scrollToBottom(0.5f, true);
    stage.h.advance(1);
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(list->getItems().size(), 20u);
    EXPECT_FLOAT_EQ(centreInView(10), 200);
    // dragging to the new bottom adds the next batch, once
    for (int i = 0; i < 6 && batches < 2; ++i) {
        stage.h.drag(250, 150, 250, 450, 0.3f);
        stage.h.advance(3);
    }
    EXPECT_EQ(batches, 2);
    EXPECT_EQ(list->getItems().size(), 30u);
}

TEST_F(ListFixture, ChangingItemsFromTheEndHandlerIsSafe) {
    // like a list that opens a block of sub-rows below the tapped row and centres it
    int opened = 0;
    list->addEventListener([&](engine::Ref*, Selection e) {
        if (e != Selection::ON_SELECTED_ITEM_END) return;
        Widget* tapped = list->getItem(list->getCurSelectedIndex());
        if (!tapped || tapped->getTag() == 1118) return;
        if (engine::Node* open = list->getChildByTag(1118)) list->removeChild(open);
        Layout* block = Layout::create();
        block->setContentSize(Size(300, 250));
        block->setTag(1118);
        list->insertCustomItem(block, list->getIndex(tapped) + 1);
        list->jumpToItem(list->getIndex(block), Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
        ++opened;
    });
    for (float y : {450.f, 150.f, 480.f, 120.f}) stage.h.tap(130, y);
    EXPECT_GE(opened, 2);
    int blocks = 0;
    for (Widget* w : list->getItems()) blocks += w->getTag() == 1118;
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(list->getItems().size(), 11u);
}

// A list filled before its scene runs is laid out once, when it enters (or when asked), with every item
// where a list filled on the running scene puts it.
TEST_F(ListFixture, AListFilledOffTheRunningSceneIsLaidOutWhenItEnters) {
    auto fill = [](ListView* l) {
        l->setContentSize(Size(300, 400));
        l->setItemsMargin(10);
        for (int i = 0; i < 10; ++i) l->pushBackCustomItem(makeRow(i));
    };
    ListView* offScene = ListView::create();
    fill(offScene);
    EXPECT_FALSE(offScene->isRunning());
    ListView* asked = ListView::create();
    fill(asked);
    asked->doLayout();
    EXPECT_EQ(asked->getInnerContainerSize(), Size(300, 1090)) << "doLayout lays out at once";
    stage.scene->addChild(offScene);
    for (ListView* l : {offScene, list}) {
        EXPECT_EQ(l->getInnerContainerSize(), Size(300, 1090));
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(l->getItem(i)->getPosition(), list->getItem(i)->getPosition()) << i;
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(asked->getItem(i)->getPosition(), list->getItem(i)->getPosition()) << i;
}

TEST_F(ListFixture, RefusesBadItems) {
    list->pushBackCustomItem(nullptr);
    list->pushBackCustomItem(list->getItem(0));
    EXPECT_EQ(list->getItems().size(), 10u);
    EXPECT_EQ(stage.h.logs().count("ListView: refused"), 2);
}
