#include "PngFile.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace assets {
namespace {

void onError(png_structp png, png_const_charp message) {
    std::fprintf(stderr, "assets: PNG: %s\n", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Everything libpng may jump over lives in the caller's frame, so nothing with a destructor is skipped.
bool encode(std::FILE* file, const std::vector<png_bytep>& rows, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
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
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(cairo_surface_t* surface, const std::string& path) {
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        std::fprintf(stderr, "assets: %s: only ARGB32 and RGB24 pictures are written\n", path.c_str());
        return false;
    }
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || w <= 0 || h <= 0) {
        std::fprintf(stderr, "assets: %s: empty picture\n", path.c_str());
        return false;
    }

    // Cairo keeps native-endian 0xAARRGGBB words with colour multiplied by alpha.
    auto pixel = [&](int x, int y) {
        uint32_t p;
        std::memcpy(&p, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
        return format == CAIRO_FORMAT_RGB24 ? (p | 0xff000000u) : p;
    };
    constexpr int channels = 4;
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * channels);
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        uint8_t* out = bytes.data() + static_cast<size_t>(y) * w * channels;
        rows[static_cast<size_t>(y)] = out;
        for (int x = 0; x < w; ++x, out += channels) {
            const uint32_t p = pixel(x, y);
            const uint32_t a = p >> 24;
            uint32_t c[3] = {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
            if (a == 0) {
                c[0] = c[1] = c[2] = 0;
            } else if (a != 0xff) {
                for (uint32_t& v : c) v = (v * 255 + a / 2) / a;
            }
            out[0] = static_cast<uint8_t>(c[0]);
            out[1] = static_cast<uint8_t>(c[1]);
            out[2] = static_cast<uint8_t>(c[2]);
            out[3] = static_cast<uint8_t>(a);
        }
    }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "assets: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = encode(file, rows, w, h);
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) std::fprintf(stderr, "assets: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace assets
