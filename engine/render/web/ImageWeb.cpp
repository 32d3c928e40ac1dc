// Image for the browser build: the same operations as Image.cpp, with our own PNG codec in place of
// libpng (which the browser build does not have).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/render/web/PngCodec.h"

namespace engine {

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

bool Image::initWithImageData(const uint8_t* data, size_t size, std::string* error) {
    data_.clear();
    width_ = height_ = 0;
    premultiplied_ = false;
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        else
            log("Image: %s", why.c_str());
        return false;
    };
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    std::string why;
    web::PngLimits limits;
    limits.maxDimension = kMaxDimension;
    limits.maxPixels = kMaxPixels;
    if (!web::decodePng(data, size, pixels, w, h, why, limits)) {
        if (why == "data is not a PNG image") return fail(why);
        return fail("PNG decoding failed: " + why);
    }
    data_ = std::move(pixels);
    width_ = w;
    height_ = h;
    return true;
}

bool Image::initWithRawData(std::vector<uint8_t> pixels, int width, int height, bool premultiplied) {
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
        pixels.size() != static_cast<size_t>(width) * height * 4) {
        log("Image: raw data of %zu bytes does not match %d x %d", pixels.size(), width, height);
        return false;
    }
    data_ = std::move(pixels);
    width_ = width;
    height_ = height;
    premultiplied_ = premultiplied;
    return true;
}

void Image::premultiplyAlpha() {
    if (premultiplied_) return;
    uint8_t* p = data_.data();
    for (size_t i = 0, n = data_.size(); i < n; i += 4) {
        unsigned a = p[i + 3];
        if (a == 255) continue;
        p[i] = static_cast<uint8_t>((p[i] * a + 127) / 255);
        p[i + 1] = static_cast<uint8_t>((p[i + 1] * a + 127) / 255);
        p[i + 2] = static_cast<uint8_t>((p[i + 2] * a + 127) / 255);
    }
    premultiplied_ = true;
}

std::vector<uint8_t> Image::encodePNG(bool asRGB) const {
    std::vector<uint8_t> out;
    if (data_.empty()) return out;
    // Straight alpha (and RGB when asked) in a scratch copy; the image itself stays untouched.
    const int channels = asRGB ? 3 : 4;
    std::vector<uint8_t> rowsData(static_cast<size_t>(width_) * height_ * channels);
    const uint8_t* src = data_.data();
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
    out = web::encodePng(rowsData.data(), width_, height_, channels);
    if (out.empty()) log("Image: PNG encoding failed");
    return out;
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

}  // namespace engine
