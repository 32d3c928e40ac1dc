#pragma once
// Shared pieces of the plug-in tests: a listener that writes down what it hears, a minimal application
// (for the open-URL path) and resources from the assembled resource folder.

#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "plugins/ads/AdsPlugin.h"
#include "plugins/facebook/FacebookPlugin.h"

namespace plugin_test {

/// Every callback as one line, e.g. "reward rewarded gold 50".
struct RecordingAdsListener : plugins::AdsListener {
    std::vector<std::string> events;
    void adViewDidReceiveAd(const std::string& n) override { events.push_back("received " + n); }
    void adViewDidFailToReceiveAdWithError(const std::string& n, const std::string&) override {
        events.push_back("failReceive " + n);
    }
    void adViewWillPresentScreen(const std::string& n) override { events.push_back("present " + n); }
    void adViewDidDismissScreen(const std::string& n) override { events.push_back("didDismiss " + n); }
    void adViewWillDismissScreen(const std::string& n) override { events.push_back("willDismiss " + n); }
    void adViewWillLeaveApplication(const std::string& n) override { events.push_back("leave " + n); }
    void reward(const std::string& n, const std::string& c, double amount) override {
        events.push_back("reward " + n + " " + c + " " + std::to_string(static_cast<int>(amount)));
    }
    void adViewDidFailToPresentWithError(const std::string& n, const std::string&) override {
        events.push_back("failPresent " + n);
    }
};

struct RecordingFacebookListener : plugins::FacebookListener {
    std::vector<std::string> events;
    void onSharedSuccess(const std::string& m) override { events.push_back("success " + m); }
    void onSharedFailed(const std::string& m) override { events.push_back("failed " + m); }
    void onSharedCancel() override { events.push_back("cancel"); }
    void onLogin(bool in, const std::string&) override { events.push_back(in ? "login" : "logout"); }
};

struct TestApp : engine::Application {
    bool applicationDidFinishLaunching() override { return true; }
};

/// Points the file utilities at the assembled resources (fonts for the video card).
inline void useGameResources() {
    engine::FileUtils::getInstance()->setResourceRoot(GLYPHMAZE_RES_DIR);
}

}  // namespace plugin_test
