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

// The image is emptied before decoding, so a failed call leaves no pixels, zero size and the
// premultiplied flag off. The failure text goes to `error` when given, otherwise to the log.
bool Image::initWithImageData(const uint8_t* data, size_t size, std::string* error,
                              const ImageDecodeOptions& options) {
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
    // With the limits passed in, decodePng refuses an oversized picture from its header, before
    // allocating its pixels.
    web::PngLimits limits;
    limits.maxDimension = kMaxDimension;
    limits.maxPixels = kMaxPixels;
    if (!web::decodePng(data, size, pixels, w, h, why, limits)) {
        // Matches decodePng's text exactly; reword both together, or this message gains the prefix
        // below.
        if (why == "data is not a PNG image") return fail(why);
        return fail("PNG decoding failed: " + why);
    }
    data_.resize(pixels.size() / 4);
    std::memcpy(data_.data(), pixels.data(), pixels.size());
    width_ = w;
    height_ = h;
    if (options.premultiply) premultiplyAlpha();
    return true;
}

// `rowsData` holds height_ rows of width_ * channels bytes without padding. Channels other than 3
// or 4 give an empty result.
std::vector<uint8_t> Image::encodeRows(const uint8_t* rowsData, int channels) const {
    std::vector<uint8_t> out = web::encodePng(rowsData, width_, height_, channels);
    if (out.empty()) log("Image: PNG encoding failed");
    return out;
}

}  // namespace engine
