// PageView: swipes turn one page with snapping; TURNING once per turn; short drags snap back silently.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"

using engine::Size;
using engine::Vec2;
using engine::ui::Layout;
using engine::ui::PageView;
using engine::ui::Widget;
using uitest::Recorder;
using uitest::Stage;

namespace {

// A 540 × 700 page view at (90, 290) with four 540 × 600 pages; the view's middle is (360, 640).
struct PageFixture : ::testing::Test {
    Stage stage;
    PageView* pages = nullptr;
    // Counts the events, while `seen` keeps the page index read inside each handler call. Together
    // they show how often a turn was reported and that the index was already the new one.
    int turning = 0;
    std::vector<ssize_t> seen;

    void SetUp() override {
        pages = PageView::create();
        pages->setContentSize(Size(540, 700));
        pages->setPosition(90, 290);
        for (int i = 0; i < 4; ++i) {
            Layout* page = Layout::create();
            page->setContentSize(Size(540, 600));
            pages->addPage(page);
        }
        pages->addEventListener([this](engine::Ref*, PageView::EventType) {
            ++turning;
            seen.push_back(pages->getCurrentPageIndex());
        });
        stage.scene->addChild(pages);
    }
    // The container moves left as the pages advance: 0 for page 0, then -540 for each further
    // page.
    float offset() const { return pages->getInnerContainerPosition().x; }
};

}  // namespace

TEST_F(PageFixture, PagesSitOneViewWidthApart) {
    EXPECT_EQ(pages->getPageCount(), 4u);
    EXPECT_EQ(pages->getInnerContainerSize(), Size(4 * 540, 700));
    EXPECT_EQ(pages->getItem(2)->getPosition(), Vec2(1080, 0));
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);
}

TEST_F(PageFixture, SwipeOverHalfAPageTurnsOnceAndReportsOnce) {
    // More than half a page (270), at only 300 points per second, so the distance turns the page
    // rather than the speed.
    stage.h.drag(600, 640, 300, 640, 1.0f);  // 300 of 540 points, slowly
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    EXPECT_EQ(turning, 0);  // reported when the page has settled
    stage.h.advance(PageView::kTurnDuration);
    EXPECT_EQ(turning, 1);
    EXPECT_EQ(seen, std::vector<ssize_t>{1});
    EXPECT_FLOAT_EQ(offset(), -540);
    // Waiting longer must not repeat the event for a page that has already settled.
    stage.h.advance(2);
    EXPECT_EQ(turning, 1);
    // and back
    stage.h.drag(300, 640, 600, 640, 1.0f);
    stage.h.advance(1);
    EXPECT_EQ(seen, (std::vector<ssize_t>{1, 0}));
}

TEST_F(PageFixture, ShortSlowDragSnapsBackSilently) {
    stage.h.drag(500, 640, 400, 640, 0.5f);
    // Before settling, the container still shows the drag; the later check for 0 therefore proves
    // a snap back and not a drag that was ignored.
    EXPECT_LT(offset(), 0);
    stage.h.advance(1);
    EXPECT_FLOAT_EQ(offset(), 0);
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);
    EXPECT_EQ(turning, 0);
}

TEST_F(PageFixture, FastFlickTurnsEvenWhenShort) {
    // Less than half a page, but at 1200 points per second, against 200 in the short slow drag
    // above.
    stage.h.drag(500, 640, 380, 640, 0.1f);  // 120 points in a tenth of a second
    stage.h.advance(1);
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    EXPECT_EQ(turning, 1);
}

TEST_F(PageFixture, ALongSwipeStillTurnsOnlyOnePage) {
    // 520 of 540 points at high speed still count as one page. The index changes on release, so
    // the second swipe starts from page 1 and ends on page 2, although the first movement hasn't
    // finished.
    stage.h.drag(620, 640, 100, 640, 0.1f);
    stage.h.drag(620, 640, 100, 640, 0.1f);  // while the first turn settles
    stage.h.advance(1);
    EXPECT_EQ(pages->getCurrentPageIndex(), 2);
    EXPECT_EQ(turning, 1);  // both turns settled together
    EXPECT_FLOAT_EQ(offset(), -1080);
}

TEST_F(PageFixture, SwipingPastTheEndsTurnsNothing) {
    stage.h.drag(200, 640, 600, 640, 0.2f);  // towards a page before the first
    stage.h.advance(1);
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);
    // Jumps without an event, which is why `turning` can still be 0 at the end. Page 3 sits at -3
    // × 540 = -1620.
    pages->setCurrentPageIndex(3);
    stage.h.drag(600, 640, 200, 640, 0.2f);
    stage.h.advance(1);
    EXPECT_EQ(pages->getCurrentPageIndex(), 3);
    EXPECT_FLOAT_EQ(offset(), -1620);
    EXPECT_EQ(turning, 0);
}

TEST_F(PageFixture, ScrollToPageReportsAfterSettling) {
    pages->scrollToPage(2);
    // The index is the target page at once; only the event waits for the movement to finish.
    EXPECT_EQ(pages->getCurrentPageIndex(), 2);
    stage.h.advance(PageView::kTurnDuration);
    EXPECT_EQ(seen, std::vector<ssize_t>{2});
    pages->scrollToPage(2);   // already there
    pages->scrollToPage(99);  // clamped to the last
    stage.h.advance(1);
    // The call for the page already shown adds no entry, and 99 is reported as 3, the last valid
    // index.
    EXPECT_EQ(seen, (std::vector<ssize_t>{2, 3}));
    pages->setCurrentPageIndex(0);  // jumps silently
    stage.h.advance(1);
    EXPECT_EQ(turning, 2);
    EXPECT_FLOAT_EQ(offset(), 0);
}

TEST_F(PageFixture, AButtonOnAPageTapsAndASwipeFromItCancels) {
    Widget* button = uitest::makeTarget(Size(200, 100), Vec2(170, 250));
    pages->getItem(0)->addChild(button);
    Recorder rec;
    rec.attach(button);
    Vec2 c = button->convertToWorldSpace(Vec2(100, 50));
    stage.h.tap(c.x, c.y);
    EXPECT_EQ(rec.log, "BEK");
    // 300 points to the left is over half a page, so the same touch that began on the button also
    // turns the page.
    stage.h.drag(c.x, c.y, c.x - 300, c.y, 0.5f);
    // The log still holds the "BEK" of the tap; the swipe adds a begin and a cancel, but no click.
    EXPECT_EQ(rec.withoutMoves(), "BEKBC");
    stage.h.advance(1);
    EXPECT_EQ(turning, 1);
}

TEST_F(PageFixture, VerticalDragDoesNotTurn) {
    // 500 points in 0.2 seconds would be far and fast enough to turn a page if the direction were
    // ignored.
    stage.h.drag(360, 400, 360, 900, 0.2f);
    stage.h.advance(1);
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);
    EXPECT_FLOAT_EQ(offset(), 0);
}

TEST_F(PageFixture, PagesAboveAreKeptWhenRemoving) {
    pages->setCurrentPageIndex(2);
    Widget* shown = pages->getItem(2);
    pages->removePageAtIndex(0);
    // The shown page moves from index 2 to 1 when page 0 goes, and the offset follows from -1080
    // to -540, so the same page stays in view.
    EXPECT_EQ(pages->getItem(pages->getCurrentPageIndex()), shown);
    EXPECT_FLOAT_EQ(offset(), -540);
    pages->removeAllPages();
    // With no pages left, the index is -1, so callers must not use it as a position unchecked.
    EXPECT_EQ(pages->getCurrentPageIndex(), -1);
    stage.h.drag(600, 640, 200, 640, 0.2f);  // nothing to turn; must not get stuck
    stage.h.advance(1);
    EXPECT_FLOAT_EQ(offset(), 0);
}
