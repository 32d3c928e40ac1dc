#pragma once
// DesktopAds: the advertising stand-in of the desktop build. There is no network:
//  - show() of the rewarded placement (AdsSettings::rewardedPlacement, "rewarded") covers the running
//    scene with a SimulatedVideoCard — plainly labelled as a simulated video, counting down
//    AdsSettings::videoSeconds of game time, with a close button. Watched to the end it reports
//    reward(name, rewardCurrency, rewardAmount), then adViewWillDismissScreen and adViewDidDismissScreen;
//    closed early (or taken away with its scene) it reports only the dismissal and pays nothing;
//  - banners, full-screen placements, cache() and hide() do nothing.
// Requests before init() are ignored with a log line. Every callback runs on the main thread, from the
// card's own frame update or touch handling.

#include <string>

#include "plugins/ads/AdsPlugin.h"

namespace plugins {

class SimulatedVideoCard;

class DesktopAds : public AdsPlugin {
  public:
    /// The rewarded placement the stand-in simulates.
    static constexpr const char* kDefaultRewardedPlacement = "rewarded";
    /// Draw order of the card in the running scene: above every screen of the game.
    static constexpr int kCardZOrder = 1 << 20;

    DesktopAds() = default;
    ~DesktopAds() override;

    void init(const AdsSettings& settings) override;
    void setListener(AdsListener* listener) override { listener_ = listener; }
    AdsListener* getListener() const override { return listener_; }
    void show(const std::string& name) override;
    void cache(const std::string& /*name*/) override {}
    void hide(const std::string& /*name*/) override {}

    /// What the stand-in calls itself on its card: "desktop stand-in", or "browser stand-in" in the
    /// browser build (where a player could take the card for a real advertisement of the page).
    static const char* standInName();

    /// The card on screen, or nullptr.
    SimulatedVideoCard* getCard() const { return card_; }
    const AdsSettings& getSettings() const { return settings_; }

  private:
    friend class SimulatedVideoCard;
    /// From the card: the video ran to the end (`completed`) or was closed / taken away early.
    void onCardFinished(SimulatedVideoCard* card, bool completed);
    /// From the card's destructor.
    void onCardGone(SimulatedVideoCard* card);

    AdsListener* listener_ = nullptr;
    AdsSettings settings_;
    bool ready_ = false;
    SimulatedVideoCard* card_ = nullptr;  // owned by the scene graph; cleared when it dies
};

}  // namespace plugins
