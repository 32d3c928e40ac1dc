/*
 * Answers share requests without a Facebook SDK: a photo is only logged, while a link opens a
 * share page through the application. dialog() reports no result directly; each outcome goes
 * through deliverLater(), which queues it on the scheduler for the listener. self_ lets queued
 * results notice that the plug-in has been destroyed.
 */
#include "plugins/facebook/DesktopFacebook.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/Application.h"

namespace plugins {

namespace {

bool isWebLink(const std::string& link) {
    return link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0;
}

}  // namespace

DesktopFacebook::DesktopFacebook() : self_(std::make_shared<DesktopFacebook*>(this)) {}

DesktopFacebook::~DesktopFacebook() {
    *self_ = nullptr;  // deliveries still queued find no plug-in
}

std::string DesktopFacebook::encode(const std::string& value) {
    return engine::Application::encodeURLComponent(value);
}

// Empty means refused, either for the link or for a webSharePage setting that isn't a web address.
// Both values are encoded so that an "&" in the text can't start another parameter.
std::string DesktopFacebook::shareLinkPage(const FacebookShareInfo& info) const {
    if (!isWebLink(info.link) || !isWebLink(settings_.webSharePage)) return {};
    std::string page = settings_.webSharePage + "?u=" + encode(info.link);
    if (!info.text.empty()) page += "&quote=" + encode(info.text);
    return page;
}

void DesktopFacebook::dialog(const FacebookShareInfo& info) {
    if (info.type == FacebookShareInfo::Type::PHOTO) {
        if (info.image.empty()) {
            engine::log("Facebook: photo share without a picture file; nothing shared");
            deliverLater(Outcome::FAILED, "no picture");
            return;
        }
        engine::log("Facebook: photo shared: %s", info.image.c_str());
        deliverLater(Outcome::SUCCESS, info.image);
        return;
    }
    std::string page = shareLinkPage(info);
    if (page.empty()) {
        engine::log("Facebook: only http and https links are shared; link refused");
        deliverLater(Outcome::FAILED, "link refused");
        return;
    }
    engine::Application* app = engine::Application::getInstance();
    if (!app) {
        engine::log("Facebook: no application to open the share page with");
        deliverLater(Outcome::FAILED, "no browser");
        return;
    }
    // Success here means the page was opened, not that the player posted anything.
    if (app->openURL(page)) {
        deliverLater(Outcome::SUCCESS, info.link);
    } else {
        deliverLater(Outcome::FAILED, "the share page could not be opened");
    }
}

void DesktopFacebook::deliverLater(Outcome outcome, std::string message) {
    engine::Director* director = engine::Director::peekInstance();
    // With no scheduler to queue on, the result is dropped and the listener hears nothing.
    if (!director || !director->getScheduler()) return;
    // Held weakly, so a waiting result doesn't keep the shared pointer cell alive after the
    // plug-in is gone.
    std::weak_ptr<DesktopFacebook*> weak = self_;
    director->getScheduler()->performFunctionInMainThread([weak, outcome, message = std::move(message)] {
        std::shared_ptr<DesktopFacebook*> self = weak.lock();
        if (!self || !*self) return;
        FacebookListener* listener = (*self)->listener_;  // whoever listens now, not at the request
        if (!listener) return;
        if (outcome == Outcome::SUCCESS) {
            listener->onSharedSuccess(message);
        } else {
            listener->onSharedFailed(message);
        }
    });
}

}  // namespace plugins
