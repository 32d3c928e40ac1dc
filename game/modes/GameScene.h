#pragma once
// GameScene: the scene of one game, in any mode. It holds the background, the game view (tag 1110) and
// the play bar of its mode: ControlLayerOffline (tag 1111) for chapter levels and daily challenges,
// ControlLayerOnline (tag 1112) for matches. Built by GMCommon's scene switches:
//
//     GameScene* scene = GameScene::create();
//     scene->initTypeGame(CHALLENGE, indexChallenge);
//
// It also keeps the one outcome of its game: the first outcome screen claims it (claimOutcome), so a
// game books its result once even when two endings race (the player's last word and the match clock).

#include <string>

#include "engine/scene/Scene.h"
#include "game/core/TypeGame.h"

class GameView;

class GameScene : public engine::Scene {
  public:
    ENGINE_CREATE_FUNC(GameScene)
    bool init() override;
    std::string getTypeName() const override { return "GameScene"; }

    /// Stores the mode, then setupGame(level).
    void initTypeGame(TYPEGAME type, int level);
    /// Adds the background "login_bg1.png", the game view with the puzzle of `level` in the stored mode
    /// (GMCommon::getDataLevel), and the mode's play bar, in this order and at the default z-order.
    void setupGame(int level);

    virtual TYPEGAME getTypeGame() const { return typeGame_; }
    /// The game view (tag 1110), or nullptr before setupGame.
    GameView* getGameView() const;

    /// True the first time only: the caller may book the game's outcome.
    bool claimOutcome();
    bool isOutcomeClaimed() const { return outcomeClaimed_; }

  protected:
    GameScene() = default;

  private:
    void addOnlineBar(GameView* view);

    TYPEGAME typeGame_ = OFFLINE;
    bool outcomeClaimed_ = false;
};
