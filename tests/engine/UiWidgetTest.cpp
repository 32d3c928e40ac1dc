// The shared press routine through the real dispatcher: events, clicks, cancellation, hit testing.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/NodeDump.h"
#include "engine/ui/Layout.h"

using engine::Size;
using engine::Vec2;
using engine::ui::Layout;
using engine::ui::Widget;
using uitest::Recorder;
using uitest::Stage;

namespace {

// A 200 × 100 target at (100, 100) in a running scene.
struct WidgetFixture : ::testing::Test {
    // Constructed with the fixture, so the scene is already running and has been stepped once when
    // SetUp adds the target.
    Stage stage;
    Widget* target = nullptr;
    Recorder rec;
    void SetUp() override {
        target = uitest::makeTarget(Size(200, 100), Vec2(100, 100));
        stage.scene->addChild(target);
        // The listeners capture the recorder's address, so rec has to stay where it is for as long
        // as the target can report to it.
        rec.attach(target);
    }
};

}  // namespace

TEST_F(WidgetFixture, TapInsideBeginsEndsAndClicksOnce) {
    stage.h.tap(150, 150);
    // The click comes after the end event, so the order of the letters is checked along with their
    // number.
    EXPECT_EQ(rec.log, "BEK");
    EXPECT_FALSE(target->isHighlighted());
    // The position is in world coordinates: relative to the target's own corner at (100, 100) the
    // same tap would be (50, 50).
    EXPECT_EQ(target->getTouchBeganPosition(), Vec2(150, 150));
}

// The target spans x 100 … 300, so x = 500 is off it and x = 160 is back on it. Each move is
// reported whether or not the finger is inside, and the place of the release alone decides that
// the press ends in "C" with no click.
TEST_F(WidgetFixture, HighlightFollowsTheFingerAndLeavingCancels) {
    stage.h.touchDown(150, 150);
    EXPECT_TRUE(target->isHighlighted());
    stage.h.touchMove(500, 150);
    EXPECT_FALSE(target->isHighlighted());
    // Leaving only drops the highlight; the press stays alive, so coming back lights the widget
    // again.
    stage.h.touchMove(160, 150);
    EXPECT_TRUE(target->isHighlighted());
    stage.h.touchMove(500, 500);
    stage.h.touchUp(500, 500);
    EXPECT_EQ(rec.log, "BMMMC");
    EXPECT_FALSE(target->isHighlighted());
}

// Having been outside during the press is not remembered: a release on the target ends and clicks
// like a plain tap.
TEST_F(WidgetFixture, ReleaseBackInsideStillClicks) {
    stage.h.touchDown(150, 150);
    stage.h.touchMove(500, 150);
    stage.h.touchMove(150, 150);
    stage.h.touchUp(150, 150);
    EXPECT_EQ(rec.withoutMoves(), "BEK");
}

TEST(UiWidget, TouchesThatMissOrFindTheWidgetUnavailableReachNothing) {
    struct Case {
        const char* name;
        void (*prepare)(Widget* w, engine::Node* parent);
        // World point of the tap. Only the first case misses by position, with x = 99 one point
        // left of the edge at 100; the others tap inside the target and rely on prepare to make it
        // unavailable.
        Vec2 at;
    };
    const Case cases[] = {
        {"outside", [](Widget*, engine::Node*) {}, {99, 150}},
        {"disabled", [](Widget* w, engine::Node*) { w->setEnabled(false); }, {150, 150}},
        {"hidden", [](Widget* w, engine::Node*) { w->setVisible(false); }, {150, 150}},
        {"parent hidden", [](Widget*, engine::Node* p) { p->setVisible(false); }, {150, 150}},
        {"touch disabled", [](Widget* w, engine::Node*) { w->setTouchEnabled(false); }, {150, 150}},
    };
    for (const Case& c : cases) {
        Stage s;
        engine::Node* parent = engine::Node::create();
        s.scene->addChild(parent);
        // a catcher below proves the touch was not swallowed
        Widget* below = uitest::makeTarget(Size(720, 1280), Vec2(0, 0));
        // Order -1 puts the catcher beneath the widget under test, which is added to the same
        // parent with the default order.
        parent->addChild(below, -1);
        Widget* w = uitest::makeTarget(Size(200, 100), Vec2(100, 100));
        parent->addChild(w);
        Recorder r, under;
        r.attach(w);
        under.attach(below);
        // Runs after both widgets are in the running scene, so each case changes a widget that
        // could already take touches.
        c.prepare(w, parent);
        s.h.tap(c.at.x, c.at.y);
        EXPECT_EQ(r.log, "") << c.name;
        // A hidden parent hides the catcher along with the widget, so in that case there is nobody
        // left who should hear the tap.
        if (parent->isVisible()) {
            EXPECT_EQ(under.log, "BEK") << c.name;
        }
    }
}

// The press ends in a single "C": the later release adds neither an end nor a click. The log does
// not tell whether the cancel comes with the disabling or with the release.
TEST_F(WidgetFixture, DisablingDuringAPressCancelsIt) {
    stage.h.touchDown(150, 150);
    target->setEnabled(false);
    stage.h.touchUp(150, 150);
    EXPECT_EQ(rec.log, "BC");
    EXPECT_FALSE(target->isBright());
}

TEST_F(WidgetFixture, DispatcherCancelEndsAsCanceled) {
    stage.h.touchDown(150, 150);
    stage.h.touchCancel(150, 150);
    EXPECT_EQ(rec.log, "BC");
}

// The first tap shows that a widget swallows touches unless told otherwise. With swallowing off,
// one tap presses both widgets, so the upper log doubles while the lower one gets its first press.
TEST_F(WidgetFixture, SwallowingDecidesWhetherTheWidgetBelowHears) {
    Widget* below = uitest::makeTarget(Size(720, 1280), Vec2(0, 0));
    stage.scene->addChild(below, -1);
    Recorder under;
    under.attach(below);
    stage.h.tap(150, 150);
    EXPECT_EQ(under.log, "");
    target->setSwallowTouches(false);
    stage.h.tap(150, 150);
    EXPECT_EQ(rec.log, "BEKBEK");
    EXPECT_EQ(under.log, "BEK");
}

// Finger 1 goes down and up on the target while finger 0 holds it, and leaves no letters: the
// widget follows the touch that began the press.
TEST_F(WidgetFixture, ASecondFingerDoesNotDisturbThePress) {
    stage.h.touchDown(150, 150, 0);
    stage.h.touchDown(160, 150, 1);
    stage.h.touchUp(160, 150, 1);
    stage.h.touchUp(150, 150, 0);
    EXPECT_EQ(rec.log, "BEK");
}

TEST_F(WidgetFixture, RemovingTheWidgetInItsOwnClickIsSafe) {
    // The test keeps no reference of its own, so removal may drop the last one while the widget is
    // still handling its touch.
    target->addClickEventListener(
        [](engine::Ref* sender) { static_cast<Widget*>(sender)->removeFromParent(); });
    stage.h.tap(150, 150);
    EXPECT_EQ(stage.scene->getChildrenCount(), 0u);
    stage.h.tap(150, 150);  // nothing left to hear it
}

TEST_F(WidgetFixture, RemovingTheWidgetMidPressForgetsTheTouch) {
    // Without this reference, removal could destroy the widget that the checks below still use.
    target->retain();
    stage.h.touchDown(150, 150);
    target->removeFromParent();
    stage.h.touchUp(150, 150);
    // Removal ends the press silently: no "C" is sent, and the later release finds no press to
    // end.
    EXPECT_EQ(rec.log, "B");
    EXPECT_FALSE(target->isHighlighted());
    // back in the scene, it takes touches again
    stage.scene->addChild(target);
    // Given up only after addChild, when the scene holds the widget again; releasing earlier could
    // destroy it.
    target->release();
    stage.h.tap(150, 150);
    EXPECT_EQ(rec.log, "BBEK");
}

// The clip covers x 100 … 200, so the taps at 75 and 225 are on the widget but outside what the
// clip shows, and 150 is in both.
TEST(UiWidget, ClippingAncestorsLimitTheHitArea) {
    // a 100 × 100 clip at (100, 100); the widget inside it spans x 50 … 250
    Stage s;
    Layout* clip = Layout::create();
    clip->setContentSize(Size(100, 100));
    clip->setPosition(100, 100);
    clip->setClippingEnabled(true);
    s.scene->addChild(clip);
    engine::Node* plain = engine::Node::create();  // non-widget nodes in between are fine
    clip->addChild(plain);
    Widget* w = uitest::makeTarget(Size(200, 100), Vec2(-50, 0));
    plain->addChild(w);
    Recorder r;
    r.attach(w);
    s.h.tap(75, 150);   // on the widget, left of the clip
    s.h.tap(225, 150);  // on the widget, right of the clip
    EXPECT_EQ(r.log, "");
    s.h.tap(150, 150);
    EXPECT_EQ(r.log, "BEK");
    // The same point that was refused above now hits, so it was the clipping that refused it and
    // not the widget's own bounds.
    clip->setClippingEnabled(false);
    s.h.tap(75, 150);
    EXPECT_EQ(r.log, "BEKBEK");
}

TEST(UiWidget, HitTestFollowsScaleAndAnchor) {
    Stage s;
    Widget* w = Widget::create();  // anchor in the middle by default
    w->setTouchEnabled(true);
    w->setContentSize(Size(100, 50));
    w->setPosition(360, 640);
    w->setScale(2);
    s.scene->addChild(w);
    Recorder r;
    r.attach(w);
    // At scale 2 the 100 × 50 widget covers 200 × 100 around (360, 640): x 260 … 460, y 590 … 690.
    // So x = 265 hits, though unscaled the left edge would be at 310, and y = 695 misses by 5.
    s.h.tap(265, 640);  // 95 left of the centre: inside at scale 2
    s.h.tap(360, 695);  // 55 above: outside (half height 50)
    EXPECT_EQ(r.log, "BEK");
}

TEST(UiWidget, RemoveAllChildrenKeepsNothingCallersAddedButNoMore) {
    Stage s;
    Layout* l = Layout::create();
    l->setBackGroundColor(engine::Color3B::RED);  // an internal renderer
    l->addChild(engine::Node::create());
    l->addChild(engine::Node::create());
    size_t withRenderer = l->getChildrenCount();
    // Two added nodes and the background renderer. The renderer counts as a child but belongs to
    // the layout, so removeAllChildren leaves it and the count ends at 1.
    EXPECT_EQ(withRenderer, 3u);
    l->removeAllChildren();
    EXPECT_EQ(l->getChildrenCount(), 1u);
}

TEST(UiWidget, ClippingNodeStencilBoundsLimitTheHitArea) {
    // stencil: a 100 × 100 node at (100, 100) of the clipping node; inverted clips restrict nothing
    for (bool inverted : {false, true}) {
        Stage s;
        engine::Node* stencil = engine::Node::create();
        stencil->setContentSize(Size(100, 100));
        stencil->setPosition(100, 100);
        engine::ClippingNode* clip = engine::ClippingNode::create(stencil);
        clip->setInverted(inverted);
        s.scene->addChild(clip);
        Widget* w = uitest::makeTarget(Size(300, 100), Vec2(0, 100));
        clip->addChild(w);
        Recorder r;
        r.attach(w);
        s.h.tap(50, 150);   // on the widget, outside the stencil
        s.h.tap(150, 150);  // inside both
        // The stencil covers x 100 … 200. A normal clip lets only the tap at 150 through; an
        // inverted one ignores the stencil's bounds for hits, so both taps press the widget.
        EXPECT_EQ(r.log, inverted ? "BEKBEK" : "BEK") << inverted;
    }
}

TEST(UiWidget, DumpNamesTheWidgetTypes) {
    Stage s;  // drains what the test creates
    Layout* l = Layout::create();
    l->setTag(7);
    l->addChild(Widget::create());
    // The quotes and the space after the colon are part of the search, so a change in the dump's
    // formatting fails here too.
    std::string json = engine::dumpNodeTree(l);
    EXPECT_NE(json.find("\"type\": \"Layout\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"type\": \"Widget\""), std::string::npos) << json;
}
