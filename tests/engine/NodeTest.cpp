/*
 * Checks the scene tree's Node: defaults, child order and lookup, life-cycle calls, transforms,
 * inherited opacity and colour, and drawing order. Two small subclasses make hidden events
 * visible: Probe writes its life-cycle calls to a journal and counts live instances, and
 * DrawRecorder lists the tags of nodes as they are drawn. The tests rely on reference counting:
 * created nodes stay alive through the harness's autorelease pool until a step drains it, after
 * which a parent or an explicit retain must hold them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

// Records its life-cycle calls into a shared journal and counts live instances.
class Probe : public Node {
  public:
    ENGINE_CREATE_FUNC(Probe)
    static inline int alive = 0;
    // While this is null, note() records nothing, so a probe can be created before it is given a
    // journal.
    std::vector<std::string>* journal = nullptr;
    std::string label;

    // The note is written before the base call, which passes the event on to the children; that is
    // why a parent's entry precedes its child's in the journal. The other three overrides keep the
    // same order.
    void onEnter() override {
        note("enter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("enterDone");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("exitStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        Node::onExit();
    }
    ~Probe() override { --alive; }

  protected:
    // Paired with the destructor, this keeps alive equal to the number of probes in existence, so
    // a test can tell a freed node from one merely removed.
    Probe() { ++alive; }
    void note(const char* what) {
        if (journal) journal->push_back(label + ":" + what);
    }
};

// The probe keeps a bare pointer, so the journal must outlive the probe's last life-cycle call.
Probe* probe(std::vector<std::string>* journal, const std::string& label) {
    Probe* p = Probe::create();
    p->journal = journal;
    p->label = label;
    return p;
}

// Sorts first, so that the tags are read in visit order whatever order the children were added in.
std::vector<int> tagsInVisitOrder(Node* parent) {
    parent->sortAllChildren();
    std::vector<int> tags;
    for (Node* c : parent->getChildren()) tags.push_back(c->getTag());
    return tags;
}

TEST(NodeDefaults, MatchTheDocumentedValues) {
    Harness h;
    Node* n = Node::create();
    EXPECT_EQ(n->getTag(), -1);
    EXPECT_EQ(n->getAnchorPoint(), Vec2(0, 0));
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->getOpacity(), 255);
    EXPECT_TRUE(n->isCascadeOpacityEnabled());
    EXPECT_FALSE(n->isRunning());
    EXPECT_EQ(n->getTypeName(), "Node");

    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(720, 1280));
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // The layer's box starts at its position despite the centred anchor; if the anchor shifted it,
    // the box would start at (-360, -640).
    EXPECT_EQ(layer->getBoundingBox(), Rect(0, 0, 720, 1280));
    EXPECT_EQ(Scene::create()->getContentSize(), Size(720, 1280));
}

TEST(NodeChildren, EqualZKeepsArrivalOrderAndReorderCountsAsArrival) {
    Harness h;
    Node* parent = Node::create();
    parent->addChild(Node::create(), 0, 1);
    parent->addChild(Node::create(), -1, 2);
    parent->addChild(Node::create(), 0, 3);
    parent->addChild(Node::create(), 5, 4);
    parent->addChild(Node::create(), 0, 5);
    // Tag 2 leads with z -1, tags 1, 3 and 5 share z 0 in arrival order, and tag 4 ends with z 5.
    EXPECT_EQ(tagsInVisitOrder(parent), (std::vector<int>{2, 1, 3, 5, 4}));

    parent->getChildByTag(1)->setLocalZOrder(0);  // same z, but now the latest arrival among equals
    EXPECT_EQ(tagsInVisitOrder(parent), (std::vector<int>{2, 3, 5, 1, 4}));
    // Moving tag 4 to z -2 puts it ahead of tag 2, which is at -1.
    parent->reorderChild(parent->getChildByTag(4), -2);
    EXPECT_EQ(tagsInVisitOrder(parent), (std::vector<int>{4, 2, 3, 5, 1}));
}

TEST(NodeChildren, LookupAddAndRemoveByTagAndName) {
    Harness h;
    Node* parent = Node::create();
    parent->addChild(Node::create(), 0, "first");
    parent->addChild(Node::create(), 0, 7);
    EXPECT_NE(parent->getChildByName("first"), nullptr);
    EXPECT_EQ(parent->getChildByName("missing"), nullptr);
    EXPECT_EQ(parent->getChildByTag(7)->getParent(), parent);
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST(NodeChildren, BadAddsAreRefusedWithALogLine) {
    Harness h;
    Node* a = Node::create();
    Node* b = Node::create();
    Node* child = Node::create();
    a->addChild(child);
    b->addChild(child);  // already has a parent
    EXPECT_EQ(child->getParent(), a);
    a->addChild(a);
    a->addChild(nullptr);
    child->addChild(a);  // would make a cycle
    EXPECT_EQ(a->getChildrenCount(), 1u);
    EXPECT_EQ(child->getChildrenCount(), 0u);
    // One line at least for each refused add: the child that has a parent, the node added to
    // itself, the null and the cycle.
    EXPECT_GE(h.logs().count("Node: "), 4);
}

TEST(NodeLifeCycle, AddingToARunningParentEntersAndRemovingExitsAndFrees) {
    Harness h;
    std::vector<std::string> journal;
    Scene* scene = Scene::create();
    h.runWithScene(scene);
    {
        Probe* p = probe(&journal, "p");
        // The child joins while its parent is still outside the scene, so nothing is journalled
        // until the whole subtree enters with the add below.
        p->addChild(probe(&journal, "c"));
        scene->addChild(p);
        EXPECT_TRUE(p->isRunning());
        EXPECT_EQ(journal, (std::vector<std::string>{"p:enter", "c:enter", "p:enterDone", "c:enterDone"}));
        journal.clear();
        h.step();  // the pool drains: only the parents hold the probes now
        EXPECT_EQ(Probe::alive, 2);
        // This drops the last reference to p, which in turn releases its child, so p must not be
        // used afterwards; the block ends its scope here.
        p->removeFromParent();
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"p:exitStart", "c:exitStart", "p:exit", "c:exit"}));
    EXPECT_EQ(Probe::alive, 0);
}

TEST(NodeLifeCycle, CleanupStopsActionsAndSchedulesOfTheSubtree) {
    Harness h;
    Scene* scene = Scene::create();
    h.runWithScene(scene);
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    // Keeps the parent, and through it the child, alive after removal so that the child can still
    // be questioned. The release at the end balances it.
    parent->retain();
    int ticks = 0;
    child->schedule([&](float) { ++ticks; }, "tick");
    // This action never ends by itself, so a count of 0 after the removal can only come from the
    // cleanup.
    child->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    h.step();
    EXPECT_EQ(ticks, 1);
    parent->removeFromParentAndCleanup(true);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(child->isScheduled("tick"));
    h.step(3);
    EXPECT_EQ(ticks, 1);
    parent->release();
}

TEST(NodeLifeCycle, RemoveWithoutCleanupKeepsActionsForReAdding) {
    Harness h;
    Scene* scene = Scene::create();
    h.runWithScene(scene);
    Node* n = Node::create();
    scene->addChild(n);
    n->retain();
    n->runAction(MoveBy::create(1, {60, 0}));
    h.step(10);
    n->removeFromParentAndCleanup(false);
    h.step(10);  // paused while out of the tree
    // The move covers 60 points in one second and a step is 1/60 s, so ten steps give 10. The ten
    // steps outside the tree add nothing, and ten more after re-adding reach 20.
    EXPECT_NEAR(n->getPositionX(), 10, 1e-3);
    scene->addChild(n);
    h.step(10);
    EXPECT_NEAR(n->getPositionX(), 20, 1e-3);
    n->release();
}

struct TransformCase {
    const char* name;
    Vec2 position, anchor;
    Size size;
    float scaleX, scaleY, rotation;
    Rect box;         // in the parent
    Vec2 worldOfTop;  // node point (0, size.height) in world space
};

class NodeTransform : public ::testing::TestWithParam<TransformCase> {};

// The parent sits at (100, 50) with no scale or rotation, so world points are parent points plus
// that offset. In "centred" the anchor lies 15 and 20 inside the node, so the box starts at (10 −
// 15, 20 − 20) = (-5, 0), and the node's top left, (-5, 40) in the parent, is (95, 90) in the
// world.
TEST_P(NodeTransform, BoundingBoxAndConversions) {
    Harness h;
    const TransformCase& c = GetParam();
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    Node* n = Node::create();
    parent->addChild(n);
    n->setPosition(c.position);
    n->setAnchorPoint(c.anchor);
    n->setContentSize(c.size);
    n->setScaleX(c.scaleX);
    n->setScaleY(c.scaleY);
    n->setRotation(c.rotation);

    const Rect b = n->getBoundingBox();
    EXPECT_NEAR(b.origin.x, c.box.origin.x, 1e-3);
    EXPECT_NEAR(b.origin.y, c.box.origin.y, 1e-3);
    EXPECT_NEAR(b.size.width, c.box.size.width, 1e-3);
    EXPECT_NEAR(b.size.height, c.box.size.height, 1e-3);

    const Vec2 top = n->convertToWorldSpace({0, c.size.height});
    EXPECT_NEAR(top.x, c.worldOfTop.x, 1e-3);
    EXPECT_NEAR(top.y, c.worldOfTop.y, 1e-3);
    // Converting back must return the starting point, which checks the inverse transform,
    // including under uneven scale and rotation.
    const Vec2 back = n->convertToNodeSpace(top);
    EXPECT_NEAR(back.x, 0, 1e-3);
    EXPECT_NEAR(back.y, c.size.height, 1e-3);

    // The anchor sits at the position; the AR variants measure from it.
    const Vec2 anchorWorld = n->convertToWorldSpaceAR(Vec2::ZERO);
    EXPECT_NEAR(anchorWorld.x, c.position.x + 100, 1e-3);
    EXPECT_NEAR(anchorWorld.y, c.position.y + 50, 1e-3);
    EXPECT_TRUE(n->convertToNodeSpaceAR(anchorWorld).fuzzyEquals(Vec2::ZERO, 1e-3f));
}

// At 90 degrees a node point (x, y) lands at (y, -x): the top (0, 40) goes to (40, 0), or (140,
// 50) in the world, and the 30 × 40 box becomes 40 × 30 starting at y = -30. The lambda turns each
// name into a test name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeTransform,
    ::testing::Values(
        TransformCase{"plain", {10, 20}, {0, 0}, {30, 40}, 1, 1, 0, {10, 20, 30, 40}, {110, 110}},
        TransformCase{"centred", {10, 20}, {0.5f, 0.5f}, {30, 40}, 1, 1, 0, {-5, 0, 30, 40}, {95, 90}},
        TransformCase{"scaled", {0, 0}, {0.5f, 0.5f}, {30, 40}, 2, 0.5f, 0, {-30, -10, 60, 20}, {70, 60}},
        // Clockwise: the node's up axis turns to the right.
        TransformCase{"rotated90", {0, 0}, {0, 0}, {30, 40}, 1, 1, 90, {0, -30, 40, 30}, {140, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NodeCascade, OpacityAndColourMultiplyDownUnlessSwitchedOff) {
    Harness h;
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->addChild(b);
    b->addChild(c);
    a->setOpacity(128);
    b->setOpacity(128);
    c->setOpacity(255);
    // 128 · 128 / 255 is about 64, and the child's own 255 leaves it there.
    EXPECT_EQ(c->getDisplayedOpacity(), 64);
    a->setColor({255, 0, 128});
    EXPECT_EQ(c->getDisplayedColor(), Color3B(255, 0, 128));
    b->setCascadeOpacityEnabled(false);
    // The switch on b stops it passing opacity down, so c shows its own 255, but b itself still
    // takes its parent's share and stays at 64.
    EXPECT_EQ(c->getDisplayedOpacity(), 255);
    EXPECT_EQ(b->getDisplayedOpacity(), 64);
}

TEST(NodeScene, GetSceneWalksUp) {
    Harness h;
    Scene* s = Scene::create();
    Node* a = Node::create();
    Node* b = Node::create();
    s->addChild(a);
    a->addChild(b);
    EXPECT_EQ(b->getScene(), s);
    // A node with no parent has nowhere to walk to, so the result is null.
    EXPECT_EQ(Node::create()->getScene(), nullptr);
}

// Draw order: children with z < 0, the node, the rest; invisible subtrees are skipped.
class DrawRecorder : public Node {
  public:
    ENGINE_CREATE_FUNC(DrawRecorder)
    std::vector<int>* order = nullptr;
    // The order pointer is used unchecked, so it must be set before the first visit. The renderer
    // is ignored, which lets the test below pass null for it.
    void draw(Renderer*, const AffineTransform&, uint32_t) override { order->push_back(getTag()); }
};

TEST(NodeVisit, DrawsNegativeZFirstAndSkipsInvisible) {
    Harness h;
    std::vector<int> order;
    auto make = [&](int tag) {
        auto* d = DrawRecorder::create();
        d->order = &order;
        d->setTag(tag);
        return d;
    };
    auto* root = make(0);
    root->addChild(make(1), 1);
    root->addChild(make(-1), -1);
    auto* hidden = make(9);
    // This child is itself visible; it must be missing from the result because its parent is
    // hidden.
    hidden->addChild(make(10));
    hidden->setVisible(false);
    root->addChild(hidden, 2);
    root->addChild(make(2), 1);
    root->visit(nullptr, AffineTransform::identity(), 0);
    // Tag -1 comes before the root's own 0. Tags 1 and 2 share z 1 and keep arrival order, though
    // the hidden node was added between them.
    EXPECT_EQ(order, (std::vector<int>{-1, 0, 1, 2}));
}

}  // namespace
