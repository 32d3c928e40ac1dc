#include "game/core/GameConfig.h"

#include "game/core/GMConstants.h"

std::string GameConfig::encodeQueryValue(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string GameConfig::developerPageUrl() {
    return std::string("https://") + kStoreHost +
           "/store/apps/developer?id=" + encodeQueryValue(kDeveloperName);
}

std::string GameConfig::detailsPageUrl(const std::string& packageName) {
    return std::string("https://") + kStoreHost + "/store/apps/details?id=" + encodeQueryValue(packageName);
}

plugins::AdsSettings GameConfig::adsSettings() {
    plugins::AdsSettings settings;
    settings.units = {{kAdsHome, kAdUnitHome},
                      {kAdsTopBanner, kAdUnitTopBanner},
                      {kAdsGameOver, kAdUnitGameOver},
                      {kAdsRewarded, kAdUnitRewarded}};
    settings.rewardAmount = kRewardedVideoAmount;
    settings.rewardCurrency = kRewardedVideoCurrency;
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
