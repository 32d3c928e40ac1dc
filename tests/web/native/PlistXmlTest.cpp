// The web build's property-list reader against the desktop one (pugixml): the same values for the game's
// files and for the awkward corners of XML, the same refusals, and no recursion over hostile nesting.
#include "engine/platform/web/PlistXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/PlistParser.h"

using namespace engine;

namespace {

// Takes the desktop reader as the reference: no expected value is written down, so a change in its
// behaviour changes what is asked of the web reader too. Values are compared after refusals as
// well, and a refused text must leave a null value and a message. The wording of the two messages
// may differ. A failed ASSERT leaves only this helper, so callers go on with their next case.
void expectSameAsDesktop(const std::string& xml, const std::string& what) {
    Value desktop, web;
    std::string desktopError, webError;
    bool desktopOk = PlistParser::parse(xml.data(), xml.size(), desktop, &desktopError);
    bool webOk = web::parsePlistXml(xml.data(), xml.size(), web, &webError);
    ASSERT_EQ(webOk, desktopOk) << what << "\n  desktop: " << desktopError << "\n  web: " << webError;
    EXPECT_TRUE(web == desktop) << what;
    if (!webOk) {
        EXPECT_FALSE(webError.empty()) << what;
        EXPECT_TRUE(web.isNull()) << what;
    }
}

// Wraps a body in the usual declaration and root element. Cases about the root, or about what
// stands before it, spell out their text or add to this one.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

}  // namespace

TEST(PlistXml, ReadsTheGameFilesAsTheDesktopReaderDoes) {
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(GLYPHMAZE_RES_DIR)) {
        auto ext = e.path().extension();
        if (ext != ".plist" && ext != ".xml") continue;
        // Binary mode, so that line ends and any byte order mark reach both readers as they are on
        // disk.
        std::ifstream in(e.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        expectSameAsDesktop(text, e.path().filename().string());
        ++files;
    }
    // A lower bound, so that a wrong or empty folder fails and does not pass for having compared
    // nothing.
    EXPECT_GE(files, 6);
}

TEST(PlistXml, AgreesWithTheDesktopReaderOnTheCorners) {
    // The names only label failures. Whether a text is accepted is not stated per case but taken
    // from the desktop reader, so a case both readers come to accept or refuse together still
    // passes.
    const std::pair<const char*, std::string> cases[] = {
        {"every value kind",
         plist(
             "<dict><key>s</key><string>a</string><key>i</key><integer> -42 </integer><key>r</key><real>2.5e3"
             "</real><key>t</key><true/><key>f</key><false></false><key>d</key><date>2020-01-01T00:00:00Z</"
             "date>"
             "<key>b</key><data>aGVs "
             "bG8=</data><key>a</key><array><integer>1</integer><array/></array></dict>")},
        {"entities and references",
         plist("<string>&lt;&gt;&amp;&quot;&apos; &#65;&#x42;&#x1F600; &unknown; & x</string>")},
        {"CDATA beside text", plist("<string>a<![CDATA[<b>&amp;]]>c</string>")},
        {"comments and a PI inside", plist("<array><!-- c --><?pi x?><string>x<!-- y -->z</string></array>")},
        {"whitespace alone is kept", plist("<string>  \t </string>")},
        {"whitespace around a child", plist("<dict>\n  <key> k </key>\n  <string> v </string>\n</dict>")},
        {"CRLF line ends", plist("<string>a\r\nb\rc</string>")},
        {"a DOCTYPE with a subset",
         "<!DOCTYPE plist [ <!ENTITY x \"y\"> <!ELEMENT a (b)> ]>" + plist("<string>&x;</string>")},
        {"attributes", plist("<dict a='1' b = \"2\"><key x=\"y\">k</key><string/></dict>")},
        {"a bare dict root", "<dict><key>k</key><integer>1</integer></dict>"},
        {"a UTF-8 BOM", "\xEF\xBB\xBF" + plist("<string>\xC3\xA9</string>")},
        {"a repeated key keeps the last",
         plist("<dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict>")},
        {"empty containers", plist("<dict><key>a</key><array></array><key>d</key><dict/></dict>")},
        // Refused by both.
        {"mismatched tags", plist("<dict><key>k</key><string>v</dict></string>")},
        {"unclosed element", "<plist><dict>"},
        {"unknown element", plist("<set/>")},
        {"bad integer", plist("<integer>12a</integer>")},
        {"integer out of range", plist("<integer>99999999999999999999</integer>")},
        {"bad real", plist("<real>x</real>")},
        {"key without a value", plist("<dict><key>k</key></dict>")},
        {"value where a key goes", plist("<dict><string>k</string><string>v</string></dict>")},
        {"stray text in a container", plist("<array>text<string/></array>")},
        {"an element inside a string", plist("<string>a<b/>c</string>")},
        {"text inside true", plist("<true>yes</true>")},
        {"two values in plist", plist("<string/><string/>")},
        {"bad Base64", plist("<data>a*b=</data>")},
        {"unterminated comment", plist("<string/><!-- never")},
        {"unterminated CDATA", plist("<string><![CDATA[x</string>")},
        {"unquoted attribute", "<plist version=1.0><string/></plist>"},
        {"no root", "<?xml version=\"1.0\"?>"},
    };
    for (const auto& [what, xml] : cases) expectSameAsDesktop(xml, what);
}

TEST(PlistXml, RefusesDeepNestingWithoutRecursingOverIt) {
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<array>";
    for (int i = 0; i < 300; ++i) deep += "</array>";
    // Goes through both readers, so any limit on depth must have the same effect on these 300
    // levels in each.
    expectSameAsDesktop(deep, "300 levels");

    // Far deeper than any stack would take recursively: still a clean refusal.
    std::string hostile;
    // 200000 pairs of 7 and 8 bytes make a text of 3 MB. The tags are balanced, so depth is the
    // only reason to refuse it. Only the web reader gets it, and the message is checked, since a
    // refusal for another reason would prove nothing about depth.
    for (int i = 0; i < 200000; ++i) hostile += "<array>";
    for (int i = 0; i < 200000; ++i) hostile += "</array>";
    Value v;
    std::string error;
    EXPECT_FALSE(web::parsePlistXml(hostile.data(), hostile.size(), v, &error));
    EXPECT_NE(error.find("nesting too deep"), std::string::npos) << error;
}

TEST(PlistXml, EmptyOrMissingInputIsAnError) {
    // Starts with a value that is not null, so the isNull check below shows that the reader clears
    // its output when it fails.
    Value v(1);
    std::string error;
    // A null pointer goes with length 0 here; the message tells this case from malformed XML.
    EXPECT_FALSE(web::parsePlistXml(nullptr, 0, v, &error));
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(error, "empty input");
    // The shortest broken tag: the reader must notice the end of the input right after the
    // bracket.
    EXPECT_FALSE(web::parsePlistXml("<", 1, v, &error));
}
