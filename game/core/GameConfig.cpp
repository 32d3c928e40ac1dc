/*
 * Turns the constants of GameConfig into finished values: store and mail links, whose variable
 * parts all pass through one percent-encoder, and the settings structures handed to the
 * advertising and Facebook plug-ins.
 */
#include "game/core/GameConfig.h"

#include "engine/platform/Application.h"
#include "game/core/GMConstants.h"

std::string GameConfig::encodeQueryValue(const std::string& value) {
    return engine::Application::encodeURLComponent(value);
}

// Encoding is needed because the name holds a space: "Tessera Games" becomes id=Tessera%20Games.
std::string GameConfig::developerPageUrl() {
    return std::string("https://") + kStoreHost +
           "/store/apps/developer?id=" + encodeQueryValue(kDeveloperName);
}

std::string GameConfig::detailsPageUrl(const std::string& packageName) {
    return std::string("https://") + kStoreHost + "/store/apps/details?id=" + encodeQueryValue(packageName);
}

// Only the subject is encoded; a raw '&' in it would end the subject and begin another mail field.
std::string GameConfig::supportMailUrl(const std::string& subject) {
    return std::string("mailto:") + kSupportAddress + "?subject=" + encodeQueryValue(subject);
}

plugins::AdsSettings GameConfig::adsSettings() {
    plugins::AdsSettings settings;
    settings.units = {{kAdsHome, kAdUnitHome},
                      {kAdsTopBanner, kAdUnitTopBanner},
                      {kAdsGameOver, kAdUnitGameOver},
                      {kAdsRewarded, kAdUnitRewarded}};
    settings.rewardAmount = kRewardedVideoAmount;
    settings.rewardCurrency = kRewardedVideoCurrency;
    // Has to be one of the placement names listed in `units`, here the one mapped to
    // kAdUnitRewarded.
    settings.rewardedPlacement = kAdsRewarded;
    settings.videoSeconds = kRewardedVideoSeconds;
    settings.fontFile = kFontAmerican;
    return settings;
}

plugins::FacebookSettings GameConfig::facebookSettings() {
    plugins::FacebookSettings settings;
    settings.appId = kFacebookAppId;
    settings.webSharePage = kFacebookWebSharePage;
    return settings;
}
