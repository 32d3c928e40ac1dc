#include "engine/platform/JniHelper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

using namespace engine;

namespace {

TEST(JniHelperTest, WithoutAVmEverythingReportsFailure) {
    ASSERT_EQ(JniHelper::getJavaVM(), nullptr) << "engine_tests runs no JVM";
    EXPECT_EQ(JniHelper::getEnv(), nullptr);
    JniMethodInfo info;
    EXPECT_FALSE(JniHelper::getStaticMethodInfo(info, "com/tessera/libs/DirectorLib", "onSendMail",
                                                "(Ljava/lang/String;)V"));
    EXPECT_EQ(info.env, nullptr);
    EXPECT_EQ(JniHelper::newStringUTF(nullptr, "x"), nullptr);
    EXPECT_EQ(JniHelper::jstring2string(nullptr, nullptr), "");
}

TEST(JniHelperTest, Utf8AndUtf16Conversions) {
    const std::vector<std::pair<std::string, std::u16string>> valid = {
        {"", u""},
        {"plain", u"plain"},
        {std::string("nul\0in", 6), std::u16string(u"nul\0in", 6)},
        {"\xc3\xa9", u"\u00e9"},
        {"\xe2\x82\xac", u"\u20ac"},
        {"\xf0\x9f\x98\x80", u"\U0001F600"},
        {"\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
    };
    for (const auto& [utf8, utf16] : valid) {
        EXPECT_EQ(JniHelper::utf8ToUtf16(utf8), utf16) << utf8;
        EXPECT_EQ(JniHelper::utf16ToUtf8(utf16), utf8) << utf8;
    }
    const std::vector<std::pair<std::string, std::u16string>> malformed = {
        {"\xff", u"\ufffd"},
        {"a\x80z", u"a\ufffdz"},
        {"\xc3", u"\ufffd"},              // truncated at the end
        {"\xe2\x82z", u"\ufffdz"},        // truncated before an ASCII byte
        {"\xc0\xaf", u"\ufffd"},          // overlong "/"
        {"\xed\xa0\x80", u"\ufffd"},      // a surrogate code point (CESU / modified UTF-8)
        {"\xc0\x80", u"\ufffd"},          // Java's modified-UTF-8 NUL is not accepted as UTF-8
        {"\xf4\x90\x80\x80", u"\ufffd"},  // beyond U+10FFFF
    };
    for (const auto& [utf8, utf16] : malformed) EXPECT_EQ(JniHelper::utf8ToUtf16(utf8), utf16);
    EXPECT_EQ(JniHelper::utf16ToUtf8(std::u16string(1, u'\xd800')), "\xef\xbf\xbd") << "unpaired surrogate";
    EXPECT_EQ(JniHelper::utf16ToUtf8(u"\xdc00x"), "\xef\xbf\xbdx");
}

#if defined(GLYPHMAZE_JNI_TEST_LIB)

// Starts `java` on the harness class, which loads the test library and runs its checks inside the JVM
// (JniTestLibrary.cpp); -Xcheck:jni makes the JVM complain about any misuse of JNI as well.
TEST(JniHelperTest, InARealJvm) {
    std::vector<std::string> args = {
        GLYPHMAZE_JAVA,        "-Xcheck:jni", "-cp", GLYPHMAZE_JNI_TEST_CLASSES, "glyphmaze.test.JniHarness",
        GLYPHMAZE_JNI_TEST_LIB};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("LD_PRELOAD=", 0) != 0 && v.rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(v);
    }
#if defined(GLYPHMAZE_SANITIZER_PRELOAD)
    // The JVM is not sanitised: it needs the runtimes up front, uses SIGSEGV itself and never frees all.
    env.push_back("LD_PRELOAD=" GLYPHMAZE_SANITIZER_PRELOAD);
    env.push_back("ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:use_sigaltstack=0");
#endif
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDERR_FILENO);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    ASSERT_EQ(rc, 0) << "cannot start " << argv[0];

    std::string output;
    char buf[4096];
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 120000) > 0) {  // bounded wait; ends at EOF when java exits
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        output.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("JNI checks passed"), std::string::npos) << output;
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << "JNI misuse reported:\n" << output;
}

#endif

}  // namespace
