/*
 * Measures each frame's visible rectangle, finds a place for it in one atlas, and writes that
 * atlas and its property list for each picture set. writeSheet drives the work in points: it trims
 * the frames, adds padding and calls packRects with growing atlas sizes until one fits. packRects
 * feeds the frames, longest side first, to a MaxRects bin that keeps the remaining free space as a
 * list of rectangles. writeSet then runs once per set and multiplies the shared layout by that
 * set's scale. Frames, sizes and placements are parallel vectors joined only by index, so none may
 * be reordered alone.
 */
#include "Packer.h"

#include "PngFile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>

namespace assets {

namespace {

constexpr int kPadding = 2;     // points between frames; the outer texel is a copy of the frame's edge
constexpr int kMaxSide = 4096;  // points, the 1x atlas

// The comparisons are strict, so rectangles that only share an edge do not overlap; split relies
// on this to leave direct neighbours whole.
bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool contains(const Rect& a, const Rect& b) {
    return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

// Max-rectangles with the best-short-side-fit rule.
class MaxRects {
  public:
    MaxRects(int w, int h) { free_.push_back({0, 0, w, h}); }

    // Takes the free rectangle whose smaller leftover is least, then the one whose larger leftover
    // is least; on a full tie the earliest in the list wins. A 20x20 request leaves 44 and 4 in a
    // 64x24 space but 10 and 10 in a 30x30 one, so the 64x24 space is taken (4 < 10). On failure
    // neither out nor the free list changes.
    bool insert(int w, int h, Rect& out) {
        int bestShort = INT32_MAX, bestLong = INT32_MAX;
        bool found = false;
        for (const Rect& f : free_) {
            if (f.w < w || f.h < h) continue;
            int leftW = f.w - w, leftH = f.h - h;
            int s = std::min(leftW, leftH), l = std::max(leftW, leftH);
            if (s < bestShort || (s == bestShort && l < bestLong)) {
                bestShort = s;
                bestLong = l;
                out = {f.x, f.y, w, h};
                found = true;
            }
        }
        if (!found) return false;
        // Free rectangles may overlap each other, so the placed one has to be cut out of the whole
        // list, not just out of the rectangle it was put in.
        split(out);
        return true;
    }

  private:
    void split(const Rect& used) {
        std::vector<Rect> next;
        for (const Rect& f : free_) {
            if (!overlaps(f, used)) {
                next.push_back(f);
                continue;
            }
            // Each strip keeps the full height or width of f, so the pieces overlap on purpose.
            // Placing 20x10 at the corner of a 64x64 bin leaves {20,0,44,64} and {0,10,64,54}.
            if (used.x > f.x) next.push_back({f.x, f.y, used.x - f.x, f.h});
            if (used.x + used.w < f.x + f.w)
                next.push_back({used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
            if (used.y > f.y) next.push_back({f.x, f.y, f.w, used.y - f.y});
            if (used.y + used.h < f.y + f.h)
                next.push_back({f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
        }
        // Drop free rectangles contained in another.
        free_.clear();
        for (size_t i = 0; i < next.size(); ++i) {
            bool inside = false;
            // Two equal rectangles contain each other; the index test then drops only the later
            // one. Without it both would go and their space would be lost.
            for (size_t j = 0; j < next.size() && !inside; ++j)
                if (i != j && contains(next[j], next[i]) && !(contains(next[i], next[j]) && j > i))
                    inside = true;
            if (!inside) free_.push_back(next[i]);
        }
    }

    // Free space as rectangles that may overlap each other but no placed rectangle, and none of
    // which lies inside another.
    std::vector<Rect> free_;
};

std::string rectText(int x, int y, int w, int h) {
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," +
           std::to_string(h) + "}}";
}

// Quotes stay as they are because the result is only written between tags, not inside attributes.
std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

}  // namespace

// placed[i] belongs to sizes[i] whatever the packing order was. After a false return it holds a
// partial result that must not be used.
bool packRects(const std::vector<Rect>& sizes, int width, int height, std::vector<Rect>& placed) {
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    // Largest first; ties keep manifest order so placement is stable.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::max(sizes[a].w, sizes[a].h) > std::max(sizes[b].w, sizes[b].h);
    });
    MaxRects bin(width, height);
    placed.assign(sizes.size(), {});
    for (size_t i : order)
        if (!bin.insert(sizes[i].w, sizes[i].h, placed[i])) return false;
    return true;
}

namespace {

// The texels with non-zero alpha; false when there are none.
bool inkBounds(cairo_surface_t* image, Rect& out) {
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    // The bounds start inside out, so the first visible texel sets all four, and x1 stays at -1
    // when there is none.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            // ARGB32 is a native-endian 32-bit value with alpha in the top byte, so the shift
            // works on either byte order.
            if ((row[x] >> 24) == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return false;
    out = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return true;
}

}  // namespace

Rect opaqueBounds(cairo_surface_t* image) {
    Rect r{0, 0, 1, 1};
    // inkBounds leaves r alone when nothing is visible, which makes the preset 1x1 the result for
    // an empty picture.
    inkBounds(image, r);
    return r;
}

Rect opaqueBoundsInPoints(cairo_surface_t* image, int scale) {
    const int w = cairo_image_surface_get_width(image) / scale,
              h = cairo_image_surface_get_height(image) / scale;
    Rect r{};
    if (!inkBounds(image, r)) return {0, 0, 1, 1};
    const int x0 = r.x / scale, y0 = r.y / scale;
    // The far edge is rounded up. At scale 2, ink in texels 3 to 6 gives x0 = 3 / 2 = 1 and x1 =
    // (3 + 4 + 1) / 2 = 4, three points wide.
    const int x1 = std::min(w, (r.x + r.w + scale - 1) / scale),
              y1 = std::min(h, (r.y + r.h + scale - 1) / scale);
    return {x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
}

namespace {

Rect unite(const Rect& a, const Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Writes one set of a packed sheet: the atlas of aw x ah points at `scale` texels per point and its
// property list, every number in that set's texels.
bool writeSet(const std::string& dir, const std::string& plistName, const std::string& textureName,
              const std::vector<SheetFrame>& frames, const std::vector<PlacedFrame>& placed, int aw, int ah,
              int scale) {
    const int k = scale;
    cairo_surface_t* atlas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, aw * k, ah * k);
    cairo_t* cr = cairo_create(atlas);
    // SOURCE replaces the atlas texels, alpha included, instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    for (size_t i = 0; i < frames.size(); ++i) {
        const PlacedFrame& p = placed[i];
        // Copy the frame with a one-texel border of its own edge texels, so filtering at the edges of
        // stretched or scaled frames never picks up a neighbour.
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(frames[i].sets[k - 1]);
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
        cairo_matrix_t m;
        // A pattern matrix maps atlas texels back to picture texels, hence source minus
        // destination. With srcX 5, x 2 and k 2 the shift is 6, so atlas texel 4 reads picture
        // texel 10.
        cairo_matrix_init_translate(&m, (p.srcX - p.x) * k, (p.srcY - p.y) * k);
        cairo_pattern_set_matrix(pat, &m);
        cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
        cairo_set_source(cr, pat);
        if (frames[i].trim) {
            cairo_rectangle(cr, p.x * k, p.y * k, p.w * k, p.h * k);  // trimmed edges are clear: no border
        } else {
            // The border is one texel in every set, while the padding grows with k, so it cannot
            // reach another frame.
            cairo_rectangle(cr, p.x * k - 1, p.y * k - 1, p.w * k + 2, p.h * k + 2);
        }
        cairo_fill(cr);
        cairo_pattern_destroy(pat);
    }
    cairo_destroy(cr);
    const std::string texturePath = dir + "/" + textureName;
    bool ok = writePng(atlas, texturePath);
    cairo_surface_destroy(atlas);
    if (!ok) {
        std::fprintf(stderr, "assets: cannot write %s\n", texturePath.c_str());
        return false;
    }

    std::ofstream out(dir + "/" + plistName);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n    <key>frames</key>\n    <dict>\n";
    std::vector<size_t> byName(placed.size());
    std::iota(byName.begin(), byName.end(), 0);
    // Sorts indices and not placed itself, because the caller reuses placed, matched to frames by
    // index, for the next set.
    std::sort(byName.begin(), byName.end(),
              [&](size_t a, size_t b) { return placed[a].name < placed[b].name; });
    for (size_t i : byName) {
        const PlacedFrame& p = placed[i];
        // Offset of the trimmed rectangle's centre from the full picture's centre, y pointing up.
        const double ox = (p.srcX + p.w / 2.0 - p.srcW / 2.0) * k;
        // For a 20x20 picture trimmed to 10x8 at (4, 2), the 1x offset is 4 + 5 - 10 = -1 and 10 -
        // (2 + 4) = 4. Odd sizes give halves, which %g prints without trailing zeros.
        const double oy = (p.srcH / 2.0 - (p.srcY + p.h / 2.0)) * k;
        char offset[64];
        std::snprintf(offset, sizeof offset, "{%g,%g}", ox, oy);
        out << "        <key>" << xmlEscape(p.name) << "</key>\n        <dict>\n"
            << "            <key>frame</key>\n            <string>"
            << rectText(p.x * k, p.y * k, p.w * k, p.h * k) << "</string>\n"
            << "            <key>offset</key>\n            <string>" << offset << "</string>\n"
            << "            <key>rotated</key>\n            <false/>\n"
            << "            <key>sourceColorRect</key>\n            <string>"
            << rectText(p.srcX * k, p.srcY * k, p.w * k, p.h * k) << "</string>\n"
            << "            <key>sourceSize</key>\n            <string>{" << p.srcW * k << "," << p.srcH * k
            << "}</string>\n        </dict>\n";
    }
    out << "    </dict>\n    <key>metadata</key>\n    <dict>\n"
        << "        <key>format</key>\n        <integer>2</integer>\n"
        << "        <key>realTextureFileName</key>\n        <string>" << xmlEscape(textureName)
        << "</string>\n"
        << "        <key>size</key>\n        <string>{" << aw * k << "," << ah * k << "}</string>\n"
        << "        <key>textureFileName</key>\n        <string>" << xmlEscape(textureName) << "</string>\n"
        << "    </dict>\n</dict>\n</plist>\n";
    // A failed open also ends up here, since the stream then stays in its failed state and ignores
    // the writes above.
    if (!out) {
        std::fprintf(stderr, "assets: cannot write %s/%s\n", dir.c_str(), plistName.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool writeSheet(const std::string (&dirs)[kSets], const std::string& plistName,
                const std::string& textureName, const std::vector<SheetFrame>& frames,
                std::vector<PlacedFrame>* layout) {
    std::vector<PlacedFrame> placed;
    std::vector<Rect> sizes;
    for (const SheetFrame& f : frames) {
        PlacedFrame p;
        p.name = f.name;
        // The 1x picture has one texel per point, so its size is the frame's size in points.
        p.srcW = cairo_image_surface_get_width(f.sets[0]);
        p.srcH = cairo_image_surface_get_height(f.sets[0]);
        Rect r{0, 0, p.srcW, p.srcH};
        if (f.trim) {
            r = opaqueBounds(f.sets[0]);
            for (int k = 2; k <= kSets; ++k) r = unite(r, opaqueBoundsInPoints(f.sets[k - 1], k));
        }
        p.srcX = r.x;
        p.srcY = r.y;
        p.w = r.w;
        p.h = r.h;
        placed.push_back(p);
        // Padding goes on both sides: a 10x6 frame reserves 14x10, and its position is moved in by
        // 2 once the packing is settled.
        sizes.push_back({0, 0, r.w + 2 * kPadding, r.h + 2 * kPadding});
    }
    // Grow the atlas through power-of-two sizes until everything fits.
    std::vector<Rect> spots;
    int aw = 64, ah = 64;
    // Every attempt packs from scratch. Width doubles first, so the sizes run 64x64, 128x64,
    // 128x128, 256x128 and so on up to 4096x4096.
    while (!packRects(sizes, aw, ah, spots)) {
        if (aw <= ah)
            aw *= 2;
        else
            ah *= 2;
        if (aw > kMaxSide || ah > kMaxSide) {
            std::fprintf(stderr, "assets: %s: frames do not fit a %d atlas\n", plistName.c_str(), kMaxSide);
            return false;
        }
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        placed[i].x = spots[i].x + kPadding;
        placed[i].y = spots[i].y + kPadding;
    }
    // Stops at the first set that fails; the files of the sets before it stay on disk.
    for (int k = 1; k <= kSets; ++k)
        if (!writeSet(dirs[k - 1], plistName, textureName, frames, placed, aw, ah, k)) return false;
    // The layout is handed over only on success, and last, because the move empties placed.
    if (layout) *layout = std::move(placed);
    return true;
}

}  // namespace assets
