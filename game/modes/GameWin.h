#pragma once
// GameWin: the outcome screen of a game — a dark layer over the game view that celebrates the result,
// books what belongs to the outcome, and leads on. The game view adds it 0.5 s after the last word
// (the play bar stays above it and keeps working); the match bar adds one when the opponent finishes.
//
//  - winOffline(): "words_levelclear.png"; "Tap to continue" starts the next chapter level; "Share"
//    offers the game's store page on Facebook once (the button hides itself).
//  - winChallenge(): the day's challenge number n (already advanced by the game view) sets the day's
//    stars (n 2 → 1, 3 → 2, 5 → 3) and pays the 20-gold bonus, in one store transaction; the panel shows
//    the date, the bonus, the stars and n of five lit segments. "Tap to continue" plays the next
//    challenge puzzle, or returns to the calendar when the day is finished (n = 5, "words_chaclear.png").
//  - finishOnline(won): books the match (won: exp + 1, win + 1, gold + 20; lost: lost + 1, gold − 20) in
//    one store transaction, shows "You Win: 20" / "You Lost: -20", and leads back to the match screen. A
//    win has the celebration; a loss only its own slate banner ("YOU LOST", no stars).
//
// One outcome per game: in a GameScene the first outcome screen claims the game's outcome
// (GameScene::claimOutcome); a later one books nothing, shows nothing and takes no touches. Each GameWin
// also builds one screen only.

#include <string>

#include "engine/scene/LayerColor.h"

namespace engine {
class Node;
namespace ui {
class Button;
}
}  // namespace engine

class GMButtonFrame;

class GameWin : public engine::LayerColor {
  public:
    /// Month names for the date label (0 = January).
    static const char* const kMonthNames[12];
    /// Tags inside the challenge panel: stars 1–3, progress segments 4–8.
    static constexpr int kTagFirstStar = 1;
    static constexpr int kTagFirstSegment = 4;
    /// Names of the parts tests and scripts look for.
    static constexpr const char* kNameContinue = "TapToContinue";
    static constexpr const char* kNameShare = "Share";
    static constexpr const char* kNamePanel = "Panel";
    static constexpr const char* kNameBanner = "Banner";
    static constexpr const char* kNameResult = "Result";
    /// The banner of a lost match: its title and its ribbon (a starless slate one).
    static constexpr const char* kLostTitle = "word_lost.png";
    static constexpr const char* kLostRibbon = "Banners_grey.png";

    ENGINE_CREATE_FUNC(GameWin)
    /// Black at alpha 200 over the visible area; takes the touches that reach it.
    bool init() override;
    std::string getTypeName() const override { return "GameWin"; }

    void winOffline();
    void winChallenge();
    void finishOnline(bool won);

    /// Whether this layer shows an outcome (false when another outcome of the game came first).
    bool isShowingOutcome() const { return shown_; }
    engine::ui::Button* getContinueButton() const { return continueButton_; }
    GMButtonFrame* getShareButton() const { return shareButton_; }
    /// The title picture of the banner, e.g. "words_win.png".
    const std::string& getBannerTitle() const { return bannerTitle_; }

    /// Draws nothing itself: the veil child covers the screen, the layer only holds what stands on it.
    void draw(engine::Renderer* renderer, const engine::AffineTransform& nodeToWorld,
              uint32_t flags) override;

  protected:
    GameWin() = default;

  private:
    /// Claims the game's outcome; false (and the layer hides) when this layer or another was first.
    bool begin();
    void addHalo(float y);
    void addPicture(const char* frame, float y, float scale = 1);
    void addBanner(const char* title, float y, const char* ribbonFrame = "Banners_deepred.png");
    void addContinue(float y, std::function<void()> action);
    engine::Node* addPanel(float height, float y);
    /// A brown label centred at `centre` of `parent` with the coin picture right of it.
    void addLabelWithCoin(engine::Node* parent, const std::string& text, const engine::Vec2& centre);

    bool started_ = false;
    bool shown_ = false;
    std::string bannerTitle_;
    engine::ui::Button* continueButton_ = nullptr;
    GMButtonFrame* shareButton_ = nullptr;
};
