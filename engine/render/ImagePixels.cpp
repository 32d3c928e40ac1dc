// The parts of Image that do not depend on the PNG codec: raw pixels, premultiplication, the straight-alpha
// rows a PNG is written from, and files. The codec itself is in Image.cpp (libpng) or web/ImageWeb.cpp.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/render/Image.h"

namespace engine {
namespace {

void premultiplyOne(uint8_t* p) {
    const unsigned a = p[3];
    if (a == 255) return;
    p[0] = static_cast<uint8_t>((p[0] * a + 127) / 255);
    p[1] = static_cast<uint8_t>((p[1] * a + 127) / 255);
    p[2] = static_cast<uint8_t>((p[2] * a + 127) / 255);
}

}  // namespace

bool Image::initWithImageFile(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        log("Image: cannot open \"%s\"", fullPath.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        log("Image: \"%s\" is empty", fullPath.c_str());
        return false;
    }
    std::string why;
    if (!initWithImageData(bytes.data(), bytes.size(), &why)) {
        log("Image: cannot decode \"%s\": %s", fullPath.c_str(), why.c_str());
        return false;
    }
    return true;
}

bool Image::initWithRawData(std::vector<uint8_t> pixels, int width, int height, bool premultiplied) {
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
        pixels.size() != static_cast<size_t>(width) * height * 4) {
        log("Image: raw data of %zu bytes does not match %d x %d", pixels.size(), width, height);
        return false;
    }
    data_.resize(pixels.size() / 4);
    std::memcpy(data_.data(), pixels.data(), pixels.size());
    width_ = width;
    height_ = height;
    premultiplied_ = premultiplied;
    return true;
}

void Image::premultiplyPixels(uint8_t* p, size_t count) {
    // Sheets are mostly fully opaque or fully clear: taken two pixels at a time, such runs cost one test.
    // The pair test finds alpha in the high byte of each 32-bit half, which holds on little-endian only.
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kAlpha = 0xff000000ff000000ull;
        for (; i + 2 <= count; i += 2) {
            uint64_t pair;
            std::memcpy(&pair, p + i * 4, 8);
            if ((pair & kAlpha) == kAlpha) continue;
            if ((pair & kAlpha) == 0) {
                std::memset(p + i * 4, 0, 8);  // what the formula gives for alpha 0
                continue;
            }
            premultiplyOne(p + i * 4);
            premultiplyOne(p + i * 4 + 4);
        }
    }
    for (; i < count; ++i) premultiplyOne(p + i * 4);
}

void Image::premultiplyAlpha() {
    if (premultiplied_) return;
    premultiplyPixels(getData(), data_.size());
    premultiplied_ = true;
}

bool Image::saveToFile(const std::string& fullPath, bool asRGB) const {
    if (data_.empty()) {
        log("Image: nothing to save to \"%s\"", fullPath.c_str());
        return false;
    }
    std::vector<uint8_t> bytes = encodePNG(asRGB);
    if (bytes.empty()) return false;
    std::FILE* f = std::fopen(fullPath.c_str(), "wb");
    if (!f) {
        log("Image: cannot write \"%s\"", fullPath.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) log("Image: writing \"%s\" failed", fullPath.c_str());
    return ok;
}

std::vector<uint8_t> Image::encodePNG(bool asRGB) const {
    if (data_.empty()) return {};
    // Straight alpha (and RGB when asked) in a scratch copy; the image itself stays untouched.
    const int channels = asRGB ? 3 : 4;
    std::vector<uint8_t> rowsData(static_cast<size_t>(width_) * height_ * channels);
    const uint8_t* src = getData();
    uint8_t* dst = rowsData.data();
    for (size_t i = 0, n = static_cast<size_t>(width_) * height_; i < n; ++i, src += 4, dst += channels) {
        unsigned a = src[3];
        for (int c = 0; c < 3; ++c) {
            unsigned v = src[c];
            if (premultiplied_ && a != 255) v = a == 0 ? 0 : std::min(255u, (v * 255 + a / 2) / a);
            dst[c] = static_cast<uint8_t>(v);
        }
        if (!asRGB) dst[3] = static_cast<uint8_t>(a);
    }
    return encodeRows(rowsData.data(), channels);
}

}  // namespace engine
