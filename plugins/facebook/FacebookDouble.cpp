/*
 * Keeps the current listener, the latest settings and a call history, and turns each trigger into
 * a direct listener call that finishes before the trigger returns.
 */
#include "plugins/facebook/FacebookDouble.h"

namespace plugins {

FacebookDouble* FacebookDouble::install() {
    auto* fb = new FacebookDouble();
    // Ownership moves to the slot here, so callers use the returned pointer but must not delete
    // it.
    FacebookPlugin::install(std::unique_ptr<FacebookPlugin>(fb));
    return fb;
}

void FacebookDouble::init(const FacebookSettings& settings) {
    settings_ = settings;
    ++initCount_;
}

void FacebookDouble::setListener(FacebookListener* listener) {
    listener_ = listener;
    listenerHistory_.push_back(listener);
}

void FacebookDouble::triggerShareSuccess(const std::string& message) {
    // Without a listener the outcome is dropped, not queued for one registered later.
    if (listener_) listener_->onSharedSuccess(message);
}

void FacebookDouble::triggerShareFailed(const std::string& message) {
    if (listener_) listener_->onSharedFailed(message);
}

void FacebookDouble::triggerShareCancel() {
    if (listener_) listener_->onSharedCancel();
}

void FacebookDouble::triggerLogin(bool isLogin, const std::string& message) {
    if (listener_) listener_->onLogin(isLogin, message);
}

}  // namespace plugins
