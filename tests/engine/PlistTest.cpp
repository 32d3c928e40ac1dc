/*
 * Feeds property-list text to PlistParser, directly and through FileUtils, and compares the
 * resulting Value trees or the logged complaints with what is expected. One sample document serves
 * the direct parse, the file and memory comparison and, cut short, a malformed case. FileUtils is
 * a shared singleton, so the tests that use it destroy it at the end and leave no configured paths
 * to the next one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "PlatformTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlistParser.h"
#include "engine/testing/LogCapture.h"

using namespace engine;
using engine::fixtures::TempDir;

namespace {

// Must stay in step with the table in the first test, which lists the top-level keys except
// "nested". Whitespace counts here: the line break inside "multiline" and the two blanks in
// "spaces" are part of the values, while those around -7 and inside the base64 are to be ignored.
// The "big" integer is 2^53 + 1, which a double would round to 9007199254740992, so it shows that
// integers don't pass through floating point.
const char* kEveryKind = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- a comment the reader skips -->
<dict>
    <key>title</key><string>Tom &amp; Jerry &lt;3 &quot;quotes&quot; &apos;apos&apos;</string>
    <key>refs</key><string>&#x41;&#66;&#233;&#x1F600;</string>
    <key>utf8</key><string>Grüße, 日本語</string>
    <key>cdata</key><string><![CDATA[<not markup> & raw]]></string>
    <key>spaces</key><string>  </string>
    <key>multiline</key><string>line one
line two</string>
    <key>empty</key><string/>
    <key>emptyPair</key><string></string>
    <key>count</key><integer>42</integer>
    <key>negative</key><integer> -7 </integer>
    <key>big</key><integer>9007199254740993</integer>
    <key>ratio</key><real>1.5e3</real>
    <key>small</key><real>-0.25</real>
    <key>yes</key><true/>
    <key>no</key><false/>
    <key>when</key><date>2024-02-29T12:00:00Z</date>
    <key>blob</key><data>
        SGVsbG8A
        V29ybGQ=
    </data>
    <key>emptyDict</key><dict/>
    <key>emptyArray</key><array></array>
    <key>nested</key>
    <dict>
        <key>list</key>
        <array>
            <integer>1</integer>
            <string>two</string>
            <dict><key>three</key><real>3</real></dict>
            <array><true/><array/></array>
        </array>
    </dict>
    <key>dup</key><string>first</string>
    <key>dup</key><string>last</string>
    <key></key><string>empty key</string>
</dict>
</plist>
)";

// Parses without FileUtils, so a failure here points at the parser and prints its own error text.
TEST(PlistTest, ReadsEveryKindNestingAndEntities) {
    Value root;
    std::string error;
    ASSERT_TRUE(PlistParser::parse(kEveryKind, std::strlen(kEveryKind), root, &error)) << error;
    ASSERT_EQ(root.getType(), Value::Type::MAP);
    const ValueMap& m = root.asValueMap();

    struct Expected {
        const char* key;
        Value value;
    };
    // Strings are spelled as UTF-8 bytes: reference 233 becomes c3 a9 and 1F600 becomes f0 9f 98
    // 80. The "utf8" literal is split before its "e", which would otherwise be read as another hex
    // digit of \x9f. "blob" needs the explicit length 11, because its two base64 lines decode to
    // "Hello", a zero byte and "World", and a plain literal would end at the zero. For the
    // repeated key "dup" the later value wins.
    const Expected table[] = {
        {"title", Value("Tom & Jerry <3 \"quotes\" 'apos'")},
        {"refs", Value("AB\xc3\xa9\xf0\x9f\x98\x80")},
        {"utf8", Value("Gr\xc3\xbc\xc3\x9f"
                       "e, \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e")},
        {"cdata", Value("<not markup> & raw")},
        {"spaces", Value("  ")},
        {"multiline", Value("line one\nline two")},
        {"empty", Value("")},
        {"emptyPair", Value("")},
        {"count", Value(42)},
        {"negative", Value(-7)},
        {"big", Value(int64_t{9007199254740993})},
        {"ratio", Value(1500.0)},
        {"small", Value(-0.25)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"when", Value("2024-02-29T12:00:00Z")},
        {"blob", Value(std::string("Hello\0World", 11))},
        {"emptyDict", Value(ValueMap{})},
        {"emptyArray", Value(ValueVector{})},
        {"dup", Value("last")},
        {"", Value("empty key")},
    };
    // Uses find instead of at(), so a missing key fails with its name instead of an exception.
    for (const auto& e : table) {
        auto it = m.find(e.key);
        ASSERT_NE(it, m.end()) << e.key;
        EXPECT_EQ(it->second, e.value) << e.key << ": " << it->second.description();
    }

    // Built from the inside out to mirror the "nested" entry; inner is the array holding true and
    // an empty array.
    ValueVector inner{Value(true), Value(ValueVector{})};
    ValueMap three{{"three", Value(3.0)}};
    ValueVector list{Value(1), Value("two"), Value(three), Value(inner)};
    EXPECT_EQ(m.at("nested"), Value(ValueMap{{"list", Value(list)}})) << m.at("nested").description();
    // The extra one is "nested", checked above. With 21 table rows the map must hold 22 keys, so
    // an unexpected key fails too.
    EXPECT_EQ(m.size(), std::size(table) + 1);
}

TEST(PlistTest, FileAndMemoryReadersAgreeAndCheckTheRoot) {
    TempDir dir;
    // Drops any instance left by an earlier test, so the paths set below apply to a new one.
    FileUtils::destroyInstance();
    FileUtils* fu = FileUtils::getInstance();
    fu->setResourceRoot(dir.path());
    fu->setWritablePath(dir / "data");
    fixtures::writeFile(dir / "tutorial.xml", kEveryKind);
    fixtures::writeFile(dir / "list.plist",
                        "<plist><array><string>a</string><integer>2</integer></array></plist>");

    ValueMap fromFile = fu->getValueMapFromFile("tutorial.xml");
    EXPECT_EQ(fromFile.at("count"), Value(42));
    EXPECT_EQ(fromFile, fu->getValueMapFromData(kEveryKind, std::strlen(kEveryKind)));
    EXPECT_EQ(fu->getValueVectorFromFile("list.plist"), (ValueVector{Value("a"), Value(2)}));

    // Capture starts after the successful reads. Each of the next three calls fails in its own
    // way: a well-formed file with an array root, one with a dictionary root, and a file that
    // doesn't exist.
    LogCapture logs;
    EXPECT_TRUE(fu->getValueMapFromFile("list.plist").empty());
    EXPECT_TRUE(fu->getValueVectorFromFile("tutorial.xml").empty());
    EXPECT_TRUE(fu->getValueMapFromFile("missing.xml").empty());
    EXPECT_EQ(logs.count("is not a dictionary"), 1);
    EXPECT_EQ(logs.count("is not an array"), 1);
    EXPECT_EQ(logs.count("not found \"missing.xml\""), 1);
    FileUtils::destroyInstance();
}

TEST(PlistTest, MalformedInputGivesAnEmptyMapAndOneLogLine) {
    // The tags balance, so nesting beyond kMaxDepth is the only thing wrong with this input.
    std::string deep;
    for (int i = 0; i < PlistParser::kMaxDepth + 10; ++i) deep += "<array>";
    for (int i = 0; i < PlistParser::kMaxDepth + 10; ++i) deep += "</array>";
    // Each entry pairs a label for failure messages with its input. The truncated case stops after
    // 400 bytes, inside the outer dict, so the closing tags are missing. The overflow case has
    // twenty nines, beyond the 64-bit maximum of about 9.22e18.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty input", ""},
        {"not XML", "hello, world"},
        {"unclosed element", "<plist><dict><key>a</key><string>x</dict></plist>"},
        {"mismatched end tag", "<plist><dict></array></plist>"},
        {"truncated", std::string(kEveryKind).substr(0, 400)},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"value without key", "<plist><dict><string>x</string></dict></plist>"},
        {"unknown element", "<plist><dict><key>a</key><color>red</color></dict></plist>"},
        {"element inside a string", "<plist><dict><key>a</key><string>x<b/>y</string></dict></plist>"},
        {"stray text in dict", "<plist><dict>oops<key>a</key><true/></dict></plist>"},
        {"bad integer", "<plist><dict><key>a</key><integer>12x</integer></dict></plist>"},
        {"empty integer", "<plist><dict><key>a</key><integer></integer></dict></plist>"},
        {"integer overflow",
         "<plist><dict><key>a</key><integer>99999999999999999999</integer></dict></plist>"},
        {"bad real", "<plist><dict><key>a</key><real>1.5.2</real></dict></plist>"},
        {"bad base64", "<plist><dict><key>a</key><data>@@@@</data></dict></plist>"},
        {"base64 after padding", "<plist><dict><key>a</key><data>QQ==QQ==</data></dict></plist>"},
        {"text in true", "<plist><dict><key>a</key><true>no</true></dict></plist>"},
        {"two roots in plist", "<plist><dict/><dict/></plist>"},
        {"empty plist", "<plist></plist>"},
        {"nesting too deep", "<plist><dict><key>a</key>" + deep + "</dict></plist>"},
        {"junk after the root", "<plist><dict/></plist>x<"},
    };
    for (const auto& [what, text] : cases) {
        // A new capture for each case keeps the count of one line from including earlier cases.
        LogCapture logs;
        ValueMap m = FileUtils::getInstance()->getValueMapFromData(text.data(), text.size());
        EXPECT_TRUE(m.empty()) << what;
        EXPECT_EQ(logs.lines().size(), 1u) << what;
        EXPECT_TRUE(logs.contains("FileUtils: malformed property list")) << what;
    }
    FileUtils::destroyInstance();
}

// Refusing the document and parsing it without expansion both pass; only the resulting string is
// restricted.
TEST(PlistTest, DeclaredEntitiesAreNeverExpanded) {
    // The "billion laughs": entity declarations must not be expanded (and must not blow up).
    std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
        "<plist><dict><key>a</key><string>&lol3;</string></dict></plist>";
    Value root;
    if (PlistParser::parse(laughs.data(), laughs.size(), root)) {
        // Full expansion would give 10 x 10 x 3 = 300 characters. The limit of 16 still admits an
        // empty string or the six characters of the reference itself.
        EXPECT_LT(root.asValueMap().at("a").asString().size(), 16u);
    }
    // An external entity must never read a file.
    std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<plist><dict><key>a</key><string>&x;</string></dict></plist>";
    if (PlistParser::parse(external.data(), external.size(), root)) {
        // Looks for "root:", the usual start of the first passwd entry, as the sign that the
        // file's content was pulled in.
        EXPECT_EQ(root.asValueMap().at("a").asString().find("root:"), std::string::npos);
    }
}

}  // namespace
