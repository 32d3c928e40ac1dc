#pragma once
// FacebookLayer: an invisible layer through which a screen shares on Facebook — the game's store page
// as a link (onShareLink) or a screenshot as a photo (onCaptureScreen). A screen adds it on demand,
// tagged kTagFacebookLayer (1122), to the node that offers sharing, and finds it there again:
//
//     FacebookLayer::getOrCreate(host)->onShareLink(nullptr);
//
// The layer is the Facebook plug-in's listener from its init() on (the newest layer takes over) until it
// is destroyed; a destroyed layer unregisters itself, so a late notification reaches nothing. The
// plug-in's notifications have no effect. Sharing pays nothing and waits for no result.

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Layer.h"
#include "plugins/facebook/FacebookPlugin.h"

namespace engine {
class Ref;
}

class FacebookLayer : public engine::Layer, public plugins::FacebookListener {
  public:
    /// The picture file written into the writable folder by a screenshot share.
    static constexpr const char* kScreenshotFile = "screen.png";

    ENGINE_CREATE_FUNC(FacebookLayer)
    /// Registers the layer as the Facebook plug-in's listener.
    bool init() override;
    std::string getTypeName() const override { return "FacebookLayer"; }

    /// The layer tagged kTagFacebookLayer among `host`'s children, or a new one added there with that
    /// tag. nullptr only without a host.
    static FacebookLayer* getOrCreate(engine::Node* host);
    /// Start-up: initialises the Facebook plug-in with the settings of GameConfig.
    static void initPlugin();

    /// Opens the share dialog for the game's store page, with its title, pitch and picture. `sender`
    /// is not used.
    void onShareLink(engine::Ref* sender);
    /// Captures the screen into "screen.png" and then opens the photo share dialog with it; `callback`
    /// (replacing the one of an earlier request) runs after the capture, whether or not it succeeded.
    void onCaptureScreen(engine::Ref* sender, std::function<void()> callback);
    /// The capture's completion: a photo share of `savedPath` when it succeeded, then the callback.
    void afterCaptureScreen(bool succeeded, const std::string& savedPath);

    // Listener callbacks: no effect.
    void onLogin(bool isLogin, const std::string& message) override;
    void onPermission(bool isLogin, const std::string& message) override;
    void onSharedSuccess(const std::string& message) override;
    void onSharedFailed(const std::string& message) override;
    void onSharedCancel() override;
    void onInviteFriendsResult(bool result, const std::string& message) override;
    void onGetUserInfo(const std::string& userName, const std::string& userId) override;

    /// The share record a link share hands to the plug-in.
    static plugins::FacebookShareInfo linkShareInfo();

  protected:
    FacebookLayer() = default;
    ~FacebookLayer() override;

  private:
    std::function<void()> captureCallback_;
    // Captures complete a frame later; they reach the layer only while it lives.
    std::shared_ptr<FacebookLayer*> alive_;
};
