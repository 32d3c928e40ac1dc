#pragma once
// FacebookDouble: a controllable Facebook plug-in for tests. It opens nothing and reports nothing by
// itself; it records every call, and the test makes the plug-in speak through the trigger operations,
// which call the listener registered at that moment, at once.
//
//     plugins::FacebookDouble* fb = plugins::FacebookDouble::install();  // owned by the plug-in slot
//     ...game code shares...
//     ASSERT_EQ(fb->dialogs().size(), 1u);
//     fb->triggerShareSuccess();
//     plugins::FacebookPlugin::install(nullptr);                       // back to the desktop stand-in

#include <string>
#include <vector>

#include "plugins/facebook/FacebookPlugin.h"

namespace plugins {

class FacebookDouble : public FacebookPlugin {
  public:
    /// Installs a fresh double in the plug-in slot and returns it (owned by the slot).
    static FacebookDouble* install();

    void init(const FacebookSettings& settings) override;
    void setListener(FacebookListener* listener) override;
    FacebookListener* getListener() const override { return listener_; }
    void dialog(const FacebookShareInfo& info) override { dialogs_.push_back(info); }

    int initCount() const { return initCount_; }
    const FacebookSettings& settings() const { return settings_; }
    /// Every share asked for, in order.
    const std::vector<FacebookShareInfo>& dialogs() const { return dialogs_; }
    /// Every listener set, in order (nullptr entries for unregistrations).
    const std::vector<FacebookListener*>& listenerHistory() const { return listenerHistory_; }

    void triggerShareSuccess(const std::string& message = "shared");
    void triggerShareFailed(const std::string& message = "failed");
    void triggerShareCancel();
    void triggerLogin(bool isLogin, const std::string& message = "");

  private:
    FacebookListener* listener_ = nullptr;
    FacebookSettings settings_;
    int initCount_ = 0;
    std::vector<FacebookShareInfo> dialogs_;
    std::vector<FacebookListener*> listenerHistory_;
};

}  // namespace plugins
