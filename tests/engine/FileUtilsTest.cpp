/*
 * Checks how file names are turned into full paths, read and written, using real temporary
 * folders. The fixture makes one folder the resource root and another the writable folder, and
 * keeps a third that neither covers, so files there show whether a name can reach outside. The
 * file service is a single shared instance that holds search paths and remembered lookups; the
 * fixture destroys it before and after each test so that neither carries over.
 */
#include "engine/platform/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "PlatformTestSupport.h"
#include "engine/testing/LogCapture.h"

using namespace engine;
using engine::fixtures::TempDir;

namespace {

class FileUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
        fu->setResourceRoot(root.path());
        fu->setWritablePath(writable.path());
        ::mkdir((root / "sound").c_str(), 0755);
        ::mkdir((root / "lang").c_str(), 0755);
        ::mkdir((root / "fonts").c_str(), 0755);
    }
    void TearDown() override { FileUtils::destroyInstance(); }

    TempDir root;
    TempDir writable;
    // Not known to the service after SetUp. It holds files that names must not reach, and serves
    // one test as a second resource root.
    TempDir outside;
    // Borrowed from the shared instance, so it dangles after destroyInstance(); a test that calls
    // that must fetch it again.
    FileUtils* fu = nullptr;
};

TEST_F(FileUtilsTest, SearchesRootThenSearchPathsInOrder) {
    fixtures::writeFile(root / "both.txt", "root");
    fixtures::writeFile(root / "sound/both.txt", "sound");
    fixtures::writeFile(root / "sound/twice.txt", "sound");
    fixtures::writeFile(root / "lang/twice.txt", "lang");
    fixtures::writeFile(root / "lang/only.txt", "lang");
    fixtures::writeFile(root / "fonts/a.fnt", "font");
    fu->addSearchPath("sound");
    fu->addSearchPath("lang");
    fu->addSearchPath("sound/");  // already there: not added twice

    // Entries are kept with a trailing slash, which makes sound and sound/ the same path.
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"sound/", "lang/"}));
    // The root is searched ahead of the search paths although it is not in their list.
    EXPECT_EQ(fu->fullPathForFilename("both.txt"), root / "both.txt");
    EXPECT_EQ(fu->fullPathForFilename("twice.txt"), root / "sound/twice.txt");
    EXPECT_EQ(fu->fullPathForFilename("only.txt"), root / "lang/only.txt");
    EXPECT_EQ(fu->fullPathForFilename("fonts/a.fnt"), root / "fonts/a.fnt");
    EXPECT_EQ(fu->fullPathForFilename("./fonts//a.fnt"), root / "fonts/a.fnt");
    EXPECT_EQ(fu->fullPathForFilename("missing.txt"), "");
    EXPECT_EQ(fu->fullPathForFilename("sound"), "") << "a folder is not a file";
    EXPECT_TRUE(fu->isFileExist("only.txt"));
    EXPECT_FALSE(fu->isFileExist("missing.txt"));

    // Replaces the whole list, so the same name now resolves to the lang copy even though the
    // sound copy was found before.
    fu->setSearchPaths({"lang"});
    EXPECT_EQ(fu->fullPathForFilename("twice.txt"), root / "lang/twice.txt");
}

// Found paths are remembered; what could change the answer makes the lookup run again.
TEST_F(FileUtilsTest, ARememberedPathFollowsWhatChangesTheLookup) {
    fixtures::writeFile(root / "sound/a.wav", "sound");
    fu->addSearchPath("sound");
    EXPECT_EQ(fu->fullPathForFilename("a.wav"), root / "sound/a.wav");
    EXPECT_EQ(fu->fullPathForFilename("late.wav"), "");
    fixtures::writeFile(root / "late.wav", "late");
    EXPECT_EQ(fu->fullPathForFilename("late.wav"), root / "late.wav") << "a miss is not remembered";

    fixtures::writeFile(root / "a.wav", "root");  // now first in the search order
    // A new search would find the root copy first, so this answer is out of date. A file that
    // appears while the program runs can stay hidden like this until forgetLookups() is called.
    EXPECT_EQ(fu->fullPathForFilename("a.wav"), root / "sound/a.wav") << "remembered";
    fu->forgetLookups();
    EXPECT_EQ(fu->fullPathForFilename("a.wav"), root / "a.wav");

    ::mkdir((root / "2x").c_str(), 0755);
    fixtures::writeFile(root / "p.png", "1x");
    fixtures::writeFile(root / "2x/p.png", "2x");
    EXPECT_EQ(fu->fullPathForFilename("p.png"), root / "p.png");
    // Puts the 2x folder ahead of the plain name and also drops the remembered answer; otherwise
    // p.png would still give the plain file found just before.
    fu->setPictureSet(2);
    EXPECT_EQ(fu->fullPathForFilename("p.png"), root / "2x/p.png");

    fixtures::writeFile(root / "lang/b.txt", "lang");
    fixtures::writeFile(root / "sound/b.txt", "sound");
    EXPECT_EQ(fu->fullPathForFilename("b.txt"), root / "sound/b.txt");
    fu->setSearchPaths({"lang", "sound"});
    EXPECT_EQ(fu->fullPathForFilename("b.txt"), root / "lang/b.txt");

    fu->setResourceRoot(outside.path());
    // The file is still on disk and was found a moment ago; changing the root has to drop that
    // answer as well.
    EXPECT_EQ(fu->fullPathForFilename("b.txt"), "");
}

TEST_F(FileUtilsTest, NamesNeverReachOutsideTheResourceAndWritableFolders) {
    fixtures::writeFile(outside / "secret.txt", "secret");
    fixtures::writeFile(root / "sound/a.wav", "x");
    fu->addSearchPath("sound");
    // The path ends with a slash, so the search for the last one starts two characters from the
    // end: /tmp/abc/ yields abc/, and the result is ../abc/. Joined with the file name, it climbs
    // out of the root and into the neighbouring folder by its real name.
    std::string rel = "../" + outside.path().substr(outside.path().rfind('/', outside.path().size() - 2) + 1);
    // The last entry hides a NUL after a.wav, a name that does exist. C file calls would stop at
    // the NUL, so the name must be refused as a whole. Its explicit length, 5 + 1 + 16 = 22, keeps
    // the text behind the NUL in the string.
    const std::vector<std::string> refused = {
        "../secret.txt",
        "sound/../../secret.txt",
        rel + "secret.txt",
        "..",
        outside / "secret.txt",  // absolute, outside
        "/etc/passwd",
        root / "sound/../../secret.txt",  // absolute, but climbs out
        std::string("a.wav\0../../etc/passwd", 22),
    };
    for (const auto& name : refused) {
        LogCapture logs;
        EXPECT_EQ(fu->fullPathForFilename(name), "") << name;
        EXPECT_EQ(logs.count("FileUtils: refusing"), 1) << name;
        logs.clear();
        EXPECT_EQ(fu->getStringFromFile(name), "") << name;
        EXPECT_TRUE(fu->getDataFromFile(name).empty()) << name;
        // Two reads were made since the log was cleared, so two lines mean that a refusal is not
        // followed by a second message such as file not found.
        EXPECT_EQ(logs.lines().size(), 2u) << "one line per refused read: " << name;
    }
    // An absolute path inside the resource root or the writable folder (as returned) is fine.
    std::string full = fu->fullPathForFilename("a.wav");
    EXPECT_EQ(fu->getStringFromFile(full), "x");
    fixtures::writeFile(writable / "screen.png", "png");
    EXPECT_EQ(fu->getStringFromFile(writable / "screen.png"), "png");
}

TEST_F(FileUtilsTest, SearchPathsOutsideTheRootAreRefused) {
    for (const std::string& bad :
         std::vector<std::string>{"../up", "/abs/olute", "sound/../../x", std::string("so\0und", 6)}) {
        LogCapture logs;
        fu->addSearchPath(bad);
        EXPECT_TRUE(logs.contains("FileUtils: refusing search path")) << bad;
    }
    // A refused path must leave the list as it was, which here is empty.
    EXPECT_TRUE(fu->getSearchPaths().empty());
}

TEST_F(FileUtilsTest, ReadsWholeFilesByteForByte) {
    std::string all;
    for (int rep = 0; rep < 300; ++rep)
        for (int b = 0; b < 256; ++b) all += static_cast<char>(b);  // NULs, CRs, high bytes; 76800 bytes
    fixtures::writeFile(root / "bytes.bin", all);
    fixtures::writeFile(root / "empty.txt", "");

    EXPECT_EQ(fu->getStringFromFile("bytes.bin"), all);
    std::vector<uint8_t> data = fu->getDataFromFile("bytes.bin");
    ASSERT_EQ(data.size(), all.size());
    // The cast is needed because char may be signed: the byte 0xFF is 255 as uint8_t but could be
    // -1 as char, and the two would compare unequal.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), all.begin(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
    EXPECT_EQ(fu->getStringFromFile("empty.txt"), "");

    LogCapture logs;
    // Reads the same as the empty file above, so a caller who must tell the two apart has to ask
    // isFileExist().
    EXPECT_EQ(fu->getStringFromFile("nope.txt"), "");
    EXPECT_TRUE(fu->getDataFromFile("nope.txt").empty());
    EXPECT_EQ(logs.count("FileUtils: file not found \"nope.txt\""), 2);
}

TEST_F(FileUtilsTest, WritesOnlyIntoTheWritableFolder) {
    EXPECT_TRUE(fu->writeStringToFile("first", "screen.png"));
    EXPECT_TRUE(fu->writeStringToFile(std::string("second\0bytes", 12), "screen.png"));  // replaced whole
    // The text holds a NUL, so getting all 12 bytes back shows that the length comes from the
    // string and not from a terminator.
    EXPECT_EQ(fixtures::readFile(writable / "screen.png"), std::string("second\0bytes", 12));
    EXPECT_EQ(fixtures::modeOf(writable / "screen.png"), 0600u);
    // An absolute path is accepted when it lies inside the writable folder, and the missing sub
    // folder is made on the way.
    EXPECT_TRUE(fu->writeDataToFile({1, 2, 3}, writable / "sub/data.bin"));
    EXPECT_EQ(fixtures::readFile(writable / "sub/data.bin"), "\x01\x02\x03");
    EXPECT_TRUE(fixtures::listPrefixed(writable.path(), "screen.png.tmp").empty()) << "no temporary left";

    // Names inside the resource root are refused as well, although reading there is allowed.
    for (const std::string& bad : std::vector<std::string>{"../escape.txt", outside / "x.txt", root / "x.txt",
                                                           std::string(""), std::string("a\0b", 3)}) {
        LogCapture logs;
        EXPECT_FALSE(fu->writeStringToFile("x", bad)) << bad;
        EXPECT_TRUE(logs.contains("FileUtils: refusing to write")) << bad;
    }
    // The refusal has to come before the file is opened, so not even an empty one may appear.
    EXPECT_FALSE(fixtures::exists(outside / "x.txt"));
    EXPECT_FALSE(fixtures::exists(root / "x.txt"));
}

TEST_F(FileUtilsTest, WritablePathDefaultsToXdgDataHomeWithPrivateMode) {
    TempDir home;
    // SetUp has already chosen a writable path. A new instance has none set and works out its
    // default from the environment.
    FileUtils::destroyInstance();
    {
        fixtures::ScopedEnv xdg("XDG_DATA_HOME", (home / "xdg").c_str());
        // Neither xdg nor the folder inside it exists yet; by the time the path is returned, both
        // have been made.
        EXPECT_EQ(FileUtils::getInstance()->getWritablePath(), home / "xdg/glyphmaze/");
        EXPECT_EQ(fixtures::modeOf(home / "xdg/glyphmaze"), 0700u);
    }
    FileUtils::destroyInstance();
    {
        // A relative XDG_DATA_HOME is invalid and ignored; then ~/.local/share is used.
        fixtures::ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
        fixtures::ScopedEnv h("HOME", home.path().c_str());
        EXPECT_EQ(FileUtils::getInstance()->getWritablePath(), home / ".local/share/glyphmaze/");
        EXPECT_EQ(fixtures::modeOf(home / ".local/share/glyphmaze"), 0700u);
    }
    FileUtils::destroyInstance();
    // The old pointer belongs to an instance that has been destroyed.
    fu = FileUtils::getInstance();
    fu->setWritablePath((writable / "data").c_str());  // the host's --data-dir, made when missing
    // The folder was given without a trailing slash and comes back with one, so names can be
    // appended directly.
    EXPECT_EQ(fu->getWritablePath(), writable / "data/");
    EXPECT_EQ(fixtures::modeOf(writable / "data"), 0700u);
}

}  // namespace
