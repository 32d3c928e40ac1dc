#pragma once
// AdsDouble: a controllable advertising plug-in for tests. It shows nothing and reports nothing by
// itself; it records every call, and the test makes the network speak through the trigger operations,
// which call the registered listener at once (as the real plug-in would on the main thread).
//
//     plugins::AdsDouble* ads = plugins::AdsDouble::install();   // owned by the plug-in slot
//     ...game code calls show("rewarded")...
//     ads->triggerReward("rewarded", 2.9);
//     ads->triggerDismiss("rewarded");
//     plugins::AdsPlugin::install(nullptr);                     // back to the desktop stand-in

#include <string>
#include <vector>

#include "plugins/ads/AdsPlugin.h"

namespace plugins {

class AdsDouble : public AdsPlugin {
  public:
    /// Installs a fresh double in the plug-in slot and returns it (owned by the slot).
    static AdsDouble* install();

    void init(const AdsSettings& settings) override;
    void setListener(AdsListener* listener) override { listener_ = listener; }
    AdsListener* getListener() const override { return listener_; }
    void show(const std::string& name) override { shown_.push_back(name); }
    void cache(const std::string& name) override { cached_.push_back(name); }
    void hide(const std::string& name) override { hidden_.push_back(name); }

    // What the game asked for, in order.
    int initCount() const { return initCount_; }
    const AdsSettings& settings() const { return settings_; }
    const std::vector<std::string>& shown() const { return shown_; }
    const std::vector<std::string>& cached() const { return cached_; }
    const std::vector<std::string>& hidden() const { return hidden_; }
    /// Forgets the recorded calls (not the listener).
    void clearRecords();

    // The network speaking (each goes to the current listener, if any).
    void triggerReward(const std::string& name, double amount, const std::string& currency = "gold");
    /// adViewWillDismissScreen, then adViewDidDismissScreen.
    void triggerDismiss(const std::string& name);
    void triggerPresent(const std::string& name);
    void triggerReceived(const std::string& name);
    void triggerFailToReceive(const std::string& name, const std::string& message);

  private:
    AdsListener* listener_ = nullptr;
    AdsSettings settings_;
    int initCount_ = 0;
    std::vector<std::string> shown_, cached_, hidden_;
};

}  // namespace plugins
