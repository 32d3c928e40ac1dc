#pragma once
// InProcessGame: the whole game in this test process, set up the way the headless `glyphmaze` host sets
// itself up (the assembled resources, a data folder, the real launch sequence and the loading scene, the
// headless driver), so a test can drive it with the host's own autoplay and monkey and watch it from
// inside: every frame's CPU time, the resident memory, what LeakSanitizer finds at exit. In place of the
// host's silent audio backend it installs the recording one, so flows can check what the game played.

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <memory>
#include <string>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/Application.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/testing/RecordingAudioBackend.h"
#include "engine/text/BMFont.h"
#include "game/core/GameApplication.h"
#include "game/core/Singleton.h"
#include "hosts/desktop/HeadlessDriver.h"
#include "plugins/ads/AdsPlugin.h"
#include "plugins/facebook/FacebookPlugin.h"

namespace e2e {

/// Resident set size of this process in KiB (VmRSS of /proc/self/status), 0 when unknown.
inline long residentKiB() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            in >> kib;
            return kib;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

/// Thread CPU time in seconds.
inline double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class InProcessGame {
  public:
    /// The game on a headless frame of `width` × `height` pixels.
    InProcessGame(const std::string& dataDir, uint64_t seed, int width = 720, int height = 1280)
        : screenFile_(dataDir + "/screen.png") {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setResourceRoot(GLYPHMAZE_RES_DIR);
        files->setWritablePath(dataDir);
        engine::Application::setOpenURLRecorder([](const std::string&) {});
        engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::RecordingAudioBackend>());
        app_ = std::make_unique<GameApplication>();
        app_->setRandomSeed(seed);
        app_->setStartDate(2024, 5, 17);
        driver_ = std::make_unique<glyphmaze::host::HeadlessDriver>(width, height, false);
        app_->initGLContextAttrs();
        started_ = app_->applicationDidFinishLaunching();
        // Every frame's CPU time: from one scheduler pass to the next is exactly one frame.
        engine::Director::getInstance()->getScheduler()->scheduleUpdate(
            [this](float) {
                const double now = threadCpuSeconds();
                // A frame that wrote "screen.png" (a screenshot share) rasterised the whole screen in
                // software; it is timed apart from the others.
                const bool captured = screenChanged();
                if (lastPass_ > 0 && captured) {
                    slowestCapture_ = std::max(slowestCapture_, now - lastPass_);
                    ++captures_;
                } else if (lastPass_ > 0) {
                    if (now - lastPass_ > slowestFrame_) {
                        slowestFrame_ = now - lastPass_;
                        slowestScene_ = runningScene();
                        slowestFrameNumber_ = framesTimed_;
                    }
                    ++framesTimed_;
                }
                lastPass_ = now;
            },
            this, INT_MIN, false);
    }

    ~InProcessGame() {
        if (auto* d = engine::Director::peekInstance()) d->getScheduler()->unscheduleUpdate(this);
        driver_.reset();
        engine::Director::destroyInstance();
        app_.reset();
        resetAllSingletonsForTesting();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::BMFont::purgeCache();
        engine::UserDefault::destroyInstance();
        engine::AudioEngine::destroyInstance();
        engine::FileUtils::destroyInstance();
        plugins::AdsPlugin::install(nullptr);
        plugins::FacebookPlugin::install(nullptr);
        engine::Application::setOpenURLRecorder({});
    }

    InProcessGame(const InProcessGame&) = delete;
    InProcessGame& operator=(const InProcessGame&) = delete;

    bool started() const { return started_; }
    glyphmaze::host::HeadlessDriver& driver() { return *driver_; }
    /// Simulated seconds run so far.
    double seconds() const {
        return static_cast<double>(driver_->frames()) * glyphmaze::host::HeadlessDriver::kFrameTime;
    }

    std::string runningScene() const {
        engine::Scene* s = engine::Director::getInstance()->getRunningScene();
        return s ? s->getTypeName() : "";
    }

    /// The most CPU time one frame took since the last reset, seconds; and how many frames were timed.
    double slowestFrame() const { return slowestFrame_; }
    long framesTimed() const { return framesTimed_; }
    /// Frames that captured the screen, and the most CPU time one of them took.
    long captures() const { return captures_; }
    double slowestCapture() const { return slowestCapture_; }
    /// The scene running when the slowest frame ended (it may have been built in that frame).
    const std::string& slowestScene() const { return slowestScene_; }
    long slowestFrameNumber() const { return slowestFrameNumber_; }
    void resetFrameTimes() {
        slowestFrame_ = 0;
        framesTimed_ = 0;
        lastPass_ = 0;
        slowestScene_.clear();
        slowestCapture_ = 0;
        captures_ = 0;
    }

  private:
    bool screenChanged() {
        struct stat st {};
        const long long stamp = stat(screenFile_.c_str(), &st) == 0
                                    ? st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec
                                    : 0;
        const bool changed = stamp != screenStamp_;
        screenStamp_ = stamp;
        return changed;
    }

    std::string screenFile_;
    long long screenStamp_ = 0;
    double slowestCapture_ = 0;
    long captures_ = 0;
    std::unique_ptr<GameApplication> app_;
    std::unique_ptr<glyphmaze::host::HeadlessDriver> driver_;
    bool started_ = false;
    double lastPass_ = 0, slowestFrame_ = 0;
    long framesTimed_ = 0;
    std::string slowestScene_;
    long slowestFrameNumber_ = 0;
};

}  // namespace e2e
