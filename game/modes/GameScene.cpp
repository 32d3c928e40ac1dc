/*
 * Builds the scene of one game and guards its single result. initTypeGame stores the mode before
 * setupGame runs, because both the puzzle lookup and the choice of bar read it. The view gets its
 * puzzle first and is then handed to the bar, so the bar is set up on a view that already holds
 * its data.
 */
#include "game/modes/GameScene.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "game/board/GameView.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/modes/ControlLayerOffline.h"
#include "game/modes/ControlLayerOnline.h"
#include "game/ui/GMImageManager.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

bool GameScene::init() {
    return Scene::init();
}

void GameScene::initTypeGame(TYPEGAME type, int level) {
    typeGame_ = type;
    setupGame(level);
}

GameView* GameScene::getGameView() const {
    return dynamic_cast<GameView*>(getChildByTag(kTagGameView));
}

// A one-way latch: the first call sets the flag and returns true, later calls return false, and
// nothing here resets it.
bool GameScene::claimOutcome() {
    if (outcomeClaimed_) return false;
    outcomeClaimed_ = true;
    return true;
}

void GameScene::setupGame(int level) {
    if (Sprite* background = GMImageManager::getInstance()->sprite("login_bg1.png")) {
        addChild(background);
        ScreenEdges::cover(background);
    }

    GameView* view = GameView::create();
    if (!view) {
        log("GameScene: the game view could not be created");
        return;
    }
    view->setTypeGame(typeGame_);
    view->setupData(GMCommon::getInstance()->getDataLevel(level, typeGame_));
    addChild(view, 0, kTagGameView);

    // Modes other than ONLINE share the offline bar. If a bar cannot be created, the view added
    // above stays in the scene without one.
    if (typeGame_ == ONLINE) {
        addOnlineBar(view);
        return;
    }
    ControlLayerOffline* bar = ControlLayerOffline::create();
    if (!bar) {
        log("GameScene: the play bar could not be created");
        return;
    }
    bar->setUpControl(view);
    addChild(bar, 0, kTagControlOffline);
}

void GameScene::addOnlineBar(GameView* view) {
    ControlLayerOnline* bar = ControlLayerOnline::create();
    if (!bar) {
        log("GameScene: the match bar could not be created");
        return;
    }
    bar->setUpControl(view);
    addChild(bar, 0, kTagControlOnline);
}
