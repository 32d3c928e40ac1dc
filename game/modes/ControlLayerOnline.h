#pragma once
// ControlLayerOnline: the match play bar, laid over the board by the game scene in a match (tag 1112).
// It shows a back button, the running clock and two small cards whose bars count the level's words,
// and it plays the opponent: after a first delay of 0–29 s, and then 0–89 s after each step, the
// opponent's count goes up by one. With N hidden words the opponent needs exactly N steps; nothing
// the player does speeds it up or slows it down.
//
// One outcome per match. The match is decided once, by whichever comes first:
//  - the player finds the last word: the game view calls pause(), which hides the clock, stops it and
//    cancels the opponent's pending step; the game view shows the win outcome 0.5 s later;
//  - the opponent takes its last step: the board stops (no swipes, no hints, words still landing are
//    not counted) and the loss outcome is added over the play area; the clock keeps running under it;
//  - the player leaves through the back button and confirms: "lost" + 1 and gold − 20 in one store
//    transaction, then a new home screen.
// Once decided, nothing else can decide it: a later opponent step, the board, the confirm dialog (it
// is taken away when the match is decided under it) and the back button (ignored) all do nothing.
//
// The clock ticks once a second: elapsed seconds as "HH:MM:SS", each part at least two digits (hours
// may have more). The opponent's card carries the caption "Computer player".
//
// Timers and steps are engine schedules and actions of this layer: they end with it.

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "game/core/Profile.h"
#include "game/screens/DialogConfirm.h"

class GameView;
class GMButtonFrame;
class PlayerView;

class ControlLayerOnline : public engine::Layer {
  public:
    /// How a match was decided.
    enum class Outcome { NONE, WON, LOST, ABANDONED };

    static constexpr int kFirstStepBound = 30;      ///< the first step comes after 0 .. 29 s
    static constexpr int kNextStepBound = 90;       ///< each next one 0 .. 89 s after the previous
    static constexpr int kTagOpponentStep = 0x5e9;  ///< action tag of the pending opponent step
    static constexpr const char* kLeaveQuestion = "Do you want exit game? You will be lost.";
    static constexpr const char* kCaptionOpponent = "Computer player";

    ENGINE_CREATE_FUNC(ControlLayerOnline)
    /// Resets the clock, schedules update() once a second and switches the banners off.
    bool init() override;
    std::string getTypeName() const override { return "ControlLayerOnline"; }

    /// Builds the bar for `view` (back button, clock, both cards) and starts the opponent.
    void setUpControl(GameView* view);
    /// After each opponent step: the opponent has finished (the loss), or the next step is scheduled.
    void checkWinPlayerF();
    /// One opponent step: its count + 1, then checkWinPlayerF().
    void stepOpponent();
    /// The clock, once a second: elapsed += dt, then onOClock(whole seconds).
    void update(float dt) override;
    /// Shows `seconds` as "HH:MM:SS" on the clock.
    void onOClock(int seconds);
    /// "HH:MM:SS" for `seconds`: hours, minutes and seconds each "%d" above 9, else "0%d".
    static std::string clockText(int seconds);
    /// Hides and stops the clock and cancels the opponent's pending step. An undecided match becomes
    /// the player's win only when the game view's board is complete (it calls this after the last
    /// word); the engine's pause of a bar leaving the scene, or of one without a game view, decides
    /// nothing.
    void pause() override;
    /// A found-word count for a card: `mine` → the player's card, else the opponent's.
    void updateEXP(bool mine, int value);
    /// The back button's action: asks whether to leave (a DialogConfirm on this layer).
    void onBack();

    /// Builds the outcome layer of a match decided on this bar (a loss); the default is a GameWin with
    /// finishOnline(false). Returning nullptr adds nothing. For tests and hosts.
    using OutcomeFactory = std::function<engine::Node*(bool won)>;
    void setOutcomeFactory(OutcomeFactory factory) { outcomeFactory_ = std::move(factory); }
    /// Draws a delay in whole seconds in [0, bound); the default is the game's random generator.
    using DelayDraw = std::function<int(int bound)>;
    void setDelayDraw(DelayDraw draw) { delayDraw_ = std::move(draw); }
    /// What leaving does after the booking; the default replaces the scene with a new home screen.
    void setLeaveAction(std::function<void()> leave) { leave_ = std::move(leave); }

    Outcome getOutcome() const { return outcome_; }
    float getElapsed() const { return elapsed; }
    engine::Label* getClockLabel() const { return clockLabel; }
    GMButtonFrame* getBackButton() const { return backButton_; }
    PlayerView* getMyView() const { return myView; }
    PlayerView* getOpponentView() const { return opponentView; }
    const Profile& getMyProfile() const { return myProfile; }
    const Profile& getOpponentProfile() const { return opponentProfile; }
    GameView* getGameView() const { return gameView; }
    /// The open leave question, or nullptr.
    DialogConfirm* getConfirmDialog() const;

  protected:
    ControlLayerOnline() = default;
    ~ControlLayerOnline() override;

  private:
    void scheduleOpponentStep(int bound);
    void closeConfirm();
    void onLeaveConfirmed();
    void opponentFinished();

    GameView* gameView = nullptr;
    engine::Label* clockLabel = nullptr;
    float elapsed = 0;
    Profile myProfile;
    PlayerView* myView = nullptr;
    Profile opponentProfile;
    PlayerView* opponentView = nullptr;

    GMButtonFrame* backButton_ = nullptr;
    engine::RefPtr<DialogConfirm> confirm_;  // the last leave question; open while it is our child
    Outcome outcome_ = Outcome::NONE;
    OutcomeFactory outcomeFactory_;
    DelayDraw delayDraw_;
    std::function<void()> leave_;
};
