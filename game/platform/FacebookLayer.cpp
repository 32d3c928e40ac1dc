/*
 * Ties a layer in the scene to the Facebook plugin: while it lives it can be the plugin's
 * listener, and it hands link shares and screenshots to the plugin's dialog. A screenshot is
 * finished only after the request has returned, so its completion reaches the layer through a weak
 * handle that stops working once the layer is destroyed. The plugin's own result callbacks do
 * nothing here.
 */
#include "game/platform/FacebookLayer.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/render/ScreenCapture.h"
#include "game/core/GMConstants.h"
#include "game/core/GameConfig.h"

using plugins::FacebookPlugin;
using plugins::FacebookShareInfo;

FacebookLayer::~FacebookLayer() {
    // Emptied first, so that a completion already holding the shared pointer finds null instead of
    // a dying layer.
    if (alive_) *alive_ = nullptr;
    FacebookPlugin* fb = FacebookPlugin::peek();
    // Another FacebookLayer may have registered since; its registration must stay.
    if (fb && fb->getListener() == this) fb->setListener(nullptr);
}

bool FacebookLayer::init() {
    if (!engine::Layer::init()) return false;
    // The layer holds the only lasting reference; pending captures keep weak ones, which expire
    // with it.
    alive_ = std::make_shared<FacebookLayer*>(this);
    if (FacebookPlugin* fb = FacebookPlugin::get()) fb->setListener(this);
    return true;
}

// Finds the layer by its tag, so repeated calls with one host give the same layer. A null host
// gives null.
FacebookLayer* FacebookLayer::getOrCreate(engine::Node* host) {
    if (!host) return nullptr;
    if (auto* existing = dynamic_cast<FacebookLayer*>(host->getChildByTag(kTagFacebookLayer)))
        return existing;
    FacebookLayer* layer = FacebookLayer::create();
    if (!layer) return nullptr;
    host->addChild(layer, 0, kTagFacebookLayer);
    return layer;
}

void FacebookLayer::initPlugin() {
    if (FacebookPlugin* fb = FacebookPlugin::get()) fb->init(GameConfig::facebookSettings());
}

FacebookShareInfo FacebookLayer::linkShareInfo() {
    FacebookShareInfo info;
    info.type = FacebookShareInfo::Type::LINK;
    info.link = GameConfig::detailsPageUrl(GameConfig::kPackageName);
    info.title = GameConfig::kShareTitle;
    info.text = GameConfig::kShareText;
    info.image = GameConfig::kSharePictureUrl;
    return info;
}

void FacebookLayer::onShareLink(engine::Ref* /*sender*/) {
    if (FacebookPlugin* fb = FacebookPlugin::get()) fb->dialog(linkShareInfo());
}

void FacebookLayer::onCaptureScreen(engine::Ref* /*sender*/, std::function<void()> callback) {
    captureCallback_ = std::move(callback);
    std::weak_ptr<FacebookLayer*> weak = alive_;
    // Captures the weak handle and not `this`, because the layer may be gone when the capture
    // ends.
    auto done = [weak](bool succeeded, const std::string& savedPath) {
        std::shared_ptr<FacebookLayer*> alive = weak.lock();
        if (alive && *alive) (*alive)->afterCaptureScreen(succeeded, savedPath);
    };
    engine::Director* director = engine::Director::getInstance();
    if (!director->getRenderer()) {
        // Nothing is drawn, so no frame would ever be captured: fail now, the callback still runs.
        engine::log("FacebookLayer: nothing is drawn; no screenshot to share");
        // Queued and not called directly, so the callback does not run inside onCaptureScreen,
        // before the caller has gone on.
        director->getScheduler()->performFunctionInMainThread([done] { done(false, std::string()); });
        return;
    }
    engine::captureScreen(done, kScreenshotFile);
}

void FacebookLayer::afterCaptureScreen(bool succeeded, const std::string& savedPath) {
    if (succeeded) {
        FacebookShareInfo info;
        info.type = FacebookShareInfo::Type::PHOTO;
        info.image = savedPath;
        if (FacebookPlugin* fb = FacebookPlugin::get()) fb->dialog(info);
    }
    // Runs after success and failure alike, and does not wait for the outcome of the share.
    if (captureCallback_) {
        // Running the member itself would let a new capture replace the function during its own
        // call. Nothing after the call touches the layer, so the callback may also remove it.
        std::function<void()> callback = captureCallback_;  // it may start another capture
        callback();
    }
}

void FacebookLayer::onLogin(bool /*isLogin*/, const std::string& /*message*/) {}
void FacebookLayer::onPermission(bool /*isLogin*/, const std::string& /*message*/) {}
void FacebookLayer::onSharedSuccess(const std::string& /*message*/) {}
void FacebookLayer::onSharedFailed(const std::string& /*message*/) {}
void FacebookLayer::onSharedCancel() {}
void FacebookLayer::onInviteFriendsResult(bool /*result*/, const std::string& /*message*/) {}
void FacebookLayer::onGetUserInfo(const std::string& /*userName*/, const std::string& /*userId*/) {}
