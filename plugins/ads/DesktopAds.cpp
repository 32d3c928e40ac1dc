/*
 * Simulates the rewarded placement with a card added to the running scene and turns the card's end
 * into listener reports. init() must come first; show() then builds the card, and the card calls
 * back through onCardFinished(). card_ allows one card at a time and doesn't own it.
 */
#include "plugins/ads/DesktopAds.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "plugins/ads/SimulatedVideoCard.h"

namespace plugins {

const char* DesktopAds::standInName() {
#if defined(__EMSCRIPTEN__)
    return "browser stand-in";
#else
    return "desktop stand-in";
#endif
}

DesktopAds::~DesktopAds() {
    if (card_) card_->owner_ = nullptr;  // the card may outlive us in a scene: it must not call back
}

void DesktopAds::init(const AdsSettings& settings) {
    settings_ = settings;
    // An empty name would otherwise make show("") the rewarded one.
    if (settings_.rewardedPlacement.empty()) settings_.rewardedPlacement = kDefaultRewardedPlacement;
    ready_ = true;
}

void DesktopAds::show(const std::string& name) {
    if (!ready_) {
        engine::log("Ads: show(\"%s\") before init(); ignored", name.c_str());
        return;
    }
    if (name != settings_.rewardedPlacement) return;  // banners and full-screen: nothing on the desktop
    if (card_) {
        engine::log("Ads: a simulated video is already showing; show(\"%s\") ignored", name.c_str());
        return;
    }
    engine::Director* director = engine::Director::peekInstance();
    engine::Scene* scene = director ? director->getRunningScene() : nullptr;
    if (!scene) {
        engine::log("Ads: no running scene to show the simulated video on");
        if (listener_) listener_->adViewDidFailToPresentWithError(name, "no screen");
        return;
    }
    SimulatedVideoCard* card =
        SimulatedVideoCard::create(this, name, settings_.videoSeconds, settings_.fontFile);
    if (!card) {
        if (listener_) listener_->adViewDidFailToPresentWithError(name, "cannot build the video card");
        return;
    }
    // Set before the listener is told, so a show() made from adViewWillPresentScreen meets the
    // check above and is ignored.
    card_ = card;
    scene->addChild(card, kCardZOrder);
    if (listener_) listener_->adViewWillPresentScreen(name);
}

void DesktopAds::onCardFinished(SimulatedVideoCard* card, bool completed) {
    if (card != card_) return;
    // Cleared before the reports, so a listener may call show() from inside them and get a new
    // card.
    card_ = nullptr;
    // Copied because getPlacement() returns a reference into the card.
    const std::string name = card->getPlacement();
    if (completed && listener_) listener_->reward(name, settings_.rewardCurrency, settings_.rewardAmount);
    // The listener may have been changed by the reward callback; ask again for each report.
    if (listener_) listener_->adViewWillDismissScreen(name);
    if (listener_) listener_->adViewDidDismissScreen(name);
}

// Reached when a card is destroyed without having finished; finish() and onExit() drop the owner
// before they report.
void DesktopAds::onCardGone(SimulatedVideoCard* card) {
    if (card == card_) card_ = nullptr;
}

}  // namespace plugins
