/*
 * Plays a parsed script on the headless driver, one command after another. runScript maps each
 * kind to a driver call or to one of the helpers above it, which build key presses, typed words
 * and swipes from simpler driver steps. Commands that depend on the board ask the BoardAgent,
 * which may be null. Simulated time moves on inside the driver calls, so the order of commands is
 * also their timing.
 */
#include "hosts/desktop/ScriptRunner.h"

#include <cctype>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "hosts/desktop/HeadlessDriver.h"

namespace glyphmaze::host {

void swipeWord(HeadlessDriver& driver, const std::vector<engine::Vec2>& points) {
    if (points.size() == 1) {
        driver.tap(points.front());
        driver.tap(points.front());
        return;
    }
    driver.swipe(points);
}

void pressKey(HeadlessDriver& driver, engine::KeyCode key) {
    // Without a view the key is dropped, but the frame below still passes, so the timing of a
    // script stays the same.
    if (auto* view = engine::Director::getInstance()->getOpenGLView()) {
        view->handleKey(key, true);
        view->handleKey(key, false);
    }
    driver.step();
}

void typeWord(HeadlessDriver& driver, const std::string& word) {
    for (char ch : word) {
        const int c = std::tolower(static_cast<unsigned char>(ch));
        if (c < 'a' || c > 'z' || driver.ended()) continue;
        // Counts from A, so 'c' becomes A + 2. This relies on the engine's letter codes being
        // consecutive.
        pressKey(driver, static_cast<engine::KeyCode>(static_cast<int>(engine::KeyCode::A) + (c - 'a')));
    }
}

bool waitUntilBoardStill(HeadlessDriver& driver, BoardAgent& agent, float maxSeconds) {
    // Converts seconds into a number of frames; a fraction of a frame is dropped.
    const long limit = static_cast<long>(maxSeconds / HeadlessDriver::kFrameTime);
    for (long i = 0; i < limit && !driver.ended(); ++i) {
        if (!agent.boardBusy()) return true;
        driver.step();
    }
    // Looks once more, because the last step may have brought the tiles to rest.
    return !agent.boardBusy();
}

bool runScript(const std::vector<ScriptCommand>& commands, HeadlessDriver& driver, BoardAgent* agent,
               std::string& error) {
    using K = ScriptCommand::Kind;
    for (const auto& c : commands) {
        // Tested before each command. An ended run drops the remaining commands and still counts
        // as success.
        if (driver.ended()) break;
        const float* a = c.args;
        switch (c.kind) {
            case K::Wait:
                driver.advance(a[0]);
                break;
            case K::Tap:
                driver.tap({a[0], a[1]});
                break;
            case K::Down:
                driver.touchDown({a[0], a[1]});
                break;
            case K::Move:
                driver.touchMove({a[0], a[1]});
                break;
            case K::Up:
                driver.touchUp({a[0], a[1]});
                break;
            case K::Drag:
                driver.drag({a[0], a[1]}, {a[2], a[3]}, a[4]);
                break;
            case K::KeyBack:
                driver.pressBack();
                break;
            case K::Key:
                pressKey(driver, c.key);
                break;
            case K::Type:
                typeWord(driver, c.file);
                break;
            case K::Solve:
                // The path consists of tile centres, so it is asked for after the tiles have
                // stopped. With no agent, a board still busy at the time limit or an empty path,
                // the command does nothing and the script goes on.
                if (agent && waitUntilBoardStill(driver, *agent)) {
                    auto path = agent->nextSwipe();
                    if (!path.empty()) swipeWord(driver, path);
                }
                break;
            case K::Press: {
                engine::Vec2 at;
                // Unlike solve, press fails the script when there is no agent or the picture is
                // not shown, since there is no point to tap.
                if (!agent || !agent->shownPicture(c.file, at)) {
                    error = "script line " + std::to_string(c.line) + ": no shown picture " + c.file;
                    return false;
                }
                driver.tap(at);
                break;
            }
            case K::Shot:
            case K::Dump: {
                // A failed write stops the script here, and the commands after it do not run.
                bool ok = c.kind == K::Shot ? driver.shot(c.file) : driver.dump(c.file);
                if (!ok) {
                    error = "script line " + std::to_string(c.line) + ": cannot write " + c.file;
                    return false;
                }
                break;
            }
        }
    }
    return true;
}

}  // namespace glyphmaze::host
