// The browser build's own PNG codec (engine/render/web/PngCodec.cpp): our inflate, the row filters and
// the colour conversions, with coverage of all of it (the native build's fuzz_png goes through libpng).
// The first byte picks the layer (bit 0: a whole PNG, or raw deflate data for inflate alone) and whether
// the result is also packed again (bit 1): our deflate sets up its match tables on every call, which
// would otherwise take most of each run.
//
// Properties: a decode either fails with a reason and empty outputs, or gives width × height × 4 bytes
// within the limits, which encode and decode back to the same pixels; inflate never produces more than it
// was allowed, and what deflate packs inflates back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/web/PngCodec.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Small limits keep a run on the parser rather than on filling large buffers.
constexpr engine::web::PngLimits kLimits{.maxDimension = 2048, .maxPixels = int64_t{1} << 20};
constexpr size_t kMaxInflate = 1 << 20;

void checkPng(const uint8_t* data, size_t size, bool repack) {
    std::vector<uint8_t> rgba{1, 2, 3};
    int w = -1, h = -1;
    std::string error;
    if (!engine::web::decodePng(data, size, rgba, w, h, error, kLimits)) {
        FUZZ_CHECK(!error.empty() && rgba.empty());
        return;
    }
    FUZZ_CHECK(w > 0 && h > 0 && w <= kLimits.maxDimension && h <= kLimits.maxDimension);
    FUZZ_CHECK(int64_t{w} * h <= kLimits.maxPixels && rgba.size() == size_t(w) * size_t(h) * 4);
    if (!repack) return;
    const std::vector<uint8_t> png = engine::web::encodePng(rgba.data(), w, h, 4);
    FUZZ_CHECK(!png.empty());
    std::vector<uint8_t> again;
    int w2 = 0, h2 = 0;
    FUZZ_CHECK(engine::web::decodePng(png.data(), png.size(), again, w2, h2, error, kLimits));
    FUZZ_CHECK(w2 == w && h2 == h && again == rgba);
}

void checkInflate(const uint8_t* data, size_t size, bool repack) {
    std::vector<uint8_t> out;
    std::string error;
    if (engine::web::inflate(data, size, kMaxInflate, out, error)) {
        FUZZ_CHECK(out.size() <= kMaxInflate);
    } else {
        FUZZ_CHECK(!error.empty());
    }
    if (!repack) return;
    // The input as plain bytes: deflate then inflate gives it back.
    const std::vector<uint8_t> packed = engine::web::deflate(data, size);
    std::vector<uint8_t> unpacked;
    FUZZ_CHECK(engine::web::inflate(packed.data(), packed.size(), size, unpacked, error));
    FUZZ_CHECK(unpacked.size() == size && (size == 0 || std::memcmp(unpacked.data(), data, size) == 0));
}

}  // namespace

FUZZ_INITIALIZE_WITH_SILENT_LOG()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool repack = (data[0] & 2) != 0;
    if (data[0] & 1)
        checkInflate(data + 1, size - 1, repack);
    else
        checkPng(data + 1, size - 1, repack);
    return 0;
}
