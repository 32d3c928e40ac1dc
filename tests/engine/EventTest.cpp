/*
 * Sends simulated touches, keys and custom events through the harness and checks which listeners
 * hear them and in what order. The fixture runs an empty scene and keeps one list of strings that
 * listener callbacks append to, so a single comparison covers order, repeats and silence. A touch
 * is offered to the one-by-one listeners first, by fixed priority around the scene graph and from
 * the top node down within it; a touch that none of them claims goes on to the all-at-once
 * listeners.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/HeadlessGLView.h"
#include "engine/event/Event.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerCustom.h"
#include "engine/event/EventListenerKeyboard.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/event/Touch.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

// The test framework builds a new fixture for each test, so each starts with a fresh harness and
// an empty list.
struct Events : ::testing::Test {
    Harness h;
    Scene* scene = nullptr;
    std::vector<std::string> heard;

    void SetUp() override {
        scene = Scene::create();
        h.runWithScene(scene);
    }

    // A one-by-one listener on `node` that claims every touch and records what it hears.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& who, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // Copies the name, since callers pass literals whose temporary string is gone after the
        // call. The list is reached through the fixture, which therefore has to outlive any
        // dispatch.
        l->onTouchBegan = [this, who](Touch*, Event*) {
            heard.push_back(who + ":began");
            return true;
        };
        l->onTouchMoved = [this, who](Touch*, Event*) { heard.push_back(who + ":moved"); };
        l->onTouchEnded = [this, who](Touch*, Event*) { heard.push_back(who + ":ended"); };
        h.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        // Lets a caller add further callbacks, as the cancel test does. The pointer must not be
        // used once the node is gone, because the listener goes with it.
        return l;
    }
};

// Describes two layers by their z values and names the one that must hear the touch. Layer a is
// added first, so with equal values b, the later arrival, is on top.
struct OrderCase {
    const char* name;
    int localZA, localZB;
    float globalZA, globalZB;
    const char* winner;
};

// Uses the parameter interface rather than TestWithParam because Events already derives from Test,
// and a second Test base would be ambiguous.
class SwallowOrder : public Events, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SwallowOrder, TheTopMostSwallowingListenerAloneGetsTheTouch) {
    const OrderCase& c = GetParam();
    Layer* a = Layer::create();
    Layer* b = Layer::create();
    a->setGlobalZOrder(c.globalZA);
    b->setGlobalZOrder(c.globalZB);
    scene->addChild(a, c.localZA);
    scene->addChild(b, c.localZB);
    listen(a, "a", true);
    listen(b, "b", true);
    h.tap(100, 100);
    const std::string w = c.winner;
    // Both listeners swallow, so the claim of the top one ends the search and the loser does not
    // even hear the began.
    EXPECT_EQ(heard, (std::vector<std::string>{w + ":began", w + ":ended"}));
}

// In the third case b has the higher local z, 5 against 0, but a has the higher global z, 1
// against 0, and global order is compared first. The lambda supplies the test name suffix, which
// may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SwallowOrder,
                         ::testing::Values(OrderCase{"laterArrivalOnTop", 0, 0, 0, 0, "b"},
                                           OrderCase{"higherLocalZ", 5, 0, 0, 0, "a"},
                                           OrderCase{"globalZBeatsLocalZ", 0, 5, 1, 0, "a"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Events, ChildrenAreAboveTheirParent) {
    Layer* parent = Layer::create();
    Node* child = Node::create();
    Node* below = Node::create();
    parent->addChild(child);
    parent->addChild(below, -1);
    scene->addChild(parent);
    // None of the three swallows, so the list shows the full order: a child with z 0 is above its
    // parent and one with a negative z is below it.
    listen(parent, "parent", false);
    listen(child, "child", false);
    listen(below, "below", false);
    h.touchDown(10, 10);
    EXPECT_EQ(heard, (std::vector<std::string>{"child:began", "parent:began", "below:began"}));
}

TEST_F(Events, ARemovedNodesListenerNeverFires) {
    Layer* top = Layer::create();
    Layer* bottom = Layer::create();
    scene->addChild(bottom);
    scene->addChild(top);
    listen(bottom, "bottom", true);
    listen(top, "top", true);
    top->removeFromParent();  // cleanup removes its listener; the layer itself is freed at frame end
    h.tap(5, 5);
    EXPECT_EQ(heard, (std::vector<std::string>{"bottom:began", "bottom:ended"}));
    // One listener is left, so the other was taken out and not merely skipped.
    EXPECT_EQ(h.director()->getEventDispatcher()->getListenerCount(), 1u);
}

TEST_F(Events, AListenerRemovedDuringDispatchDoesNotHearTheSameTouch) {
    Layer* top = Layer::create();
    Layer* bottom = Layer::create();
    scene->addChild(bottom);
    scene->addChild(top);
    listen(bottom, "bottom", false);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        heard.push_back("top:began");
        bottom->removeFromParent();  // frees bottom's listener mid-dispatch
        // Refuses the touch, which would then go on to bottom; the removal is all that keeps
        // bottom from hearing it.
        return false;
    };
    h.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, top);
    h.tap(5, 5);
    EXPECT_EQ(heard, (std::vector<std::string>{"top:began"}));
}

TEST_F(Events, AListenerOfANodeThatIsNotRunningIsPausedUntilItEnters) {
    // Holds a reference of its own, because a layer without a parent would be freed at the end of
    // the first tap's frame.
    RefPtr<Layer> later = Layer::create();
    listen(later.get(), "later", false);
    h.tap(5, 5);
    EXPECT_TRUE(heard.empty());
    scene->addChild(later.get());
    h.tap(5, 5);
    EXPECT_EQ(heard, (std::vector<std::string>{"later:began", "later:ended"}));
}

TEST_F(Events, AFreedNodeTakesItsListenerWithIt) {
    {
        Layer* orphan = Layer::create();  // never added: freed by the pool at the end of the frame
        listen(orphan, "orphan", false);
    }
    h.step();
    // Registering a listener must not keep its node alive; zero shows that the node was freed and
    // that its listener left the dispatcher.
    EXPECT_EQ(h.director()->getEventDispatcher()->getListenerCount(), 0u);
    h.tap(5, 5);
    EXPECT_TRUE(heard.empty());
}

TEST_F(Events, OnlyTheClaimerHearsMovesAndEndAndUnclaimedTouchesReachAllAtOnce) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    auto* one = EventListenerTouchOneByOne::create();
    one->setSwallowTouches(true);
    one->onTouchBegan = [](Touch* t, Event*) { return t->getLocation().x < 360; };  // left half only
    one->onTouchMoved = [&](Touch*, Event*) { heard.push_back("one:moved"); };
    one->onTouchEnded = [&](Touch*, Event*) { heard.push_back("one:ended"); };
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&](const std::vector<Touch*>& t, Event*) {
        heard.push_back("all:began" + std::to_string(t.size()));
    };
    all->onTouchesEnded = [&](const std::vector<Touch*>& t, Event*) {
        heard.push_back("all:ended" + std::to_string(t.size()));
    };
    auto* d = h.director()->getEventDispatcher();
    d->addEventListenerWithSceneGraphPriority(one, layer);
    d->addEventListenerWithSceneGraphPriority(all, scene);

    h.touchDown(100, 100, 0);  // claimed and swallowed
    h.touchDown(600, 100, 1);  // refused: reaches all-at-once
    h.touchMove(650, 100, 0);  // still the claimer's, wherever it goes
    h.touchUp(650, 100, 0);
    h.touchUp(600, 100, 1);
    // Touch 0 starts at x 100 and is claimed, so the all-at-once listener hears nothing of it,
    // even at x 650 in the right half. Touch 1 starts at 600, is refused, and reaches that
    // listener at both its start and its end. The 1 in the strings is the number of touches in the
    // call, not an id.
    EXPECT_EQ(heard, (std::vector<std::string>{"all:began1", "one:moved", "one:ended", "all:ended1"}));
}

TEST_F(Events, TouchesCarryStartPreviousAndDeltaInDesignPoints) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    std::vector<Vec2> seen;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    l->onTouchMoved = [&](Touch* t, Event*) {
        // Overwritten by each move, so the second one's values remain. Its delta is measured from
        // the previous position, not from the start: 130 - 110 = 20 and 260 - 230 = 30.
        seen = {t->getLocation(), t->getPreviousLocation(), t->getStartLocation(), t->getDelta()};
    };
    h.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, layer);
    h.touchDown(100, 200);
    h.touchMove(110, 230);
    h.touchMove(130, 260);
    // Stops the test here if no move arrived, as the lines below would index an empty vector.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].fuzzyEquals({130, 260}, 1e-3f));
    EXPECT_TRUE(seen[1].fuzzyEquals({110, 230}, 1e-3f));
    EXPECT_TRUE(seen[2].fuzzyEquals({100, 200}, 1e-3f));
    EXPECT_TRUE(seen[3].fuzzyEquals({20, 30}, 1e-3f));
}

TEST_F(Events, FixedPrioritiesSurroundTheSceneGraph) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    auto* d = h.director()->getEventDispatcher();
    auto fixed = [&](int p) {
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this, p](Touch*, Event*) {
            heard.push_back(std::to_string(p));
            return false;
        };
        d->addEventListenerWithFixedPriority(l, p);
    };
    fixed(10);
    fixed(-1);
    listen(layer, "graph", false);
    fixed(-10);
    d->addEventListenerWithFixedPriority(EventListenerTouchOneByOne::create(), 0);  // refused
    h.touchDown(1, 1);
    // Heard in rising priority whatever the order of adding, with the scene graph standing where 0
    // would be; hence 0 is refused as a fixed priority. The graph listener claims the touch but
    // does not swallow it, so 10 still hears it.
    EXPECT_EQ(heard, (std::vector<std::string>{"-10", "-1", "graph:began", "10"}));
    EXPECT_TRUE(h.logs().contains("EventDispatcher: fixed priority 0"));
}

TEST_F(Events, BackKeyHasCodeSixAndReachesKeyboardListeners) {
    EXPECT_EQ(static_cast<int>(KeyCode::BACK), 6);
    EXPECT_EQ(KeyCode::BACK, KeyCode::ESCAPE);
    std::vector<std::string> keys;
    auto* l = EventListenerKeyboard::create();
    l->onKeyPressed = [&](KeyCode k, Event*) {
        keys.push_back("down" + std::to_string(static_cast<int>(k)));
    };
    l->onKeyReleased = [&](KeyCode k, Event*) { keys.push_back("up" + std::to_string(static_cast<int>(k))); };
    h.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, scene);
    h.pressKey(KeyCode::BACK);
    EXPECT_EQ(keys, (std::vector<std::string>{"down6", "up6"}));
}

TEST_F(Events, CustomEventsReachListenersOfTheirName) {
    int got = 0;
    auto* l = EventListenerCustom::create(
        "gold", [&](EventCustom* e) { got += *static_cast<int*>(e->getUserData()); });
    h.director()->getEventDispatcher()->addEventListenerWithFixedPriority(l, 1);
    int amount = 20;
    // Delivered within the call, with no step needed, so a pointer to a local is enough. The
    // listener casts it back unchecked, so both sides must agree on the type.
    h.director()->getEventDispatcher()->dispatchCustomEvent("gold", &amount);
    h.director()->getEventDispatcher()->dispatchCustomEvent("other", &amount);
    EXPECT_EQ(got, 20);
}

TEST_F(Events, ADuplicateTouchDownCancelsTheStaleTouch) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    auto* l = listen(layer, "l", true);
    l->onTouchCancelled = [this](Touch*, Event*) { heard.push_back("l:cancelled"); };
    h.touchDown(5, 5);
    h.touchDown(6, 6);  // the host lost the first touch-up
    h.touchUp(6, 6);
    // The second down reuses the id of the first, which is closed with a cancel and not with an
    // end before the new touch begins.
    EXPECT_EQ(heard, (std::vector<std::string>{"l:began", "l:cancelled", "l:began", "l:ended"}));
    EXPECT_EQ(h.view()->getActiveTouchCount(), 0u);
}

}  // namespace
