/*
 * Checks the level tools from the bottom up: random numbers, board building, level generation, the
 * size curve, level files, word pools, board surveys and the dictionary. Boards that come out of
 * the builder or the generator are played or solved again with the game's BoardSolver, so the
 * tools are not judged by their own bookkeeping. Words come either from a pool filled by hand in
 * memory or from small list files that a fixture writes below the build folder, loads and deletes.
 * Random sources get fixed seeds, so a failure repeats on the next run.
 */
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
#include "tools/levels/Dictionary.h"
#include "tools/levels/Generator.h"
#include "tools/levels/LevelBuilder.h"
#include "tools/levels/LevelFile.h"
#include "tools/levels/Rng.h"
#include "tools/levels/WordPool.h"

namespace {

using levels::LevelFile;
using levels::Problem;

// Joins the words and sorts the characters, so two results are equal exactly when the same letters
// occur the same number of times: {"cat", "dog"} gives "acdgot". Sorting a board's letters gives a
// string that can be compared with this one.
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
        // The || stops calling c.next() once a difference is found, so c falls behind a and b from
        // then on. That does no harm, since c is only needed to show that another seed leads
        // elsewhere.
        differs = differs || x != c.next();
    }
    EXPECT_TRUE(differs);
    // Both ends of the range are allowed, so range(-2, 3) may give six different values. The loop
    // proves the bounds hold, not that each value turns up.
    for (int i = 0; i < 1000; ++i) {
        const int v = a.range(-2, 3);
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 3);
    }
    // The edge cases: an empty range gives 0, and weighted gives the index of the chosen entry, or
    // -1 when no entry has any weight. With {0, 5, 0} only index 1 can be drawn, so the result is
    // certain whatever the generator's state.
    EXPECT_EQ(a.below(0), 0);
    EXPECT_EQ(a.weighted({0, 0}), -1);
    EXPECT_EQ(a.weighted({0, 5, 0}), 1);
}

TEST(LevelBuilderTest, EveryShapeIsBuiltSolvableInListOrder) {
    levels::Rng rng(5);
    // Each key is the number of cells and must equal the summed length of its words, or build
    // refuses them: 9 is "sun" + "moon" + "ad", 3 + 4 + 2.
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
        // The rounds share one generator that keeps moving on, so the same words are laid out from
        // different random draws each time.
        for (int round = 0; round < 5; ++round) {
            const auto letters = levels::LevelBuilder::build(words, shape.rows, shape.cols, {0.3, 0.2}, rng);
            ASSERT_TRUE(letters.has_value()) << n;
            std::string sorted = *letters;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, sortedLetters(words));
            // The list order itself clears the board.
            BoardSolver::State state = BoardSolver::State::fromLetters(*letters);
            // Plays the board as a player following the list would. The front word is removed from
            // the state and from the list together, so index 0 is the next word to find on each
            // turn. Only the one path that moveFor returns is tried, with no going back, so a
            // wrong path here would fail the test even if another would have worked.
            std::vector<std::string> rest = words;
            while (!rest.empty()) {
                const auto move = solver.moveFor(state, rest, 0);
                ASSERT_TRUE(move.has_value()) << n << " " << *letters << " " << rest.front();
                state.remove(move->path);
                rest.erase(rest.begin());
            }
            EXPECT_EQ(state.tileCount(), 0);
            // Solves again from the full board, because the loop above has used up its own state.
            EXPECT_EQ(solver.solve(DataLevel{"", *letters, words}).verdict, BoardSolver::Verdict::Solved);
        }
    }
}

// Three letters are too few for four cells, five are too many, and no words at all cannot fill a
// grid. The 81 letters do fill 9 x 9 exactly, so that refusal has to come from a size limit and
// not from the sum.
TEST(LevelBuilderTest, RefusesWordsThatDoNotFillTheGrid) {
    levels::Rng rng(1);
    EXPECT_FALSE(levels::LevelBuilder::build({"abc"}, 2, 2, {}, rng).has_value());
    EXPECT_FALSE(levels::LevelBuilder::build({"abcde"}, 2, 2, {}, rng).has_value());
    EXPECT_FALSE(levels::LevelBuilder::build({}, 2, 2, {}, rng).has_value());
    EXPECT_FALSE(levels::LevelBuilder::build({std::string(81, 'a')}, 9, 9, {}, rng).has_value());
}

// A pool without files: three-letter words in class 10 and four-letter words in class 20. The
// tests below lean on that split, since a maxClass of 10 leaves only three-letter words and no
// length above 4 exists. Adding words of other lengths or classes can change what those tests
// prove.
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
    // Nine letters in three words of exactly three letters is the only split this spec allows, and
    // class 10 holds just such words.
    levels::LevelSpec spec;
    spec.letters = 9;
    spec.words = 3;
    spec.minLength = 3;
    spec.maxLength = 3;
    spec.maxClass = 10;
    // Twenty levels of three words use 60 words from a pool with 24 of that class, so words have
    // to come back while no board may. insert(...).second turns false on the first repeated board.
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
        // classOf gives 0 for a word the pool does not hold, so this also proves that the word
        // came from the pool.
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
    // With lengths 3 to 4 and three words, 9 letters force 3 + 3 + 3 and 12 force 4 + 4 + 4, so
    // the specs alternate between the two halves of the pool. Both generators must get the same
    // specs in the same order, because what a generator has already made can influence what it
    // makes next.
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
    // Sixteen is a board size and 2 x 8 letters fill it, so only the lack of eight-letter words
    // can make this one fail.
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
        // These two bounds together say that some split into word lengths exists. Three words of 3
        // to 4 letters can fill anything from 9 to 12 cells; a plan outside its own bounds could
        // never be generated.
        EXPECT_LE(spec.words * spec.minLength, spec.letters) << level;
        EXPECT_GE(spec.words * spec.maxLength, spec.letters) << level;
        largest = std::max(largest, spec.letters);
        // Level 20 is compared with 19, 30 with 29 and so on. Level 10 is left out of the rule.
        if (level % 10 == 0 && level > 10) {
            // A breather: smaller than the peak just before it.
            EXPECT_LT(spec.letters, levels::Curve::offline(level - 1).letters) << level;
        }
    }
    // Equality proves two things: the curve does reach 8 x 8 within these levels, and it never
    // goes beyond it.
    EXPECT_EQ(largest, 64);
}

TEST(LevelCurveTest, OnlinePlanCoversEveryMatchBand) {
    // Smallest and largest letter count of each band, both included. The bands overlap, so one
    // puzzle may count several times: 16 letters fall into the second, third and fourth. The
    // counts can therefore add up to more than 800.
    const int bands[5][2] = {{4, 9}, {4, 16}, {16, 25}, {16, 36}, {25, 64}};
    int counts[5] = {};
    for (int i = 0; i < 800; ++i) {
        const auto spec = levels::Curve::online(i);
        ASSERT_TRUE(BoardSolver::isSupportedCount(spec.letters)) << i;
        for (int b = 0; b < 5; ++b) counts[b] += spec.letters >= bands[b][0] && spec.letters <= bands[b][1];
    }
    for (int b = 0; b < 5; ++b) EXPECT_GE(counts[b], 100) << b;
}

// An input with a fault and a part of the message it must cause. The dictionary tests reuse it
// with a whole file's text in line, not a single line.
struct BadLine {
    std::string line;
    std::string reason;
};

TEST(LevelFileTest, ValidateNamesTheLineAndReasonOfEveryBadLine) {
    // Only the first problem reported is compared, so a line should break the named rule before
    // any other. "abc,d" and "ab,ab" use up their boards' letters exactly, which leaves the short
    // word and the repeated word as the fault. "ab,ce" has the right length but the wrong letters.
    // In the last line the letters add up too, but a and i sit in opposite corners of the 3 x 3
    // board.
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
        // The count includes levels with problems, so it is 2 here although one of them is bad.
        // Blank lines raise the line number but not the level number.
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

    // Level 2 repeats the first board's letters with another word list. Level 3 has a new board
    // but the first level's words in another order, so the comparison of words must not depend on
    // their order. Exactly two problems also means that none of the three counts as unsolvable.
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
    // A line feed inside the text would make the reader ignore what comes after it, so the whole
    // file has to stay on one line.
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
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before load opens the file.
    auto write = [&](const char* name, const char* text) { std::ofstream(dir / name) << text; };
    // Only "cat" and "dog" should survive from this list. The others have a capital, an accent, an
    // apostrophe or a single letter, or are named by the abbreviation list or the blocklist.
    write("english-words.10", "cat\ndog\nDog\ncafé\ncat's\na\ncs\nbad\r\n");
    write("english-words.20", "tree\ncat\n");
    write("english-abbreviations.10", "cs\nCIA\n");
    write("blocklist.txt", "# comment\nbad\n");
    levels::WordPool pool;
    std::string error;
    ASSERT_TRUE(pool.load(dir.string(), {10, 20}, (dir / "blocklist.txt").string(), error)) << error;
    EXPECT_EQ(pool.byLength(3, 10), (std::vector<std::string>{"cat", "dog"}));
    // The second argument is the highest class allowed, not an exact one: "tree" is missing at 10
    // and present at 20.
    EXPECT_EQ(pool.byLength(4, 10), std::vector<std::string>{});
    EXPECT_EQ(pool.byLength(4, 20), std::vector<std::string>{"tree"});
    // One class for each word. "cat" is in both lists but appears once, with its lower class.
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

// A word-list fixture in a fresh folder: SCOWL lists, a contraction list, the blocklist, the sensitive
// list, a profanity module and a frequency list, as the real packages lay them out. The folder is
// named after the test: ctest runs the tests of this suite side by side.
struct WordFixture {
    // Needs a running test, because current_test_info() is null outside one; a fixture at
    // namespace scope would fail here. It is declared before sources, whose paths the constructor
    // derives from it.
    std::filesystem::path dir =
        std::filesystem::path(GLYPHMAZE_BINARY_DIR) / "tests" /
        (std::string("wordrules_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    levels::WordSources sources;

    WordFixture() {
        std::filesystem::create_directories(dir);
        write("english-words.10",
              "cat\ndog\ntree\nbaby\nbabies\nprices\nprice\nbrass\nwell\nidiot\nidiotic\ndamn\n"
              "damnation\nsuicide\nsuicidal\nknife\nknifing\nsexual\nsexuality\nbra\nteam\nmate\nrare\n");
        // The classes decide which spelling wins. "can't" (10) is more common than "cant" (20), so
        // "cant" is refused as a contraction; "we'll" (20) is rarer than "well" (10), so "well"
        // stays.
        write("english-contractions.10", "can't\n");
        write("english-contractions.20", "we'll\n");
        write("english-words.20", "we\ncant\n");
        write("blocklist.txt", "# comment\nidiot\ndamn\n");
        write("sensitive.txt", "# comment\n[death]\nsuicide\n[violence]\nknife\n[sex]\nsexual\nbra\n");
        // The number after each word is a rating. "cat" is rated 0 and must still be allowed, so
        // being listed is not enough to refuse a word.
        write("cuss.js", "export const cuss = {\n  babe: 1,\n  pric: 2,\n  'two words': 2,\n  cat: 0,\n}\n");
        // Each entry has the same count, so a word's rank can only come from its place in the
        // list: "Cat" is 1, "well" 11, "mate" 18 and "rare" 19. Inserting a word shifts the ranks
        // that the tests and commonWords rely on.
        std::string json = "[\n";
        for (const char* w :
             {"Cat", "we", "dog", "tree", "baby", "babies", "prices", "price", "brass", "cant", "well",
              "idiotic", "damnation", "suicidal", "knifing", "sexuality", "team", "mate", "rare"})
            json += std::string("  {\n    \"word\": \"") + w + "\",\n    \"count\": 5\n  },\n";
        write("index.json", json + "]\n");
        sources.scowl = dir.string();
        sources.classes = {10, 20};
        sources.blocklist = (dir / "blocklist.txt").string();
        sources.sensitive = (dir / "sensitive.txt").string();
        sources.profanity = (dir / "cuss.js").string();
        sources.frequencies = (dir / "index.json").string();
        sources.commonWords = 18;  // "rare" is the 19th
    }
    // Deletes the folder the paths in sources point to, so pools have to be loaded while the
    // fixture is alive. A copy of the fixture would delete the folder as soon as it went out of
    // scope.
    ~WordFixture() { std::filesystem::remove_all(dir); }
    void write(const char* name, const std::string& text) const { std::ofstream(dir / name) << text; }
};

// A word and a part of the answer refusal() must give for it.
struct Refusal {
    const char* word;
    const char* reason;  // "" when the word may be an answer
};

TEST(WordPoolTest, RefusesBlockedSensitiveProfaneContractedAndRareWordsAndTheirForms) {
    const WordFixture fixture;
    levels::WordPool pool;
    std::string error;
    ASSERT_TRUE(pool.load(fixture.sources, error)) << error;
    const std::vector<Refusal> cases = {
        {"cat", ""},
        {"tree", ""},
        {"well", ""},    // "we'll" is rarer than "well": not a contraction
        {"prices", ""},  // "pric" is on the profanity list but spells no word, so it has no forms
        {"babies", ""},  // the plural of "baby", not a form of "babe"
        {"brass", ""},   // not "bra" + "s" + "s"
        {"cant", "contraction \"can't\""},
        {"idiotic", "blocked as a form of \"idiot\""},
        {"damnation", "blocked as a form of \"damn\""},
        {"suicidal", "sensitive topic (death) as a form of \"suicide\""},
        {"knifing", "sensitive topic (violence) as a form of \"knife\""},
        {"sexuality", "sensitive topic (sex) as a form of \"sexual\""},
        {"rare", "not among the 18 most used words"},
        {"dogs", "not in the SCOWL word lists"},
        {"Cat", "not a word"},
        {"a", "not a word"},
    };
    for (const auto& c : cases) {
        // An empty answer means the word is accepted, and contains() has to agree with it in both
        // directions.
        const std::string why = pool.refusal(c.word);
        if (std::string(c.reason).empty()) {
            EXPECT_EQ(why, "") << c.word;
            EXPECT_TRUE(pool.contains(c.word)) << c.word;
        } else {
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.word << ": " << why;
            EXPECT_FALSE(pool.contains(c.word)) << c.word;
        }
    }
    EXPECT_EQ(pool.rankOf("cat"), 1);  // ranked in lower case
    // A rank is kept even for a refused word; 0 means the frequency list does not have it.
    EXPECT_EQ(pool.rankOf("rare"), 19);
    EXPECT_EQ(pool.rankOf("zebra"), 0);
    // The four-letter words ranked 1 to 18, in rank order and not alphabetical. "cant" has rank 10
    // but is refused, and "rare" at 19 lies past the end.
    EXPECT_EQ(pool.byRank(4, 0, 18), (std::vector<std::string>{"tree", "baby", "well", "team", "mate"}));
}

TEST(WordPoolTest, AMissingPackageListFailsTheLoadNamingIt) {
    const WordFixture fixture;
    // Pointers to members let the loop break one path at a time. The other paths still lead to
    // real files, so the failure must come from the list being tested.
    for (std::string levels::WordSources::*list :
         {&levels::WordSources::frequencies, &levels::WordSources::profanity,
          &levels::WordSources::sensitive}) {
        levels::WordSources sources = fixture.sources;
        sources.*list = (fixture.dir / "node_modules" / "missing.json").string();
        levels::WordPool pool;
        std::string error;
        EXPECT_FALSE(pool.load(sources, error));
        EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
    }
    // An empty frequency list is a broken install, not a list that allows nothing.
    fixture.write("empty.json", "[]\n");
    levels::WordSources sources = fixture.sources;
    sources.frequencies = (fixture.dir / "empty.json").string();
    levels::WordPool pool;
    std::string error;
    EXPECT_FALSE(pool.load(sources, error));
}

// Level 158 of the chapter file before boards were proved free of dead positions: "cue" along the
// straight row leaves the only T far from every A, so "rat" can no longer be spelled.
const DataLevel kStranding{"158", "tsorecueukipcayermsf", {"cue", "rat", "sue", "epic", "sky", "from"}};

TEST(BoardSurveyTest, FindsEveryDeadPositionAndTheChanceToStrand) {
    BoardSolver solver;
    const auto survey = solver.survey(kStranding);
    ASSERT_TRUE(survey.complete);
    EXPECT_GT(survey.deadPositions, 0u);
    // Some first moves strand the player and some do not, which is why both chances further down
    // lie strictly between 0 and 1.
    EXPECT_GT(survey.deadFirstMoves, 0u);
    EXPECT_LT(survey.deadFirstMoves, survey.firstMoves);
    EXPECT_GT(survey.strandAnyMove, 0.0);
    EXPECT_LT(survey.strandAnyMove, 1.0);
    // The straight "cue" (row 1, columns 1-3: keys 5, 6, 7) is one of the dead first moves.
    BoardSolver::State state = BoardSolver::State::fromLetters(kStranding.letters);
    // Keys count cells row by row: on this board of four columns, row 1 and column 1 give 1 * 4 +
    // 1 = 5. Solving the rest without "cue" confirms the survey's finding by another route.
    state.remove({5, 6, 7});
    EXPECT_EQ(solver.solve(state, {"rat", "sue", "epic", "sky", "from"}).verdict,
              BoardSolver::Verdict::Unsolvable);

    // Stopping at the first dead position proves nothing more.
    const auto first = solver.survey(kStranding, true);
    EXPECT_FALSE(first.complete);
    EXPECT_EQ(first.deadPositions, 1u);

    // A budget too small for the board is not a pass.
    BoardSolver small(3);
    EXPECT_FALSE(small.survey(kStranding).complete);
}

TEST(BoardSurveyTest, ABoardWithoutDeadPositionsCountsEveryPositionOnce) {
    BoardSolver solver;
    // Two words side by side in their own columns: any order, one path each.
    const auto survey = solver.survey(DataLevel{"1", "abcd", {"ac", "bd"}});
    ASSERT_TRUE(survey.complete);
    EXPECT_EQ(survey.deadPositions, 0u);
    EXPECT_EQ(survey.positions, 3u);  // both words left, either one left
    EXPECT_EQ(survey.firstMoves, 2u);
    EXPECT_EQ(survey.strandAnyMove, 0.0);
    EXPECT_EQ(survey.strandListOrder, 0.0);
    // An unsolvable start is itself a dead position.
    const auto dead = solver.survey(DataLevel{"1", "abcd", {"ad", "bc", "x"}});
    ASSERT_TRUE(dead.complete);
    EXPECT_EQ(dead.deadPositions, dead.positions);
    EXPECT_EQ(dead.strandAnyMove, 1.0);
}

TEST(LevelGeneratorTest, MadeLevelsHaveNoDeadPositionAndNoAnagramsWhateverTheThreads) {
    const levels::WordPool pool = smallPool();
    levels::LevelSpec spec;
    spec.letters = 12;
    spec.words = 4;
    spec.minLength = 3;
    spec.maxLength = 3;
    spec.maxClass = 20;
    // Same seed, different thread counts. Level and number of attempts must both match, so neither
    // may depend on which thread finishes first.
    levels::Generator one(pool, 5), four(pool, 5);
    four.setThreads(4);
    BoardSolver solver;
    for (int i = 0; i < 15; ++i) {
        const auto level = one.make(spec, std::to_string(i + 1));
        ASSERT_TRUE(level.has_value()) << i;
        EXPECT_EQ(four.make(spec, std::to_string(i + 1)), level) << i;
        EXPECT_EQ(four.lastAttempts(), one.lastAttempts()) << i;
        const auto survey = solver.survey(*level);
        ASSERT_TRUE(survey.complete) << level->letters;
        EXPECT_EQ(survey.deadPositions, 0u) << level->letters;
        // lastPositions() belongs to the latest make(), so it has to be read before the next level
        // is made. It must equal what a separate survey of the finished level counts.
        EXPECT_EQ(survey.positions, one.lastPositions());
        for (size_t a = 0; a < level->wordFinds.size(); ++a) {
            for (size_t b = a + 1; b < level->wordFinds.size(); ++b)
                EXPECT_FALSE(levels::Generator::anagrams(level->wordFinds[a], level->wordFinds[b]));
        }
    }
    // Anagrams are different words with the same letters: a word is not an anagram of itself, and
    // an extra letter rules a pair out.
    EXPECT_TRUE(levels::Generator::anagrams("team", "mate"));
    EXPECT_FALSE(levels::Generator::anagrams("team", "team"));
    EXPECT_FALSE(levels::Generator::anagrams("team", "teams"));
}

TEST(LevelBuilderTest, EachPlacementMustPassTheCheck) {
    levels::Rng rng(3);
    std::vector<size_t> seen;
    // The check runs after a word is placed, and first is that word's index in the list. Building
    // goes from the last word to the first, so words first to 2 are on the grid: 3 tiles at index
    // 2, 6 at index 1 and 9 at index 0.
    const levels::LevelBuilder::Check record = [&](const std::vector<std::string>& columns, size_t first) {
        size_t tiles = 0;
        for (const auto& c : columns) tiles += c.size();
        EXPECT_EQ(tiles, first == 0 ? 9u : first == 1 ? 6u : 3u);
        seen.push_back(first);
        return true;
    };
    ASSERT_TRUE(levels::LevelBuilder::build({"sun", "cat", "dog"}, 3, 3, {}, rng, 60, record).has_value());
    EXPECT_EQ(seen, (std::vector<size_t>{2, 1, 0}));  // last word first, on the empty grid
    int calls = 0;
    // Refusing each placement means the last word is never settled and the others are never
    // reached, so the calls count only the limits passed below: 2 boards times 5 places make 10.
    const levels::LevelBuilder::Check never = [&](const std::vector<std::string>&, size_t) {
        ++calls;
        return false;
    };
    EXPECT_FALSE(levels::LevelBuilder::build({"sun", "cat", "dog"}, 3, 3, {}, rng, 2, never, 5).has_value());
    EXPECT_EQ(calls, 10);  // two boards, five places for the last word each
}

TEST(LevelFileTest, ValidateReportsDeadPositionsRefusedWordsAndAnagrams) {
    const WordFixture fixture;
    levels::WordPool pool;
    std::string error;
    ASSERT_TRUE(pool.load(fixture.sources, error)) << error;
    BoardSolver solver;
    std::vector<size_t> positions;
    // Each level has a fault of its own: a one-letter word, a board that can strand the player,
    // and two words with the same letters.
    const std::string content =
        LevelCodec::base64_encode("1;ctae;cat,e\n" + LevelCodec::formatLine(kStranding) + "\n3;abba;ab,ba\n");
    int count = 0;
    const auto problems = LevelFile::validate(content, solver, &count, &pool, &positions);
    EXPECT_EQ(count, 3);
    std::vector<std::string> reasons;
    // Putting the level number in front lets a search tie a reason to its level without depending
    // on the order of the problems.
    for (const auto& p : problems) reasons.push_back(std::to_string(p.level) + ": " + p.reason);
    auto has = [&](const std::string& needle) {
        return std::any_of(reasons.begin(), reasons.end(),
                           [&](const std::string& r) { return r.find(needle) != std::string::npos; });
    };
    EXPECT_TRUE(has("1: word \"e\" is not a word")) << ::testing::PrintToString(reasons);
    EXPECT_TRUE(has("2: word \"cue\" is not in the SCOWL")) << ::testing::PrintToString(reasons);
    EXPECT_TRUE(has("reachable positions are dead")) << ::testing::PrintToString(reasons);
    EXPECT_TRUE(has("3: words \"ab\" and \"ba\" are anagrams")) << ::testing::PrintToString(reasons);
    // One entry for each level, including those with problems, so index 1 belongs to the second
    // level.
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_GT(positions[1], 10u);

    // Out of budget is a problem, never a pass.
    BoardSolver small(5);
    // No pool is passed here, so words are not judged and the first problem has to come from the
    // board itself.
    const auto starved =
        LevelFile::validate(LevelCodec::base64_encode(LevelCodec::formatLine(kStranding) + "\n"), small);
    ASSERT_FALSE(starved.empty());
    EXPECT_NE(starved[0].reason.find("not proved"), std::string::npos) << starved[0].reason;
}

TEST(DictionaryTest, HoldsCommonSpelledWordsWithoutBlockedOnesInTheFixedFormat) {
    const WordFixture fixture;
    levels::WordPool pool;
    std::string error;
    ASSERT_TRUE(pool.load(fixture.sources, error)) << error;
    // "we" is short but a word; "rare" is past the top 18; "cant" reads as a contraction.
    EXPECT_EQ(levels::Dictionary::words(pool, 18),
              (std::vector<std::string>{"babies", "baby", "brass", "cat", "dog", "mate", "price", "prices",
                                        "team", "tree", "we", "well"}));
    const std::string text = levels::Dictionary::text(pool, 18);
    EXPECT_EQ(levels::Dictionary::formatProblem(text), "");
    // The nine characters from the line feed before "we" to the one that ends the file: one word
    // to a line, and the last line is closed too.
    EXPECT_EQ(text.substr(text.size() - 9), "\nwe\nwell\n");
}

TEST(DictionaryTest, FormatProblemsNameTheLine) {
    // Words must rise strictly, so a repeated word fails just like one out of order. Comments may
    // stand only before the first word, and a file without words is refused.
    const std::vector<BadLine> bad = {
        {"# c\nab\ncd", "newline"},
        {"# c\ncd\nab\n", "line 3 (\"ab\") is not after"},
        {"ab\nab\n", "line 2 (\"ab\") is not after"},
        {"ab\n# late comment\n", "line 2"},
        {"Ab\n", "line 1"},
        {"a\n", "line 1"},
        {"ab\r\ncd\n", "line 1"},
        {"# only comments\n", "no word"},
    };
    for (const auto& c : bad) {
        const std::string why = levels::Dictionary::formatProblem(c.line);
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.line << ": " << why;
    }
    // Well-formed text gives an empty answer. "ab" comes before "abc" because a shorter word sorts
    // ahead of its extensions.
    EXPECT_EQ(levels::Dictionary::formatProblem("# from\nab\nabc\nbc\n"), "");
}

// Checks the form only and loads no pool, so it does not need the word lists to be installed.
TEST(DictionaryTest, TheCommittedFileKeepsTheFormat) {
    std::string text, error;
    ASSERT_TRUE(LevelFile::read(std::string(GLYPHMAZE_SOURCE_DIR) + "/content/lang/words.txt", text, error))
        << error;
    EXPECT_EQ(levels::Dictionary::formatProblem(text), "");
}

}  // namespace
