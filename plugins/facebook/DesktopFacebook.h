#pragma once
// DesktopFacebook: the Facebook stand-in of the desktop build.
//  - A link share opens the web share page (FacebookSettings::webSharePage) for the link in the
//    browser, through engine::Application::openURL, with the link and the text percent-encoded as the
//    query values "u" and "quote". Only http and https links are shared; anything else, or no
//    application to open the page with, reports onSharedFailed.
//  - A photo share logs the picture file's full path ("Facebook: photo shared: PATH") and reports
//    onSharedSuccess; a photo without a path reports onSharedFailed.
// Outcomes are delivered on the main thread in the next frame, to whichever listener is registered
// then (a listener that unregistered meanwhile hears nothing). Without a director they are dropped.

#include <memory>
#include <string>

#include "plugins/facebook/FacebookPlugin.h"

namespace plugins {

class DesktopFacebook : public FacebookPlugin {
  public:
    DesktopFacebook();
    ~DesktopFacebook() override;

    void init(const FacebookSettings& settings) override { settings_ = settings; }
    void setListener(FacebookListener* listener) override { listener_ = listener; }
    FacebookListener* getListener() const override { return listener_; }
    void dialog(const FacebookShareInfo& info) override;

    /// The web page a link share opens ("" when the link is refused).
    std::string shareLinkPage(const FacebookShareInfo& info) const;
    /// Percent-encodes all but the unreserved characters (A–Z a–z 0–9 - . _ ~).
    static std::string encode(const std::string& value);

  private:
    enum class Outcome { SUCCESS, FAILED };
    void deliverLater(Outcome outcome, std::string message);

    FacebookListener* listener_ = nullptr;
    FacebookSettings settings_;
    std::shared_ptr<DesktopFacebook*> self_;  // weak handle for deferred deliveries
};

}  // namespace plugins
