/*
 * Exercises the Application base class: the current-instance pointer, the GL context attributes,
 * link opening and the language taken from the locale. Link opening has two routes. With a
 * recorder set, accepted links land in a vector; with none, openURL starts xdg-open, found through
 * PATH, which the tests point at temporary directories. The recorder is static and outlives the
 * test that sets it, so it has to be cleared before the tests of the second route run.
 */
#include "engine/platform/Application.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PlatformTestSupport.h"
#include "engine/testing/LogCapture.h"

using namespace engine;
using engine::fixtures::TempDir;

namespace {

struct TestApp : Application {
    bool applicationDidFinishLaunching() override { return true; }
};

// Asks for no alpha, no stencil and 16 depth bits, where the defaults are 8, 8 and 24, so an
// override that had no effect would show.
struct DeepApp : Application {
    bool applicationDidFinishLaunching() override { return true; }
    void initGLContextAttrs() override { setGLContextAttrs(GLContextAttrs{8, 8, 8, 0, 16, 0}); }
};

TEST(ApplicationTest, InstanceIsTheMostRecentOneUntilItDies) {
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        TestApp first;
        EXPECT_EQ(Application::getInstance(), &first);
        {
            auto second = std::make_unique<TestApp>();
            EXPECT_EQ(Application::getInstance(), second.get());
            // The older instance is still alive here, yet getInstance() does not fall back to it.
            second.reset();
            EXPECT_EQ(Application::getInstance(), nullptr) << "cleared by the destructor of the current one";
        }
    }
    auto a = std::make_unique<TestApp>();
    auto b = std::make_unique<TestApp>();
    a.reset();  // not the current one: leaves b in place
    EXPECT_EQ(Application::getInstance(), b.get());
}

TEST(ApplicationTest, GLContextAttributes) {
    TestApp plain;
    plain.initGLContextAttrs();
    const GLContextAttrs& d = plain.getGLContextAttrs();
    EXPECT_EQ((std::vector<int>{d.r, d.g, d.b, d.a, d.depth, d.stencil}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
    DeepApp custom;
    custom.initGLContextAttrs();
    EXPECT_EQ(custom.getGLContextAttrs().depth, 16);
    EXPECT_EQ(custom.getGLContextAttrs().a, 0);
}

TEST(ApplicationTest, OnlyWebAndMailLinksAreOpenedAndRecorded) {
    // Schemes match in either case, and a mail link needs exactly one address with text on both
    // sides of its @. The entry with a NUL passes its length, 20 characters plus the NUL plus x =
    // 22; without it the string would end at the NUL and be an accepted link.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://play.example.com/store/apps/details?id=com.tessera.glyphmaze", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/Path#frag", true},
        {"https://example.com/?q=a&b=$(touch%20x);`id`|", true},  // harmless: never seen by a shell
        {"", false},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", true},
        {"MAILTO:someone@example.com?subject=Feed%20back%21&body=Hi", true},
        {"mailto:", false},
        {"mailto:nobody", false},
        {"mailto:@example.com", false},
        {"mailto:someone@", false},
        {"mailto:a@b@example.com", false},
        {"mailto:a@example.com,b@example.com", false},
        {"mailto:some one@example.com", false},
        {"mailto:someone@example.com?subject=two words", false},
        {"https://", false},
        {"https:///path-without-host", false},
        {"https://exa mple.com", false},
        {" https://example.com", false},
        {"https://example.com\n--new-window", false},
        {"https://example.com\t", false},
        {"https://example.com/\x7f", false},
        {"https://ex\xc3\xa4mple.com", false},
        {std::string("https://example.com/\0x", 22), false},
        {"-https://example.com", false},
        {"https://" + std::string(3000, 'a') + ".com", false},
    };
    std::vector<std::string> opened;
    // The recorder holds a reference to the local vector, so it must be cleared before this test
    // returns.
    Application::setOpenURLRecorder([&opened](const std::string& url) { opened.push_back(url); });
    TestApp app;
    std::vector<std::string> want;
    for (const auto& [url, ok] : cases) {
        // A fresh capture for each link: isValidURL and openURL together may log one refusal, and
        // an accepted link none.
        LogCapture logs;
        EXPECT_EQ(Application::isValidURL(url), ok) << url;
        EXPECT_EQ(app.openURL(url), ok) << url;
        EXPECT_EQ(logs.count("Application: refusing to open"), ok ? 0 : 1) << url;
        if (ok) want.push_back(url);
    }
    Application::setOpenURLRecorder(nullptr);
    EXPECT_EQ(opened, want);
}

// With no recorder the link goes to "xdg-open" as one argument, with no shell in between. A stand-in
// xdg-open early in PATH reports the arguments it received through an inherited pipe.
TEST(ApplicationTest, BrowserGetsTheLinkAsOneArgumentWithoutAShell) {
    TempDir bin;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // The script writes the argument count, then each argument on its own line, to the write end
    // of the pipe, whose number is put into its text.
    std::string script = "#!/bin/bash\nprintf '%s\\n' \"$#\" \"$@\" >&" + std::to_string(fds[1]) + "\n";
    fixtures::writeFile(bin / "xdg-open", script);
    ::chmod((bin / "xdg-open").c_str(), 0755);
    std::string path = bin.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    const std::string url = "https://example.com/a?x=1&y=$(touch%20" + bin.path() + "pwned);`touch%20pwned2`";
    {
        fixtures::ScopedEnv env("PATH", path.c_str());
        TestApp app;
        EXPECT_TRUE(app.openURL(url));
    }
    ::close(fds[1]);
    std::string got;
    char buf[512];
    pollfd p{fds[0], POLLIN, 0};
    // The parent has closed its own write end, otherwise read would never see the end of the data.
    // The 20 seconds apply to each wait, not to the whole loop.
    while (::poll(&p, 1, 20000) > 0) {  // bounded wait for the child; ends at EOF
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    // One argument, unchanged. Passed through a shell unquoted, the link would have been cut at
    // the first &.
    EXPECT_EQ(got, "1\n" + url + "\n");
    EXPECT_FALSE(fixtures::exists(bin / "pwned"));
}

TEST(ApplicationTest, MissingBrowserIsReported) {
    TempDir empty;
    // The only directory in PATH is empty, so the start itself fails and openURL can report it to
    // its caller.
    fixtures::ScopedEnv env("PATH", empty.path().c_str());
    TestApp app;
    LogCapture logs;
    EXPECT_FALSE(app.openURL("https://example.com"));
    EXPECT_TRUE(logs.contains("Application: cannot start xdg-open"));
}

TEST(ApplicationTest, LanguageFromTheLocale) {
    TestApp app;
    // An unknown language and the C locale both fall back to English. Norwegian keeps the code nb
    // from the locale.
    const std::vector<std::tuple<const char*, LanguageType, const char*>> cases = {
        {"de_DE.UTF-8", LanguageType::GERMAN, "de"},
        {"fr", LanguageType::FRENCH, "fr"},
        {"C", LanguageType::ENGLISH, "en"},
        {"xx_YY", LanguageType::ENGLISH, "en"},
        {"nb_NO.UTF-8", LanguageType::NORWEGIAN, "nb"},
    };
    // LC_ALL and LC_MESSAGES take precedence over LANG, so values from the developer's environment
    // would hide the cases below.
    fixtures::ScopedEnv all("LC_ALL", nullptr);
    fixtures::ScopedEnv messages("LC_MESSAGES", nullptr);
    for (const auto& [lang, type, code] : cases) {
        fixtures::ScopedEnv env("LANG", lang);
        EXPECT_EQ(app.getCurrentLanguage(), type) << lang;
        EXPECT_EQ(app.getCurrentLanguageCode(), code) << lang;
    }
    EXPECT_EQ(app.getTargetPlatform(), Application::Platform::Linux);
}

}  // namespace
