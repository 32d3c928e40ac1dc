#include "engine/render/Image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/base/Log.h"

namespace engine {
namespace {

// Everything libpng touches between setjmp and longjmp lives here, in memory owned by the caller, so
// no object with a destructor is skipped by the jump and no local needs to be volatile.
struct ReadState {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    char error[160] = {};
    PixelBuffer* pixels = nullptr;
    std::vector<png_bytep>* rows = nullptr;
    bool premultiply = false;
    const std::atomic<bool>* cancel = nullptr;
    int width = 0, height = 0;
};

void onPngError(png_structp png, png_const_charp message) {
    auto* st = static_cast<ReadState*>(png_get_error_ptr(png));
    if (st) std::snprintf(st->error, sizeof st->error, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* st = static_cast<ReadState*>(png_get_io_ptr(png));
    if (length > st->size - st->pos) png_error(png, "file is truncated");
    std::memcpy(out, st->data + st->pos, length);
    st->pos += length;
}

// Returns true on success; on failure st->error holds the reason.
bool decode(ReadState* st) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, st, onPngError, onPngWarning);
    if (!png) {
        std::snprintf(st->error, sizeof st->error, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(st->error, sizeof st->error, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_user_limits(png, Image::kMaxDimension, Image::kMaxDimension);
#ifdef PNG_IGNORE_ADLER32
    // Every chunk's CRC already guards the compressed bytes (a bad one fails the decode); zlib's second
    // checksum over the inflated bytes added 5 % to the decoding of a sheet.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
    // The limit above does not cover every ancillary chunk: libpng zeroes a buffer of the length an
    // sPLT, text or profile chunk announces (up to 2 GiB) before it reads a byte. The pixels need only
    // the critical chunks and tRNS, so the rest are skipped unread.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(png, st, readFromMemory);
    png_read_info(png, info);

    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (static_cast<int64_t>(w) * h > Image::kMaxPixels) png_error(png, "image is too large");

    png_set_expand(png);  // palette → RGB, grey < 8 bits → 8 bits, tRNS → alpha
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unsupported pixel layout");

    st->pixels->resize(static_cast<size_t>(w) * h);
    auto* bytes = reinterpret_cast<png_bytep>(st->pixels->data());
    if (passes == 1) {
        // Row by row straight into place, premultiplied while the row is still in cache.
        for (png_uint_32 y = 0; y < h; ++y) {
            if (st->cancel && st->cancel->load(std::memory_order_relaxed))
                png_error(png, "decoding cancelled");
            png_bytep row = bytes + static_cast<size_t>(y) * w * 4;
            png_read_row(png, row, nullptr);
            if (st->premultiply) Image::premultiplyPixels(row, w);
        }
    } else {
        st->rows->resize(h);
        for (png_uint_32 y = 0; y < h; ++y) (*st->rows)[y] = bytes + static_cast<size_t>(y) * w * 4;
        png_read_image(png, st->rows->data());
        if (st->premultiply) Image::premultiplyPixels(bytes, static_cast<size_t>(w) * h);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    st->width = static_cast<int>(w);
    st->height = static_cast<int>(h);
    return true;
}

struct WriteState {
    std::vector<uint8_t>* out = nullptr;
    char error[160] = {};
};

void onPngWriteError(png_structp png, png_const_charp message) {
    auto* st = static_cast<WriteState*>(png_get_error_ptr(png));
    if (st) std::snprintf(st->error, sizeof st->error, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void writeToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* st = static_cast<WriteState*>(png_get_io_ptr(png));
    st->out->insert(st->out->end(), data, data + length);
}

void flushNothing(png_structp) {}

bool encode(WriteState* st, const std::vector<png_bytep>* rows, int w, int h, bool rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, st, onPngWriteError, onPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, st, writeToMemory, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows->data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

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
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return fail("data is not a PNG image");
    PixelBuffer pixels;
    std::vector<png_bytep> rows;
    ReadState st;
    st.data = data;
    st.size = size;
    st.pixels = &pixels;
    st.rows = &rows;
    st.premultiply = options.premultiply;
    st.cancel = options.cancel;
    if (!decode(&st)) return fail(std::string("PNG decoding failed: ") + st.error);
    data_ = std::move(pixels);
    width_ = st.width;
    height_ = st.height;
    premultiplied_ = options.premultiply;
    return true;
}

std::vector<uint8_t> Image::encodeRows(const uint8_t* rowsData, int channels) const {
    std::vector<uint8_t> out;
    std::vector<png_bytep> rows(height_);
    // libpng's row type is not const, but writing only reads the rows.
    for (int y = 0; y < height_; ++y)
        rows[y] = const_cast<png_bytep>(rowsData + static_cast<size_t>(y) * width_ * channels);
    WriteState st;
    st.out = &out;
    if (!encode(&st, &rows, width_, height_, channels == 3)) {
        log("Image: PNG encoding failed: %s", st.error);
        out.clear();
    }
    return out;
}

}  // namespace engine
