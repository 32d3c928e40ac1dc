#pragma once
// PngCodec: PNG reading and writing without libpng or zlib, for the browser build (where neither
// library is available). Our own inflate and deflate, the PNG row filters and the colour conversions.
//
// Decoding accepts every standard PNG: colour types grey, RGB, palette, grey+alpha and RGBA, bit depths
// 1 to 16, Adam7 interlacing, and tRNS transparency. The result is always 8-bit RGBA, top row first,
// straight alpha as stored (16-bit samples keep their high byte). Chunk CRCs of critical chunks are
// checked; they already guard every compressed byte, so the zlib Adler-32 is not (the native decoder
// skips it too): decoding stops once every row is in. Bad input (not a PNG, truncated, corrupt, larger
// than the limits given) fails with a short reason and never reads outside the input.
//
// Encoding writes 8-bit RGB or RGBA, non-interlaced, each row with the filter that suits it best, the
// image data compressed by a greedy LZ77 matcher with the fixed Huffman codes.
//
// Pure functions: no global state, safe on any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::web {

struct PngLimits {
    int maxDimension = 16384;
    int64_t maxPixels = int64_t{64} * 1024 * 1024;
};

/// Decodes the PNG in `data`. On success fills `rgba` (width × height × 4 bytes), `width` and `height`
/// and returns true; on failure returns false with `error` set and the outputs cleared.
bool decodePng(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, int& width, int& height,
               std::string& error, const PngLimits& limits = {});

/// Encodes `pixels` (width × height × channels bytes, channels 3 = RGB or 4 = RGBA, top row first).
/// Empty on bad arguments.
std::vector<uint8_t> encodePng(const uint8_t* pixels, int width, int height, int channels);

/// Raw deflate (RFC 1951) of `data`; inflate() reverses it. Exposed for the tests.
std::vector<uint8_t> deflate(const uint8_t* data, size_t size);
/// Inflates raw deflate data. At most `maxOutput` bytes are produced: more is an error. False with
/// `error` set on corrupt or truncated input.
bool inflate(const uint8_t* data, size_t size, size_t maxOutput, std::vector<uint8_t>& out,
             std::string& error);

/// The CRC-32 of PNG chunks (and zip).
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

}  // namespace engine::web
