// The web build's PNG codec against libpng: the same pixels for every file libpng reads, files of every
// colour type and depth, and safe failure on damaged input.
#include "engine/render/web/PngCodec.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/render/Image.h"

using namespace engine;

namespace {

struct Written {
    std::vector<uint8_t> bytes;
};

// The callback libpng writes through. It is called many times with pieces of the file in order, so
// each piece is appended; the io pointer is the one given to png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* w = static_cast<Written*>(png_get_io_ptr(png));
    w->bytes.insert(w->bytes.end(), data, data + n);
}

// Filled in by position in the tests below, so the order of the fields matters, and key has to be
// given wherever stored is.
struct Spec {
    // The numbers of the PNG format: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA.
    int colorType;
    int depth;
    bool interlace;
    bool trns;
    uint8_t key = 1;      // the transparent sample of grey and RGB images, and the value of the rows' runs
    bool stored = false;  // image data in stored (uncompressed) deflate blocks, as the web build ships it
};

// A PNG written by libpng itself with pseudo-random samples (seeded, so a failure repeats).
std::vector<uint8_t> libpngFile(const Spec& s, int w, int h, unsigned seed) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Written out;
    // libpng reports an error by jumping back to this point. The file is then given up and an
    // empty vector returned, which callers must check for before using the result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    // Level 0 makes zlib store the data instead of compressing it.
    if (s.stored) png_set_compression_level(png, 0);
    png_set_IHDR(png, info, w, h, s.depth, s.colorType,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::mt19937 rng(seed);
    // One palette entry for each value a sample can take: 2 at depth 1, 256 at depth 8. The cap
    // keeps the shift small at depth 16, where there is no palette.
    const int entries = 1 << std::min(s.depth, 8);
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> pal(entries);
        for (auto& c : pal) c = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        png_set_PLTE(png, info, pal.data(), entries);
    }
    if (s.trns) {
        if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
            // Fewer alpha values than colours wherever the palette has more than two: 129 for 256
            // entries. The format makes the remaining entries opaque, and the decoder has to fill
            // them in.
            std::vector<png_byte> alpha(entries / 2 + 1);
            for (auto& a : alpha) a = uint8_t(rng());
            png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
        } else {
            png_color_16 key{};
            key.gray = key.red = s.key;  // samples below are often the key, so it is hit
            key.green = s.key;
            key.blue = s.key;
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    png_write_info(png, info);
    const int channels = s.colorType == 0 || s.colorType == 3 ? 1
                         : s.colorType == 4                   ? 2
                         : s.colorType == 2                   ? 3
                                                              : 4;
    // Rows are packed and rounded up to whole bytes: 37 samples of 4 bits are 148 bits, and (148 +
    // 7) / 8 gives 19 bytes, the last half used.
    const size_t rowBytes = (static_cast<size_t>(w) * channels * s.depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(rowBytes));
    for (auto& row : rows)
        for (auto& b : row) b = rng() % 3 == 0 ? s.key : uint8_t(rng());  // runs of the key, and noise
    std::vector<png_bytep> ptrs;
    for (auto& r : rows) ptrs.push_back(r.data());
    png_set_interlace_handling(png);
    png_write_image(png, ptrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

// Decodes the file both ways and compares size and pixels. Image serves as the reference, so the
// file must load there first; a file it refuses fails the test and is not skipped.
void expectSameAsLibpng(const std::vector<uint8_t>& file, const std::string& what) {
    Image reference;
    std::string refError;
    ASSERT_TRUE(reference.initWithImageData(file.data(), file.size(), &refError)) << what << ": " << refError;
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(web::decodePng(file.data(), file.size(), pixels, w, h, error)) << what << ": " << error;
    ASSERT_EQ(w, reference.getWidth()) << what;
    ASSERT_EQ(h, reference.getHeight()) << what;
    // Must hold before the loop below, which is bounded by the size of pixels alone and indexes
    // the reference with it.
    ASSERT_EQ(pixels.size(), reference.getDataLen()) << what;
    // Looks for the first difference so that a mismatch gives one line with its offset, not a dump
    // of two whole pictures.
    size_t firstDiff = 0;
    while (firstDiff < pixels.size() && pixels[firstDiff] == reference.getData()[firstDiff]) ++firstDiff;
    EXPECT_EQ(firstDiff, pixels.size()) << what << ": first difference at byte " << firstDiff;
}

}  // namespace

TEST(PngCodec, DecodesEveryGameImageAsLibpngDoes) {
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(GLYPHMAZE_RES_DIR)) {
        if (e.path().extension() != ".png") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        expectSameAsLibpng(bytes, e.path().filename().string());
        ++files;
    }
    EXPECT_GT(files, 10) << "the resource folder holds the game's pictures";
}

TEST(PngCodec, DecodesEveryColourTypeDepthAndInterlaceAsLibpngDoes) {
    // Colour type, depth, interlace, tRNS and, in two of them, a key of 0 in place of 1: at depth
    // 1 this makes the other of the two grey values the transparent one.
    const Spec specs[] = {
        {0, 1, false, false},  {0, 1, false, true},   {0, 1, true, true},   {0, 1, false, true, 0},
        {0, 1, true, true, 0}, {0, 2, true, false},   {0, 4, false, true},  {0, 8, true, true},
        {0, 16, false, true},  {0, 16, true, false},  {2, 8, false, true},  {2, 8, true, false},
        {2, 16, false, false}, {2, 16, true, true},   {3, 1, false, true},  {3, 2, true, false},
        {3, 4, false, false},  {3, 8, true, true},    {3, 8, false, true},  {4, 8, false, false},
        {4, 8, true, false},   {4, 16, false, false}, {6, 8, false, false}, {6, 8, true, false},
        {6, 16, true, false},
    };
    // Odd sizes, so every Adam7 pass has a ragged edge, and sizes below eight, where some passes are empty.
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {8, 8}, {37, 23}};
    unsigned seed = 1;
    for (const Spec& s : specs) {
        for (auto [w, h] : sizes) {
            // Every file has a seed of its own, from 1 to 100 for 25 specs in 4 sizes. A spec
            // added in the middle shifts the seeds, and so the pixels, of all that follow.
            std::vector<uint8_t> file = libpngFile(s, w, h, seed++);
            ASSERT_FALSE(file.empty());
            expectSameAsLibpng(file, "type " + std::to_string(s.colorType) + " depth " +
                                         std::to_string(s.depth) + (s.interlace ? " interlaced" : "") +
                                         (s.trns ? " tRNS" : "") + " " + std::to_string(w) + "x" +
                                         std::to_string(h));
        }
    }
}

// Stored blocks (the web build's pictures): several blocks per image, copied whole; every truncation of
// one fails.
TEST(PngCodec, StoredImageDataDecodesAsLibpngDoesAndTruncationFails) {
    // The 1 is the default key, written out only to reach stored behind it. The second picture is
    // interlaced, so stored data is also read through the Adam7 passes.
    for (const Spec& s : {Spec{6, 8, false, false, 1, true}, Spec{2, 8, true, false, 1, true}}) {
        std::vector<uint8_t> file = libpngFile(s, 181, 97, 5);  // 70 KB of RGBA rows: two blocks and more
        ASSERT_FALSE(file.empty());
        expectSameAsLibpng(file, "stored, type " + std::to_string(s.colorType));
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        std::string error;
        // Tries one length in 997, as the file is large. The last 12 bytes are the IEND chunk, and
        // a file that lacks only those has all its image data, so the loop stops short of that
        // cut.
        for (size_t n = 64; n + 12 < file.size(); n += 997) {
            std::vector<uint8_t> cut(file.begin(), file.begin() + n);
            EXPECT_FALSE(web::decodePng(cut.data(), cut.size(), pixels, w, h, error)) << n;
        }
    }
}

TEST(PngCodec, EncodedFilesReadBackThroughLibpng) {
    std::mt19937 rng(7);
    for (int channels : {3, 4}) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            const int w = 61, h = 47;
            std::vector<uint8_t> px(static_cast<size_t>(w) * h * channels);
            // Pattern 0 is flat, 1 a ramp over the columns, 2 noise. The ramp peaks at 60 * 4 =
            // 240 in the last column, so it fits a byte without wrapping.
            for (size_t i = 0; i < px.size(); ++i)
                px[i] = pattern == 0 ? 200 : pattern == 1 ? uint8_t((i / channels) % w * 4) : uint8_t(rng());
            std::vector<uint8_t> file = web::encodePng(px.data(), w, h, channels);
            Image back;
            std::string error;
            ASSERT_TRUE(back.initWithImageData(file.data(), file.size(), &error)) << error;
            ASSERT_EQ(back.getWidth(), w);
            ASSERT_EQ(back.getHeight(), h);
            for (size_t p = 0; p < static_cast<size_t>(w) * h; ++p) {
                for (int c = 0; c < 4; ++c) {
                    // The reader hands back four channels whatever was encoded, so a picture of
                    // three must come back with alpha 255. The offsets differ accordingly: p * 4
                    // on one side, p * channels on the other.
                    ASSERT_EQ(back.getData()[p * 4 + c], c < channels ? px[p * channels + c] : 255)
                        << "pixel " << p << " channel " << c << " pattern " << pattern;
                }
            }
            if (pattern == 0) {
                // For three channels that is 61 * 47 * 3 = 8601 bytes of pixels and a file below
                // 430.
                EXPECT_LT(file.size(), px.size() / 20) << "a flat picture compresses";
            }
        }
    }
    // Input that cannot be encoded gives an empty vector: no pixels, no width, a channel count
    // other than 3 or 4. The last two pass a valid buffer, so the pointer is not what is refused.
    EXPECT_TRUE(web::encodePng(nullptr, 1, 1, 4).empty());
    uint8_t one[4] = {};
    EXPECT_TRUE(web::encodePng(one, 0, 1, 4).empty());
    EXPECT_TRUE(web::encodePng(one, 1, 1, 2).empty());
}

TEST(PngCodec, DeflateAndInflateRoundTrip) {
    std::mt19937 rng(3);
    // The smallest inputs and one long run; the text, the noise and the distant repeats are added
    // below.
    std::vector<std::vector<uint8_t>> inputs = {{}, {42}, std::vector<uint8_t>(100000, 'a')};
    std::vector<uint8_t> text;
    for (int i = 0; i < 20000; ++i) text.push_back("the quick brown fox "[i % 20]);
    inputs.push_back(text);
    // Noise hardly compresses, and 70000 bytes are more than the 65535 one stored block can hold.
    std::vector<uint8_t> noise(70000);
    for (auto& b : noise) b = uint8_t(rng());
    inputs.push_back(noise);
    std::vector<uint8_t> far(80000);  // repeats 32768 bytes apart: the longest distance there is
    for (size_t i = 0; i < far.size(); ++i) far[i] = uint8_t(i % 32768 * 7919 >> 3);
    inputs.push_back(far);
    for (const auto& in : inputs) {
        std::vector<uint8_t> packed = web::deflate(in.data(), in.size());
        std::vector<uint8_t> out;
        std::string error;
        // The limit is the exact size of the result: output that just fills it must be accepted,
        // and one byte less, tried below, must fail.
        ASSERT_TRUE(web::inflate(packed.data(), packed.size(), in.size(), out, error)) << error;
        EXPECT_EQ(out, in);
        // Left out for the empty input, where size() - 1 would wrap around to the largest size_t
        // and be no limit at all.
        if (!in.empty()) {
            EXPECT_FALSE(web::inflate(packed.data(), packed.size(), in.size() - 1, out, error))
                << "over the limit";
            EXPECT_EQ(error, "too much data");
        }
    }
}

TEST(PngCodec, DamagedFilesFailWithoutReadingPastTheirEnd) {
    std::vector<uint8_t> good = libpngFile({6, 8, false, false}, 40, 30, 11);
    ASSERT_FALSE(good.empty());
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    std::string error;
    // Every truncation: each prefix is copied to a buffer of its own size, so ASan sees any overread.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        bool ok = web::decodePng(cut.data(), cut.size(), pixels, w, h, error);
        // IEND has no data and takes 12 bytes: length, type and CRC of 4 each. For a cut inside it
        // the result is left open, as all pixels are there by then.
        if (n < good.size() - 12) {  // all but a lost IEND
            EXPECT_FALSE(ok) << "prefix of " << n << " bytes";
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(pixels.empty());
        }
    }
    // A flipped bit anywhere after the signature: either a clean failure or a full picture (ancillary
    // data, or the Adler-32 that the pixels do not need), never anything in between.
    std::mt19937 rng(5);
    for (int i = 0; i < 400; ++i) {
        std::vector<uint8_t> bad = good;
        // Starts at offset 8, behind the signature, and flips exactly one of the eight bits.
        bad[8 + rng() % (bad.size() - 8)] ^= uint8_t(1u << (rng() % 8));
        bool ok = web::decodePng(bad.data(), bad.size(), pixels, w, h, error);
        if (ok) {
            EXPECT_EQ(pixels.size(), size_t(w) * h * 4);
        } else {
            // The vector is shared by all passes, so after a success it still holds a picture; a
            // failure must empty it, not leave the old pixels for the caller.
            EXPECT_TRUE(pixels.empty());
        }
    }

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // Builds a signature and a single chunk with a correct CRC, so that the decoder gets past the
    // checksum to the check under test. Nothing follows the chunk: a header that was wrongly
    // accepted would end in another error than the one expected.
    auto withChunk = [](const char* type, std::vector<uint8_t> body) {
        std::vector<uint8_t> f = {137, 80, 78, 71, 13, 10, 26, 10};
        auto be32 = [&](uint32_t v) {
            for (int s = 24; s >= 0; s -= 8) f.push_back(uint8_t(v >> s));
        };
        be32(uint32_t(body.size()));
        // The CRC covers the type and the body but not the length, so its range starts here.
        size_t start = f.size();
        f.insert(f.end(), type, type + 4);
        f.insert(f.end(), body.begin(), body.end());
        be32(web::crc32(f.data() + start, f.size() - start));
        return f;
    };
    std::vector<uint8_t> badCrc = good;
    // The signature, the length, the type and 13 bytes of data end at 8 + 4 + 4 + 13 = 29, so byte
    // 30 lies in the stored CRC: the header's fields stay valid and only the checksum is off.
    badCrc[30] ^= 0xff;  // inside IHDR
    // In the headers width and height are big-endian, four bytes each, followed by depth and
    // colour type. The huge one reads 0, 1, 0, 0 twice, 65536 by 65536 pixels, and must be refused
    // from the header alone; the bad depth is 3 bits.
    const Case cases[] = {
        {"empty", {}, "data is not a PNG image"},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "data is not a PNG image"},
        {"signature only", {137, 80, 78, 71, 13, 10, 26, 10}, "file is truncated"},
        {"IHDR with a bad CRC", badCrc, "CRC error in chunk IHDR"},
        {"huge", withChunk("IHDR", {0, 1, 0, 0, 0, 1, 0, 0, 8, 6, 0, 0, 0}), "image is too large"},
        {"zero width", withChunk("IHDR", {0, 0, 0, 0, 0, 0, 0, 1, 8, 6, 0, 0, 0}), "image has no pixels"},
        {"bad depth", withChunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 3, 6, 0, 0, 0}),
         "invalid colour type or bit depth"},
        {"first chunk not IHDR", withChunk("IDAT", {1, 2, 3}), "first chunk is not IHDR"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(web::decodePng(c.bytes.data(), c.bytes.size(), pixels, w, h, error)) << c.name;
        // The exact text is compared, as any damaged file would fail somehow and only the message
        // shows which check caught it.
        EXPECT_EQ(error, c.error) << c.name;
    }
}
