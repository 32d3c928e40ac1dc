#include "game/core/GameApplication.h"

#include <ctime>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/director/HeadlessGLView.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/Random.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "game/platform/PlatformLaunch.h"
#include "game/screens/GMLoadingScene.h"

using namespace engine;

// The platform services start with the game's own façades and the run with the loading scene, unless the
// host sets others.
GameApplication::GameApplication()
    : services_(platformLaunchServices()),
      firstScene_([]() -> Scene* { return GMLoadingScene::createScene(); }) {}
GameApplication::~GameApplication() = default;

void GameApplication::setStartDate(int year, int month, int day) {
    startDate_ = Date{year, month, day};
}

void GameApplication::initGLContextAttrs() {
    setGLContextAttrs(GLContextAttrs{8, 8, 8, 8, 24, 8});
}

bool GameApplication::applicationDidFinishLaunching() {
    // 1. Random choices of the whole run draw from this one generator.
    Random::getInstance()->seed(seed_ ? *seed_ : static_cast<uint64_t>(std::time(nullptr)));

    // 2–4. Platform services, in this order.
    for (const std::function<void()>* hook :
         {&services_.advertising, &services_.facebook, &services_.review}) {
        if (*hook) (*hook)();
    }

    // 5–6. The view and the frame loop.
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view) {
        view = HeadlessGLView::create(kDesignWidth, kDesignHeight);
        director->setOpenGLView(view);
    }
    director->setAnimationInterval(1.0 / 60);

    // 7. Resource folders.
    FileUtils* files = FileUtils::getInstance();
    for (const char* folder : {"tutorial", "lang", "sound"}) files->addSearchPath(folder);

    // 8. Every position of the game is given in this space, scaled uniformly to the screen: stretching it
    // over a screen of another shape distorts every picture and letter.
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, ResolutionPolicy::EXPAND);

    // 9–10. Puzzles (GMCommon reads "tutorial.xml" when it is created here).
    GMCommon* common = GMCommon::getInstance();
    if (startDate_) common->setDate(startDate_->year, startDate_->month, startDate_->day);
    common->loadLevelsOffline();
    common->readDataChallenge();

    // 11–12. Sound settings and music.
    UserData* data = UserData::getInstance();
    SoundGame* sound = SoundGame::getInstance();
    sound->setMusicOn(data->getMusic());
    sound->setSoundOn(data->getSound());
    sound->playMusic(sound->getMusicOn());

    // 13. First scene.
    Scene* scene = firstScene_ ? firstScene_() : nullptr;
    if (!scene) {
        if (firstScene_)
            log("GameApplication: the first-scene factory made no scene; running an empty scene");
        scene = Scene::create();
    }
    director->runWithScene(scene);
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
}

void GameApplication::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
}
