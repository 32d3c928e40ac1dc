// The committed level files are the generator's output for the commands in tools/levels/README.md, and
// the generator's choices hang on every detail of the solver's search (the order paths are walked, the
// positions its budget counts, which boards it proves forgiving). Regenerating the start of each file
// and finding it unchanged catches a change there that would make the files impossible to reproduce
// (given the word lists the README names, which scripts/setup installs).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/core/LevelCodec.h"
#include "tools/levels/Curve.h"
#include "tools/levels/Generator.h"
#include "tools/levels/LevelFile.h"
#include "tools/levels/WordPool.h"

namespace {

const std::string kWords = "/usr/share/dict/scowl";
const std::string kLevels = std::string(GLYPHMAZE_SOURCE_DIR) + "/content/levels/";

std::vector<DataLevel> committed(const std::string& name) {
    std::string content, error;
    EXPECT_TRUE(levels::LevelFile::read(kLevels + name, content, error)) << error;
    std::vector<DataLevel> out;
    for (const auto& line : LevelCodec::decodeLines(content)) {
        DataLevel level;
        EXPECT_TRUE(LevelCodec::parseLine(line, level)) << line;
        out.push_back(level);
    }
    return out;
}

bool loadPool(levels::WordPool& pool) {
    std::string error;
    return pool.load(kWords, {10, 20, 35}, kLevels + "blocklist.txt", error);
}

// The first 300 chapter levels (boards up to 6 x 5): dead ends counted over every reachable position.
TEST(LevelReproductionTest, FirstChapterLevelsComeOutAsCommitted) {
    levels::WordPool pool;
    if (!std::filesystem::exists(kWords) || !loadPool(pool)) GTEST_SKIP() << "no word lists in " << kWords;
    const std::vector<DataLevel> file = committed("_glyphmaze2.txt");
    ASSERT_GE(file.size(), 300u);
    levels::Generator generator(pool, 7);
    for (int i = 0; i < 300; ++i) {
        const auto made = generator.make(levels::Curve::offline(i + 1), std::to_string(i + 1));
        ASSERT_TRUE(made.has_value()) << "level " << i + 1;
        ASSERT_EQ(*made, file[static_cast<size_t>(i)]) << "level " << i + 1;
    }
}

// The first 60 days of puzzles (every board shape up to 8 x 8; the bigger boards have their dead ends
// counted along the list order).
TEST(LevelReproductionTest, FirstDailyPuzzlesComeOutAsCommitted) {
    levels::WordPool pool;
    if (!std::filesystem::exists(kWords) || !loadPool(pool)) GTEST_SKIP() << "no word lists in " << kWords;
    const std::vector<DataLevel> file = committed("_glyphmazeonline2.txt");
    ASSERT_GE(file.size(), 240u);
    levels::Generator generator(pool, 11);
    for (const DataLevel& level : committed("_glyphmaze2.txt")) generator.remember(level);
    for (int i = 0; i < 240; ++i) {
        const auto made = generator.make(levels::Curve::online(i), std::to_string(i + 1));
        ASSERT_TRUE(made.has_value()) << "puzzle " << i + 1;
        ASSERT_EQ(*made, file[static_cast<size_t>(i)]) << "puzzle " << i + 1;
    }
}

}  // namespace
