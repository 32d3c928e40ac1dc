#pragma once
// Image: decoded pixels in memory, RGBA8, top row first, and PNG read/write through libpng.
//
// Decoding accepts every PNG colour type and bit depth libpng reads (palette, grey, grey+alpha, RGB, RGBA,
// 1–16 bits, interlaced) and always yields 8-bit RGBA. The pixels are as stored in the file: straight
// alpha unless the caller knows the file holds premultiplied data (see setPremultipliedAlpha).
// Bad input (missing, truncated, not a PNG, too large) logs one "Image: ..." line and fails; it never
// crashes. Decoding is thread-safe: nothing global is touched, so the texture cache decodes on a worker.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/PixelBuffer.h"

namespace engine {

/// How Image::initWithImageData decodes.
struct ImageDecodeOptions {
    /// Multiply colour by alpha as the rows come out of the decoder (while they are in cache) and
    /// mark the image premultiplied: the pixels of premultiplyAlpha() afterwards, one pass fewer.
    bool premultiply = false;
    /// When another thread sets it, decoding stops at the next row and fails ("decoding cancelled"),
    /// so a worker can be stopped without finishing a whole sheet. The browser build's decoder
    /// always finishes.
    const std::atomic<bool>* cancel = nullptr;
};

class Image {
  public:
    /// Largest accepted width or height, and largest pixel count, of a decoded image.
    static constexpr int kMaxDimension = 16384;
    static constexpr int64_t kMaxPixels = int64_t{64} * 1024 * 1024;

    Image() = default;

    /// Decodes a PNG file at `fullPath` (no search-path lookup). False, with one log line, on failure.
    bool initWithImageFile(const std::string& fullPath);

    /// Decodes a PNG held in memory. With `error` given, a failure is described there instead of being
    /// logged (for the decoding worker, which must not log).
    bool initWithImageData(const uint8_t* data, size_t size, std::string* error = nullptr,
                           const ImageDecodeOptions& options = {});
    /// Takes `pixels` (width × height × 4 bytes, RGBA8, top row first). False if the sizes disagree.
    bool initWithRawData(std::vector<uint8_t> pixels, int width, int height, bool premultiplied = false);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    bool isEmpty() const { return data_.empty(); }
    /// The pixels as bytes r, g, b, a, row after row.
    const uint8_t* getData() const { return reinterpret_cast<const uint8_t*>(data_.data()); }
    uint8_t* getData() { return reinterpret_cast<uint8_t*>(data_.data()); }
    size_t getDataLen() const { return data_.size() * 4; }
    /// Hands the pixels over (one word per pixel, bytes r, g, b, a in memory order) and leaves the image
    /// empty; a texture takes them this way without copying a sheet.
    PixelBuffer takePixels() {
        width_ = height_ = 0;
        return std::exchange(data_, {});
    }

    /// Whether the colour channels are already multiplied by alpha.
    bool hasPremultipliedAlpha() const { return premultiplied_; }
    void setPremultipliedAlpha(bool p) { premultiplied_ = p; }

    /// Multiplies colour by alpha in place (once: does nothing when already premultiplied).
    void premultiplyAlpha();
    /// Multiplies colour by alpha in `count` RGBA8 pixels in place: c = (c × a + 127) / 255.
    static void premultiplyPixels(uint8_t* rgba, size_t count);

    /// Writes a PNG to `fullPath`. Premultiplied pixels are converted back to straight alpha first.
    /// `asRGB` drops the alpha channel. False, with one log line, when the file cannot be written.
    bool saveToFile(const std::string& fullPath, bool asRGB = false) const;

    /// Encodes the image as PNG bytes (empty on failure).
    std::vector<uint8_t> encodePNG(bool asRGB = false) const;

  private:
    /// Encodes `rows` (height × width × channels bytes, straight alpha, top row first) with the build's
    /// PNG codec; empty on failure.
    std::vector<uint8_t> encodeRows(const uint8_t* rows, int channels) const;

    // Stored as words so a texture can adopt the buffer as its texels; read as bytes through getData().
    PixelBuffer data_;
    int width_ = 0, height_ = 0;
    bool premultiplied_ = false;
};

}  // namespace engine
