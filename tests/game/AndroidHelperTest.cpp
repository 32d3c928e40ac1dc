#include "game/platform/AndroidHelper.h"

#include <gtest/gtest.h>

#include "engine/platform/Application.h"
#include "engine/platform/JniHelper.h"
#include "engine/testing/LogCapture.h"
#include "game/core/GameConfig.h"

// The desktop has no JVM: every operation takes the host-not-found road, quietly. The same operations
// against a real JVM are checked by the jvm_bridge tests (hosts/jvm).
namespace {

TEST(AndroidHelperTest, WithoutAJvmEveryOperationAnswersItsDefaultAndLogsNothing) {
    ASSERT_EQ(engine::JniHelper::getJavaVM(), nullptr);
    engine::LogCapture logs;

    EXPECT_FALSE(AndroidHelper::onCheckInternet());
    EXPECT_FALSE(AndroidHelper::isRateApp());
    EXPECT_FALSE(AndroidHelper::isAppInstalled("com.example.other"));
    EXPECT_TRUE(AndroidHelper::isAppInstalled(nullptr)) << "an absent text answers true without a call";
    EXPECT_EQ(AndroidHelper::getEmailFaceBook(), "NoNameFind");
    AndroidHelper::onLoginFacebook();
    AndroidHelper::onAdmob(3);
    AndroidHelper::onMoreGame();
    AndroidHelper::ExitGame();
    AndroidHelper::onRateApp();
    for (const char* text : {"Feed back Letterfall!", "", static_cast<const char*>(nullptr)}) {
        AndroidHelper::onSendMail(text);
        AndroidHelper::onFaceBook(text);
        AndroidHelper::callbackInstallApp(text);
        AndroidHelper::openURL(text);
    }

    // The exported functions make the one host call and keep no gate of their own.
    EXPECT_FALSE(onCheckInternetJNI());
    EXPECT_FALSE(isRateAppJNI());
    EXPECT_FALSE(isAppInstalledJNI("x"));
    EXPECT_TRUE(isAppInstalledJNI(nullptr));
    EXPECT_EQ(getEmailFaceBookJNI(), "") << "the free function answers an empty text";
    onSendMailJNI(nullptr);
    onAdmobJNI(-1);

    EXPECT_TRUE(logs.lines().empty()) << (logs.lines().empty() ? "" : logs.lines().front());
}

// Without a host to write it, the feedback mail goes to the support address through the checked opener.
TEST(AndroidHelperTest, WithoutAJvmTheFeedbackMailOpensAMailLink) {
    struct App : engine::Application {
        bool applicationDidFinishLaunching() override { return true; }
    } app;
    std::vector<std::string> opened;
    engine::Application::setOpenURLRecorder([&opened](const std::string& url) { opened.push_back(url); });
    AndroidHelper::onSendMail("Feed back Letterfall!");
    AndroidHelper::onSendMail(nullptr);
    engine::Application::setOpenURLRecorder(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{GameConfig::supportMailUrl("Feed back Letterfall!")});
    EXPECT_EQ(opened.front().rfind("mailto:", 0), 0u);
}

}  // namespace
