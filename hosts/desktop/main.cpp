// glyphmaze: the desktop host. A window by default; --headless for tests, demos and machines without a
// display. Everything beyond option handling and SDL lives in the engine, the game or the host library.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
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
constexpr size_t kMaxScriptBytes = 1 << 20;
constexpr const char* kLockFile = "glyphmaze.lock";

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

// Reads a script file: a regular file of at most kMaxScriptBytes, or false with `why`. A folder, a fifo
// or a device (/dev/zero) is refused before anything is read from it, so the start never hangs.
bool readScriptFile(const std::string& path, std::string& out, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) why = "not a regular file";
    if (ok && st.st_size > static_cast<off_t>(kMaxScriptBytes)) {
        why = "longer than " + std::to_string(kMaxScriptBytes) + " bytes";
        ok = false;
    }
    out.clear();
    char buf[65536];
    while (ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if (out.size() + static_cast<size_t>(n) > kMaxScriptBytes) {  // grew while being read
            why = "longer than " + std::to_string(kMaxScriptBytes) + " bytes";
            ok = false;
        } else {
            out.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return ok;
}

// Reads and parses the script before anything is started, so a bad line stops the run at once.
bool loadScript(const HostOptions& o, std::vector<ScriptCommand>& script) {
    if (o.script.empty()) return true;
    std::string text, error;
    if (!readScriptFile(o.script, text, error)) {
        std::fprintf(stderr, "glyphmaze: cannot read script %s: %s\n", o.script.c_str(), error.c_str());
        return false;
    }
    if (!parseScript(text, script, error)) {
        std::fprintf(stderr, "glyphmaze: %s: %s\n", o.script.c_str(), error.c_str());
        return false;
    }
    return true;
}

// One game per data folder: two would book their wins over each other in one store. The lock (flock on
// kLockFile) is held until the process ends, however it ends; the descriptor stays open for that.
// False only when another process holds it; a folder where no lock file can be made (read-only) is left
// to the store, which then keeps progress in memory and says so.
bool lockDataFolder(const std::string& folder) {
    int fd = ::open((folder + kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return !busy;
}

int runHeadless(const HostOptions& o, const std::vector<ScriptCommand>& script, GameApplication& app) {
    // No browser in headless runs: links are logged instead of opened.
    engine::Application::setOpenURLRecorder(
        [](const std::string& url) { engine::log("Host: would open %s", url.c_str()); });

    HeadlessDriver driver(o.width, o.height, o.drawAll);
    // --frames caps the whole run: the script, the autoplay and the monkey stop where it falls.
    if (o.frames >= 0) driver.setFrameLimit(static_cast<uint64_t>(o.frames));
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
        const int failuresBefore = engine::UserDefault::getInstance()->getFailureCount();
        int won = autoplay(driver, o.autoplay);
        const int failures = engine::UserDefault::getInstance()->getFailureCount() - failuresBefore;
        if (failures > 0) {
            std::fprintf(
                stderr,
                "glyphmaze: autoplay won %d of %d levels, but progress could not be stored (%d store "
                "failures; see the log)\n",
                won, o.autoplay, failures);
            status = 1;
        } else {
            std::fprintf(stderr, "glyphmaze: autoplay won %d of %d levels\n", won, o.autoplay);
        }
        if (won < o.autoplay) status = 1;
    }
    if (o.monkey > 0) {
        MonkeyReport r = runMonkey(driver, o.monkey, o.seed.value_or(1));
        std::fprintf(stderr, "glyphmaze: monkey ran %d events, %d store invariant violations\n", r.events,
                     r.violations);
        if (r.violations > 0) status = 1;
    }
    // With nothing else to run, --frames runs the game up to its limit; without it, for a second.
    if (script.empty() && o.autoplay <= 0 && o.monkey <= 0) {
        if (o.frames >= 0) {
            while (!driver.ended()) driver.step();
        } else {
            driver.advance(1.0f);
        }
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
    const std::string data = files->getWritablePath();
    if (!lockDataFolder(data)) {
        std::fprintf(stderr,
                     "glyphmaze: another glyphmaze is running on the data folder %s; only one game at a time "
                     "can keep its progress there (close it, or give another --data-dir)\n",
                     data.c_str());
        return kExitUsage;
    }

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
