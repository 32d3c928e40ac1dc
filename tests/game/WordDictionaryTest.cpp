/*
 * Checks how a word list is parsed and searched, using files written into a per-test environment
 * as well as lists passed in directly as text. The log is captured beside that environment, so a
 * test can compare what a load returned, which words are known afterwards and how many lines were
 * logged. One body runs over a table of small files, each accepted or refused as a whole. The last
 * tests cover the shared instance and a generated list big enough to work the search.
 */
#include "game/core/WordDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/LogCapture.h"
#include "tests/game/GameTestEnv.h"

namespace {

class WordDictionaryTest : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse, so the capture starts once the
    // environment is up and ends before it goes away.
    GameTestEnv env;
    engine::LogCapture logs;
};

TEST_F(WordDictionaryTest, FindsEveryWordOfAWellFormedFileAndNothingElse) {
    env.writeResource(WordDictionary::kFile,
                      "# common words\n# sorted\nam\nan\nand\nden\nend\nlead\nled\nzoo\n");
    WordDictionary dictionary;
    ASSERT_TRUE(dictionary.load(WordDictionary::kFile));
    EXPECT_EQ(dictionary.size(), 8u);
    // The last two words are upper or mixed case: a look-up ignores case, although the file itself
    // may not hold capitals.
    for (const char* word : {"am", "an", "and", "den", "end", "lead", "led", "zoo", "DEN", "Led"})
        EXPECT_TRUE(dictionary.contains(word)) << word;
    // Before the first, after the last, between two, a prefix, a longer word, the comments, not letters.
    for (const char* word :
         {"a", "zoos", "ant", "le", "leads", "common", "# common words", "", "d3n", "den\n"})
        EXPECT_FALSE(dictionary.contains(word)) << word;
    // Neither the load nor the ten misses above may log anything.
    EXPECT_TRUE(logs.lines().empty());
}

struct FileCase {
    const char* name;
    const char* text;
    size_t words;  // known afterwards; 0 with a log line when malformed
    // Also the expected return value of load. A file with no words can still be well formed, so a
    // count of 0 alone does not tell success from failure.
    bool wellFormed;
};

class WordDictionaryFileTest : public WordDictionaryTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(WordDictionaryFileTest, MalformedFilesLeaveOneLineAndNoWord) {
    const FileCase& c = GetParam();
    env.writeResource(WordDictionary::kFile, c.text);
    WordDictionary dictionary;
    dictionary.loadFromText("an\nzoo\n", "before");  // what it knew before is forgotten either way
    EXPECT_EQ(dictionary.load(WordDictionary::kFile), c.wellFormed);
    EXPECT_EQ(dictionary.size(), c.words);
    // "zoo" stands in none of the case files, so finding it would mean that the earlier list
    // survived the load.
    EXPECT_FALSE(dictionary.contains("zoo"));
    EXPECT_EQ(logs.count("WordDictionary:"), c.wellFormed ? 0 : 1);
    if (!c.wellFormed) {
        EXPECT_TRUE(logs.contains(WordDictionary::kFile));
    }
}

// "OutOfOrder" and "Repeated" hold words that are valid alone; they fail because each word must
// sort strictly after the one before. The byte order mark is a separate literal because a hex
// escape would otherwise swallow the "a" of "an".
INSTANTIATE_TEST_SUITE_P(Files, WordDictionaryFileTest,
                         ::testing::Values(FileCase{"Empty", "", 0, true},
                                           FileCase{"CommentsOnly", "# nothing yet\n", 0, true},
                                           FileCase{"NoLineEndAfterTheLastWord", "an\nden", 2, true},
                                           FileCase{"WindowsLineEnds", "an\r\nden\r\n", 0, false},
                                           FileCase{"Capital", "an\nDen\n", 0, false},
                                           FileCase{"Accent", "an\ncaf\xc3\xa9\n", 0, false},
                                           FileCase{"Space", "an\nice cream\n", 0, false},
                                           FileCase{"EmptyLine", "an\n\nden\n", 0, false},
                                           FileCase{"OutOfOrder", "den\nan\n", 0, false},
                                           FileCase{"Repeated", "an\nan\n", 0, false},
                                           FileCase{"CommentAfterTheWords", "an\n# late\nden\n", 0, false},
                                           FileCase{"ByteOrderMark",
                                                    "\xef\xbb\xbf"
                                                    "an\nden\n",
                                                    0, false}),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST_F(WordDictionaryTest, AMissingFileLeavesOneLineAndNoWord) {
    WordDictionary dictionary;
    EXPECT_FALSE(dictionary.load(WordDictionary::kFile));
    EXPECT_EQ(dictionary.size(), 0u);
    EXPECT_FALSE(dictionary.contains("den"));
    EXPECT_EQ(logs.count("WordDictionary:"), 1);
}

TEST_F(WordDictionaryTest, TheSharedInstanceLoadsTheResourceOnFirstUse) {
    // Written before the first getInstance call, because that call is expected to read it.
    env.writeResource(WordDictionary::kFile, "den\nend\n");
    EXPECT_TRUE(WordDictionary::getInstance()->contains("end"));
    EXPECT_EQ(WordDictionary::getInstance()->size(), 2u);
}

TEST_F(WordDictionaryTest, ALargeListIsSearchedExactly) {
    // Every two-letter word "aa" .. "zz" but those with an 'm': a look-up must land on each one exactly.
    std::string text;
    std::vector<std::string> missing;
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b) {
            const std::string w{a, b};
            if (a == 'm' || b == 'm') {
                missing.push_back(w);
            } else {
                // The loops run through the pairs in ascending order, so the text is already
                // sorted as the parser demands.
                text += w + "\n";
            }
        }
    }
    WordDictionary dictionary;
    ASSERT_TRUE(dictionary.loadFromText(text, "pairs"));
    // 25 letters remain without 'm', and 25 * 25 = 625.
    EXPECT_EQ(dictionary.size(), 625u);
    EXPECT_TRUE(dictionary.contains("aa"));
    EXPECT_TRUE(dictionary.contains("zz"));
    // "ln" comes straight after "ll" because "lm" is left out, so it sits right beside a gap.
    EXPECT_TRUE(dictionary.contains("ln"));
    for (const std::string& w : missing) EXPECT_FALSE(dictionary.contains(w)) << w;
}

}  // namespace
