/*
 * Turns cairo image surfaces into 8-bit PNG files through libpng, either as RGBA or as indices
 * into a palette chosen for the picture. Both public functions first unpack the surface into one
 * contiguous byte buffer, then pass pointers to its rows down to the file writer, so that buffer
 * has to outlive the write. The palette path works in between: it counts the distinct colours,
 * derives a palette from the counts and maps each pixel to an index through a cache. Nothing is
 * kept between calls; failures come back as false.
 */
#include "PngFile.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace assets {
namespace {

// libpng requires its error handler not to return, so this jumps to the setjmp in encode, which
// frees the structs and returns false.
void onError(png_structp png, png_const_charp message) {
    std::fprintf(stderr, "assets: PNG: %s\n", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Everything libpng may jump over lives in the caller's frame, so nothing with a destructor is skipped.
// `palette` empty: RGBA rows; else rows of indices into it.
bool encode(std::FILE* file, const std::vector<png_bytep>& rows, int width, int height,
            const std::vector<png_color>& palette) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error in the libpng calls below resumes here with a nonzero value. Both pointers are set
    // before this point and not changed until the final destroy, so their values are still defined
    // after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // The depth stays 8 for palettes too, so a row is w bytes of indices there and w * 4 bytes
    // otherwise.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 palette.empty() ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeFile(const std::string& path, const std::vector<png_bytep>& rows, int w, int h,
               const std::vector<png_color>& palette) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "assets: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = encode(file, rows, w, h, palette);
    // fclose stands on the left so the file is closed even after a failed encode, and so a failure
    // to flush the last buffered bytes counts as a failed write.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) std::fprintf(stderr, "assets: cannot write %s\n", path.c_str());
    return ok;
}

// The surface as 8-bit RGBA with straight alpha, row after row; empty (after a message) when it
// cannot be written.
std::vector<uint8_t> straightRgba(cairo_surface_t* surface, const std::string& path, int& w, int& h) {
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        std::fprintf(stderr, "assets: %s: only ARGB32 and RGB24 pictures are written\n", path.c_str());
        return {};
    }
    // Pending drawing must reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    w = cairo_image_surface_get_width(surface);
    h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || w <= 0 || h <= 0) {
        std::fprintf(stderr, "assets: %s: empty picture\n", path.c_str());
        return {};
    }

    // Cairo keeps native-endian 0xAARRGGBB words with colour multiplied by alpha.
    auto pixel = [&](int x, int y) {
        // Rows are found by stride, which may be larger than w * 4. memcpy reads the word without
        // alignment or aliasing trouble.
        uint32_t p;
        std::memcpy(&p, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
        // The top byte of an RGB24 word is undefined, so it is forced to opaque.
        return format == CAIRO_FORMAT_RGB24 ? (p | 0xff000000u) : p;
    };
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 4);
    uint8_t* out = bytes.data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x, out += 4) {
            const uint32_t p = pixel(x, y);
            const uint32_t a = p >> 24;
            uint32_t c[3] = {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
            // Fully transparent pixels would divide by zero below; they become plain zeros.
            if (a == 0) {
                c[0] = c[1] = c[2] = 0;
            } else if (a != 0xff) {
                // Adding a / 2 rounds to nearest: v = 64 at a = 128 gives (16320 + 64) / 128 =
                // 128. Premultiplied colour does not exceed alpha, and v = a gives 255, so the
                // result fits a byte.
                for (uint32_t& v : c) v = (v * 255 + a / 2) / a;
            }
            out[0] = static_cast<uint8_t>(c[0]);
            out[1] = static_cast<uint8_t>(c[1]);
            out[2] = static_cast<uint8_t>(c[2]);
            out[3] = static_cast<uint8_t>(a);
        }
    }
    return bytes;
}

// The pointers refer into `bytes`, so it must not be resized or destroyed while they are in use.
std::vector<png_bytep> rowPointers(std::vector<uint8_t>& bytes, int h, size_t rowBytes) {
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = bytes.data() + y * rowBytes;
    return rows;
}

// One distinct colour of a picture and how many pixels have it.
struct Shade {
    std::array<int, 3> rgb;
    double count;
};

// Squared distance: the root is left out because callers only compare results.
double distanceTo(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    double d = 0;
    for (int i = 0; i < 3; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

double distance(const std::array<int, 3>& a, const std::array<double, 3>& b) {
    return distanceTo({double(a[0]), double(a[1]), double(a[2])}, b);
}

// Up to `size` colours for `shades`: median cut (the box with the largest squared error is split
// across its most varied channel at its weighted median), then a few rounds of k-means, which moves
// each colour to the mean of the shades nearest it.
std::vector<std::array<double, 3>> chooseColours(std::vector<Shade> shades, size_t size) {
    // A half-open range of `shades`. The boxes together cover the list without overlap, and a
    // split sorts inside its own range, so the other boxes stay valid.
    struct Box {
        size_t begin, end;
        std::array<double, 3> variance;  // weighted sums of squared deviations, per channel
        double error;
    };
    auto weight = [&](size_t begin, size_t end) {
        double n = 0;
        for (size_t i = begin; i < end; ++i) n += shades[i].count;
        return n;
    };
    auto box = [&](size_t begin, size_t end) {
        Box b{begin, end, {}, 0};
        const double n = weight(begin, end);
        for (int c = 0; c < 3; ++c) {
            double mean = 0;
            for (size_t i = begin; i < end; ++i) mean += shades[i].rgb[c] * shades[i].count / n;
            for (size_t i = begin; i < end; ++i)
                b.variance[c] += shades[i].count * (shades[i].rgb[c] - mean) * (shades[i].rgb[c] - mean);
        }
        // -1 marks a box that cannot be split, so a box with two or more shades wins over it.
        b.error = end - begin < 2 ? -1 : b.variance[0] + b.variance[1] + b.variance[2];
        return b;
    };
    // Needs at least one shade, or the means below would divide by zero; a non-empty picture
    // provides it.
    std::vector<Box> boxes{box(0, shades.size())};
    while (boxes.size() < size) {
        size_t best = 0;
        for (size_t k = 1; k < boxes.size(); ++k)
            if (boxes[k].error > boxes[best].error) best = k;
        if (boxes[best].error < 0) break;  // every box holds one shade
        const Box b = boxes[best];
        const int ch =
            static_cast<int>(std::max_element(b.variance.begin(), b.variance.end()) - b.variance.begin());
        std::sort(shades.begin() + static_cast<std::ptrdiff_t>(b.begin),
                  shades.begin() + static_cast<std::ptrdiff_t>(b.end),
                  [ch](const Shade& x, const Shade& y) { return x.rgb[ch] < y.rgb[ch]; });
        const double half = weight(b.begin, b.end) / 2;
        double seen = 0;
        // Walks to the shade that reaches half the weight and cuts after it. Counts 5, 1, 1, 3
        // have half = 5, so the first shade stands alone and the other three form the second box.
        size_t cut = b.begin;
        while (cut < b.end - 1 && seen + shades[cut].count < half) seen += shades[cut++].count;
        // The clamp leaves a shade on each side. With counts 1, 1, 1, 7 the walk stops on the last
        // shade, and the cut moves back from 4 to 3.
        cut = std::clamp(cut + 1, b.begin + 1, b.end - 1);
        boxes[best] = box(b.begin, cut);
        boxes.push_back(box(cut, b.end));
    }
    std::vector<std::array<double, 3>> colours;
    for (const Box& b : boxes) {
        std::array<double, 3> sum{};
        for (size_t i = b.begin; i < b.end; ++i)
            for (int c = 0; c < 3; ++c) sum[c] += shades[i].rgb[c] * shades[i].count;
        const double n = weight(b.begin, b.end);
        colours.push_back({sum[0] / n, sum[1] / n, sum[2] / n});
    }
    for (int round = 0; round < 8; ++round) {
        // Per colour: the weighted sums of red, green and blue, then the total weight. Colours
        // move only after each shade has been assigned, so a round works with one fixed set.
        std::vector<std::array<double, 4>> sums(colours.size(), {0, 0, 0, 0});
        for (const Shade& s : shades) {
            size_t best = 0;
            for (size_t k = 1; k < colours.size(); ++k)
                if (distance(s.rgb, colours[k]) < distance(s.rgb, colours[best])) best = k;
            for (int c = 0; c < 3; ++c) sums[best][c] += s.rgb[c] * s.count;
            sums[best][3] += s.count;
        }
        // A colour that attracted no shade stays where it was, which also avoids dividing by zero.
        for (size_t k = 0; k < colours.size(); ++k)
            if (sums[k][3] > 0)
                colours[k] = {sums[k][0] / sums[k][3], sums[k][1] / sums[k][3], sums[k][2] / sums[k][3]};
    }
    return colours;
}

}  // namespace

bool writePng(cairo_surface_t* surface, const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint8_t> bytes = straightRgba(surface, path, w, h);
    if (bytes.empty()) return false;
    // The empty palette selects RGBA in encode.
    return writeFile(path, rowPointers(bytes, h, static_cast<size_t>(w) * 4), w, h, {});
}

bool writePalettePng(cairo_surface_t* surface, const std::string& path) {
    int w = 0, h = 0;
    const std::vector<uint8_t> rgba = straightRgba(surface, path, w, h);
    if (rgba.empty()) return false;
    std::unordered_map<uint32_t, double> counts;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        if (rgba[i + 3] != 0xff) {
            std::fprintf(stderr, "assets: %s: a palette picture must be opaque\n", path.c_str());
            return false;
        }
        // Packs the colour as 0xRRGGBB, so (255, 128, 0) counts under 0xff8000.
        ++counts[uint32_t{rgba[i]} << 16 | uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]];
    }
    std::vector<Shade> shades;
    for (const auto& [key, n] : counts)
        shades.push_back(
            {{static_cast<int>(key >> 16), static_cast<int>(key >> 8 & 0xff), static_cast<int>(key & 0xff)},
             n});
    // The map's order depends on the library; the picture must not.
    std::sort(shades.begin(), shades.end(), [](const Shade& a, const Shade& b) { return a.rgb < b.rgb; });
    std::vector<std::array<double, 3>> colours = chooseColours(shades, 256);
    // Dark to light: neighbouring pixels get neighbouring indices, which compresses better.
    auto luma = [](const std::array<double, 3>& c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; };
    // `palette` is filled in this order, so an index found by searching `colours` is valid for the
    // file's palette as well.
    std::sort(colours.begin(), colours.end(),
              [&](const auto& a, const auto& b) { return luma(a) < luma(b); });
    std::vector<png_color> palette;
    for (auto& c : colours) {
        // Rounded in place, so the search below measures against the colours the file really
        // stores.
        for (double& v : c) v = std::round(v);
        palette.push_back(
            {static_cast<png_byte>(c[0]), static_cast<png_byte>(c[1]), static_cast<png_byte>(c[2])});
    }
    // A 2 x 2 ordered dither of two levels across: 256 shades alone leave contour lines in the
    // gradients, and a fixed pattern still compresses (the 960 x 1760 background: 270 KB in brotli
    // where the RGB file takes 412 KB and undithered shades 181 KB).
    constexpr double kDither[2][2] = {{-0.75, 0.25}, {0.75, -0.25}};
    // The result depends only on the colour and the dither cell, so each such pair is searched
    // once.
    std::unordered_map<uint64_t, uint8_t> nearest;
    std::vector<uint8_t> indices(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const uint8_t* p = rgba.data() + i * 4;
            // The low byte holds the cell, 0 to 3: colour (1, 2, 3) at x = 3, y = 1 gives
            // 0x01020303.
            const uint64_t key = uint64_t{p[0]} << 24 | uint64_t{p[1]} << 16 | uint64_t{p[2]} << 8 |
                                 static_cast<uint64_t>((y & 1) * 2 + (x & 1));
            auto [it, fresh] = nearest.try_emplace(key, 0);
            if (fresh) {
                // The four offsets sum to zero, so the pattern does not shift overall brightness.
                // A channel of 100 is looked up as 99.25 in cell (0, 0) and as 100.25 to its
                // right. Values slightly outside 0..255 are harmless because they are used only
                // for distances.
                const double o = kDither[y & 1][x & 1];
                const std::array<double, 3> want{p[0] + o, p[1] + o, p[2] + o};
                size_t best = 0;
                for (size_t k = 1; k < colours.size(); ++k)
                    if (distanceTo(want, colours[k]) < distanceTo(want, colours[best])) best = k;
                // Fits a byte because chooseColours was asked for at most 256 colours.
                it->second = static_cast<uint8_t>(best);
            }
            indices[i] = it->second;
        }
    }
    return writeFile(path, rowPointers(indices, h, static_cast<size_t>(w)), w, h, palette);
}

}  // namespace assets
