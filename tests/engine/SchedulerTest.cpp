/*
 * Drives the scheduler through nodes and the director, one simulated frame at a time. A test
 * registers callbacks that count or record their calls, advances frames with the harness's step,
 * then compares the counts with what the elapsed frames allow. Timers, per-frame updates, queued
 * functions and idle work are covered, along with pausing, time scale and refused arguments.
 * Callbacks capture test locals by reference, so those locals have to outlive the last step that
 * can call them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

// The raw pointers hold no reference of their own: the node lives as a child of the running scene,
// so a test that detaches it has to hold it some other way.
struct Running : ::testing::Test {
    Harness h;
    Scene* scene = nullptr;
    Node* node = nullptr;
    void SetUp() override {
        scene = Scene::create();
        h.runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
    }
};

// A repeat of n gives n + 1 firings. A nonzero delay takes the place of the first interval, and an
// interval of 0 fires on each frame.
struct TimerCase {
    const char* name;
    float interval;
    unsigned repeat;
    float delay;
    int frames;
    std::vector<int> firingFrames;
};

class SchedulerTimer : public ::testing::TestWithParam<TimerCase> {};

TEST_P(SchedulerTimer, FiresOnTheFramesItsTimesReach) {
    const TimerCase& c = GetParam();
    Harness h;
    Scene* scene = Scene::create();
    h.runWithScene(scene);
    std::vector<int> fired;
    int frame = 0;
    // The callback reads the loop's counter by reference, which is why frame is declared outside
    // the loop; the first step counts as frame 1.
    scene->schedule([&](float) { fired.push_back(frame); }, c.interval, c.repeat, c.delay, "t");
    for (frame = 1; frame <= c.frames; ++frame) h.step();
    EXPECT_EQ(fired, c.firingFrames);
}

// In delayThenInterval, 0.25 s is 15 frames and the next firing comes 60 frames later, at 75;
// repeat 1 then ends it, though 200 frames run.
INSTANTIATE_TEST_SUITE_P(Cases, SchedulerTimer,
                         ::testing::Values(
                             // 60 frames of 1/60 s make one second exactly, despite float steps.
                             TimerCase{"everySecond", 1.0f, Node::kRepeatForever, 0, 181, {60, 120, 180}},
                             TimerCase{"halfSecondTwiceMore", 0.5f, 2, 0, 200, {30, 60, 90}},
                             TimerCase{"delayThenInterval", 1.0f, 1, 0.25f, 200, {15, 75}},
                             TimerCase{"everyFrameThreeTimes", 0, 2, 0, 10, {1, 2, 3}},
                             TimerCase{"onceAfterDelay", 0, 0, 0.5f, 60, {30}},
                             TimerCase{"onceNextFrame", 0, 0, 0, 5, {1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Running, ScheduleOnceAndUnscheduleByKey) {
    int once = 0, tick = 0;
    node->scheduleOnce([&](float) { ++once; }, 0.1f, "once");
    node->schedule([&](float) { ++tick; }, "tick");
    h.step(10);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(tick, 10);
    // A one-shot timer frees its key once it has fired: 0.1 s is 6 frames, well inside the 10
    // stepped.
    EXPECT_FALSE(node->isScheduled("once"));
    node->unschedule("tick");
    h.step(5);
    EXPECT_EQ(tick, 10);
}

TEST_F(Running, ReschedulingAKeyReplacesIt) {
    int a = 0, b = 0;
    node->schedule([&](float) { ++a; }, "k");
    node->schedule([&](float) { ++b; }, "k");
    h.step(3);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 3);
}

// Registration runs in the opposite order to the expected one (timer, 5, -5), so passing depends
// on the sorting and not on insertion order.
TEST_F(Running, UpdatesRunByPriorityThenTimers) {
    std::vector<std::string> order;
    Node* late = Node::create();
    scene->addChild(late);
    late->schedule([&](float) { order.push_back("timer"); }, "t");
    h.director()->getScheduler()->scheduleUpdate([&](float) { order.push_back("p5"); }, late, 5, false);
    h.director()->getScheduler()->scheduleUpdate([&](float) { order.push_back("p-5"); }, node, -5, false);
    h.step();
    EXPECT_EQ(order, (std::vector<std::string>{"p-5", "p5", "timer"}));
}

// Were paused frames counted, 130 frames would give four firings instead of one.
TEST_F(Running, NodePauseStopsTimeAndResumeContinues) {
    int ticks = 0;
    node->schedule([&](float) { ++ticks; }, 0.5f, "half");
    h.step(20);
    node->pause();
    h.step(100);
    node->resume();
    h.step(10);  // 20 + 10 frames = 0.5 s of running time
    EXPECT_EQ(ticks, 1);
}

TEST(SchedulerPausedNode, SchedulesMadeBeforeEnteringStartWhenRunning) {
    Harness h;
    Scene* scene = Scene::create();
    h.runWithScene(scene);
    RefPtr<Node> n = Node::create();  // held across frames while outside the tree
    int ticks = 0;
    n->schedule([&](float) { ++ticks; }, "tick");
    h.step(5);
    EXPECT_EQ(ticks, 0);
    // Entering the running scene starts the timer; the five frames before are not made up, so the
    // count is 5 and not 10.
    scene->addChild(n.get());
    h.step(5);
    EXPECT_EQ(ticks, 5);
}

TEST_F(Running, CallbacksMayUnscheduleThemselvesAndScheduleOthers) {
    int first = 0, second = 0;
    // The callback goes on using its captures after unscheduling itself, so the scheduler has to
    // keep the function alive until it returns.
    node->schedule(
        [&](float) {
            ++first;
            node->unschedule("first");
            node->schedule([&](float) { ++second; }, "second");
        },
        "first");
    h.step();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);  // scheduled during the update: starts next frame
    h.step(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST_F(Running, TimeScaleStretchesTimers) {
    int ticks = 0;
    node->schedule([&](float) { ++ticks; }, 1.0f, "s");
    h.director()->getScheduler()->setTimeScale(2);
    // 30 frames are 0.5 s, which a scale of 2 turns into the full 1 s interval.
    h.step(30);
    EXPECT_EQ(ticks, 1);
    h.director()->getScheduler()->setTimeScale(-1);  // refused
    EXPECT_EQ(h.director()->getScheduler()->getTimeScale(), 2);
    EXPECT_TRUE(h.logs().contains("Scheduler: time scale"));
}

TEST_F(Running, UpdateCallsTheVirtualHook) {
    struct Ticker : Node {
        int n = 0;
        void update(float dt) override {
            ++n;
            EXPECT_FLOAT_EQ(dt, Harness::kFrameTime);
        }
    };
    auto* t = new Ticker();
    t->autorelease();
    // The scene's reference keeps the node alive past its autorelease, so its counter can still be
    // read at the end.
    scene->addChild(t);
    t->scheduleUpdate();
    h.step(3);
    t->unscheduleUpdate();
    h.step(3);
    EXPECT_EQ(t->n, 3);
}

TEST_F(Running, MainThreadFunctionsRunDuringTheNextUpdate) {
    int ran = 0;
    h.director()->getScheduler()->performFunctionInMainThread([&] { ++ran; });
    // Queuing does not run the function at once, even when called from the thread that steps the
    // frames.
    EXPECT_EQ(ran, 0);
    h.step();
    EXPECT_EQ(ran, 1);
}

TEST_F(Running, BadArgumentsAreLoggedAndIgnored) {
    node->schedule([](float) {}, "");
    h.director()->getScheduler()->schedule(nullptr, node, 1, false, "x");
    // The empty key and the null callback are each refused with the same message, hence 2.
    EXPECT_EQ(h.logs().count("Scheduler: schedule needs"), 2);
    node->scheduleIdle([] { return false; }, "");
    EXPECT_EQ(h.logs().count("Scheduler: scheduleIdle needs"), 1);
    EXPECT_FALSE(h.director()->getScheduler()->hasIdleWork());
}

// Idle work: one step after each frame's drawing, oldest entry first, each until its step says done.
TEST_F(Running, IdleWorkRunsAStepAFrameUntilDone) {
    std::vector<std::string> steps;
    int left = 3;
    node->scheduleIdle(
        [&] {
            steps.push_back("a");
            // Yields true, true, false as left goes 2, 1, 0, so "a" takes three frames and "b"
            // gets the fourth.
            return --left > 0;
        },
        "a");
    node->scheduleIdle(
        [&] {
            steps.push_back("b");
            return false;
        },
        "b");
    EXPECT_TRUE(node->isScheduled("a"));
    h.step(5);
    EXPECT_EQ(steps, (std::vector<std::string>{"a", "a", "a", "b"}));
    EXPECT_FALSE(node->isScheduled("a"));
    EXPECT_FALSE(h.director()->getScheduler()->hasIdleWork());
}

TEST_F(Running, IdleStepsMayUnscheduleThemselvesAndScheduleMore) {
    int first = 0, second = 0;
    node->scheduleIdle(
        [&] {
            ++first;
            node->unschedule("first");
            node->scheduleIdle([&] { return ++second < 2; }, "second");
            return true;  // unscheduled anyway
        },
        "first");
    // Frame 1 runs "first", frames 2 and 3 run "second" until 2 < 2 is false, and frame 4 finds
    // nothing to do.
    h.step(4);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    // Replacing a key, and a target that goes away, drop the waiting work.
    int replaced = 0, gone = 0;
    // This step would never report done, so a count of 1 and an empty queue at the end show that
    // its replacement alone ran.
    node->scheduleIdle([&] { return ++replaced > 0; }, "k");
    node->scheduleIdle([&] { return ++replaced < 0; }, "k");
    Node* other = Node::create();
    scene->addChild(other);
    other->scheduleIdle([&] { return ++gone > 0; }, "k");
    // The single step of this frame goes to the older entry "k" of node, leaving the one on other
    // still waiting when it is removed.
    h.step();
    EXPECT_EQ(replaced, 1);
    other->removeFromParent();
    h.step(3);
    EXPECT_EQ(gone, 0);
    EXPECT_FALSE(h.director()->getScheduler()->hasIdleWork());
}

TEST_F(Running, PausedIdleWorkWaitsAndAHostMayRunItBetweenFrames) {
    int steps = 0;
    node->scheduleIdle([&] { return ++steps < 10; }, "w");
    node->pause();
    h.step(3);
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(h.director()->getScheduler()->hasIdleWork());
    // Paused entries still count as idle work, but runIdleStep passes over them and returns false
    // when it ran nothing.
    EXPECT_FALSE(h.director()->getScheduler()->runIdleStep()) << "only paused work waits";
    node->resume();
    h.director()->setIdleStepsInFrames(false);
    h.step(3);
    EXPECT_EQ(steps, 0) << "the host gives the steps";
    EXPECT_TRUE(h.director()->getScheduler()->runIdleStep());
    EXPECT_TRUE(h.director()->getScheduler()->runIdleStep());
    EXPECT_EQ(steps, 2);
    h.director()->setIdleStepsInFrames(true);
    // Eight more steps bring the count to 10, where 10 < 10 ends the work; the other twelve frames
    // add nothing.
    h.step(20);
    EXPECT_EQ(steps, 10);
}

}  // namespace
