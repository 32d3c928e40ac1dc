#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "plugins/ads/AdsDouble.h"
#include "plugins/ads/DesktopAds.h"
#include "plugins/facebook/DesktopFacebook.h"
#include "plugins/facebook/FacebookDouble.h"
#include "plugins/review/DesktopReview.h"
#include "plugins/review/ReviewDouble.h"

using namespace plugins;

namespace {

TEST(PluginSlotTest, TheDesktopStandInsAreTheDefaultAndDoublesReplaceThem) {
    // Empties the slot first, so the result does not depend on tests that ran earlier. The peek
    // that follows looks without creating anything.
    AdsPlugin::install(nullptr);
    EXPECT_EQ(AdsPlugin::peek(), nullptr) << "nothing is made before the first use";
    EXPECT_NE(dynamic_cast<DesktopAds*>(AdsPlugin::get()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopFacebook*>(FacebookPlugin::get()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopReview*>(ReviewPlugin::get()), nullptr);

    AdsDouble* ads = AdsDouble::install();
    EXPECT_EQ(AdsPlugin::get(), ads);
    // Clearing the slot gives up the double, so the pointer from install must not be used
    // afterwards.
    AdsPlugin::install(nullptr);
    EXPECT_NE(dynamic_cast<DesktopAds*>(AdsPlugin::get()), nullptr);
}

TEST(AdsDoubleTest, RecordsCallsAndSpeaksToTheCurrentListener) {
    AdsDouble* ads = AdsDouble::install();
    plugin_test::RecordingAdsListener listener;
    // If this call were kept for later, an extra reward line would appear in the list checked
    // below.
    ads->triggerReward("rewarded", 3);  // nobody listens yet: nothing happens
    ads->setListener(&listener);
    AdsSettings settings;
    settings.rewardAmount = 9;
    ads->init(settings);
    ads->show("rewarded");
    ads->cache("gameover");
    ads->hide("home");
    EXPECT_EQ(ads->initCount(), 1);
    EXPECT_EQ(ads->settings().rewardAmount, 9);
    EXPECT_EQ(ads->shown(), std::vector<std::string>{"rewarded"});
    EXPECT_EQ(ads->cached(), std::vector<std::string>{"gameover"});
    EXPECT_EQ(ads->hidden(), std::vector<std::string>{"home"});

    ads->triggerPresent("rewarded");
    // The recording listener cuts the amount to an int, so 2.9 is written as 2.
    ads->triggerReward("rewarded", 2.9);
    // One trigger sends both dismissal callbacks, first will and then did.
    ads->triggerDismiss("rewarded");
    ads->triggerReceived("home");
    ads->triggerFailToReceive("home", "no fill");
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"present rewarded", "reward rewarded gold 2", "willDismiss rewarded",
                                        "didDismiss rewarded", "received home", "failReceive home"}));
    ads->clearRecords();
    EXPECT_TRUE(ads->shown().empty());
    AdsPlugin::install(nullptr);
}

TEST(FacebookDoubleTest, RecordsSharesAndListenersAndTriggersOutcomes) {
    FacebookDouble* fb = FacebookDouble::install();
    plugin_test::RecordingFacebookListener listener;
    fb->setListener(&listener);
    FacebookShareInfo info;
    info.type = FacebookShareInfo::Type::PHOTO;
    info.image = "/x/screen.png";
    fb->dialog(info);
    fb->init(FacebookSettings{"123", "https://example.com/share"});
    ASSERT_EQ(fb->dialogs().size(), 1u);
    EXPECT_EQ(fb->dialogs()[0].image, "/x/screen.png");
    EXPECT_EQ(fb->settings().appId, "123");
    fb->triggerShareSuccess("ok");
    fb->triggerShareFailed("no");
    fb->triggerShareCancel();
    fb->triggerLogin(true);
    fb->setListener(nullptr);
    // With the listener removed this reaches nobody, so "login" stays the last event.
    fb->triggerShareSuccess();
    EXPECT_EQ(listener.events, (std::vector<std::string>{"success ok", "failed no", "cancel", "login"}));
    // The history keeps each value passed to setListener in order, with null for the removal.
    EXPECT_EQ(fb->listenerHistory(), (std::vector<FacebookListener*>{&listener, nullptr}));
    FacebookPlugin::install(nullptr);
}

TEST(ReviewDoubleTest, CountsCalls) {
    ReviewDouble* review = ReviewDouble::install();
    // Calls go through the slot rather than the pointer, which also proves that install put this
    // double there.
    ReviewPlugin::get()->init();
    ReviewPlugin::get()->show();
    EXPECT_EQ(review->initCount(), 1);
    EXPECT_EQ(review->showCount(), 1);
    ReviewPlugin::install(nullptr);
}

}  // namespace
