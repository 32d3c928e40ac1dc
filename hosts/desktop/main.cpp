// glyphmaze: the desktop host. A window by default; --headless for tests, demos and machines without a
// display. Everything beyond option handling and SDL lives in the engine, the game or the host library.

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "game/core/GameApplication.h"
#include "hosts/desktop/GameAgent.h"
#include "hosts/desktop/HeadlessDriver.h"
#include "hosts/desktop/HostOptions.h"
#include "hosts/desktop/Monkey.h"
#include "hosts/desktop/Script.h"
#include "hosts/desktop/ScriptRunner.h"
#include "hosts/desktop/WindowHost.h"

namespace fs = std::filesystem;
using namespace glyphmaze::host;

namespace {

constexpr int kExitUsage = 2;

// The resource folder: --resources, else the one the build assembled beside the executable.
std::string findResources(const std::string& given) {
    if (!given.empty()) return given;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> candidates;
    if (!ec) {
        candidates.push_back(exe.parent_path() / "res");
        candidates.push_back(exe.parent_path().parent_path().parent_path() / "res");  // build/<preset>/res
    }
#ifdef GLYPHMAZE_RES_DIR
    candidates.emplace_back(GLYPHMAZE_RES_DIR);
#endif
    for (const auto& c : candidates)
        if (fs::is_regular_file(c / "buttons.plist", ec)) return c.string();
    return candidates.empty() ? std::string("res") : candidates.front().string();
}

bool readWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Reads and parses the script before anything is started, so a bad line stops the run at once.
bool loadScript(const HostOptions& o, std::vector<ScriptCommand>& script) {
    if (o.script.empty()) return true;
    std::string text, error;
    if (!readWholeFile(o.script, text)) {
        std::fprintf(stderr, "glyphmaze: cannot read script %s\n", o.script.c_str());
        return false;
    }
    if (!parseScript(text, script, error)) {
        std::fprintf(stderr, "glyphmaze: %s: %s\n", o.script.c_str(), error.c_str());
        return false;
    }
    return true;
}

int runHeadless(const HostOptions& o, const std::vector<ScriptCommand>& script, GameApplication& app) {
    // No browser in headless runs: links are logged instead of opened.
    engine::Application::setOpenURLRecorder(
        [](const std::string& url) { engine::log("Host: would open %s", url.c_str()); });

    HeadlessDriver driver(o.width, o.height, o.drawAll);
    app.initGLContextAttrs();
    if (!app.applicationDidFinishLaunching()) {
        std::fprintf(stderr, "glyphmaze: the game did not start\n");
        return 1;
    }
    int status = 0;
    GameAgent agent;
    if (!script.empty()) {
        std::string error;
        if (!runScript(script, driver, &agent, error)) {
            std::fprintf(stderr, "glyphmaze: %s\n", error.c_str());
            status = 1;
        }
    }
    if (o.autoplay > 0) {
        int won = autoplay(driver, o.autoplay);
        std::fprintf(stderr, "glyphmaze: autoplay won %d of %d levels\n", won, o.autoplay);
        if (won < o.autoplay) status = 1;
    }
    if (o.monkey > 0) {
        MonkeyReport r = runMonkey(driver, o.monkey, o.seed.value_or(1));
        std::fprintf(stderr, "glyphmaze: monkey ran %d events, %d store invariant violations\n", r.events,
                     r.violations);
        if (r.violations > 0) status = 1;
    }
    if (o.frames >= 0) {
        for (int i = 0; i < o.frames && !driver.ended(); ++i) driver.step();
    } else if (script.empty() && o.autoplay <= 0 && o.monkey <= 0) {
        driver.advance(1.0f);
    }
    if (!o.shot.empty() && !driver.shot(o.shot)) status = 1;
    if (!o.dump.empty() && !driver.dump(o.dump)) status = 1;
    engine::Application::setOpenURLRecorder({});
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions o;
    std::string error;
    if (!parseHostOptions(argc, argv, o, error)) {
        std::fprintf(stderr, "glyphmaze: %s\n%s", error.c_str(), hostUsage());
        return kExitUsage;
    }
    if (o.help) {
        std::fputs(hostUsage(), stdout);
        return 0;
    }
    std::vector<ScriptCommand> script;
    if (!loadScript(o, script)) return kExitUsage;
    std::string res = findResources(o.resources);
    std::error_code ec;
    if (!fs::is_directory(res, ec) || access(res.c_str(), R_OK | X_OK) != 0) {
        std::fprintf(stderr, "glyphmaze: cannot read the resource folder %s\n", res.c_str());
        return 1;
    }
    if (!o.headless && !hasDisplay()) {
        std::fprintf(stderr, "glyphmaze: no display (DISPLAY/WAYLAND_DISPLAY unset); use --headless\n");
        return 1;
    }

    auto* files = engine::FileUtils::getInstance();
    files->setResourceRoot(res);
    if (!o.dataDir.empty()) files->setWritablePath(o.dataDir);

    int status;
    {
        GameApplication app;
        if (o.seed) app.setRandomSeed(*o.seed);
        if (o.today) app.setStartDate(o.today->year, o.today->month, o.today->day);
        status = o.headless ? runHeadless(o, script, app) : runWindow(o, app);
        engine::Director::destroyInstance();
    }
    return status;
}
