#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/core/BoardSolver.h"
#include "game/core/LevelCodec.h"
#include "tools/levels/Curve.h"
#include "tools/levels/Generator.h"
#include "tools/levels/LevelBuilder.h"
#include "tools/levels/LevelFile.h"
#include "tools/levels/Rng.h"
#include "tools/levels/WordPool.h"

namespace {

using levels::LevelFile;
using levels::Problem;

std::string sortedLetters(const std::vector<std::string>& words) {
    std::string all;
    for (const auto& w : words) all += w;
    std::sort(all.begin(), all.end());
    return all;
}

TEST(LevelRng, SameSeedSameSequenceAndRangesHold) {
    levels::Rng a(99), b(99), c(100);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const uint64_t x = a.next();
        EXPECT_EQ(x, b.next());
        differs = differs || x != c.next();
    }
    EXPECT_TRUE(differs);
    for (int i = 0; i < 1000; ++i) {
        const int v = a.range(-2, 3);
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 3);
    }
    EXPECT_EQ(a.below(0), 0);
    EXPECT_EQ(a.weighted({0, 0}), -1);
    EXPECT_EQ(a.weighted({0, 5, 0}), 1);
}

TEST(LevelBuilderTest, EveryShapeIsBuiltSolvableInListOrder) {
    levels::Rng rng(5);
    const std::map<int, std::vector<std::string>> wordsBySize = {
        {4, {"word"}},
        {6, {"cat", "dog"}},
        {9, {"sun", "moon", "ad"}},
        {16, {"apple", "river", "stone", "x"}},
        {30, {"planet", "garden", "window", "bottle", "candle"}},
        {64,
         {"mountain", "elephant", "keyboard", "sandwich", "triangle", "umbrella", "dinosaur", "calendar"}},
    };
    BoardSolver solver;
    for (const auto& [n, words] : wordsBySize) {
        const auto shape = BoardSolver::shapeFor(n);
        for (int round = 0; round < 5; ++round) {
            const auto letters = levels::LevelBuilder::build(words, shape.rows, shape.cols, {0.3, 0.2}, rng);
            ASSERT_TRUE(letters.has_value()) << n;
            std::string sorted = *letters;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, sortedLetters(words));
            // The list order itself clears the board.
            BoardSolver::State state = BoardSolver::State::fromLetters(*letters);
            std::vector<std::string> rest = words;
            while (!rest.empty()) {
                const auto move = solver.moveFor(state, rest, 0);
                ASSERT_TRUE(move.has_value()) << n << " " << *letters << " " << rest.front();
                state.remove(move->path);
                rest.erase(rest.begin());
            }
            EXPECT_EQ(state.tileCount(), 0);
            EXPECT_EQ(solver.solve(DataLevel{"", *letters, words}).verdict, BoardSolver::Verdict::Solved);
        }
    }
}

TEST(LevelBuilderTest, RefusesWordsThatDoNotFillTheGrid) {
    levels::Rng rng(1);
    EXPECT_FALSE(levels::LevelBuilder::build({"abc"}, 2, 2, {}, rng).has_value());
    EXPECT_FALSE(levels::LevelBuilder::build({"abcde"}, 2, 2, {}, rng).has_value());
    EXPECT_FALSE(levels::LevelBuilder::build({}, 2, 2, {}, rng).has_value());
    EXPECT_FALSE(levels::LevelBuilder::build({std::string(81, 'a')}, 9, 9, {}, rng).has_value());
}

levels::WordPool smallPool() {
    levels::WordPool pool;
    for (const char* w :
         {"cat", "dog", "sun", "hat", "pen", "cup", "map", "box", "red", "bed", "run", "sit",
          "top", "bag", "fox", "jam", "leg", "mud", "net", "pig", "ant", "bus", "egg", "ice"}) {
        pool.add(w, 10);
    }
    for (const char* w : {"tree", "fish", "bird", "lamp", "door", "milk", "rain", "snow", "ship", "star"}) {
        pool.add(w, 20);
    }
    return pool;
}

TEST(LevelGeneratorTest, MakesLevelsToSpecWithoutRepeats) {
    const levels::WordPool pool = smallPool();
    levels::Generator generator(pool, 3);
    levels::LevelSpec spec;
    spec.letters = 9;
    spec.words = 3;
    spec.minLength = 3;
    spec.maxLength = 3;
    spec.maxClass = 10;
    std::set<std::string> boards;
    BoardSolver solver;
    for (int i = 0; i < 20; ++i) {
        const auto level = generator.make(spec, std::to_string(i + 1));
        ASSERT_TRUE(level.has_value());
        EXPECT_EQ(level->header, std::to_string(i + 1));
        EXPECT_EQ(level->letters.size(), 9u);
        ASSERT_EQ(level->wordFinds.size(), 3u);
        const std::set<std::string> distinct(level->wordFinds.begin(), level->wordFinds.end());
        EXPECT_EQ(distinct.size(), 3u);
        for (const auto& w : level->wordFinds) EXPECT_EQ(pool.classOf(w), 10) << w;
        EXPECT_TRUE(boards.insert(level->letters).second);
        EXPECT_EQ(solver.solve(*level).verdict, BoardSolver::Verdict::Solved);
    }
}

TEST(LevelGeneratorTest, SameSeedSameLevels) {
    const levels::WordPool pool = smallPool();
    levels::Generator a(pool, 11), b(pool, 11);
    levels::LevelSpec spec;
    spec.minLength = 3;
    spec.maxLength = 4;
    spec.maxClass = 20;
    for (int i = 0; i < 12; ++i) {
        spec.letters = i % 2 ? 9 : 12;
        spec.words = 3;
        const auto first = a.make(spec, "x");
        ASSERT_TRUE(first.has_value()) << i;
        EXPECT_EQ(first, b.make(spec, "x")) << i;
    }
}

TEST(LevelGeneratorTest, ImpossibleSpecsGiveNothing) {
    const levels::WordPool pool = smallPool();
    levels::Generator generator(pool, 1);
    levels::LevelSpec spec;
    spec.letters = 10;  // not a board size
    EXPECT_FALSE(generator.make(spec, "1").has_value());
    spec.letters = 16;
    spec.words = 2;
    spec.minLength = spec.maxLength = 8;  // no such words in the pool
    EXPECT_FALSE(generator.make(spec, "1").has_value());
}

TEST(LevelCurveTest, FirstChapterIsSmallAndEveryPlanFits) {
    for (int level = 1; level <= 5; ++level) {
        const auto spec = levels::Curve::offline(level);
        EXPECT_TRUE(spec.letters == 4 || spec.letters == 6) << level;
        EXPECT_GE(spec.words, 1);
        EXPECT_LE(spec.words, 2);
        EXPECT_LE(spec.maxLength, 4);
    }
    int largest = 0;
    for (int level = 1; level <= 3000; ++level) {
        const auto spec = levels::Curve::offline(level);
        ASSERT_TRUE(BoardSolver::isSupportedCount(spec.letters)) << level;
        EXPECT_LE(spec.words * spec.minLength, spec.letters) << level;
        EXPECT_GE(spec.words * spec.maxLength, spec.letters) << level;
        largest = std::max(largest, spec.letters);
        if (level % 10 == 0 && level > 10) {
            // A breather: smaller than the peak just before it.
            EXPECT_LT(spec.letters, levels::Curve::offline(level - 1).letters) << level;
        }
    }
    EXPECT_EQ(largest, 64);
}

TEST(LevelCurveTest, OnlinePlanCoversEveryMatchBand) {
    const int bands[5][2] = {{4, 9}, {4, 16}, {16, 25}, {16, 36}, {25, 64}};
    int counts[5] = {};
    for (int i = 0; i < 800; ++i) {
        const auto spec = levels::Curve::online(i);
        ASSERT_TRUE(BoardSolver::isSupportedCount(spec.letters)) << i;
        for (int b = 0; b < 5; ++b) counts[b] += spec.letters >= bands[b][0] && spec.letters <= bands[b][1];
    }
    for (int b = 0; b < 5; ++b) EXPECT_GE(counts[b], 100) << b;
}

struct BadLine {
    std::string line;
    std::string reason;
};

TEST(LevelFileTest, ValidateNamesTheLineAndReasonOfEveryBadLine) {
    const std::vector<BadLine> bad = {
        {"1;abcd", "needs 3"},
        {"1;abcd;,,", "empty word list"},
        {"1;abcde;abcde", "not a board size"},
        {"1;abCd;ab,cd", "not all lower-case"},
        {"1;abcd;aB,cd", "is not lower-case a-z"},
        {"1;abcd;abc,d", "shorter than 2"},
        {"1;abab;ab,ab", "appears twice"},
        {"1;abcd;ab,ce", "do not add up"},
        {"1;abcdefghi;ai,bcfedgh", "unsolvable"},
    };
    BoardSolver solver;
    for (const auto& c : bad) {
        // A good level first, a blank line, then the bad one: it is line 3 and level 2.
        const std::string content = LevelCodec::base64_encode("1;wxyz;wx,yz\n\n" + c.line + "\n");
        int count = 0;
        const auto problems = LevelFile::validate(content, solver, &count);
        EXPECT_EQ(count, 2) << c.line;
        ASSERT_FALSE(problems.empty()) << c.line;
        EXPECT_EQ(problems[0].line, 3) << c.line;
        EXPECT_EQ(problems[0].level, 2) << c.line;
        EXPECT_NE(problems[0].reason.find(c.reason), std::string::npos)
            << c.line << ": " << problems[0].reason;
    }
}

TEST(LevelFileTest, ValidateCatchesTransportFaultsAndRepeats) {
    BoardSolver solver;
    const std::string good = LevelCodec::base64_encode("1;wxyz;wx,yz\n");
    EXPECT_TRUE(LevelFile::validate(good, solver).empty());
    EXPECT_TRUE(LevelFile::validate(good + "\n", solver).empty());  // a trailing line feed loses nothing

    const auto broken = LevelFile::validate(good + "\n" + good, solver);
    ASSERT_FALSE(broken.empty());
    EXPECT_EQ(broken[0].line, 0);
    EXPECT_NE(broken[0].reason.find("ignores"), std::string::npos);

    const auto repeats =
        LevelFile::validate(LevelCodec::base64_encode("1;wxyz;wx,yz\n2;wxyz;wxyz\n3;yzwx;yz,wx\n"), solver);
    ASSERT_EQ(repeats.size(), 2u);
    EXPECT_NE(repeats[0].reason.find("same board as level 1"), std::string::npos);
    EXPECT_NE(repeats[1].reason.find("same words as level 1"), std::string::npos);

    EXPECT_FALSE(LevelFile::validate("", solver).empty());
}

TEST(LevelFileTest, EncodeWritesOneBase64LineTheCodecReadsBack) {
    const std::vector<DataLevel> levels = {{"1", "abcd", {"ab", "cd"}}, {"2", "catdog", {"cat", "dog"}}};
    const std::string content = LevelFile::encode(levels);
    EXPECT_EQ(content.find('\n'), std::string::npos);
    const auto lines = LevelCodec::decodeLines(content);
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < lines.size(); ++i) {
        DataLevel back;
        ASSERT_TRUE(LevelCodec::parseLine(lines[i], back));
        EXPECT_EQ(back, levels[i]);
    }
    const std::string stats = LevelFile::stats(content);
    EXPECT_NE(stats.find("2 levels"), std::string::npos);
    EXPECT_NE(stats.find("2 x 2"), std::string::npos);
}

TEST(WordPoolTest, LoadsListsDropsBlockedAbbreviationsAndNonWords) {
    const auto dir = std::filesystem::path(GLYPHMAZE_BINARY_DIR) / "tests" / "wordpool_fixture";
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const char* text) { std::ofstream(dir / name) << text; };
    write("english-words.10", "cat\ndog\nDog\ncafé\ncat's\na\ncs\nbad\r\n");
    write("english-words.20", "tree\ncat\n");
    write("english-abbreviations.10", "cs\nCIA\n");
    write("blocklist.txt", "# comment\nbad\n");
    levels::WordPool pool;
    std::string error;
    ASSERT_TRUE(pool.load(dir.string(), {10, 20}, (dir / "blocklist.txt").string(), error)) << error;
    EXPECT_EQ(pool.byLength(3, 10), (std::vector<std::string>{"cat", "dog"}));
    EXPECT_EQ(pool.byLength(4, 10), std::vector<std::string>{});
    EXPECT_EQ(pool.byLength(4, 20), std::vector<std::string>{"tree"});
    EXPECT_EQ(pool.classesByLength(3, 20), (std::vector<int>{10, 10}));
    EXPECT_EQ(pool.classesByLength(4, 20), std::vector<int>{20});
    EXPECT_EQ(pool.classOf("cat"), 10);  // the most common class it appears in
    EXPECT_EQ(pool.classOf("tree"), 20);
    EXPECT_EQ(pool.classOf("bad"), 0);
    EXPECT_EQ(pool.classOf("cs"), 0);
    EXPECT_EQ(pool.size(), 3u);

    levels::WordPool missing;
    EXPECT_FALSE(missing.load((dir / "nowhere").string(), {10}, (dir / "blocklist.txt").string(), error));
    EXPECT_NE(error.find("english-words.10"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
