/*
 * Checks level decoding from single base64 characters up to whole files of parsed levels. Table
 * tests pin down the base64 functions, splitting, trimming and the parsing of one line. The
 * whole-file tests then send the same text through decodeLines with parseLine, through parseFile
 * and through forEachLevel, and compare each result with plainRecords, a simple model built from
 * split and trim. expectSameRecords drives that comparison and also counts one log line per
 * malformed line. Random data comes from fixed seeds, so a failing input comes back on the next
 * run.
 */
#include "game/core/LevelCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/testing/LogCapture.h"

namespace {

using Strings = std::vector<std::string>;

struct Rfc4648Case {
    std::string plain;
    std::string encoded;
};

// The lengths 0 to 6 pass twice through the three possible endings: one byte over gives two
// characters and "==", two bytes over give three characters and "=", and a whole group has no
// padding.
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
    // Two characters carry 12 bits, enough for one byte with four bits dropped; three carry 18,
    // enough for two bytes. A lone character has just 6 bits, so no byte can come from it.
    EXPECT_EQ(LevelCodec::base64_decode("Zg"), "f");
    EXPECT_EQ(LevelCodec::base64_decode("Zm8"), "fo");
    EXPECT_EQ(LevelCodec::base64_decode("Zm9vY"), "foo");  // a lone final character yields nothing
}

TEST(LevelCodecBase64, StopsAtTheFirstCharacterOutsideTheAlphabet) {
    // Each text is seven bytes, one more than two whole groups, so its encoding ends in "==".
    // Decoding the joined text therefore already stops at that padding, ahead of the line feed or
    // space.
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
    // 37 leaves a remainder of 1 when divided by 3, so the lengths 0, 37, 74 and so on cycle
    // through all three padding forms while taking in more byte values.
    for (size_t len = 0; len <= bytes.size(); len += 37) {
        const std::string part = bytes.substr(0, len);
        EXPECT_EQ(LevelCodec::base64_decode(LevelCodec::base64_encode(part)), part) << len;
    }
}

// Long enough texts run through the wide decoding loop as well as its scalar end; a byte outside the
// alphabet at any position, inside a wide block or in the end, must stop decoding exactly there.
TEST(LevelCodecBase64, StopsExactlyWhereTheTextStopsAtEveryPosition) {
    std::mt19937 random(15);
    // Besides padding and whitespace, the list has bytes with the high bit set, which are negative
    // where char is signed, and a zero byte, which must stop decoding like the others.
    const char stops[] = {'=', '\n', ' ', '-', '\x80', '\0', '\xff', '\r'};
    const size_t keptFromLastGroup[] = {0, 0, 1, 2};  // bytes a final group of 0 to 3 characters gives
    size_t stopIndex = 0;
    // The lengths sit on and beside 24 and 48 bytes, which encode to 32 and 64 characters, so the
    // hand-over from the wide loop to the scalar end is met from both sides.
    for (size_t length : {0, 1, 23, 24, 25, 47, 48, 49, 100, 191, 240}) {
        std::string bytes;
        for (size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(random()));
        const std::string encoded = LevelCodec::base64_encode(bytes);
        ASSERT_EQ(LevelCodec::base64_decode(encoded), bytes) << length;
        for (size_t cut = 0; cut < encoded.size(); ++cut) {
            std::string broken = encoded;
            // stopIndex keeps running across cuts and lengths, so the stop bytes take turns
            // without multiplying the number of decodes.
            broken[cut] = stops[stopIndex++ % sizeof stops];
            // Whole groups before the cut give three bytes each, and the table adds the rest: a
            // cut at 10 keeps 10 / 4 * 3 + 1 = 7 bytes. Where the cut falls in the padding the sum
            // can exceed the text, as with one byte cut at 3, which gives 2; substr then clamps
            // it.
            const size_t kept = cut / 4 * 3 + keptFromLastGroup[cut % 4];
            EXPECT_EQ(LevelCodec::base64_decode(broken), bytes.substr(0, kept))
                << length << " cut at " << cut;
        }
    }
}

TEST(LevelCodecBase64, EveryByteOutsideTheAlphabetStopsTheWideLoop) {
    // 96 is a multiple of three, so the text has no padding and the replaced character is the one
    // thing that can stop decoding.
    const std::string text = LevelCodec::base64_encode(std::string(96, 'q'));  // 128 characters
    for (int c = 0; c < 256; ++c) {
        if (LevelCodec::is_base64(static_cast<unsigned char>(c))) continue;
        for (size_t at : {size_t{5}, size_t{40}, size_t{126}}) {
            std::string broken = text;
            broken[at] = static_cast<char>(c);
            // The inner term is 2 after three good characters of a group, 1 after two and 0
            // otherwise. Position 5 thus gives 3 bytes, position 40 gives 30, and position 126
            // gives 93 + 1 = 94.
            EXPECT_EQ(LevelCodec::base64_decode(broken).size(), at / 4 * 3 + (at % 4 == 3 ? 2 : at % 4 == 2))
                << c << " at " << at;
        }
    }
}

TEST(LevelCodecBase64, EveryAlphabetCharacterDecodesToItsValueInTheWideLoop) {
    // Each rotation puts every character at every place in a group; a multiple of four characters
    // without padding encodes back to itself.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t shift = 0; shift < 4; ++shift) {
        // Doubling the alphabet lets substr take a rotation without wrapping. The plain copy
        // behind it brings the text to 128 characters, whole groups with nothing left over.
        const std::string text = (alphabet + alphabet).substr(shift, 64) + alphabet;
        EXPECT_EQ(LevelCodec::base64_encode(LevelCodec::base64_decode(text)), text) << shift;
    }
}

TEST(LevelCodecBase64, AlphabetMembership) {
    for (int c = 0; c < 256; ++c) {
        // The ranges are spelled out here instead of reusing the codec's own data, so a wrong
        // entry there cannot agree with itself.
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
    // Splitting drops empty pieces but never trims: " c " keeps its spaces, and a piece made of
    // spaces alone would count as a piece.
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
    // The first text is 24 bytes and encodes without padding, so here the line feed itself ends
    // decoding. The third level is lost although its own base64 is valid.
    const std::string file = LevelCodec::base64_encode("a;abcd;abcd\nb;efgh;efgh\n") + "\n" +
                             LevelCodec::base64_encode("c;ijkl;ijkl\n");
    EXPECT_EQ(LevelCodec::decodeLines(file), (Strings{"a;abcd;abcd", "b;efgh;efgh"}));
}

// The name labels a failure. For lines that must be refused, expected stays a default DataLevel,
// which is also what parseLine has to leave behind.
struct ParseCase {
    const char* name;
    std::string line;
    DataLevel expected;
};

TEST(LevelCodecParse, WellFormedLines) {
    // Several cases sit exactly on a limit: 64 letters, three words for three letters, and a line
    // of 13 + 1011 = 1024 bytes. Their partners one step beyond are in the malformed table below.
    const ParseCase cases[] = {
        {"plain", "1;abcd;ab,cd", {"1", "abcd", {"ab", "cd"}}},
        {"double separators", "1;;abcd;;ab,cd", {"1", "abcd", {"ab", "cd"}}},
        {"leading and trailing separators", ";1;abcd;ab,cd;", {"1", "abcd", {"ab", "cd"}}},
        {"fields beyond the third ignored", "1;abcd;ab,cd;extra;more", {"1", "abcd", {"ab", "cd"}}},
        {"word list spaces, empty items, CR LF", "1;abcd; ab,,cd \r", {"1", "abcd", {"ab", "cd"}}},
        {"every trimmed character", "1;abcd;\t\v\f ab,cd\n\r ", {"1", "abcd", {"ab", "cd"}}},
        {"letters and header untouched", " h ; AbCd ;ab", {" h ", " AbCd ", {"ab"}}},
        {"inner spaces stay", "1;abcd;a b,cd", {"1", "abcd", {"a b", "cd"}}},
        {"the largest board", "1;" + std::string(64, 'a') + ";aa", {"1", std::string(64, 'a'), {"aa"}}},
        {"as many words as letters", "1;abc;a,b,c", {"1", "abc", {"a", "b", "c"}}},
        {"the longest line", "1;abcd;ab,cd;" + std::string(1011, 'x'), {"1", "abcd", {"ab", "cd"}}},
    };
    for (const auto& c : cases) {
        DataLevel level;
        EXPECT_TRUE(LevelCodec::parseLine(c.line, level)) << c.name;
        EXPECT_EQ(level, c.expected) << c.name;
    }
}

TEST(LevelCodecParse, MalformedLinesAreRefusedWithOneLogLine) {
    // The three field, word and size rules are each broken on their own: 65 letters, four words
    // for three letters, or 13 + 1012 = 1025 bytes. A list of commas is a present third field that
    // still holds no word.
    const ParseCase cases[] = {
        {"empty", "", {}},
        {"one field", "abcd", {}},
        {"two fields", "1;abcd", {}},
        {"two fields and separators", ";;1;;abcd;;", {}},
        {"word list of commas", "1;abcd;,,,", {}},
        {"word list of whitespace and commas", "1;abcd; , \r", {}},
        {"more letters than the largest board", "1;" + std::string(65, 'a') + ";aa", {}},
        {"more words than letters", "1;abc;a,b,c,a", {}},
        {"a line longer than any level needs", "1;abcd;ab,cd;" + std::string(1012, 'x'), {}},
        {"forty thousand letters", "1;" + std::string(40000, 'a') + ";aaaa", {}},
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        // Starting from filled fields shows that a refusal clears the level, so a caller who
        // reuses one cannot carry on with the previous line's words.
        DataLevel level{"stale", "stale", {"stale"}};
        EXPECT_FALSE(LevelCodec::parseLine(c.line, level)) << c.name;
        EXPECT_EQ(level, DataLevel{}) << c.name;
        EXPECT_EQ(log.count("LevelCodec: "), 1) << c.name;
    }
}

// The records a level file holds, worked out the plain way: split the decoded text at line feeds, each
// line at ';', trim the third field and split it at ','; lines beyond the limits are refused.
std::vector<DataLevel> plainRecords(const std::string& decoded, int& malformed) {
    std::vector<DataLevel> records;
    malformed = 0;
    // Blank lines vanish in this split, so they take up no index among the records.
    for (const std::string& line : LevelCodec::getVectorString(decoded, '\n')) {
        const Strings fields = LevelCodec::getVectorString(line, ';');
        DataLevel level;
        // The field count is tested first, because fields[1] may be read only once it is known to
        // exist.
        if (fields.size() >= 3 && line.size() <= LevelCodec::kMaxLineBytes &&
            fields[1].size() <= LevelCodec::kMaxLetters) {
            // Trimming comes before the split at commas, so " , \r" shrinks to "," and yields no
            // words, whereas spaces next to an inner comma stay part of their words.
            level.wordFinds = LevelCodec::getVectorString(LevelCodec::trim(fields[2]), ',');
            if (level.wordFinds.size() > fields[1].size()) level.wordFinds.clear();
            // An empty word list is the sign of refusal. Header and letters are filled in only
            // past that point, so a refused line equals a default DataLevel.
            if (!level.wordFinds.empty()) {
                level.header = fields[0];
                level.letters = fields[1];
            }
        }
        malformed += level.wordFinds.empty();
        // A malformed line still adds its empty record. Levels are numbered by position, so
        // leaving it out would shift those that follow.
        records.push_back(level);
    }
    return records;
}

// Checks that every way of reading `decoded` (encoded with `padding` after it) gives the plain records,
// and that each logs one line per malformed line.
void expectSameRecords(const std::string& decoded, const std::string& padding, const std::string& name) {
    int malformed = 0;
    const std::vector<DataLevel> expected = plainRecords(decoded, malformed);
    const std::string file = LevelCodec::base64_encode(decoded) + padding;
    {
        engine::LogCapture log;
        std::vector<DataLevel> byLine;
        // It starts with more words than many lines have and is never reset by the test, so
        // leftovers from an earlier, longer line would show as a difference from fresh.
        DataLevel reused{"stale", "stale", {"stale", "stale", "stale"}};  // storage from an earlier line
        for (const std::string& line : LevelCodec::decodeLines(file)) {
            DataLevel fresh;
            const bool parsed = LevelCodec::parseLine(line, fresh);
            EXPECT_EQ(parsed, !fresh.wordFinds.empty()) << name;
            EXPECT_EQ(LevelCodec::parseLine(line, reused), parsed) << name;
            EXPECT_EQ(reused, fresh) << name << ": " << line;
            byLine.push_back(fresh);
        }
        EXPECT_EQ(byLine, expected) << name;
        // Each line is parsed twice above, once into fresh and once into reused, hence two log
        // lines per malformed line.
        EXPECT_EQ(log.count("LevelCodec: "), 2 * malformed) << name;
    }
    {
        engine::LogCapture log;
        EXPECT_EQ(LevelCodec::parseFile(file), expected) << name;
        EXPECT_EQ(log.count("LevelCodec: "), malformed) << name;
    }
    // Small blocks put block ends everywhere: inside groups of lines, fields and words, and at the stop.
    for (size_t block : {LevelCodec::kDecodeBlock, size_t{1}, size_t{8}, size_t{36}, size_t{100}}) {
        engine::LogCapture log;
        std::vector<DataLevel> visited;
        const size_t count = LevelCodec::forEachLevel(
            file,
            [&](size_t index, const DataLevel& level) {
                // The index has to rise by one per call, malformed lines included, just as the
                // records do in plainRecords.
                EXPECT_EQ(index, visited.size()) << name;
                visited.push_back(level);
            },
            block);
        EXPECT_EQ(count, expected.size()) << name << ", block " << block;
        EXPECT_EQ(visited, expected) << name << ", block " << block;
        EXPECT_EQ(log.count("LevelCodec: "), malformed) << name << ", block " << block;
    }
}

TEST(LevelCodecWholeFile, EveryPathGivesThePlainRecords) {
    const std::string longList =
        "ab,cdefghijklmnopqrstuvwxyz,,abcdefghijklmnopqrstuvwxyz,abcdefghijklmno,pqrstuvwxyz"
        ",abcdefghij,,klmnopqrstuvwxyz,abcdefghijklmnopqrstuvwxyz,,z";
    // Twenty letters are enough even for the doubled list: it has nine words per copy, and the
    // joint merges "z" and "ab" into "zab", which makes 17. With fewer letters than words the
    // lines would be refused and the word splitting would go untested.
    const std::string letters = "abcdefghijklmnopqrst";  // a tile for each of the words above
    struct Case {
        const char* name;
        std::string decoded;
        std::string padding;
    };
    // In the case about limits, only the first of four lines is accepted. The last has 5 + 1020 =
    // 1025 bytes but a single word and two letters, so its length alone is what refuses it.
    const Case cases[] = {
        {"empty file", "", ""},
        {"one line, no line feed", "1;abcd;ab,cd", ""},
        {"padding of one and two characters", "1;abcd;ab,cd\n2;efgh;ef,gh", "="},
        {"padding after a whole group", "1;abc;a,bc\n", "=="},
        {"text after the padding", "1;abcd;ab,cd\n2;ef", "==MztnaGlqO2doLGlq"},
        {"text after a line feed", "1;abcd;ab,cd\n2;efgh;ef,gh", "\nMztnaGlqO2doLGlq"},
        {"empty lines keep no place", "\n\n1;abcd;ab,cd\n\n\n2;efgh;efgh\n\n", ""},
        {"missing fields keep their place", "1;abcd\n;;\n2;efgh;ef,gh\nabcd\n3;ijkl;,,,\n4;mnop; , \r", ""},
        {"trailing whitespace and CR LF", "1;abcd; ab,cd \r\n2;efgh;\tef,gh\v\f\r\n", ""},
        {"separators doubled, leading, trailing", ";;1;;abcd;;ab,,cd;;x;\n,;,;,\n", ""},
        {"inner spaces and bytes kept", " h ; Ab\0Cd ;a b,c\0d,\x80\xff\n", ""},
        {"words across the 64-byte blocks",
         "1;" + letters + ";" + longList + "\n2;" + letters + ";," + longList + longList + ",", ""},
        {"a comma at every block edge",
         "1;abc;" + std::string(63, 'a') + "," + std::string(63, 'b') + ",," + std::string(64, 'c') + ",",
         ""},
        {"lines at and beyond the limits",
         "1;" + std::string(64, 'a') + ";a\n2;" + std::string(65, 'a') + ";a\n3;ab;a,b,c\n4;ab;" +
             std::string(1020, 'x'),
         ""},
        {"a word exactly one block long", "1;ab;" + std::string(64, 'w') + "\n2;ab;," + std::string(64, 'w'),
         ""},
    };
    for (const auto& c : cases) expectSameRecords(c.decoded, c.padding, c.name);
}

TEST(LevelCodecWholeFile, StopsWhereTheBase64TextStops) {
    // 26 bytes leave two over after whole groups, so the first text ends in "=" and reading stops
    // there, which keeps level 3 out of the result.
    const std::string file = LevelCodec::base64_encode("1;abcd;ab,cd\n2;efgh;ef,gh\n") + "\n" +
                             LevelCodec::base64_encode("3;ijkl;ij,kl\n");
    const std::vector<DataLevel> expected = {{"1", "abcd", {"ab", "cd"}}, {"2", "efgh", {"ef", "gh"}}};
    EXPECT_EQ(LevelCodec::parseFile(file), expected);
    EXPECT_EQ(LevelCodec::forEachLevel(file, [](size_t, const DataLevel&) {}), 2u);
}

TEST(LevelCodecWholeFile, RandomTextsOfSeparatorsAndLetters) {
    // Short random texts over the bytes the parser treats specially find the corner cases no table lists.
    std::mt19937 random(42);
    // Semicolon and comma are listed twice to double their odds, which makes lines with three
    // fields and several words common enough to matter.
    const char bytes[] = {'a', 'b', ';', ';', ',', ',', '\n', '\r', ' ', '\t', '\0'};
    engine::LogCapture quiet;
    for (int round = 0; round < 300; ++round) {
        std::string decoded;
        const size_t length = random() % 200;
        for (size_t i = 0; i < length; ++i) decoded.push_back(bytes[random() % sizeof bytes]);
        // The round number in the name, together with the fixed seed, is enough to find a failing
        // text again.
        expectSameRecords(decoded, "", "random text " + std::to_string(round));
    }
}

TEST(LevelCodecParse, FormatLineRoundTrips) {
    // The round trip holds because no field contains a separator; a ';' or ',' inside a word would
    // be split when the line is read back.
    const DataLevel level{"7", "abcdefghi", {"abc", "def", "ghi"}};
    EXPECT_EQ(LevelCodec::formatLine(level), "7;abcdefghi;abc,def,ghi");
    DataLevel back;
    ASSERT_TRUE(LevelCodec::parseLine(LevelCodec::formatLine(level), back));
    EXPECT_EQ(back, level);
}

TEST(LevelCodecTrim, RemovesOnlyTheWhitespaceSet) {
    // The space between "b" and "c" survives because trimming works on the two ends only; a text
    // of nothing but whitespace becomes empty.
    EXPECT_EQ(LevelCodec::trim(" \t\n\v\f\rab c\r\n"), "ab c");
    EXPECT_EQ(LevelCodec::trim("\r\n"), "");
    EXPECT_EQ(LevelCodec::trim("_a_"), "_a_");
}

}  // namespace
