#pragma once
// AdsPlugin: the advertising network as the game sees it — named placements ("home", "top_banner",
// "gameover", "rewarded") that can be cached (loaded ahead) and shown, and one listener that hears what
// happens to them. Every listener callback arrives on the engine's main thread.
//
//     plugins::AdsPlugin* ads = plugins::AdsPlugin::get();
//     ads->setListener(myListener);   // not owned; unregister before the listener dies
//     ads->init(settings);
//     ads->show("rewarded");          // later: reward(...), then adViewWillDismissScreen / DidDismiss
//
// get() returns the desktop stand-in (DesktopAds) unless a test installed a double (AdsDouble).

#include <map>
#include <memory>
#include <string>

namespace plugins {

/// What the ads plug-in reports. Every callback is optional (empty by default).
class AdsListener {
  public:
    virtual ~AdsListener() = default;
    /// A placement has an advertisement loaded.
    virtual void adViewDidReceiveAd(const std::string& /*name*/) {}
    virtual void adViewDidFailToReceiveAdWithError(const std::string& /*name*/,
                                                   const std::string& /*message*/) {}
    /// A full-screen advertisement (video, interstitial) is about to cover the game.
    virtual void adViewWillPresentScreen(const std::string& /*name*/) {}
    /// It has gone.
    virtual void adViewDidDismissScreen(const std::string& /*name*/) {}
    /// It is about to go (reported before adViewDidDismissScreen).
    virtual void adViewWillDismissScreen(const std::string& /*name*/) {}
    /// The player followed the advertisement out of the game.
    virtual void adViewWillLeaveApplication(const std::string& /*name*/) {}
    /// A rewarded placement was watched to the end and pays `amount` of `currency`. Reported before the
    /// dismissal.
    virtual void reward(const std::string& /*name*/, const std::string& /*currency*/, double /*amount*/) {}
    virtual void adViewDidFailToPresentWithError(const std::string& /*name*/,
                                                 const std::string& /*message*/) {}
};

/// The network's configuration, handed over by the game at init().
struct AdsSettings {
    /// Placement name → advertising unit of the network.
    std::map<std::string, std::string> units;
    /// What a rewarded placement pays when watched to the end.
    double rewardAmount = 50;
    std::string rewardCurrency = "gold";
    /// The placement that is a rewarded video.
    std::string rewardedPlacement = "rewarded";
    /// How long the simulated video of the desktop stand-in runs, seconds of game time, and the
    /// TrueType font of its texts.
    float videoSeconds = 5;
    std::string fontFile = "fonts/Charter.ttf";
};

class AdsPlugin {
  public:
    virtual ~AdsPlugin() = default;

    /// Starts the network with `settings`; placements can be asked for afterwards.
    virtual void init(const AdsSettings& settings) = 0;
    /// The object that hears the callbacks (not owned; nullptr: nobody).
    virtual void setListener(AdsListener* listener) = 0;
    virtual AdsListener* getListener() const = 0;
    /// Shows the placement `name` (a banner, an interstitial or a rewarded video).
    virtual void show(const std::string& name) = 0;
    /// Loads the placement `name` ahead of the next show().
    virtual void cache(const std::string& name) = 0;
    /// Hides a banner placement.
    virtual void hide(const std::string& name) = 0;

    /// The process's advertising plug-in (see plugins/common/PluginSlot.h). nullptr only during exit.
    static AdsPlugin* get();
    /// Installed plug-in without making the default one.
    static AdsPlugin* peek();
    /// Installs `plugin` (owned); nullptr goes back to the desktop stand-in.
    static void install(std::unique_ptr<AdsPlugin> plugin);
};

}  // namespace plugins
