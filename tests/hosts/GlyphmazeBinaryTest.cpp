// The `glyphmaze` executable run headless, as a person or CI would: the command line, scripts,
// autoplay, screenshots and dumps are contracts.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "game/core/DataLevel.h"
#include "game/core/LevelCodec.h"

namespace fs = std::filesystem;

namespace {

const std::string kBinary = std::string(GLYPHMAZE_BINARY_DIR) + "/hosts/desktop/glyphmaze";

struct GameRun {
    int status = -1;
    std::string output;  // stdout and stderr
};

// Runs the binary with `args` (already quoted for the shell where needed).
GameRun runGame(const std::string& args) {
    GameRun r;
    std::string cmd = kBinary + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The integer stored under `key` in a store file, or `missing`.
int storedInt(const fs::path& db, const std::string& key, int missing) {
    sqlite3* h = nullptr;
    int value = missing;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT value FROM entries WHERE key = ?1", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return value;
}

// The words of chapter levels 1 … n of the committed level file (each pays 10 gold when first won).
int wordsOfLevels(int n) {
    std::ifstream in(std::string(GLYPHMAZE_SOURCE_DIR) + "/content/levels/_glyphmaze2.txt");
    std::stringstream file;
    file << in.rdbuf();
    std::vector<std::string> lines = LevelCodec::decodeLines(file.str());
    int words = 0;
    for (int i = 0; i < n && i < static_cast<int>(lines.size()); ++i) {
        DataLevel level;
        if (LevelCodec::parseLine(lines[i], level)) words += static_cast<int>(level.wordFinds.size());
    }
    return words;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class GlyphmazeBinaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gm-bin-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string common() const {
        return "--headless --resources " + std::string(GLYPHMAZE_RES_DIR) + " --data-dir " +
               (dir / "data").string();
    }
    fs::path dir;
};

}  // namespace

TEST_F(GlyphmazeBinaryTest, AutoplayOfThreeLevelsBooksLevelFourAndTheWordGold) {
    GameRun r = runGame(common() + " --seed 3 --autoplay 3");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("autoplay won 3 of 3 levels"), std::string::npos) << r.output;
    // 10 gold a word of levels 1–3, each won for the first time.
    EXPECT_EQ(storedInt(dir / "data/store.db", "level", 0), 4);
    EXPECT_EQ(storedInt(dir / "data/store.db", "gold", 0), 500 + 10 * wordsOfLevels(3));
}

// Two games started at once on one data folder, three rounds: one plays, the other is refused at once
// with a message and status 2 (or, when the first has already ended, plays on after it). No win is lost
// and the gold is exactly what the won levels pay.
TEST_F(GlyphmazeBinaryTest, TwoGamesOnOneDataFolderLoseNoWin) {
    constexpr int kLevels = 20;
    int expectedLevel = 1;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string one = kBinary + " " + common() + " --autoplay " + std::to_string(kLevels);
        const std::string both = "(" + one + " >" + (dir / "a.log").string() + " 2>&1; echo $? >" +
                                 (dir / "a.rc").string() + ") & (" + one + " >" + (dir / "b.log").string() +
                                 " 2>&1; echo $? >" + (dir / "b.rc").string() + ") & wait";
        ASSERT_EQ(std::system(both.c_str()), 0);
        int played = 0, refused = 0;
        for (const char* name : {"a", "b"}) {
            const int rc = std::stoi(readText(dir / (std::string(name) + ".rc")));
            const std::string log = readText(dir / (std::string(name) + ".log"));
            if (rc == 2) {
                ++refused;
                EXPECT_NE(log.find("another glyphmaze is running on the data folder"), std::string::npos)
                    << log;
                EXPECT_EQ(log.find("autoplay won"), std::string::npos) << "a refused game plays nothing";
            } else {
                EXPECT_EQ(rc, 0) << log;
                EXPECT_NE(log.find("autoplay won 20 of 20 levels\n"), std::string::npos) << log;
                EXPECT_EQ(log.find("could not be stored"), std::string::npos) << log;
                ++played;
            }
        }
        EXPECT_GE(played, 1);
        EXPECT_EQ(played + refused, 2);
        expectedLevel += kLevels * played;
        ASSERT_EQ(storedInt(dir / "data/store.db", "level", 0), expectedLevel);
        EXPECT_EQ(storedInt(dir / "data/store.db", "gold", 0), 500 + 10 * wordsOfLevels(expectedLevel - 1));
    }
}

// Every write of the run fails (another program holds the store's write lock throughout): autoplay still
// plays, but says the progress was not stored and exits with 1.
TEST_F(GlyphmazeBinaryTest, AutoplayWhoseWinsCannotBeStoredSaysSo) {
    GameRun first = runGame(common() + " --autoplay 1");
    ASSERT_EQ(first.status, 0) << first.output;
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "data/store.db").c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    GameRun r = runGame(common() + " --autoplay 1");
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("autoplay won 1 of 1 levels, but progress could not be stored"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("UserData: the chapter win could not be stored"), std::string::npos) << r.output;
    EXPECT_EQ(storedInt(dir / "data/store.db", "level", 0), 2);
}

TEST_F(GlyphmazeBinaryTest, ALevelsTapAndDumpShowTheChapterList) {
    std::ofstream(dir / "levels.txt")
        << "wait 1.5\ntap 520 800\nwait 1\ndump " << (dir / "tree.json").string() << "\n";
    GameRun r = runGame(common() + " --script " + (dir / "levels.txt").string());
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(dir / "tree.json");
    std::stringstream json;
    json << in.rdbuf();
    EXPECT_NE(json.str().find("\"type\": \"ChapterView\""), std::string::npos);
    EXPECT_NE(json.str().find("Chapter 1"), std::string::npos);
}

TEST_F(GlyphmazeBinaryTest, ShotIsAPngOfTheFrameSize) {
    GameRun r = runGame(common() + " --size 540x960 --frames 90 --shot " + (dir / "home.png").string());
    ASSERT_EQ(r.status, 0) << r.output;
    engine::Image img;
    ASSERT_TRUE(img.initWithImageFile((dir / "home.png").string()));
    EXPECT_EQ(img.getWidth(), 540);
    EXPECT_EQ(img.getHeight(), 960);
}

// --frames caps the whole run, the script's and the autoplay's frames included; the exit's shot is
// still written.
TEST_F(GlyphmazeBinaryTest, FramesCapTheWholeRun) {
    std::ofstream(dir / "long.txt") << "wait 1\nshot " << (dir / "early.png").string() << "\nwait 60\nshot "
                                    << (dir / "late.png").string() << "\n";
    GameRun script = runGame(common() + " --script " + (dir / "long.txt").string() + " --frames 90 --shot " +
                             (dir / "end.png").string());
    ASSERT_EQ(script.status, 0) << script.output;
    EXPECT_TRUE(fs::exists(dir / "early.png"));
    EXPECT_FALSE(fs::exists(dir / "late.png")) << "the script ran past --frames";
    EXPECT_TRUE(fs::exists(dir / "end.png"));

    GameRun autoplay = runGame(common() + " --autoplay 1 --frames 60");
    EXPECT_EQ(autoplay.status, 1) << autoplay.output;
    EXPECT_NE(autoplay.output.find("autoplay won 0 of 1 levels"), std::string::npos) << autoplay.output;
}

TEST_F(GlyphmazeBinaryTest, BadInputExitsWithTwoAndNamesIt) {
    std::ofstream(dir / "bad.txt") << "wait 1\ntap 1 2 3\n";
    GameRun script = runGame(common() + " --script " + (dir / "bad.txt").string());
    EXPECT_EQ(script.status, 2);
    EXPECT_NE(script.output.find("line 2"), std::string::npos) << script.output;

    GameRun option = runGame(common() + " --speed 3");
    EXPECT_EQ(option.status, 2);
    EXPECT_NE(option.output.find("--speed"), std::string::npos) << option.output;

    // A script that is not a regular file, or is longer than any script needs, is refused before it is
    // read to its end (a fifo with no writer, /dev/zero).
    fs::create_directories(dir / "a-folder");
    ASSERT_EQ(::mkfifo((dir / "a-fifo").c_str(), 0600), 0);
    std::ofstream(dir / "long.txt") << std::string((1 << 20) + 1, '#');
    for (const std::string& file :
         {(dir / "a-folder").string(), (dir / "a-fifo").string(), std::string("/dev/zero"),
          (dir / "long.txt").string(), (dir / "missing.txt").string()}) {
        GameRun r = runGame(common() + " --script " + file);
        EXPECT_EQ(r.status, 2) << file << ": " << r.output;
        EXPECT_NE(r.output.find("cannot read script " + file), std::string::npos) << r.output;
    }

    GameRun resources = runGame("--headless --resources " + (dir / "nowhere").string());
    EXPECT_NE(resources.status, 0);
    EXPECT_NE(resources.output.find("resource folder"), std::string::npos) << resources.output;
    EXPECT_FALSE(fs::exists(dir / "data")) << "nothing is written on a refused start";
}
