/*
 * Keeps each request in memory and passes each trigger straight to the current listener within the
 * same call, so a test sees the effects when the trigger returns.
 */
#include "plugins/ads/AdsDouble.h"

namespace plugins {

// The slot takes ownership, so the returned pointer is good only until the next install().
AdsDouble* AdsDouble::install() {
    auto* ads = new AdsDouble();
    AdsPlugin::install(std::unique_ptr<AdsPlugin>(ads));
    return ads;
}

void AdsDouble::init(const AdsSettings& settings) {
    settings_ = settings;
    ++initCount_;
}

void AdsDouble::clearRecords() {
    initCount_ = 0;
    shown_.clear();
    cached_.clear();
    hidden_.clear();
}

void AdsDouble::triggerReward(const std::string& name, double amount, const std::string& currency) {
    if (listener_) listener_->reward(name, currency, amount);
}

void AdsDouble::triggerDismiss(const std::string& name) {
    if (!listener_) return;
    listener_->adViewWillDismissScreen(name);
    // Tested again because the first callback may have unregistered the listener.
    if (listener_) listener_->adViewDidDismissScreen(name);
}

void AdsDouble::triggerPresent(const std::string& name) {
    if (listener_) listener_->adViewWillPresentScreen(name);
}

void AdsDouble::triggerReceived(const std::string& name) {
    if (listener_) listener_->adViewDidReceiveAd(name);
}

void AdsDouble::triggerFailToReceive(const std::string& name, const std::string& message) {
    if (listener_) listener_->adViewDidFailToReceiveAdWithError(name, message);
}

}  // namespace plugins
