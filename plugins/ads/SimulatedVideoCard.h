#pragma once
// SimulatedVideoCard: what the desktop advertising stand-in shows for a rewarded video. A dark layer
// over the whole screen that takes every touch, with a card in the middle: a framed player picture
// (kPictureFile, crossed by a "SIMULATION" band; a plain panel when the picture is missing) titled
// "SIMULATED VIDEO", a note naming it a stand-in and the placement, a progress bar and a countdown
// ("Reward in 5 s") in game time, and a "Close" button at the card's top right. When the countdown
// reaches zero, or the close button or the Back key is released, the card tells its plug-in and removes
// itself. Found in the running scene by the name kNodeName.

#include <string>

#include "engine/base/Math.h"
#include "engine/scene/LayerColor.h"

namespace engine {
class Label;
}

namespace plugins {

class DesktopAds;

class SimulatedVideoCard : public engine::LayerColor {
  public:
    static constexpr const char* kNodeName = "SimulatedVideoCard";
    static constexpr float kCardWidth = 560, kCardHeight = 360;
    static constexpr float kCloseWidth = 120, kCloseHeight = 48;
    static constexpr float kBarWidth = 480, kBarHeight = 12;
    static constexpr const char* kPictureFile = "video_card.png";

    /// A card for `placement` running `seconds`, reporting to `owner` (may be nullptr). `fontFile` is
    /// a TrueType font for its texts (texts are left out, with a log line, when it cannot be loaded).
    static SimulatedVideoCard* create(DesktopAds* owner, const std::string& placement, float seconds,
                                      const std::string& fontFile);

    const std::string& getPlacement() const { return placement_; }
    /// Seconds left before the reward (0 when finished).
    float getRemaining() const { return remaining_; }
    /// The close button's rectangle in world (design) points.
    engine::Rect getCloseButtonRect() const;
    /// The countdown's text as shown.
    std::string getCountdownText() const;

    /// Ends the video now without reward (what the close button does).
    void closeEarly();

    void update(float dt) override;
    void onExit() override;
    std::string getTypeName() const override { return "SimulatedVideoCard"; }

  private:
    friend class DesktopAds;
    SimulatedVideoCard() = default;
    ~SimulatedVideoCard() override;
    bool initCard(DesktopAds* owner, const std::string& placement, float seconds,
                  const std::string& fontFile);
    void finish(bool completed);
    void refreshCountdown();

    DesktopAds* owner_ = nullptr;  // cleared by the owner when it dies first
    std::string placement_;
    float remaining_ = 0;
    bool finished_ = false;
    engine::LayerColor* card_ = nullptr;
    engine::LayerColor* close_ = nullptr;
    engine::Label* countdown_ = nullptr;
    engine::LayerColor* progress_ = nullptr;
    float total_ = 0;
    int shownSeconds_ = -1;
};

}  // namespace plugins
