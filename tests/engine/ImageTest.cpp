#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "RenderTestSupport.h"
#include "engine/base/Log.h"
#include "engine/render/Image.h"

using namespace engine;
using rendertest::dataPath;

TEST(ImageTest, DecodesEveryColourTypeToRgba8) {
    struct Case {
        const char* file;
        int r, g, b, a;  // pixel (1, 0)
    } cases[] = {
        {"grey1.png", 255, 255, 255, 255},  {"greyalpha.png", 200, 200, 200, 100},
        {"palette.png", 0, 0, 255, 77},     {"rgb16.png", 18, 128, 255, 255},
        {"trimmed_source.png", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Image img;
        ASSERT_TRUE(img.initWithImageFile(dataPath(c.file))) << c.file;
        ASSERT_GE(img.getWidth(), 2);
        const uint8_t* p = img.getData() + 4;
        EXPECT_EQ(p[0], c.r) << c.file;
        EXPECT_EQ(p[1], c.g) << c.file;
        EXPECT_EQ(p[2], c.b) << c.file;
        EXPECT_EQ(p[3], c.a) << c.file;
        EXPECT_FALSE(img.hasPremultipliedAlpha());
    }
}

TEST(ImageTest, BadInputLogsOnceAndFails) {
    const char* files[] = {"truncated.png", "not_a_png.png", "does_not_exist.png", "bad.plist"};
    for (const char* f : files) {
        LogCapture logs;
        Image img;
        EXPECT_FALSE(img.initWithImageFile(dataPath(f))) << f;
        EXPECT_TRUE(img.isEmpty());
        EXPECT_EQ(logs.count("Image: "), 1) << f;
    }
    LogCapture logs;
    Image img;
    EXPECT_FALSE(img.initWithImageData(nullptr, 0));
    const uint8_t sig[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_FALSE(img.initWithImageData(sig, sizeof sig));  // signature only
    EXPECT_EQ(logs.count("Image: "), 2);
}

TEST(ImageTest, RefusesHugeDimensions) {
    // A valid header announcing 100000 × 1 pixels: refused by the dimension cap before any allocation.
    std::ifstream in(dataPath("grey1.png"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 24u);
    bytes[16] = 0, bytes[17] = 0x01, bytes[18] = 0x86,
    bytes[19] = 0xa0;  // width = 100000 (CRC now wrong too)
    LogCapture logs;
    Image img;
    EXPECT_FALSE(img.initWithImageData(bytes.data(), bytes.size()));
    EXPECT_EQ(logs.count("Image: "), 1);
}

TEST(ImageTest, SaveRoundTripsAndUndoesPremultiplication) {
    Image img;
    ASSERT_TRUE(img.initWithRawData({100, 50, 0, 128, 10, 20, 30, 255}, 2, 1, /*premultiplied=*/true));
    std::string path = rendertest::failurePath("image_roundtrip.png");
    ASSERT_TRUE(img.saveToFile(path));
    Image back;
    ASSERT_TRUE(back.initWithImageFile(path));
    ASSERT_EQ(back.getWidth(), 2);
    EXPECT_EQ(back.getData()[0], 199);  // 100 · 255 / 128
    EXPECT_EQ(back.getData()[3], 128);
    EXPECT_EQ(back.getData()[4], 10);

    back.premultiplyAlpha();
    back.premultiplyAlpha();  // a second call changes nothing
    EXPECT_EQ(back.getData()[0], 100);

    LogCapture logs;
    EXPECT_FALSE(img.saveToFile("/nonexistent-folder/x.png"));
    EXPECT_EQ(logs.count("Image: "), 1);
}
