#pragma once
// ControlLayerOffline: the play bar of chapter levels and daily challenges (tag 1111 in the GameScene).
//
// At the top: the gold counter (left) and the level title (right), both ButtonCustoms; a press on the
// title pauses. At the bottom, in one row raised by the game view's bottom offset (and lowered to clear
// a panel of three or more answer rows): hint, pause,
// ask-a-friend and restart, GMButtonFrames 160 points apart. Every press plays "button.mp3" (while sound
// is on) and then:
//  - hint: with at least 120 gold, the game view reveals a letter and takes the gold; with less, the
//    "not enough gold" tip and the offer of a rewarded video (GoldOffer);
//  - pause / title: slides the pause dialog (tag 1117, made on first use) in from the right;
//  - ask a friend: captures the screen and offers it on Facebook (the FacebookLayer, tag 1122, of the
//    running scene);
//  - restart: a chapter level starts afresh (its saved found rows are cleared first); a challenge
//    replays the current challenge puzzle (the stored "indexchallenge").
//
// The gold counter shows the stored gold; effectPlusGold flies a coin to it and the counter catches up
// when the coin arrives (the gold is stored before the animation starts).

#include <string>

#include "engine/base/Math.h"
#include "engine/scene/Layer.h"
#include "game/core/TypeGame.h"

class ButtonCustom;
class GameView;
class GMButtonFrame;

class ControlLayerOffline : public engine::Layer {
  public:
    /// What a hint costs.
    static constexpr int kHintPrice = 120;
    /// Distance between the centres of the bottom buttons.
    static constexpr float kButtonSpacing = 160;
    /// The bottom of the button row when the answer panel is at its tallest (no bottom offset).
    static constexpr float kLowRowBottom = 5;
    /// Draw order of the counter and the title.
    static constexpr int kTopZOrder = 100;
    /// The coin of effectPlusGold is found by this name while it flies.
    static constexpr const char* kCoinName = "FlyingCoin";

    ENGINE_CREATE_FUNC(ControlLayerOffline)
    bool init() override;
    ~ControlLayerOffline() override;
    std::string getTypeName() const override { return "ControlLayerOffline"; }

    /// Builds the bar for `view` (not owned; the view of the same scene).
    void setUpControl(GameView* view);
    /// "Lv %d " with the offline level in play, "Ch %d " with today's challenge number in a challenge,
    /// "" otherwise.
    std::string getTitleSetting() const;
    /// The counter shows the stored gold.
    void updateGold();
    /// A coin from `from` (bar coordinates) with "+amount" flies to the counter in `duration` seconds;
    /// on arrival the counter is updated and the coin removed.
    void effectPlusGold(const engine::Vec2& from, int amount, float duration);

    // The bar's parts (for the screens and tests that look at them).
    GMButtonFrame* getHintButton() const { return hintButton_; }
    GMButtonFrame* getPauseButton() const { return pauseButton_; }
    GMButtonFrame* getAskFriendButton() const { return askFriendButton_; }
    GMButtonFrame* getResetButton() const { return resetButton_; }
    ButtonCustom* getGoldButton() const { return goldButton_; }
    ButtonCustom* getTitleButton() const { return titleButton_; }
    GameView* getGameView() const { return gameView_; }

    // The button actions (without the click sound).
    void onHint();
    void onPause();
    void onAskFriend();
    void onRestart();

  protected:
    ControlLayerOffline() = default;

  private:
    TYPEGAME gameType() const;
    GMButtonFrame* makeButton(const std::string& frame, const engine::Vec2& centre,
                              void (ControlLayerOffline::*action)());

    GMButtonFrame* hintButton_ = nullptr;
    GMButtonFrame* pauseButton_ = nullptr;
    GMButtonFrame* askFriendButton_ = nullptr;
    GMButtonFrame* resetButton_ = nullptr;
    GameView* gameView_ = nullptr;  // not owned: a sibling in the scene
    ButtonCustom* goldButton_ = nullptr;
    ButtonCustom* titleButton_ = nullptr;
};
