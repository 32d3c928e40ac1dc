#pragma once
// GameApplication: the game's application object. The Android glue creates it through the native entry
// point (NativeEntry.h); the desktop host constructs it directly. Either way the engine then runs its
// launch hook once, which performs the launch sequence:
//
//   1. seed the random generator (the host's seed, else the clock in seconds);
//   2. advertising, 3. Facebook, 4. store review — the platform services' init hooks, in this order
//      (by default the game's façades of game/platform/PlatformLaunch.h; setPlatformServices replaces them);
//   5. create a headless 720 × 1280 view when the director has none (the Android and desktop hosts bring
//      their own);
//   6. a frame interval of 1/60 s;
//   7. append the search paths "tutorial", "lang" and "sound";
//   8. the 720 × 1280 design resolution, stretched over the screen (exact fit);
//   9. GMCommon (which reads "tutorial.xml"), the host's start-up date if one was set, the chapter levels;
//  10. the online levels;
//  11. the stored "music" and "sound" switches into SoundGame;
//  12. background music when music is on;
//  13. the first scene, made by the first-scene factory (setFirstSceneFactory; the loading scene by default).
//
// Going to the background stops the frame loop and coming back restarts it; nothing else happens then,
// because every change of progress is stored when it happens.

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/platform/Application.h"

namespace engine {
class Scene;
}

class GameApplication : public engine::Application {
  public:
    /// Init hooks for the platform services, run by the launch sequence in member order (steps 2–4).
    /// The platform layer fills them in (GameAdmob::init, the Facebook plug-in, GameReview::init).
    struct PlatformServices {
        std::function<void()> advertising;
        std::function<void()> facebook;
        std::function<void()> review;
    };
    /// Makes the first scene (autoreleased). A null result falls back to an empty scene.
    using SceneFactory = std::function<engine::Scene*()>;

    GameApplication();
    ~GameApplication() override;

    /// 8 bits each of red, green, blue and alpha, 24-bit depth, 8-bit stencil.
    void initGLContextAttrs() override;
    /// The launch sequence above; returns true.
    bool applicationDidFinishLaunching() override;
    /// Stops the frame loop (music and effects keep playing).
    void applicationDidEnterBackground() override;
    /// Restarts the frame loop.
    void applicationWillEnterForeground() override;

    // Host settings; call before the launch hook runs.
    /// Seed of the random generator instead of the clock (--seed).
    void setRandomSeed(uint64_t seed) { seed_ = seed; }
    /// The run's date instead of today's local date (--today); month 1–12, day 1–31.
    void setStartDate(int year, int month, int day);
    void setPlatformServices(PlatformServices services) { services_ = std::move(services); }
    void setFirstSceneFactory(SceneFactory factory) { firstScene_ = std::move(factory); }

  private:
    struct Date {
        int year, month, day;
    };
    std::optional<uint64_t> seed_;
    std::optional<Date> startDate_;
    PlatformServices services_;
    SceneFactory firstScene_;
};
