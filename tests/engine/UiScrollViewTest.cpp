// ScrollView through the real dispatcher in simulated time: drags that cancel presses, inertia, bounce,
// programmed scrolls and the once-per-arrival end events.
#include <gtest/gtest.h>

#include <map>

#include "UiTestSupport.h"
#include "engine/ui/ScrollView.h"

using engine::Size;
using engine::Vec2;
using engine::ui::ScrollView;
using engine::ui::Widget;
using uitest::Recorder;
using uitest::Stage;
using Event = ScrollView::EventType;

namespace {

// A 300 × 400 vertical view at (100, 100) over a 300 × 1000 container, with a 100 × 60 button in the
// container at (100, 470) — the middle of the content.
struct ScrollFixture : ::testing::Test {
    Stage stage;
    ScrollView* view = nullptr;
    Widget* button = nullptr;
    Recorder rec;
    std::map<Event, int> events;

    void SetUp() override {
        view = ScrollView::create();
        view->setContentSize(Size(300, 400));
        view->setInnerContainerSize(Size(300, 1000));
        view->setPosition(100, 100);
        view->addEventListener([this](engine::Ref*, Event e) { ++events[e]; });
        stage.scene->addChild(view);
        button = uitest::makeTarget(Size(100, 60), Vec2(100, 470));
        view->addChild(button);
        rec.attach(button);
        view->jumpToPercentVertical(50);  // container y = -300: the button shows at world y 270 … 330
    }
    Vec2 buttonCentre() const { return button->convertToWorldSpace(Vec2(50, 30)); }
    float offset() const { return view->getInnerContainerPosition().y; }
    void settle(float seconds = 3) { stage.h.advance(seconds); }
};

}  // namespace

TEST_F(ScrollFixture, ChildrenGoIntoTheInnerContainerStartingAtTheTop) {
    EXPECT_EQ(button->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getChildrenCount(), 1u);
    ScrollView* fresh = ScrollView::create();
    fresh->setContentSize(Size(300, 400));
    fresh->setInnerContainerSize(Size(100, 1000));  // narrower than the view: widened
    EXPECT_EQ(fresh->getInnerContainerSize(), Size(300, 1000));
    EXPECT_EQ(fresh->getInnerContainerPosition(), Vec2(0, -600));
}

TEST_F(ScrollFixture, TapOnAButtonInsideAScrolledViewPressesItOnce) {
    Vec2 c = buttonCentre();
    EXPECT_EQ(c, Vec2(250, 300));
    stage.h.tap(c.x, c.y);
    EXPECT_EQ(rec.log, "BEK");
    EXPECT_FLOAT_EQ(offset(), -300);
    // small jitter below the threshold is still a tap
    stage.h.touchDown(c.x, c.y);
    stage.h.touchMove(c.x + 3, c.y + 8);
    stage.h.touchUp(c.x + 3, c.y + 8);
    EXPECT_EQ(rec.withoutMoves(), "BEKBEK");
    EXPECT_FLOAT_EQ(offset(), -300);
    EXPECT_EQ(events[Event::SCROLLING_BEGAN], 0);
}

TEST_F(ScrollFixture, DragStartingOnAButtonScrollsAndCancelsThePress) {
    Vec2 c = buttonCentre();
    stage.h.drag(c.x, c.y, c.x, c.y + 150, 0.5f);  // slow: 300 points/s
    EXPECT_EQ(rec.withoutMoves(), "BC");
    EXPECT_FALSE(button->isHighlighted());
    // the content followed the finger (less the part before the drag was recognised)
    EXPECT_GE(offset(), -300 + 139);
    EXPECT_LE(offset(), -300 + 150 + 6);
    EXPECT_EQ(events[Event::SCROLLING_BEGAN], 1);
    settle();
    EXPECT_FALSE(view->isScrolling());
    EXPECT_EQ(events[Event::SCROLLING_ENDED], 1);
}

TEST_F(ScrollFixture, DragOnTheEmptyViewScrollsToo) {
    stage.h.drag(150, 200, 150, 100, 0.5f);
    EXPECT_LT(offset(), -300 - 90);
    EXPECT_EQ(rec.log, "");
}

TEST_F(ScrollFixture, FlickCoastsDeterministicallyAndRestsWithinBounds) {
    auto run = [](float distance) {
        Stage s;
        ScrollView* v = ScrollView::create();
        v->setContentSize(Size(300, 400));
        v->setInnerContainerSize(Size(300, 5000));
        v->setPosition(100, 100);
        s.scene->addChild(v);
        s.h.drag(250, 150, 250, 150 + distance, 0.1f);
        float atRelease = v->getInnerContainerPosition().y;
        int frames = 0;
        while (v->isScrolling() && frames < 600) {
            s.h.step();
            ++frames;
        }
        return std::make_tuple(atRelease, v->getInnerContainerPosition().y, frames);
    };
    auto [release1, rest1, frames1] = run(200);
    auto [release2, rest2, frames2] = run(200);
    EXPECT_EQ(rest1, rest2);
    EXPECT_EQ(frames1, frames2);
    EXPECT_GT(rest1, release1 + 100);  // it coasted
    EXPECT_LT(frames1, 3 * 60);        // and came to rest in bounded time
    (void)release2;
}

TEST_F(ScrollFixture, PullPastTheEndBouncesBackAndReportsTheArrivalOnce) {
    view->jumpToBottom();
    EXPECT_EQ(events[Event::SCROLL_TO_BOTTOM], 1);
    stage.h.drag(250, 200, 250, 350, 0.5f);  // pulls the bottom further up
    EXPECT_GT(offset(), 0);
    settle();
    EXPECT_FLOAT_EQ(offset(), 0);
    EXPECT_EQ(events[Event::BOUNCE_BOTTOM], 1);
    EXPECT_EQ(events[Event::SCROLL_TO_BOTTOM], 1);  // it never left the bottom
    // leave and come back: a second arrival
    view->jumpToPercentVertical(50);
    stage.h.drag(250, 200, 250, 450, 0.6f);
    settle();
    EXPECT_FLOAT_EQ(offset(), 0);
    EXPECT_EQ(events[Event::SCROLL_TO_BOTTOM], 2);
    EXPECT_EQ(events[Event::SCROLL_TO_TOP], 0);
}

TEST_F(ScrollFixture, WithoutBounceTheContentStopsAtTheEnd) {
    view->setBounceEnabled(false);
    view->jumpToTop();
    stage.h.drag(250, 400, 250, 200, 0.5f);
    EXPECT_FLOAT_EQ(offset(), -600);
    settle();
    EXPECT_EQ(events[Event::BOUNCE_TOP], 0);
}

TEST_F(ScrollFixture, ProgrammedScrollsEndOnTimeAndOnTarget) {
    struct Case {
        void (*run)(ScrollView*);
        float expected;
    };
    const Case cases[] = {
        {[](ScrollView* v) { v->scrollToTop(0.5f, true); }, -600},
        {[](ScrollView* v) { v->scrollToBottom(0.5f, false); }, 0},
        {[](ScrollView* v) { v->scrollToPercentVertical(25, 0.5f, true); }, -450},
    };
    for (const Case& c : cases) {
        view->jumpToPercentVertical(50);
        events.clear();
        c.run(view);
        stage.h.step(29);
        EXPECT_EQ(events[Event::AUTOSCROLL_ENDED], 0);
        stage.h.step();
        EXPECT_EQ(events[Event::AUTOSCROLL_ENDED], 1);
        EXPECT_FLOAT_EQ(offset(), c.expected);
    }
}

TEST_F(ScrollFixture, ATouchStopsTheMotion) {
    view->jumpToTop();
    stage.h.drag(250, 150, 250, 250, 0.1f);
    stage.h.step(5);
    ASSERT_TRUE(view->isScrolling());
    float moving = offset();
    stage.h.touchDown(150, 200);
    float held = offset();
    EXPECT_EQ(held, moving);  // the frame that brought the touch moved nothing
    stage.h.step(30);
    EXPECT_EQ(offset(), held);
    stage.h.touchUp(150, 200);
    stage.h.step(30);
    EXPECT_EQ(offset(), held);
}

TEST_F(ScrollFixture, ATouchThatCatchesABounceAndLetsGoFinishesIt) {
    view->jumpToBottom();
    stage.h.drag(250, 200, 250, 350, 0.5f);
    stage.h.step(3);
    ASSERT_GT(offset(), 0);
    stage.h.tap(150, 200);
    settle(1);
    EXPECT_FLOAT_EQ(offset(), 0);
}

TEST_F(ScrollFixture, GrowingTheContainerKeepsTheVisibleContentAndReArms) {
    view->jumpToBottom();
    Vec2 before = buttonCentre();
    view->setInnerContainerSize(Size(300, 1500));
    // the container's top edge stays; children placed from its bottom move down with it
    EXPECT_FLOAT_EQ(buttonCentre().y, before.y - 500);
    EXPECT_FLOAT_EQ(offset(), -500);
    view->jumpToBottom();
    EXPECT_EQ(events[Event::SCROLL_TO_BOTTOM], 2);
}

TEST_F(ScrollFixture, DisabledViewDoesNotScrollButItsButtonsStillWork) {
    view->setTouchEnabled(false);
    Vec2 c = buttonCentre();
    stage.h.drag(c.x, c.y, c.x, c.y + 150, 0.5f);
    EXPECT_FLOAT_EQ(offset(), -300);
    EXPECT_EQ(rec.withoutMoves(), "BC");  // released off the button
}

TEST_F(ScrollFixture, ButtonOutsideTheViewIsNotHit) {
    view->setPosition(100, 400);
    view->jumpToTop();  // the button's content y 470 … 530 is now below the view
    Vec2 c = buttonCentre();
    EXPECT_LT(c.y, 400);
    stage.h.tap(c.x, c.y);
    EXPECT_EQ(rec.log, "");
}

// The wheel moves the content within its range (down shows what lies below), reports the move and the
// arrival, and is ignored while a finger drags; a sideways view takes the vertical wheel.
TEST_F(ScrollFixture, WheelScrollsWithinTheRange) {
    struct Case {
        Vec2 delta;
        float offset;
        bool moved;
    };
    const Case cases[] = {
        {{0, 100}, -200, true},   // further down
        {{0, -250}, -450, true},  // back up
        {{0, -500}, -600, true},  // past the top: stops there
        {{0, -10}, -600, false},  // at the top already
        {{40, 0}, -600, false},   // a vertical view ignores sideways wheels
        {{0, 2000}, 0, true},     // past the bottom
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view->scrollByWheel(c.delta), c.moved) << c.delta.x << "," << c.delta.y;
        EXPECT_FLOAT_EQ(offset(), c.offset) << c.delta.x << "," << c.delta.y;
    }
    EXPECT_EQ(events[Event::SCROLL_TO_TOP], 1);
    EXPECT_EQ(events[Event::SCROLL_TO_BOTTOM], 1);
    EXPECT_GE(events[Event::CONTAINER_MOVED], 4);

    // During a drag the finger owns the content.
    stage.h.touchDown(150, 200);
    stage.h.touchMove(150, 180);
    stage.h.touchMove(150, 160);
    const float dragged = offset();
    EXPECT_FALSE(view->scrollByWheel({0, -100}));
    EXPECT_FLOAT_EQ(offset(), dragged);
    stage.h.touchUp(150, 160);
    view->setTouchEnabled(false);
    EXPECT_FALSE(view->scrollByWheel({0, -100}));
    view->setTouchEnabled(true);

    ScrollView* sideways = ScrollView::create();
    sideways->setDirection(ScrollView::Direction::HORIZONTAL);
    sideways->setContentSize(Size(300, 100));
    sideways->setInnerContainerSize(Size(900, 100));
    stage.scene->addChild(sideways);
    EXPECT_TRUE(sideways->scrollByWheel({0, 120}));
    EXPECT_FLOAT_EQ(sideways->getInnerContainerPosition().x, -120);
    EXPECT_TRUE(sideways->scrollByWheel({-50, 0}));
    EXPECT_FLOAT_EQ(sideways->getInnerContainerPosition().x, -70);
}
