// PNG loading: any bytes either decode into an RGBA8 image of the size the header promises, or fail
// with a message. What decodes is encoded again and must read back to the same pixels.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/render/Image.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The decoder accepts up to Image::kMaxPixels; past this smaller cap the harness skips the input, so a
// run spends its time on the parser rather than on filling a quarter-gigabyte buffer.
constexpr uint64_t kMaxFuzzPixels = 1u << 20;

uint32_t bigEndian(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Signature (8), IHDR length and type (8), width, height.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0 &&
        uint64_t(bigEndian(data + 16)) * bigEndian(data + 20) > kMaxFuzzPixels)
        return 0;
    engine::Image image;
    std::string error;
    if (!image.initWithImageData(data, size, &error)) {
        FUZZ_CHECK(!error.empty() && image.isEmpty());
        return 0;
    }
    const int w = image.getWidth(), h = image.getHeight();
    FUZZ_CHECK(w > 0 && h > 0 && image.getDataLen() == size_t(w) * size_t(h) * 4);

    std::vector<uint8_t> png = image.encodePNG();
    engine::Image again;
    FUZZ_CHECK(again.initWithImageData(png.data(), png.size(), &error));
    FUZZ_CHECK(again.getWidth() == w && again.getHeight() == h &&
               std::memcmp(again.getData(), image.getData(), image.getDataLen()) == 0);

    image.premultiplyAlpha();
    FUZZ_CHECK(image.hasPremultipliedAlpha());
    return 0;
}
