// GMCommon's scene switches: how a game of each mode is started.
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/TransitionScene.h"
#include "game/core/GMCommon.h"
#include "game/modes/GameScene.h"

using namespace engine;

namespace {

constexpr float kSlideSeconds = 0.5f;

void show(GameScene* scene, bool slide) {
    if (!scene) {
        log("GMCommon: the game scene could not be created");
        return;
    }
    Director* director = Director::getInstance();
    Scene* next = scene;
    if (slide) {
        if (Scene* transition = TransitionMoveInR::create(kSlideSeconds, scene)) next = transition;
    }
    if (director->getRunningScene()) {
        director->replaceScene(next);
    } else {
        director->runWithScene(next);
    }
}

}  // namespace

void GMCommon::goToGameOffLine(int level) {
    GameScene* scene = GameScene::create();
    setLevelIsPlay(level);
    setTypeGame(OFFLINE);
    if (scene) scene->initTypeGame(OFFLINE, level);
    show(scene, false);
}

void GMCommon::goToGameChallenge(int counter) {
    GameScene* scene = GameScene::create();
    setTypeGame(CHALLENGE);
    if (scene) scene->initTypeGame(CHALLENGE, counter);
    show(scene, true);
}

void GMCommon::goToGameOnline() {
    GameScene* scene = GameScene::create();
    setTypeGame(ONLINE);
    if (scene) scene->initTypeGame(ONLINE, 0);
    show(scene, true);
}

// ---- screens a game leads to -------------------------------------------------------------------

#if __has_include("game/screens/DailyView.h")
#include "game/screens/DailyView.h"
#define GLYPHMAZE_HAVE_DAILY_VIEW 1
#endif
#if __has_include("game/modes/MatchPlayerView.h")
#include "game/modes/MatchPlayerView.h"
#define GLYPHMAZE_HAVE_MATCH_VIEW 1
#endif
#include "game/core/UserData.h"

void GMCommon::setSceneFactory(Screen screen, SceneFactory factory) {
    if (factory) {
        sceneFactories_[screen] = std::move(factory);
    } else {
        sceneFactories_.erase(screen);
    }
}

namespace {

// The screen's layer as the only child of a new plain scene.
template <class View>
Scene* sceneWith() {
    Scene* scene = Scene::create();
    View* view = View::create();
    if (!scene || !view) return nullptr;
    scene->addChild(view);
    return scene;
}

Scene* builtInScene(GMCommon::Screen screen) {
    switch (screen) {
        case GMCommon::Screen::CALENDAR:
#ifdef GLYPHMAZE_HAVE_DAILY_VIEW
            return sceneWith<DailyView>();
#else
            break;
#endif
        case GMCommon::Screen::MATCH:
#ifdef GLYPHMAZE_HAVE_MATCH_VIEW
            return sceneWith<MatchPlayerView>();
#else
            break;
#endif
    }
    return nullptr;
}

}  // namespace

void GMCommon::goToScreen(Screen screen) {
    auto it = sceneFactories_.find(screen);
    Scene* scene = it != sceneFactories_.end() ? it->second() : builtInScene(screen);
    if (!scene) {
        // Not in this build: the player goes on with the newest chapter level rather than a dead end.
        log("GMCommon: no %s screen in this build; opening the newest chapter level",
            screen == Screen::CALENDAR ? "calendar" : "match");
        goToGameOffLine(UserData::getInstance()->getLevel());
        return;
    }
    Director* director = Director::getInstance();
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
}
