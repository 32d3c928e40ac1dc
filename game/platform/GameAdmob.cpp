#include "game/platform/GameAdmob.h"

#include <climits>
#include <cmath>

#include "game/core/GMConstants.h"
#include "game/core/GameConfig.h"

using plugins::AdsPlugin;

GameAdmob::~GameAdmob() {
    // The plug-in outlives the game's singletons in tests; it must not call a dead listener.
    AdsPlugin* ads = AdsPlugin::peek();
    if (ads && ads->getListener() == this) ads->setListener(nullptr);
}

void GameAdmob::init() {
    ready_ = true;
    AdsPlugin* ads = AdsPlugin::get();
    if (!ads) return;
    ads->setListener(this);
    ads->init(GameConfig::adsSettings());
}

void GameAdmob::showVideo(RewardCallback callback) {
    if (!ready_) return;
    rewardCallback_ = std::move(callback);
    if (AdsPlugin* ads = AdsPlugin::get()) ads->show(kAdsRewarded);
}

int GameAdmob::payableAmount(double amount) {
    if (!(amount >= 1)) return 0;  // also NaN; a negative "reward" must not take gold
    if (amount >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(std::trunc(amount));
}

void GameAdmob::reward(const std::string& /*name*/, const std::string& /*currency*/, double amount) {
    if (!rewardCallback_) return;
    // Copy first: the callback may call showVideo() and replace the stored one while it runs.
    RewardCallback pay = rewardCallback_;
    pay(payableAmount(amount));
}

void GameAdmob::adViewWillDismissScreen(const std::string& name) {
    if (!ready_) return;
    if (AdsPlugin* ads = AdsPlugin::get()) ads->cache(name);
}

void GameAdmob::adViewDidReceiveAd(const std::string& /*name*/) {}
void GameAdmob::adViewDidFailToReceiveAdWithError(const std::string& /*name*/,
                                                  const std::string& /*message*/) {}
void GameAdmob::adViewWillPresentScreen(const std::string& /*name*/) {}
void GameAdmob::adViewDidDismissScreen(const std::string& /*name*/) {}
void GameAdmob::adViewWillLeaveApplication(const std::string& /*name*/) {}

void GameAdmob::showBanner(const std::string& /*name*/) {}
void GameAdmob::hideBanner(const std::string& /*name*/) {}
void GameAdmob::showFull() {}
