#include "game/core/LevelCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace {

using Strings = std::vector<std::string>;

struct Rfc4648Case {
    std::string plain;
    std::string encoded;
};

const Rfc4648Case kRfc4648[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(LevelCodecBase64, DecodesAndEncodesRfc4648Vectors) {
    for (const auto& c : kRfc4648) {
        EXPECT_EQ(LevelCodec::base64_decode(c.encoded), c.plain) << c.encoded;
        EXPECT_EQ(LevelCodec::base64_encode(c.plain), c.encoded) << c.plain;
    }
}

TEST(LevelCodecBase64, UnpaddedFinalGroupsAndLoneCharacter) {
    EXPECT_EQ(LevelCodec::base64_decode("Zg"), "f");
    EXPECT_EQ(LevelCodec::base64_decode("Zm8"), "fo");
    EXPECT_EQ(LevelCodec::base64_decode("Zm9vY"), "foo");  // a lone final character yields nothing
}

TEST(LevelCodecBase64, StopsAtTheFirstCharacterOutsideTheAlphabet) {
    const std::string first = LevelCodec::base64_encode("h;ab;x\n");
    const std::string second = LevelCodec::base64_encode("h;cd;y\n");
    // A line feed (or a space, or padding) ends the text: only what was encoded before it decodes.
    EXPECT_EQ(LevelCodec::base64_decode(first + "\n" + second), "h;ab;x\n");
    EXPECT_EQ(LevelCodec::base64_decode(first + " " + second), "h;ab;x\n");
    EXPECT_EQ(LevelCodec::base64_decode("Zm9v=YmFy"), "foo");
    EXPECT_EQ(LevelCodec::base64_decode("Zm9v-YmFy"), "foo");  // URL-safe alphabet is not accepted
}

TEST(LevelCodecBase64, RoundTripsEveryByteValue) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    for (size_t len = 0; len <= bytes.size(); len += 37) {
        const std::string part = bytes.substr(0, len);
        EXPECT_EQ(LevelCodec::base64_decode(LevelCodec::base64_encode(part)), part) << len;
    }
}

TEST(LevelCodecBase64, AlphabetMembership) {
    for (int c = 0; c < 256; ++c) {
        const bool expected = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        EXPECT_EQ(LevelCodec::is_base64(static_cast<unsigned char>(c)), expected) << c;
    }
}

struct SplitCase {
    std::string text;
    char separator;
    Strings expected;
};

TEST(LevelCodecSplit, DropsEmptyPieces) {
    const SplitCase cases[] = {
        {"", ';', {}},
        {";;;", ';', {}},
        {"a", ';', {"a"}},
        {"a;b", ';', {"a", "b"}},
        {";a;;b;", ';', {"a", "b"}},
        {"a,,b, c ", ',', {"a", "b", " c "}},
        {"\n\nl1\n\n\nl2\n", '\n', {"l1", "l2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelCodec::getVectorString(c.text, c.separator), c.expected) << c.text;
}

TEST(LevelCodecLines, BlankLinesDoNotCountAndCrLfIsKeptForTheParser) {
    const std::string decoded = "\nh1;abcd;ab,cd\r\n\n\n h2;efgh;efgh\n\n";
    const Strings lines = LevelCodec::decodeLines(LevelCodec::base64_encode(decoded));
    EXPECT_EQ(lines, (Strings{"h1;abcd;ab,cd\r", " h2;efgh;efgh"}));
}

TEST(LevelCodecLines, BrokenBase64KeepsOnlyTheLevelsBeforeTheBreak) {
    const std::string file = LevelCodec::base64_encode("a;abcd;abcd\nb;efgh;efgh\n") + "\n" +
                             LevelCodec::base64_encode("c;ijkl;ijkl\n");
    EXPECT_EQ(LevelCodec::decodeLines(file), (Strings{"a;abcd;abcd", "b;efgh;efgh"}));
}

struct ParseCase {
    const char* name;
    std::string line;
    DataLevel expected;
};

TEST(LevelCodecParse, WellFormedLines) {
    const ParseCase cases[] = {
        {"plain", "1;abcd;ab,cd", {"1", "abcd", {"ab", "cd"}}},
        {"double separators", "1;;abcd;;ab,cd", {"1", "abcd", {"ab", "cd"}}},
        {"leading and trailing separators", ";1;abcd;ab,cd;", {"1", "abcd", {"ab", "cd"}}},
        {"fields beyond the third ignored", "1;abcd;ab,cd;extra;more", {"1", "abcd", {"ab", "cd"}}},
        {"word list spaces, empty items, CR LF", "1;abcd; ab,,cd \r", {"1", "abcd", {"ab", "cd"}}},
        {"every trimmed character", "1;abcd;\t\v\f ab,cd\n\r ", {"1", "abcd", {"ab", "cd"}}},
        {"letters and header untouched", " h ; AbCd ;ab", {" h ", " AbCd ", {"ab"}}},
        {"inner spaces stay", "1;abcd;a b,cd", {"1", "abcd", {"a b", "cd"}}},
    };
    for (const auto& c : cases) {
        DataLevel level;
        EXPECT_TRUE(LevelCodec::parseLine(c.line, level)) << c.name;
        EXPECT_EQ(level, c.expected) << c.name;
    }
}

TEST(LevelCodecParse, MalformedLinesAreRefusedWithOneLogLine) {
    const ParseCase cases[] = {
        {"empty", "", {}},
        {"one field", "abcd", {}},
        {"two fields", "1;abcd", {}},
        {"two fields and separators", ";;1;;abcd;;", {}},
        {"word list of commas", "1;abcd;,,,", {}},
        {"word list of whitespace and commas", "1;abcd; , \r", {}},
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        DataLevel level{"stale", "stale", {"stale"}};
        EXPECT_FALSE(LevelCodec::parseLine(c.line, level)) << c.name;
        EXPECT_EQ(level, DataLevel{}) << c.name;
        EXPECT_EQ(log.count("LevelCodec: "), 1) << c.name;
    }
}

TEST(LevelCodecParse, FormatLineRoundTrips) {
    const DataLevel level{"7", "abcdefghi", {"abc", "def", "ghi"}};
    EXPECT_EQ(LevelCodec::formatLine(level), "7;abcdefghi;abc,def,ghi");
    DataLevel back;
    ASSERT_TRUE(LevelCodec::parseLine(LevelCodec::formatLine(level), back));
    EXPECT_EQ(back, level);
}

TEST(LevelCodecTrim, RemovesOnlyTheWhitespaceSet) {
    EXPECT_EQ(LevelCodec::trim(" \t\n\v\f\rab c\r\n"), "ab c");
    EXPECT_EQ(LevelCodec::trim("\r\n"), "");
    EXPECT_EQ(LevelCodec::trim("_a_"), "_a_");
}

}  // namespace
