#pragma once
// GameAdmob: the game's one way to the advertising plug-in (plugins::AdsPlugin).
//
// Its one visible service is the rewarded video: showVideo(callback) asks the plug-in for the
// "rewarded" placement and, when the player has watched it to the end, the plug-in's reward(...) pays
// through the callback. Banner and full-screen requests are accepted and do nothing: the game shows no
// banners and no interstitials.
//
// Nothing happens before init() (start-up calls it): requests are dropped without a message. Every
// listener callback arrives on the main thread, so the stored callback needs no lock. While alive,
// GameAdmob is the plug-in's listener; its destruction unregisters it.

#include <functional>
#include <string>

#include "game/core/Singleton.h"
#include "plugins/ads/AdsPlugin.h"

class GameAdmob : public plugins::AdsListener, public Singleton<GameAdmob> {
  public:
    using RewardCallback = std::function<void(int amount)>;

    // Listener callbacks. Only reward and adViewWillDismissScreen act.
    void adViewDidReceiveAd(const std::string& name) override;
    void adViewDidFailToReceiveAdWithError(const std::string& name, const std::string& message) override;
    void adViewWillPresentScreen(const std::string& name) override;
    void adViewDidDismissScreen(const std::string& name) override;
    /// An advertisement is closing: caches the same placement again so the next request finds one.
    void adViewWillDismissScreen(const std::string& name) override;
    void adViewWillLeaveApplication(const std::string& name) override;
    /// A video has paid: calls the stored callback with `amount` truncated toward zero (2.9 pays 2).
    /// Amounts below 1, and amounts that are not numbers, pay 0; amounts beyond the int range pay the
    /// largest int. `name` and `currency` are not looked at. Without a stored callback nothing happens.
    /// The callback stays stored: each further reward pays again.
    void reward(const std::string& name, const std::string& currency, double amount) override;

    void onCreate() override {}

    /// Marks the façade ready, registers it as the plug-in's listener and initialises the plug-in with
    /// the settings of GameConfig.
    virtual void init();
    /// Shows the rewarded video; `callback(amount)` runs when it pays. Before init() the callback is
    /// dropped and nothing is shown. Replaces (and destroys) the callback of an earlier call.
    virtual void showVideo(RewardCallback callback);
    /// Accepted and ignored: the game shows no banners and no full-screen advertisements.
    virtual void showBanner(const std::string& name);
    virtual void hideBanner(const std::string& name);
    virtual void showFull();

    bool isReady() const { return ready_; }
    /// Whether a reward callback is stored.
    bool hasRewardCallback() const { return static_cast<bool>(rewardCallback_); }
    /// The amount a reported reward pays (the rules of reward()).
    static int payableAmount(double amount);

    ~GameAdmob() override;

  private:
    friend class Singleton<GameAdmob>;
    GameAdmob() = default;

    bool ready_ = false;
    RewardCallback rewardCallback_;
};
