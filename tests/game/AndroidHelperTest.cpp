#include "game/platform/AndroidHelper.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/platform/JniHelper.h"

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

}  // namespace
