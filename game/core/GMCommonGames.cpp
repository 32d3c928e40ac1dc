// GMCommon's scene switches: how a game of each mode is started.
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/TransitionScene.h"
#include "game/core/GMCommon.h"
#include "game/core/UserData.h"
#include "game/modes/GameScene.h"
#include "game/modes/MatchPlayerView.h"
#include "game/screens/DailyView.h"

using namespace engine;

namespace {

constexpr float kSlideSeconds = 0.5f;

// A null scene leaves the running scene in place, with one log line; the mode its caller has
// already recorded stays changed.
void show(GameScene* scene, bool slide) {
    if (!scene) {
        log("GMCommon: the game scene could not be created");
        return;
    }
    Director* director = Director::getInstance();
    Scene* next = scene;
    if (slide) {
        // When no transition can be made, `next` is still the game scene itself, so the switch
        // goes ahead without the slide.
        if (Scene* transition = TransitionMoveInR::create(kSlideSeconds, scene)) next = transition;
    }
    // replaceScene() needs a scene to replace; with none running, the director has to be started
    // with this one.
    if (director->getRunningScene()) {
        director->replaceScene(next);
    } else {
        director->runWithScene(next);
    }
}

}  // namespace

// Level and mode are recorded before initTypeGame(), so they are already current while the scene
// sets itself up.
void GMCommon::goToGameOffLine(int level) {
    GameScene* scene = GameScene::create();
    setLevelIsPlay(level);
    setTypeGame(OFFLINE);
    if (scene) scene->initTypeGame(OFFLINE, level);
    show(scene, false);
}

// levelIsPlay keeps its value: after chapter level 12, getLevelIsPlay() still returns 12 during a
// challenge.
void GMCommon::goToGameChallenge(int counter) {
    GameScene* scene = GameScene::create();
    setTypeGame(CHALLENGE);
    if (scene) scene->initTypeGame(CHALLENGE, counter);
    show(scene, true);
}

void GMCommon::goToGameOnline() {
    GameScene* scene = GameScene::create();
    setTypeGame(ONLINE);
    // The 0 only fills the parameter: getDataLevel() ignores the level for ONLINE.
    if (scene) scene->initTypeGame(ONLINE, 0);
    show(scene, true);
}

// ---- screens a game leads to -------------------------------------------------------------------

void GMCommon::setSceneFactory(Screen screen, SceneFactory factory) {
    // Empty factories are never stored, so goToScreen() can call whatever it finds; calling an
    // empty std::function would throw.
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
            return sceneWith<DailyView>();
        case GMCommon::Screen::MATCH:
            return sceneWith<MatchPlayerView>();
    }
    // Reached only by a value outside the enum; the null sends goToScreen() to its fallback.
    return nullptr;
}

}  // namespace

void GMCommon::goToScreen(Screen screen) {
    auto it = sceneFactories_.find(screen);
    // A registered factory that returns null is not followed by the built-in one; it leads
    // straight to the chapter level.
    Scene* scene = it != sceneFactories_.end() ? it->second() : builtInScene(screen);
    if (!scene) {
        // The screen could not be built (its pictures are missing): the player goes on with the newest
        // chapter level rather than a dead end.
        log("GMCommon: the %s screen could not be built; opening the newest chapter level",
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
