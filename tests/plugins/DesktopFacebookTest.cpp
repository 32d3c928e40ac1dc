/*
 * Checks how the desktop Facebook plug-in turns a share request into an opened address or a log
 * line, and then into a callback. A recorder catches each address the application is asked to
 * open, so no browser starts. The request is handled at once but its outcome is delivered in a
 * later frame, so tests call dialog, then step the harness, then read the listener's events.
 */
#include "plugins/facebook/DesktopFacebook.h"

#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

using plugin_test::RecordingFacebookListener;
using plugins::DesktopFacebook;
using plugins::FacebookSettings;
using plugins::FacebookShareInfo;

namespace {

class DesktopFacebookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Application::setOpenURLRecorder([this](const std::string& url) { opened.push_back(url); });
        harness.runWithScene(engine::Scene::create());
        fb.setListener(&listener);
        fb.init(FacebookSettings{});
    }
    // The recorder captures the fixture, so it is removed before the fixture is destroyed.
    void TearDown() override { engine::Application::setOpenURLRecorder(nullptr); }

    static FacebookShareInfo link(const std::string& address) {
        FacebookShareInfo info;
        info.link = address;
        info.title = "Glyphmaze3";
        info.text = "Train your brain & test vocabulary";
        return info;
    }

    engine::testing::Harness harness;
    // Its existence gives the plug-in an application to open links through. The last test has none
    // and gets a failure instead.
    plugin_test::TestApp app;
    std::vector<std::string> opened;
    RecordingFacebookListener listener;
    DesktopFacebook fb;
};

TEST_F(DesktopFacebookTest, ALinkShareOpensTheWebSharePageWithEncodedValues) {
    fb.dialog(link("https://play.google.com/store/apps/details?id=com.tessera.glyphmaze"));
    ASSERT_EQ(opened.size(), 1u);
    // Reserved characters inside the values are percent-encoded: ":" becomes %3A, "/" %2F and a
    // space %20. An unencoded "&" in the text would start a new parameter.
    EXPECT_EQ(opened[0],
              "https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fplay.google.com%2Fstore%2Fapps%2F"
              "details%3Fid%3Dcom.tessera.glyphmaze&quote=Train%20your%20brain%20%26%20test%20vocabulary");
    EXPECT_TRUE(listener.events.empty()) << "outcomes come in a later frame";
    harness.step();
    EXPECT_EQ(listener.events,
              std::vector<std::string>{
                  "success https://play.google.com/store/apps/details?id=com.tessera.glyphmaze"});
}

TEST_F(DesktopFacebookTest, OnlyWebLinksAreShared) {
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "", "ftp://x", "market://details"}) {
        fb.dialog(link(bad));
    }
    harness.step();
    EXPECT_TRUE(opened.empty());
    // Each of the five links gets its own refusal, the empty one included.
    EXPECT_EQ(listener.events.size(), 5u);
    for (const std::string& e : listener.events) EXPECT_EQ(e, "failed link refused");
    EXPECT_TRUE(harness.logs().contains("Facebook: only http and https links are shared"));
}

TEST_F(DesktopFacebookTest, APhotoShareLogsThePathAndSucceeds) {
    FacebookShareInfo photo;
    photo.type = FacebookShareInfo::Type::PHOTO;
    photo.image = "/tmp/data/screen.png";
    fb.dialog(photo);
    EXPECT_TRUE(harness.logs().contains("Facebook: photo shared: /tmp/data/screen.png"));
    harness.step();
    EXPECT_EQ(listener.events, std::vector<std::string>{"success /tmp/data/screen.png"});
    EXPECT_TRUE(opened.empty());

    // The type is still PHOTO, so an empty path is reported as a missing picture, not as a refused
    // link.
    photo.image.clear();
    fb.dialog(photo);
    harness.step();
    EXPECT_EQ(listener.events.back(), "failed no picture");
}

TEST_F(DesktopFacebookTest, AnOutcomeGoesToWhoeverListensWhenItArrives) {
    fb.dialog(link("https://example.com/"));
    // The listener is looked up at delivery, not remembered from the request. Here the outcome is
    // dropped; below it goes to the newer listener.
    fb.setListener(nullptr);  // the screen that asked has gone
    harness.step();
    EXPECT_TRUE(listener.events.empty());

    RecordingFacebookListener newer;
    fb.dialog(link("https://example.com/"));
    fb.setListener(&newer);
    harness.step();
    EXPECT_EQ(newer.events.size(), 1u);
}

TEST_F(DesktopFacebookTest, APlugInDestroyedBeforeDeliveryDeliversNothing) {
    auto other = std::make_unique<DesktopFacebook>();
    other->setListener(&listener);
    other->dialog(link("https://example.com/"));
    // Destroyed while its outcome is still waiting for a frame. The steps that follow must not
    // reach the freed plug-in.
    other.reset();
    harness.step(2);
    EXPECT_TRUE(listener.events.empty());
}

TEST(DesktopFacebookNoAppTest, WithoutAnApplicationTheShareFails) {
    engine::testing::Harness harness;
    harness.runWithScene(engine::Scene::create());
    // The fixture is not used here because its TestApp would make this fail.
    ASSERT_EQ(engine::Application::getInstance(), nullptr);
    RecordingFacebookListener listener;
    DesktopFacebook fb;
    fb.setListener(&listener);
    FacebookShareInfo info;
    info.link = "https://example.com/";
    fb.dialog(info);
    harness.step();
    EXPECT_EQ(listener.events, std::vector<std::string>{"failed no browser"});
}

}  // namespace
