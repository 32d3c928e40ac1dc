#include "engine/base/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// The strict reader of property lists' <data>.
TEST(Base64Test, StrictDecoding) {
    struct Case {
        std::string text;
        bool ok;
        std::string bytes;
    };
    const std::string line = base64::encode(std::string(48, 'q'));  // 64 characters: the vector path
    const std::vector<Case> cases = {
        {"", true, ""},
        {"QQ==", true, "A"},
        {"QUI=", true, "AB"},
        {"QUJD", true, "ABC"},
        {"QUJD\n RA==", true, "ABCD"},
        {"QUI", true, "AB"},  // unpadded
        {"/+8=", true, "\xff\xef"},
        {"\tQ Q\r\n= =\n", true, "A"},  // whitespace anywhere
        {line + "\n" + line, true, std::string(96, 'q')},
        {"Q", false, ""},
        {"QQ=", false, ""},
        {"QQ===", false, ""},
        {"Q-==", false, ""},
        {"QQ==QQ==", false, ""},  // data after the padding
        {"=", false, ""},
        {"QUJD=", false, ""},
        {line + "*" + line, false, ""},  // a stray character inside a long text
        {line.substr(0, 40) + "." + line.substr(41), false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(base64::decode(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

}  // namespace
