// The committed level files are the generator's output for the commands in tools/levels/README.md, and
// the generator's choices hang on every detail of the solver's search (the order paths are walked, the
// positions its budget counts, which boards it proves free of dead positions) and of the word lists.
// Regenerating the start of each file, with another number of threads than the README's, and finding it
// unchanged catches a change there that would make the files impossible to reproduce (given the word
// lists the README names, which scripts/setup installs). The dictionary is regenerated whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/core/LevelCodec.h"
#include "tools/levels/Curve.h"
#include "tools/levels/Dictionary.h"
#include "tools/levels/Generator.h"
#include "tools/levels/LevelFile.h"
#include "tools/levels/WordPool.h"

namespace {

const std::string kRoot = std::string(GLYPHMAZE_SOURCE_DIR) + "/";
const std::string kLevels = kRoot + "content/levels/";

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

// The lists as the README's commands read them, from the repository's root.
levels::WordSources sources() {
    levels::WordSources s;
    for (std::string* path : {&s.blocklist, &s.sensitive, &s.frequencies, &s.profanity})
        *path = kRoot + *path;
    return s;
}

bool loadPool(levels::WordPool& pool) {
    std::string error;
    const bool loaded = pool.load(sources(), error);
    EXPECT_TRUE(loaded) << error << " (scripts/setup installs the word lists)";
    return loaded;
}

// The first 300 chapter levels (boards up to 6 x 5).
TEST(LevelReproductionTest, FirstChapterLevelsComeOutAsCommitted) {
    levels::WordPool pool;
    if (!loadPool(pool)) return;
    const std::vector<DataLevel> file = committed("_glyphmaze2.txt");
    ASSERT_GE(file.size(), 300u);
    levels::Generator generator(pool, 7);
    generator.setThreads(2);
    for (int i = 0; i < 300; ++i) {
        const auto made = generator.make(levels::Curve::offline(i + 1), std::to_string(i + 1));
        ASSERT_TRUE(made.has_value()) << "level " << i + 1;
        ASSERT_EQ(*made, file[static_cast<size_t>(i)]) << "level " << i + 1;
    }
}

// The first 60 days of puzzles (every board shape up to 8 x 8).
TEST(LevelReproductionTest, FirstDailyPuzzlesComeOutAsCommitted) {
    levels::WordPool pool;
    if (!loadPool(pool)) return;
    const std::vector<DataLevel> file = committed("_glyphmazeonline2.txt");
    ASSERT_GE(file.size(), 240u);
    levels::Generator generator(pool, 11);
    generator.setThreads(2);
    for (const DataLevel& level : committed("_glyphmaze2.txt")) generator.remember(level);
    for (int i = 0; i < 240; ++i) {
        const auto made = generator.make(levels::Curve::online(i), std::to_string(i + 1));
        ASSERT_TRUE(made.has_value()) << "puzzle " << i + 1;
        ASSERT_EQ(*made, file[static_cast<size_t>(i)]) << "puzzle " << i + 1;
    }
}

TEST(LevelReproductionTest, DictionaryComesOutAsCommitted) {
    levels::WordPool pool;
    if (!loadPool(pool)) return;
    std::string committedWords, error;
    ASSERT_TRUE(levels::LevelFile::read(kRoot + "content/lang/words.txt", committedWords, error)) << error;
    EXPECT_EQ(levels::Dictionary::text(pool, levels::Dictionary::kTopWords), committedWords);
}

}  // namespace
