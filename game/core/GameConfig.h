#pragma once
// GameConfig: the game's configuration values in one place — the store links, the maker's names, the
// share texts and the plug-in settings. There is no configuration file; change the values here.
//
// The store links are secure web links on kStoreHost: the developer page
// (https://HOST/store/apps/developer?id=DEVELOPER) and a game's details page
// (https://HOST/store/apps/details?id=PACKAGE). Query values are percent-encoded by the builders.

#include <string>

#include "plugins/ads/AdsPlugin.h"
#include "plugins/facebook/FacebookPlugin.h"

class GameConfig {
  public:
    /// Web host of the app store.
    static constexpr const char* kStoreHost = "play.google.com";
    /// The maker's developer name on the store (the "More games" link).
    static constexpr const char* kDeveloperName = "Tessera Games";
    /// This game's package name (the "Rate" link and the shared store page).
    static constexpr const char* kPackageName = "com.tessera.glyphmaze";
    /// Where the feedback mail goes when no host program sends it (Contact Us).
    static constexpr const char* kSupportAddress = "glyphmaze@example.com";

    /// Link share contents.
    static constexpr const char* kShareTitle = "Glyphmaze3";
    static constexpr const char* kShareText = "Train your brain and test vocabulary";
    /// Address of the promotional picture shown with a link share.
    static constexpr const char* kSharePictureUrl = "https://www.example.com/glyphmaze/promo.png";

    /// Facebook plug-in settings.
    static constexpr const char* kFacebookAppId = "000000000000000";

    /// Advertising units behind the placements of GMConstants.h (test units of the stand-in network).
    static constexpr const char* kAdUnitHome = "test-banner-home";
    static constexpr const char* kAdUnitTopBanner = "test-banner-top";
    static constexpr const char* kAdUnitGameOver = "test-interstitial-gameover";
    static constexpr const char* kAdUnitRewarded = "test-rewarded";

    /// What the desktop advertising stand-in's simulated rewarded video pays, and how long it runs
    /// (seconds of game time).
    static constexpr double kRewardedVideoAmount = 50;
    static constexpr const char* kRewardedVideoCurrency = "gold";
    static constexpr float kRewardedVideoSeconds = 5;
    /// The web page the desktop Facebook stand-in opens for a link share.
    static constexpr const char* kFacebookWebSharePage = "https://www.facebook.com/sharer/sharer.php";

    /// The advertising plug-in's settings: the units above behind the placement names, the reward.
    static plugins::AdsSettings adsSettings();
    /// The Facebook plug-in's settings.
    static plugins::FacebookSettings facebookSettings();

    /// https://kStoreHost/store/apps/developer?id=<kDeveloperName>
    static std::string developerPageUrl();
    /// https://kStoreHost/store/apps/details?id=<packageName>
    static std::string detailsPageUrl(const std::string& packageName);
    /// mailto:<kSupportAddress>?subject=<subject>, the subject percent-encoded.
    static std::string supportMailUrl(const std::string& subject);
    /// Percent-encodes everything except unreserved characters (A–Z a–z 0–9 - . _ ~).
    static std::string encodeQueryValue(const std::string& value);
};
