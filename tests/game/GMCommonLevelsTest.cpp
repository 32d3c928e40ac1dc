// GMCommon's level lists: start-up loading, the on-demand extension, picking a puzzle per mode, and the
// fallbacks for missing files and malformed lines. Every test writes its own small level files.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/testing/LogCapture.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/Random.h"
#include "game/core/UserData.h"
#include "tests/game/GameTestEnv.h"

namespace {

class GMCommonLevelsTest : public ::testing::Test {
  protected:
    GameTestEnv env;

    // Asks for the instance on every call instead of keeping a pointer, because some tests reset
    // all singletons halfway through.
    GMCommon* common() { return GMCommon::getInstance(); }
};

TEST_F(GMCommonLevelsTest, StartUpLoadsThirtyLinesBeyondTheStoredLevel) {
    struct Case {
        int storedLevel;  // 0: nothing stored
        int fileLines;
        // The smaller of the file's line count and the stored level plus 30, where a level below 1
        // counts as 1. Level 5 gives 35; level 90 would want 120 but the file ends at 100.
        size_t loaded;
    };
    const Case cases[] = {
        {0, 100, 31},                                // first run: lines 0 to 30
        {1, 100, 31},   {5, 100, 35},  {1, 20, 20},  // a short file stops at its last line
        {90, 100, 100}, {-3, 100, 31},               // a corrupt stored level loads as level 1 would
    };
    for (const Case& c : cases) {
        // Each case has to look like a fresh start: the lists loaded by the case before live in a
        // singleton, and so do the stored settings.
        resetAllSingletonsForTesting();
        engine::UserDefault::destroyInstance();
        env.writeLevelFile(kFileLevelsOffline, GameTestEnv::levelLines(c.fileLines));
        // With 0 the key stays absent, which is the first-run path and not the same as a stored 0.
        if (c.storedLevel != 0) UserData::getInstance()->setLevel(c.storedLevel);
        common()->loadLevelsOffline();
        ASSERT_EQ(common()->getLevelsOffline().size(), c.loaded) << c.storedLevel << "/" << c.fileLines;
        for (size_t i = 0; i < c.loaded; ++i)
            EXPECT_EQ(common()->getLevelsOffline()[i].header, "h" + std::to_string(i));
        // Destroying the settings object need not erase what it saved, so the key is deleted for
        // the next case, which may expect nothing stored.
        engine::UserDefault::getInstance()->deleteValueForKey("level");
    }
}

TEST_F(GMCommonLevelsTest, AskingBeyondTheLoadedLevelsExtendsToStoredLevelPlusTen) {
    env.writeLevelFile(kFileLevelsOffline, GameTestEnv::levelLines(100));
    common()->loadLevelsOffline();
    ASSERT_EQ(common()->getLevelsOffline().size(), 31u);

    // The level moves past the loaded lines without a reload, as it would after long play. Level
    // 40 is index 39, beyond the 31 lines in memory, so the request itself has to read on, up to
    // index 40 + 10 = 50.
    UserData::getInstance()->setLevel(40);
    engine::LogCapture log;
    DataLevel level = common()->getDataLevel(40, OFFLINE);
    EXPECT_EQ(level.header, "h39");
    EXPECT_EQ(common()->getLevelsOffline().size(), 51u);  // lines 31 to 50 appended
    EXPECT_EQ(common()->getLevelsOffline()[50].header, "h50");
    EXPECT_FALSE(log.contains("Error get Level"));

    // A level already loaded does not reread the file.
    env.writeLevelFile(kFileLevelsOffline, {});
    // Level 51 is index 50, the last one loaded. The file is empty by now, so "h50" can only come
    // from memory.
    EXPECT_EQ(common()->getDataLevel(51, OFFLINE).header, "h50");
}

TEST_F(GMCommonLevelsTest, LevelsOutOfRangeLogAndPlayARandomPuzzleOfTheSameList) {
    env.writeLevelFile(kFileLevelsOffline, GameTestEnv::levelLines(5));
    env.writeLevelFile(kFileLevelsOnline, GameTestEnv::levelLines(3, 16));
    common()->loadLevelsOffline();
    common()->readDataChallenge();

    struct Case {
        int level;
        TYPEGAME type;
        size_t listSize;
    };
    // Levels count from 1, so 6 is just past the five offline lines and 4 just past the three
    // online ones; 0 and -7 fall below the first.
    const Case cases[] = {
        {0, OFFLINE, 5}, {-7, OFFLINE, 5}, {6, OFFLINE, 5}, {4, CHALLENGE, 3}, {0, CHALLENGE, 3}};
    for (const Case& c : cases) {
        // The expected index comes from the first number after this seed, modulo the list's size.
        // The same seed is set again below so that the code under test draws the same number; an
        // extra draw before the pick would break the match.
        Random::getInstance()->seed(1234);
        int expectedIndex =
            static_cast<int>(Random::getInstance()->nextInt() % static_cast<long>(c.listSize));
        Random::getInstance()->seed(1234);
        engine::LogCapture log;
        DataLevel level = common()->getDataLevel(c.level, c.type);
        EXPECT_EQ(log.count("Error get Level " + std::to_string(c.level)), 1) << c.level;
        EXPECT_EQ(level.header, "h" + std::to_string(expectedIndex)) << c.level;
    }
}

TEST_F(GMCommonLevelsTest, ChallengeCounterPicksTheOnlineEntryInOrder) {
    env.writeLevelFile(kFileLevelsOnline, GameTestEnv::levelLines(4, 16));
    common()->readDataChallenge();
    // The counter starts at 1 and the list at 0, so challenge 1 plays "h0".
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(common()->getDataLevel(n, CHALLENGE).header, "h" + std::to_string(n - 1));
}

TEST_F(GMCommonLevelsTest, OnlineModeIgnoresTheLevelPassed) {
    // The grids have 4 and 25 letters. With no experience stored only the smaller one fits, so the
    // answer is "a" whatever level is asked for, even 99, which is far beyond the list.
    env.writeLevelFile(kFileLevelsOnline, {"a;abcd;ab", "b;abcdefghijklmnopqrstuvwxy;ab"});
    common()->readDataChallenge();
    for (int asked : {0, 2, 99}) EXPECT_EQ(common()->getDataLevel(asked, ONLINE).header, "a") << asked;
}

TEST_F(GMCommonLevelsTest, ExperienceBandsAcceptOnlyTheirGridSizes) {
    // One online puzzle per letter count; every count sits on or next to a band edge.
    const int counts[] = {3, 4, 9, 10, 15, 16, 17, 24, 25, 26, 36, 37, 64, 65};
    std::vector<std::string> lines;
    // Lines are added in the order of the counts, so an index into the level list is also an index
    // into counts; the check below uses this to turn a picked index back into its letter count.
    for (int n : counts) lines.push_back("h" + std::to_string(n) + ";" + std::string(n, 'a') + ";aa");
    env.writeLevelFile(kFileLevelsOnline, lines);
    common()->readDataChallenge();

    struct Case {
        int exp;
        std::set<int> accepted;
    };
    // The experience values sit on both sides of each band edge: 2 and 3, 49 and 50, 99 and 100,
    // 199 and 200. A negative value behaves like 0. Sizes 3 and 65 are in the file but belong to
    // no band, so seeing either one fails the test.
    const Case cases[] = {
        {-5, {4, 9}},
        {0, {4, 9}},
        {2, {4, 9}},
        {3, {4, 9, 10, 15, 16}},
        {49, {4, 9, 10, 15, 16}},
        {50, {16, 17, 24, 25}},
        {99, {16, 17, 24, 25}},
        {100, {16, 17, 24, 25, 26, 36}},
        {199, {16, 17, 24, 25, 26, 36}},
        {200, {25, 26, 36, 37, 64}},
        {5000, {25, 26, 36, 37, 64}},
    };
    Random::getInstance()->seed(99);
    for (const Case& c : cases) {
        UserData::getInstance()->setExp(c.exp);
        std::set<int> seen;
        // At most six sizes are accepted in a band, so 400 picks leave practically no chance of
        // missing one, and the fixed seed makes the outcome repeatable.
        for (int i = 0; i < 400; ++i) {
            int index = common()->getLevelOnlineExp();
            ASSERT_GE(index, 0);
            ASSERT_LT(index, static_cast<int>(lines.size()));
            seen.insert(counts[index]);
        }
        EXPECT_EQ(seen, c.accepted) << "exp " << c.exp;
    }
}

TEST_F(GMCommonLevelsTest, WhenNothingFitsTheThousandAndSecondDrawIsTaken) {
    // 100-letter grids fit no band.
    std::vector<std::string> lines;
    // None of the seven lines can be picked on merit, but they still count towards the list's
    // size, hence the modulus of 7 below.
    for (int i = 0; i < 7; ++i)
        lines.push_back("h" + std::to_string(i) + ";" + std::string(100, 'a') + ";aa");
    env.writeLevelFile(kFileLevelsOnline, lines);
    common()->readDataChallenge();

    Random::getInstance()->seed(42);
    long expected = 0;
    // Each pass overwrites the result, so what remains is draw 1,002; the 1,001 before it stand
    // for the rejected tries.
    for (int draw = 0; draw < 1002; ++draw) expected = Random::getInstance()->nextInt() % 7;
    // Comparing the generator's state catches a wrong number of draws even when the index happens
    // to agree, which it would one time in seven.
    const uint64_t stateAfter = Random::getInstance()->state();

    Random::getInstance()->seed(42);
    EXPECT_EQ(common()->getLevelOnlineExp(), expected);
    EXPECT_EQ(Random::getInstance()->state(), stateAfter);  // exactly 1,002 draws
}

TEST_F(GMCommonLevelsTest, AMalformedLineKeepsItsPlaceAndIsNeverPlayed) {
    // Three of the five lines are bad in different ways: no word field at all, nothing but
    // separators, and a word field that holds only commas and a carriage return.
    env.writeLevelFile(kFileLevelsOffline, {"h0;abcd;ab", "h1;abcd", "h2;abcd;ab", ";;;", "h4;abcd;,,\r"});
    common()->loadLevelsOffline();
    const auto& levels = common()->getLevelsOffline();
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_EQ(levels[2].header, "h2");  // the numbering after a bad line is unchanged

    struct Case {
        int asked;
        const char* played;
    };
    // The nearest playable line stands in for a bad one, and on a tie the later line wins: level 2
    // has "h0" and "h2" equally near and plays "h2". Level 5 finds nothing after it and goes back
    // two lines to "h2".
    const Case cases[] = {{1, "h0"}, {2, "h2"}, {3, "h2"}, {4, "h2"}, {5, "h2"}};
    for (const Case& c : cases) {
        engine::LogCapture log;
        DataLevel level = common()->getDataLevel(c.asked, OFFLINE);
        EXPECT_EQ(level.header, c.played) << c.asked;
        EXPECT_FALSE(level.letters.empty()) << c.asked;
        EXPECT_FALSE(level.wordFinds.empty()) << c.asked;
        // Only a substitution is announced. Levels 1 and 3 play their own lines, so they skip this
        // check.
        if (std::string(c.played) != "h" + std::to_string(c.asked - 1)) {
            EXPECT_TRUE(log.contains("is malformed; playing level")) << c.asked;
        }
    }
}

// A level the player could never finish, in any order, is refused where its line is read, with one line
// naming why, and keeps its place like any malformed line; so does a line beyond the content limits. A
// word that needs others found first (their tiles leave, the tiles above fall) is not refused.
TEST_F(GMCommonLevelsTest, LinesWhoseWordsCannotBeSpelledAreRefusedWhenRead) {
    struct Case {
        // A std::string and not a C string, because one case has a NUL in the middle of its
        // letters, where a C string would end; that case passes its length explicitly.
        std::string line;
        const char* logged;  // nullptr: accepted
    };
    // In the 2 x 2 grid of "abcd" all tiles touch, so any order of distinct letters can be swiped.
    // In the 3 x 3 grid of "abcdefghi" the diagonal "aei" works, but "ai" would have to jump over
    // "e". The size cases go just past a limit: a 65-letter word on 64 tiles, or four words for
    // three letters when each word uses up at least one. The long line counts 2 + 40,000 + 5 =
    // 40,007 bytes.
    const Case cases[] = {
        {"h;abcd;ab,cd", nullptr},
        {"h;abcd;ad,bc", nullptr},  // diagonal neighbours
        {"h;abcdefghi;aei", nullptr},
        {"3;rnivau;via,run", nullptr},  // "run" can be swiped once "via" has gone and "u" has fallen
        {"h;abcd;ax", "\"ax\" cannot be spelled on its board"},
        {"h;abcdefghi;ai", "\"ai\" cannot be spelled on its board"},     // columns 0 and 2 never meet
        {"h;abcd;aba", "\"aba\" cannot be spelled on its board"},        // one "a" tile, used once
        {"h;abcd;abcd,a", "\"a\" cannot be spelled on its board"},       // its tile went to "abcd"
        {"h;abcdefghij;abc,j", "\"j\" cannot be spelled on its board"},  // "j" is hidden below the 3 x 3 grid
        {"h;" + std::string(64, 'a') + ";" + std::string(65, 'a'), "cannot be spelled on its board"},
        {std::string("h;a\0bc;ab", 10), "its letters hold a NUL byte"},
        {"h;" + std::string(65, 'a') + ";aaaa", "65 letters, more than the largest board holds (64)"},
        {"h;" + std::string(40000, 'a') + ";aaaa", "40007 bytes long, more than a level needs"},
        {"h;abc;a,a,a,a", "4 words for 3 letters"},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters because one of the lines is 40,007 bytes long.
        SCOPED_TRACE(c.line.substr(0, 40));
        resetAllSingletonsForTesting();
        // A good second line shows that the numbering survives a refusal and gives the refused
        // level a neighbour to fall back on.
        env.writeLevelFile(kFileLevelsOffline, {c.line, "h1;abcd;ab,cd"});
        common();  // created first: its own start-up lines are not the parser's
        engine::LogCapture log;
        common()->loadLevelsOffline();
        const auto& levels = common()->getLevelsOffline();
        ASSERT_EQ(levels.size(), 2u);
        EXPECT_EQ(levels[1].header, "h1") << "the next line keeps its number";
        if (!c.logged) {
            EXPECT_FALSE(levels[0].wordFinds.empty());
            EXPECT_TRUE(log.lines().empty());
            continue;
        }
        // A refused line leaves a default-constructed entry, so later levels keep their indexes.
        EXPECT_EQ(levels[0], DataLevel{});
        // Counted before getDataLevel is called below, since playing a substitute logs a line of
        // its own.
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(common()->getDataLevel(1, OFFLINE).header, "h1") << "its neighbour is played instead";
    }
}

// The reader's refusals never hit a real level: every line of both shipped files is accepted.
TEST_F(GMCommonLevelsTest, EveryShippedLevelIsAccepted) {
    for (const char* name : {kFileLevelsOffline, kFileLevelsOnline}) {
        // Read and copied in binary mode so that the reader gets the shipped bytes unchanged, line
        // endings included.
        std::ifstream in(std::string(GLYPHMAZE_SOURCE_DIR) + "/content/levels/" + name, std::ios::binary);
        std::stringstream file;
        file << in.rdbuf();
        env.writeResource(name, file.str());
    }
    UserData::getInstance()->setLevel(UserData::kMaxCount);  // load every chapter line
    common();
    engine::LogCapture log;
    common()->loadLevelsOffline();
    common()->readDataChallenge();
    // The lower bounds keep the empty log meaningful: a list that stopped early could be just as
    // quiet.
    EXPECT_GE(common()->getLevelsOffline().size(), 3000u);
    EXPECT_GE(common()->getLevelsOnline().size(), 800u);
    // The message is only built when the check fails, so front() is not reached on an empty log.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(GMCommonLevelsTest, MissingOrEmptyFilesGiveTheBuiltInPuzzleInEveryMode) {
    struct Case {
        const char* name;
        bool writeEmpty;
    };
    // The missing case has to run first, because the empty files written for the second case stay
    // in the resource folder.
    for (const Case& c : {Case{"missing", false}, Case{"empty", true}}) {
        resetAllSingletonsForTesting();
        if (c.writeEmpty) {
            env.writeResource(kFileLevelsOffline, "");
            env.writeResource(kFileLevelsOnline, "");
        }
        engine::LogCapture log;
        common()->loadLevelsOffline();
        common()->readDataChallenge();
        EXPECT_TRUE(log.contains(kFileLevelsOffline)) << c.name;
        EXPECT_TRUE(log.contains(kFileLevelsOnline)) << c.name;
        EXPECT_TRUE(common()->getLevelsOffline().empty());
        EXPECT_TRUE(common()->getLevelsOnline().empty());
        // With an empty list there is no size to take a remainder by, so the pick returns 0
        // without drawing an entry. That index is not valid here, and getDataLevel has to notice
        // this before using it.
        EXPECT_EQ(common()->getLevelOnlineExp(), 0);
        for (TYPEGAME type : {OFFLINE, CHALLENGE, ONLINE}) {
            DataLevel level = common()->getDataLevel(1, type);
            EXPECT_EQ(level, GMCommon::fallbackLevel()) << c.name << " mode " << type;
        }
    }
}

TEST_F(GMCommonLevelsTest, AFileOfOnlyMalformedLinesGivesTheBuiltInPuzzle) {
    env.writeLevelFile(kFileLevelsOnline, {"a;b", "only-one-field"});
    common()->readDataChallenge();
    // Both bad lines keep their places, so the list is not empty. The fallback therefore cannot
    // depend on the list's size alone; it also has to apply when no entry is playable.
    EXPECT_EQ(common()->getLevelsOnline().size(), 2u);
    engine::LogCapture log;
    EXPECT_EQ(common()->getDataLevel(1, CHALLENGE), GMCommon::fallbackLevel());
    EXPECT_EQ(common()->getDataLevel(1, ONLINE), GMCommon::fallbackLevel());
    EXPECT_TRUE(log.contains("built-in puzzle"));
}

TEST_F(GMCommonLevelsTest, TheBuiltInPuzzleIsWellFormed) {
    DataLevel level = GMCommon::fallbackLevel();
    // Nine letters fill a 3 x 3 grid exactly, with none left over.
    EXPECT_EQ(level.letters.size(), 9u);
    for (const std::string& word : level.wordFinds)
        EXPECT_NE(level.letters.find(word), std::string::npos) << word;
}

TEST_F(GMCommonLevelsTest, DelegatesTheFileFormatToTheCodec) {
    EXPECT_EQ(GMCommon::base64_decode("Zm9vYmFy"), "foobar");
    EXPECT_TRUE(GMCommon::is_base64('+'));
    // "=" only pads the end of base64 text and is not one of its 64 digits.
    EXPECT_FALSE(GMCommon::is_base64('='));
    // Empty pieces are dropped, whether they come from a leading, a doubled or a trailing
    // separator.
    EXPECT_EQ(GMCommon::getVectorString(";a;;b;", ';'), (std::vector<std::string>{"a", "b"}));
    // The file holds the encoded text. Reading it by lines decodes it and skips the blank line,
    // while readFromFile below returns the bytes still encoded.
    env.writeResource("lines.txt", LevelCodec::base64_encode("one\n\ntwo\n"));
    EXPECT_EQ(common()->getVectorStringLine("lines.txt"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(common()->readFromFile("lines.txt"), LevelCodec::base64_encode("one\n\ntwo\n"));
}

}  // namespace
