#pragma once
// MatchPlayerView: the match screen. Shows the player's card, draws a random opponent (redrawn every
// frame for the first second, then it stands) and offers "Play -20". Opened from the home screen and
// after every finished match, as the only child of a new scene.
//
// The opponent is simulated: its card carries the caption "Computer player". The drawn opponent is
// stored in GMCommon (setProfilePlayerF) at every draw; the match takes the last one stored, so Play is
// accepted while the roll is still running.
//
// Play starts a match (GMCommon::goToGameOnline, sliding in from the right) when the stored gold is at
// least the stake of 20; with less it clicks and offers a rewarded video (GoldOffer). A started match stops
// the roll, so the opponent on screen while the match slides in is the one it plays. No gold is taken when a
// match starts. Home clicks and returns to a new home screen.

#include <functional>
#include <string>

#include "engine/scene/Layer.h"
#include "game/core/Profile.h"

class ButtonCustom;
class GMButtonFrame;
class PlayerView;

class MatchPlayerView : public engine::Layer {
  public:
    /// Seconds during which the opponent is drawn again every frame.
    static constexpr float kRollSeconds = 1.0f;
    /// Seconds the cards take to slide in; the "vs" mark appears after them.
    static constexpr float kSlideSeconds = 0.2f;
    /// Where the cards' avatars come to rest: each card (avatar and panel, 517 points wide) centred
    /// across the screen, the two as far above and below the "vs" mark.
    static constexpr engine::Vec2 kPlayerCardAt{202, 980};
    static constexpr engine::Vec2 kOpponentCardAt{518, 400};
    /// The opponent's numbers lie in [player's exp, player's exp + kOpponentSpread).
    static constexpr int kOpponentSpread = 50;
    static constexpr const char* kCaptionOpponent = "Computer player";
    static constexpr int kTagVs = 20;

    ENGINE_CREATE_FUNC(MatchPlayerView)
    /// Builds the screen, draws the first opponent and starts the roll.
    bool init() override;
    /// The roll: while rollTime stays above 0 after subtracting `dt`, a new opponent is drawn.
    void update(float dt) override;
    std::string getTypeName() const override { return "MatchPlayerView"; }

    /// A new opponent for `me`: "p0".."p9999", and exp, win and lost each in [me.exp, me.exp + 49].
    static Profile drawOpponent(const Profile& me);

    void onPlay();
    void onHome();

    /// What Play does with enough gold; the default is GMCommon::goToGameOnline(). For tests and hosts.
    void setStartMatch(std::function<void()> start) { startMatch_ = std::move(start); }

    const Profile& getMyProfile() const { return myProfile; }
    PlayerView* getMyView() const { return myView_; }
    PlayerView* getOpponentView() const { return opponentView; }
    ButtonCustom* getPlayButton() const { return playButton_; }
    GMButtonFrame* getHomeButton() const { return homeButton_; }
    float getRollTime() const { return rollTime; }

  protected:
    MatchPlayerView() = default;

  private:
    void buildScreen();
    void showVs();

    Profile myProfile;
    PlayerView* myView_ = nullptr;
    PlayerView* opponentView = nullptr;
    float rollTime = kRollSeconds;
    ButtonCustom* playButton_ = nullptr;
    GMButtonFrame* homeButton_ = nullptr;
    std::function<void()> startMatch_;
};
