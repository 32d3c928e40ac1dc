// The `glyphmaze` executable run headless, as a person or CI would: the command line, scripts,
// autoplay, screenshots and dumps are contracts.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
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
    std::ifstream in(std::string(GLYPHMAZE_SOURCE_DIR) + "/content/levels/_glyphmaze2.txt");
    std::stringstream file;
    file << in.rdbuf();
    std::vector<std::string> lines = LevelCodec::decodeLines(file.str());
    ASSERT_GE(lines.size(), 3u);
    int words = 0;
    for (int i = 0; i < 3; ++i) {
        DataLevel level;
        ASSERT_TRUE(LevelCodec::parseLine(lines[i], level));
        words += static_cast<int>(level.wordFinds.size());
    }
    EXPECT_EQ(storedInt(dir / "data/store.db", "level", 0), 4);
    EXPECT_EQ(storedInt(dir / "data/store.db", "gold", 0), 500 + 10 * words);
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

TEST_F(GlyphmazeBinaryTest, BadInputExitsWithTwoAndNamesIt) {
    std::ofstream(dir / "bad.txt") << "wait 1\ntap 1 2 3\n";
    GameRun script = runGame(common() + " --script " + (dir / "bad.txt").string());
    EXPECT_EQ(script.status, 2);
    EXPECT_NE(script.output.find("line 2"), std::string::npos) << script.output;

    GameRun option = runGame(common() + " --speed 3");
    EXPECT_EQ(option.status, 2);
    EXPECT_NE(option.output.find("--speed"), std::string::npos) << option.output;

    GameRun resources = runGame("--headless --resources " + (dir / "nowhere").string());
    EXPECT_NE(resources.status, 0);
    EXPECT_NE(resources.output.find("resource folder"), std::string::npos) << resources.output;
    EXPECT_FALSE(fs::exists(dir / "data")) << "nothing is written on a refused start";
}
