#pragma once
// FlowWorld: a fixture for end-to-end flows. Each test gets the whole game in this process, launched
// the way the headless host launches it (InProcessGame: assembled resources, a fresh data folder, the
// loading scene, fixed seed and start-up date 17 May 2024), with the advertising and Facebook plug-ins
// replaced by doubles and the open-URL recorder catching every link. The test then plays as a person
// would: taps on the buttons it finds on screen (by picture or text), swipes the solving words of the
// board, waits in simulated time; and finally compares the store on disk with what the flow must leave.
//
//     TEST_F(FlowWorld, ...) {
//         ASSERT_TRUE(tapImage("playnow.png"));
//         ASSERT_TRUE(solveBoard());
//         expectStore({.gold = 500 + 10 * words(1), .level = 2});
//     }

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/platform/Application.h"
#include "engine/platform/AudioEngine.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/testing/RecordingAudioBackend.h"
#include "game/board/GameView.h"
#include "hosts/desktop/GameAgent.h"
#include "hosts/desktop/HeadlessDriver.h"
#include "plugins/ads/AdsDouble.h"
#include "plugins/facebook/FacebookDouble.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/e2e/InProcessGame.h"

namespace e2e {

/// Every key a flow may leave in the store, with the store's defaults. The day keys are those of the
/// fixture's start-up date.
struct StoreValues {
    long long gold = 500, level = 1, exp = 0, win = 0, lost = 0, indexchallenge = 1;
    long long levelCh = 1, star = 0;  // "level_ch_2024_5_17", "star_2024_5_17"
    std::string vInt{};
    bool music = true, sound = true, notify = true;
};

class FlowWorld : public ::testing::Test {
  protected:
    static constexpr int kYear = 2024, kMonth = 5, kDay = 17;  // the start-up date InProcessGame sets
    static constexpr uint64_t kSeed = 3;

    FlowWorld() { launch(); }
    ~FlowWorld() override { game.reset(); }  // the plug-in doubles go with the game's singletons

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(waitForHome()); }

    /// Ends the run as a process exit would and launches the game again on the same data folder, up to
    /// the home screen (with fresh plug-in doubles).
    void restart() {
        game.reset();
        launch();
        ASSERT_NO_FATAL_FAILURE(waitForHome());
    }

    void launch() {
        ads = plugins::AdsDouble::install();
        fb = plugins::FacebookDouble::install();
        game = std::make_unique<InProcessGame>(dir.path(), kSeed);
        engine::Application::setOpenURLRecorder([this](const std::string& url) { urls.push_back(url); });
    }
    void waitForHome() {
        ASSERT_TRUE(game->started());
        ASSERT_TRUE(waitForScreen("HomeScene", 11)) << "the loading scene did not lead home";
        ads->clearRecords();
    }

    glyphmaze::host::HeadlessDriver& driver() { return game->driver(); }
    void advance(float seconds) { driver().advance(seconds); }

    /// The running scene's type; for a plain scene holding one screen layer (chapter list, calendar,
    /// match screen), that layer's type.
    static std::string screen() { return glyphmaze::host::GameAgent::shownScreen(); }

    /// Steps frames until `done` holds, for at most `seconds` of simulated time.
    bool waitFor(const std::function<bool()>& done, float seconds) {
        const long frames = static_cast<long>(seconds * 60);
        for (long f = 0; f < frames; ++f) {
            if (done()) return true;
            driver().step();
        }
        return done();
    }
    bool waitForScreen(const std::string& type, float seconds = 2) {
        return waitFor([&] { return screen() == type; }, seconds);
    }

    /// The first shown node of the running scene whose type is `type`, or nullptr.
    static engine::Node* findType(const std::string& type) {
        return glyphmaze::host::GameAgent::findShown(
            [&](const engine::Node* n) { return n->getTypeName() == type; });
    }
    static bool showsImage(const engine::Node* n, const std::string& image) {
        const std::string im = n->getDumpImage();
        return im.size() >= image.size() && im.compare(im.size() - image.size(), image.size(), image) == 0;
    }
    /// Every node under `root` (itself included) shown as far as `root`, in visit order, that satisfies
    /// `pred`. A button's own picture node is not counted apart from the button.
    static std::vector<engine::Node*> allIn(engine::Node* root,
                                            const std::function<bool(const engine::Node*)>& pred) {
        std::vector<engine::Node*> out;
        std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
            if (!n->isVisible()) return;
            if (pred(n) && !(n->getTypeName() == "Scale9Sprite" && n->getParent() &&
                             showsImage(n->getParent(), n->getDumpImage())))
                out.push_back(n);
            for (engine::Node* c : n->getChildren()) walk(c);
        };
        if (root) walk(root);
        return out;
    }
    static std::vector<engine::Node*> imagesIn(engine::Node* root, const std::string& image) {
        return allIn(root, [&](const engine::Node* n) { return showsImage(n, image); });
    }
    static engine::Node* imageIn(engine::Node* root, const std::string& image) {
        std::vector<engine::Node*> all = imagesIn(root, image);
        return all.empty() ? nullptr : all.front();
    }
    static engine::Node* textIn(engine::Node* root, const std::string& text) {
        std::vector<engine::Node*> all =
            allIn(root, [&](const engine::Node* n) { return n->getDumpText() == text; });
        return all.empty() ? nullptr : all.front();
    }
    static engine::Node* runningScene() { return engine::Director::getInstance()->getRunningScene(); }

    /// A tap on the centre of `node`, then `settle` seconds for slides and transitions.
    bool tap(engine::Node* node, const std::string& what, float settle = 0.6f) {
        if (!node) {
            ADD_FAILURE() << "nothing shown as " << what << " on " << screen();
            return false;
        }
        driver().tap(glyphmaze::host::GameAgent::worldCentre(node));
        advance(settle);
        return true;
    }
    /// A tap on the first shown node (under `root`, by default the running scene) with that picture or
    /// text.
    bool tapImage(const std::string& image, engine::Node* root = nullptr, float settle = 0.6f) {
        return tap(imageIn(root ? root : runningScene(), image), image, settle);
    }
    bool tapText(const std::string& text, engine::Node* root = nullptr, float settle = 0.6f) {
        return tap(textIn(root ? root : runningScene(), text), "\"" + text + "\"", settle);
    }

    static GameView* gameView() { return glyphmaze::host::GameAgent::currentGameView(); }

    /// Swipes `count` words of the board in play along solving paths (all remaining words when
    /// `count` is negative) and waits for the tiles to settle. False when no board or no solving move.
    bool findWords(int count = -1) {
        glyphmaze::host::GameAgent agent;
        for (int found = 0; count < 0 || found < count; ++found) {
            GameView* view = gameView();
            if (!view) {
                ADD_FAILURE() << "no board in play on " << screen();
                return false;
            }
            if (!waitFor([&] { return !agent.boardBusy(); }, 10)) {
                ADD_FAILURE() << "the board never came to rest";
                return false;
            }
            if (view->isComplete()) return count < 0;
            const std::vector<engine::Vec2> path = agent.nextSwipe();
            if (path.empty()) {
                ADD_FAILURE() << "no solving swipe on the board";
                return false;
            }
            driver().swipe(path);
        }
        return waitFor([&] { return !agent.boardBusy(); }, 10);
    }
    /// Finds every word, then waits for the outcome screen's "Tap to continue".
    bool solveBoard() {
        if (!findWords()) return false;
        if (!waitFor([] { return glyphmaze::host::GameAgent::findByText("Tap to continue") != nullptr; },
                     3)) {
            ADD_FAILURE() << "no outcome screen after the last word";
            return false;
        }
        return true;
    }

    /// Words of chapter level `level` (what a first win pays, 10 gold each).
    static int words(int level) {
        static const std::vector<int> counts = chapterWordCounts();
        return level >= 1 && static_cast<size_t>(level) <= counts.size() ? counts[level - 1] : 0;
    }

    static engine::RecordingAudioBackend* audio() {
        return dynamic_cast<engine::RecordingAudioBackend*>(engine::AudioEngine::getInstance()->getBackend());
    }

    /// Every row of "store.db" as it lies on disk, values as text.
    std::map<std::string, std::string> storeRows() const {
        std::map<std::string, std::string> rows;
        sqlite3* db = nullptr;
        const std::string path = dir.file("store.db");
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT key, value FROM entries", -1, &stmt, nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    const unsigned char* k = sqlite3_column_text(stmt, 0);
                    const unsigned char* v = sqlite3_column_text(stmt, 1);
                    rows[k ? reinterpret_cast<const char*>(k) : ""] =
                        v ? reinterpret_cast<const char*>(v) : "";
                }
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return rows;
    }

    static std::string dayKey(const char* prefix) {
        return std::string(prefix) + "_" + std::to_string(kYear) + "_" + std::to_string(kMonth) + "_" +
               std::to_string(kDay);
    }

    /// The rows `values` stand for, values as text (booleans as 1 and 0).
    static std::map<std::string, std::string> rowsOf(const StoreValues& values) {
        return {
            {"gold", std::to_string(values.gold)},
            {"level", std::to_string(values.level)},
            {"exp", std::to_string(values.exp)},
            {"win", std::to_string(values.win)},
            {"lost", std::to_string(values.lost)},
            {"indexchallenge", std::to_string(values.indexchallenge)},
            {dayKey("level_ch"), std::to_string(values.levelCh)},
            {dayKey("star"), std::to_string(values.star)},
            {"v_int", values.vInt},
            {"music", values.music ? "1" : "0"},
            {"sound", values.sound ? "1" : "0"},
            {"notify", values.notify ? "1" : "0"},
        };
    }

    /// The store on disk holds exactly `want`: every key a flow may touch has that value (a missing key
    /// counts as its default) and no other key exists.
    void expectStore(const StoreValues& want) const {
        std::map<std::string, std::string> actual = storeRows();
        for (const auto& [key, value] : rowsOf(StoreValues{})) actual.emplace(key, value);
        EXPECT_EQ(actual, rowsOf(want));
    }

    TempDir dir;
    plugins::AdsDouble* ads = nullptr;
    plugins::FacebookDouble* fb = nullptr;
    std::unique_ptr<InProcessGame> game;
    std::vector<std::string> urls;  // every link the game opened, in order
};

}  // namespace e2e
