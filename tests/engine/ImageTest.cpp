/*
 * Checks how Image turns PNG files, byte buffers and raw pixels into four bytes per pixel, and how
 * it turns down input it cannot use. The file-based tests take a fixture through dataPath, in
 * places alter its bytes, then compare getData() or count the captured "Image: " log lines. A
 * LogCapture has to exist before the calls it counts, so it is created just ahead of them. Alpha
 * handling links the later tests: decoding gives straight colour unless premultiplying is asked
 * for, and saving turns premultiplied pixels back to straight ones.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "RenderTestSupport.h"
#include "engine/render/Image.h"
#include "engine/testing/LogCapture.h"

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
        // The pixel compared is the second of the first row; in a narrower image it would lie in
        // the next row or past the end of the data.
        ASSERT_GE(img.getWidth(), 2);
        const uint8_t* p = img.getData() + 4;
        EXPECT_EQ(p[0], c.r) << c.file;
        EXPECT_EQ(p[1], c.g) << c.file;
        EXPECT_EQ(p[2], c.b) << c.file;
        EXPECT_EQ(p[3], c.a) << c.file;
        // Colours stay straight: the palette pixel keeps blue 255 beside alpha 77, where a
        // premultiplied one would hold 77.
        EXPECT_FALSE(img.hasPremultipliedAlpha());
    }
}

TEST(ImageTest, BadInputLogsOnceAndFails) {
    const char* files[] = {"truncated.png", "not_a_png.png", "does_not_exist.png", "bad.plist"};
    for (const char* f : files) {
        // A new capture for each file, so the expected count of 1 belongs to that file alone.
        LogCapture logs;
        Image img;
        EXPECT_FALSE(img.initWithImageFile(dataPath(f))) << f;
        EXPECT_TRUE(img.isEmpty());
        EXPECT_EQ(logs.count("Image: "), 1) << f;
    }
    // Both buffer failures share this capture, one line for the null buffer and one for the bare
    // signature, hence the count of 2.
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
    // The width sits at bytes 16 to 19, big-endian, after the 8-byte signature and the IHDR
    // chunk's 4-byte length and 4-byte type. The bytes written below give 0x000186a0 = 65536 + 134
    // · 256 + 160 = 100000.
    ASSERT_GT(bytes.size(), 24u);
    bytes[16] = 0, bytes[17] = 0x01, bytes[18] = 0x86,
    bytes[19] = 0xa0;  // width = 100000 (CRC now wrong too)
    LogCapture logs;
    Image img;
    EXPECT_FALSE(img.initWithImageData(bytes.data(), bytes.size()));
    EXPECT_EQ(logs.count("Image: "), 1);
}

// A 53-byte file whose sPLT chunk announces 1.9 GB: libpng zeroed a buffer that size before finding the
// file cut short (the game's peak memory went from 50 MB to 1.9 GB). Skipped unread, it costs nothing.
TEST(ImageTest, AnAncillaryChunkAnnouncingGigabytesIsNotAllocated) {
    std::ifstream in(dataPath("grey1.png"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // 33 bytes are the 8-byte signature plus the 25-byte IHDR chunk: length 4, type 4, data 13,
    // CRC 4. The header stays intact, so decoding gets as far as the chunk appended below.
    ASSERT_GT(bytes.size(), 33u);
    bytes.resize(33);  // signature and IHDR
    // The first four bytes are the chunk's big-endian length, 0x73737373 = 1936946035. These 16
    // bytes bring the file to 49, and the resize below adds four filler bytes to reach 53.
    const uint8_t splt[] = {0x73, 0x73, 0x73, 0x73, 's', 'P', 'L', 'T', 'p', 'a', 'l', 0, 8, 1, 2, 3};
    bytes.insert(bytes.end(), std::begin(splt), std::end(splt));
    bytes.resize(53, 0x73);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    LogCapture logs;
    Image img;
    EXPECT_FALSE(img.initWithImageData(bytes.data(), bytes.size()));
    EXPECT_EQ(logs.count("Image: "), 1);
    getrusage(RUSAGE_SELF, &after);
    // On Linux ru_maxrss is a high-water mark in KiB, so the difference is how far the decode
    // raised the peak; the limit of 64 · 1024 is 64 MiB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KiB of peak memory for a 53-byte file";
}

TEST(ImageTest, SaveRoundTripsAndUndoesPremultiplication) {
    Image img;
    // The half-covered pixel shows the conversion back to straight colour; the opaque one must
    // come through unchanged.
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
    // 199 comes back as (199 · 128 + 127) / 255 = 100. Had the second call multiplied again, this
    // would be 50.
    EXPECT_EQ(back.getData()[0], 100);

    LogCapture logs;
    EXPECT_FALSE(img.saveToFile("/nonexistent-folder/x.png"));
    EXPECT_EQ(logs.count("Image: "), 1);
}

TEST(ImageTest, PremultiplyingWhileDecodingGivesThePixelsOfPremultiplyingAfter) {
    // Plain rows and interlaced passes, opaque, clear and partly covered pixels.
    const char* files[] = {"interlaced.png", "trimmed_source.png", "sheet_rotated.png",
                           "greyalpha.png",  "palette.png",        "rgb16.png"};
    for (const char* f : files) {
        std::ifstream in(dataPath(f), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        Image after, during;
        ASSERT_TRUE(after.initWithImageData(bytes.data(), bytes.size())) << f;
        ASSERT_TRUE(during.initWithImageData(bytes.data(), bytes.size(), nullptr, {.premultiply = true}))
            << f;
        EXPECT_FALSE(after.hasPremultipliedAlpha());
        EXPECT_TRUE(during.hasPremultipliedAlpha());
        after.premultiplyAlpha();
        // std::equal below is given no end for its second range, so the lengths must match before
        // it runs.
        ASSERT_EQ(during.getDataLen(), after.getDataLen()) << f;
        EXPECT_TRUE(std::equal(during.getData(), during.getData() + during.getDataLen(), after.getData()))
            << f;
    }
    Image interlaced;
    ASSERT_TRUE(interlaced.initWithImageFile(dataPath("interlaced.png")));
    // The image is 5 pixels wide: row 2, column 3 is pixel 13, at byte 52. It was decoded without
    // the premultiply option, so the expected values are straight.
    const uint8_t* p = interlaced.getData() + (2 * 5 + 3) * 4;  // (3, 2): 130, 105, 200, 195
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{130, 105, 200, 195}));
}

TEST(ImageTest, PremultiplyPixelsAgreesWithTheFormulaOnEveryMixOfNeighbours) {
    // Pixels are taken in pairs where they can be: every pairing of clear, opaque and partial pixels,
    // with colour left in clear pixels, and an odd count so the last one stands alone.
    const uint8_t kinds[][4] = {{90, 20, 250, 0}, {200, 100, 7, 255}, {255, 128, 1, 128}, {3, 250, 77, 1}};
    // Four kinds paired with four kinds give 32 pixels, and the lone one added after the loops
    // makes 33.
    std::vector<uint8_t> pixels;
    for (const auto& first : kinds)
        for (const auto& second : kinds) {
            pixels.insert(pixels.end(), first, first + 4);
            pixels.insert(pixels.end(), second, second + 4);
        }
    pixels.insert(pixels.end(), kinds[2], kinds[2] + 4);
    // The reference is worked out one channel at a time, leaving alpha alone. (255, 128, 1, 128)
    // becomes (128, 64, 1, 128): adding 127 before dividing rounds to nearest, so the 1 survives
    // as 255 / 255. Colour under alpha 0 becomes 127 / 255 = 0, and opaque colour is unchanged.
    std::vector<uint8_t> expected = pixels;
    for (size_t i = 0; i < expected.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            expected[i + c] = static_cast<uint8_t>((expected[i + c] * expected[i + 3] + 127) / 255);
    Image::premultiplyPixels(pixels.data(), pixels.size() / 4);
    EXPECT_EQ(pixels, expected);
}

TEST(ImageTest, ACancelledDecodeFailsQuietlyAndLeavesNoPixels) {
    std::ifstream in(dataPath("trimmed_source.png"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Set before decoding starts, so the result does not depend on timing between threads.
    std::atomic<bool> cancel{true};
    LogCapture logs;
    Image img;
    std::string error;
    EXPECT_FALSE(img.initWithImageData(bytes.data(), bytes.size(), &error, {.cancel = &cancel}));
    EXPECT_TRUE(img.isEmpty());
    EXPECT_NE(error.find("decoding cancelled"), std::string::npos) << error;
    EXPECT_EQ(logs.count("Image: "), 0);  // the error went to the caller
    // The same Image and bytes are used again: a cancelled decode must not stop a later one from
    // succeeding.
    cancel = false;
    EXPECT_TRUE(img.initWithImageData(bytes.data(), bytes.size(), &error, {.cancel = &cancel}));
}
