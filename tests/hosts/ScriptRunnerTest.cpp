/*
 * Runs parsed scripts against a headless driver and checks what reaches the engine's listeners,
 * the frame counter and the disk. Each test builds the driver, installs a recorder scene, turns
 * text into commands with parseScript and hands them to runScript, with a board agent only where
 * the test needs one. The recorder writes input down as strings, so a whole run is compared as one
 * ordered list. The director is a process-wide singleton, so the fixture destroys it after each
 * test.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerKeyboard.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/event/Touch.h"
#include "engine/render/Image.h"
#include "engine/scene/Scene.h"
#include "hosts/desktop/HeadlessDriver.h"
#include "hosts/desktop/ScriptRunner.h"

using namespace glyphmaze::host;

namespace {

// A scene that records every touch phase with its design point, and Back presses.
struct Recorder {
    // One entry per recorded input, in order of arrival. Tests compare the whole list, so an
    // extra, missing or reordered event fails them.
    std::vector<std::string> events;
    engine::Scene* scene = nullptr;

    // The listeners keep a pointer to this recorder, so it must not be copied or moved after the
    // call and must outlive the last input delivered.
    void install() {
        scene = engine::Scene::create();
        auto* l = engine::EventListenerTouchOneByOne::create();
        // Default stream formatting prints 100.0 as "100" and keeps six significant digits, so
        // tiny float rounding in the coordinates does not show in the strings.
        auto rec = [this](const char* phase, engine::Touch* t) {
            std::ostringstream s;
            s << phase << " " << t->getLocation().x << " " << t->getLocation().y;
            events.push_back(s.str());
        };
        l->onTouchBegan = [rec](engine::Touch* t, engine::Event*) {
            rec("down", t);
            return true;
        };
        l->onTouchMoved = [rec](engine::Touch* t, engine::Event*) { rec("move", t); };
        l->onTouchEnded = [rec](engine::Touch* t, engine::Event*) { rec("up", t); };
        auto* k = engine::EventListenerKeyboard::create();
        // Back is written on release and other keys on press. Each handler ignores the other's
        // keys, so a press and release pair leaves one entry, not two.
        k->onKeyReleased = [this](engine::KeyCode c, engine::Event*) {
            if (c == engine::KeyCode::BACK) events.push_back("back");
        };
        k->onKeyPressed = [this](engine::KeyCode c, engine::Event*) {
            if (c != engine::KeyCode::BACK) events.push_back("key " + std::to_string(static_cast<int>(c)));
        };
        auto* d = engine::Director::getInstance()->getEventDispatcher();
        d->addEventListenerWithSceneGraphPriority(l, scene);
        d->addEventListenerWithSceneGraphPriority(k, scene);
        engine::Director::getInstance()->runWithScene(scene);
    }
};

// Offers no swipe and is never busy, so the only request it answers with data is the one for a
// picture's position.
struct NoBoard : BoardAgent {
    bool boardBusy() override { return false; }
    std::vector<engine::Vec2> nextSwipe() override { return {}; }
    // One picture is shown, "ui/settings.png", centred at (90, -60): below the design, as a bar pinned
    // to a tall screen's bottom edge stands.
    bool shownPicture(const std::string& image, engine::Vec2& centre) override {
        // The name must equal the one in the script line, without a folder. On false, centre is
        // left untouched.
        if (image != "settings.png") return false;
        centre = {90, -60};
        return true;
    }
};

class ScriptRunnerTest : public ::testing::Test {
  protected:
    // Runs after the test body, when the local driver and recorder are already gone. Without it
    // the next test would start with this one's director.
    void TearDown() override { engine::Director::destroyInstance(); }
};

}  // namespace

TEST_F(ScriptRunnerTest, TouchesArriveAtDesignPointsOnAnyFrameSize) {
    // A 1080 × 2340 frame (taller than the design): the script's design points must reach listeners
    // unchanged.
    HeadlessDriver driver(1080, 2340, false);
    // The frame is 1080/720 = 1.5 times the design's width but 2340/1280, about 1.83 times, its
    // height, so frame pixels and design points cannot be mixed up unnoticed.
    engine::Director::getInstance()->getOpenGLView()->setDesignResolutionSize(
        720, 1280, engine::ResolutionPolicy::EXPAND);
    Recorder rec;
    rec.install();
    std::vector<ScriptCommand> cmds;
    std::string err;
    ASSERT_TRUE(parseScript("tap 100 200\ndrag 0 0 60 30 0.05\nkey back\nwait 0.5\n", cmds, err)) << err;
    NoBoard agent;
    ASSERT_TRUE(runScript(cmds, driver, &agent, err)) << err;
    // The 0.05 s drag gives three moves, each a third of the way from (0, 0) to (60, 30), and the
    // release repeats the last point. The wait adds no entry.
    std::vector<std::string> want = {"down 100 200", "up 100 200", "down 0 0", "move 20 10",
                                     "move 40 20",   "move 60 30", "up 60 30", "back"};
    EXPECT_EQ(rec.events, want);
}

TEST_F(ScriptRunnerTest, PressTapsTheShownPictureOrStopsAtItsLine) {
    HeadlessDriver driver(1080, 2340, false);
    Recorder rec;
    rec.install();
    std::vector<ScriptCommand> cmds;
    std::string err;
    NoBoard agent;
    ASSERT_TRUE(parseScript("press settings.png\n", cmds, err)) << err;
    ASSERT_TRUE(runScript(cmds, driver, &agent, err)) << err;
    // The tap lands on the centre the agent reported, so a point below zero is passed on rather
    // than clamped to the design area.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"down 90 -60", "up 90 -60"}));

    // The failing press is the second line and the tap the third. The command list is reused: had
    // parsing added to it, the earlier press would run again and raise the event count.
    ASSERT_TRUE(parseScript("wait 0.1\npress share.png\ntap 1 1\n", cmds, err)) << err;
    EXPECT_FALSE(runScript(cmds, driver, &agent, err));
    EXPECT_NE(err.find("line 2: no shown picture share.png"), std::string::npos) << err;
    // Without an agent there is nobody to ask for the picture, so the same script fails too. The
    // count below covers both failed runs.
    EXPECT_FALSE(runScript(cmds, driver, nullptr, err));
    EXPECT_EQ(rec.events.size(), 2u);  // nothing after the failed line
}

TEST_F(ScriptRunnerTest, KeysAndTypedLettersArriveOneFrameApart) {
    HeadlessDriver driver(720, 1280, false);
    Recorder rec;
    rec.install();
    std::vector<ScriptCommand> cmds;
    std::string err;
    ASSERT_TRUE(parseScript("type aZ\nkey enter\nkey backspace\nkey tab\nkey escape\n", cmds, err)) << err;
    const uint64_t before = driver.frames();
    ASSERT_TRUE(runScript(cmds, driver, nullptr, err)) << err;
    // Two typed letters and four keys take one frame each, 2 + 4 = 6.
    EXPECT_EQ(driver.frames() - before, 6u);
    auto key = [](engine::KeyCode c) { return "key " + std::to_string(static_cast<int>(c)); };
    // Both "a" and "Z" arrive as plain letter codes, so case is not visible here. Escape arrives
    // as Back, which the recorder writes on release.
    std::vector<std::string> want = {key(engine::KeyCode::A),     key(engine::KeyCode::Z),
                                     key(engine::KeyCode::ENTER), key(engine::KeyCode::BACKSPACE),
                                     key(engine::KeyCode::TAB),   "back"};
    EXPECT_EQ(rec.events, want);
}

TEST_F(ScriptRunnerTest, ShotAndDumpWriteTheirFiles) {
    HeadlessDriver driver(360, 640, false);
    Recorder rec;
    rec.install();
    // The process id keeps test processes that run at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("gm-script-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<ScriptCommand> cmds;
    std::string err;
    std::string text = "shot " + (dir / "a.png").string() + "\ndump " + (dir / "t.json").string() + "\n";
    ASSERT_TRUE(parseScript(text, cmds, err));
    ASSERT_TRUE(runScript(cmds, driver, nullptr, err)) << err;
    engine::Image img;
    ASSERT_TRUE(img.initWithImageFile((dir / "a.png").string()));
    EXPECT_EQ(img.getWidth(), 360);
    EXPECT_EQ(img.getHeight(), 640);
    std::ifstream in(dir / "t.json");
    std::string json((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(json.find("\"type\": \"Scene\""), std::string::npos);

    // The line is well formed, so parsing succeeds. The failure comes from running it, since the
    // folder does not exist.
    ASSERT_TRUE(parseScript("shot /nonexistent-dir/x.png\n", cmds, err));
    EXPECT_FALSE(runScript(cmds, driver, nullptr, err));
    EXPECT_NE(err.find("line 1"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// --frames: the driver's limit ends the run where it falls, inside a command or between two, and no
// frame runs after it.
TEST_F(ScriptRunnerTest, AFrameLimitStopsTheScriptWhereItFalls) {
    HeadlessDriver driver(360, 640, false);
    // Three moves in 0.05 s, as in the drag test, mean 60 frames a second: the first wait takes 30
    // frames, and the limit of 40 falls inside the second, which would need 600.
    driver.setFrameLimit(40);
    Recorder rec;
    rec.install();
    auto dir = std::filesystem::temp_directory_path() / ("gm-limit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<ScriptCommand> cmds;
    std::string err;
    const std::string text = "wait 0.5\nshot " + (dir / "early.png").string() + "\nwait 10\nshot " +
                             (dir / "late.png").string() + "\ntap 10 10\n";
    ASSERT_TRUE(parseScript(text, cmds, err)) << err;
    // Reaching the limit is a normal end, not an error, so the run still returns true.
    ASSERT_TRUE(runScript(cmds, driver, nullptr, err)) << err;
    EXPECT_EQ(driver.frames(), 40u);
    EXPECT_TRUE(driver.ended());
    EXPECT_TRUE(std::filesystem::exists(dir / "early.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "late.png")) << "the script stopped at the limit";
    EXPECT_TRUE(rec.events.empty());
    // Direct calls on an ended driver have no effect either: the frame count stays at 40 and the
    // tap is not heard.
    driver.tap({10, 10});
    driver.advance(1);
    EXPECT_EQ(driver.frames(), 40u);
    EXPECT_TRUE(rec.events.empty()) << "nothing runs past the limit";
    std::filesystem::remove_all(dir);
}
