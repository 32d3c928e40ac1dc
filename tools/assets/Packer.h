// Sprite-sheet packing: trims each frame to its visible pixels, packs the frames into one atlas with our
// own max-rectangles packer, and writes the atlas PNG and its property list (texture-packer format 2), once
// per picture set.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace assets {

// The picture sets: 1, 2 and 3 texels per design point (the resource root, "2x/", "3x/").
constexpr int kSets = 3;

struct SheetFrame {
    std::string name;
    // The frame's full (untrimmed) picture in each set, index = texels per point - 1: ARGB32 surfaces of
    // 1, 2 and 3 times the frame's size in points, owned by the caller.
    cairo_surface_t* sets[kSets] = {};
    bool trim = true;  // nine-patch frames keep their whole rectangle
};

struct PlacedFrame {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;  // in the atlas, points (the 1x set's texels)
    int srcX = 0, srcY = 0;          // trimmed rectangle's origin inside the full picture
    int srcW = 0, srcH = 0;          // full picture size
};

struct Rect {
    int x, y, w, h;
};

// Places rectangles of the given sizes into a bin of width x height; returns false when they do not fit.
// Deterministic: the same sizes always give the same placement.
bool packRects(const std::vector<Rect>& sizes, int width, int height, std::vector<Rect>& placed);

// Packs the frames once, in points, and writes each set's "<dirs[k]>/<plistName>" and its texture
// "<dirs[k]>/<textureName>" (k = texels per point - 1): the same layout at k + 1 texels per point, so the
// sets differ only in their texels. A frame is trimmed to the union of what shows in any set. Returns
// false (after one message on stderr) when the frames cannot be packed or a file cannot be written.
bool writeSheet(const std::string (&dirs)[kSets], const std::string& plistName,
                const std::string& textureName, const std::vector<SheetFrame>& frames,
                std::vector<PlacedFrame>* layout = nullptr);

// The smallest rectangle of a picture holding every pixel with non-zero alpha (1x1 when none does).
Rect opaqueBounds(cairo_surface_t* image);
// The same for a picture at `scale` texels per point, in points: rounded outwards to whole points, within
// the picture's size in points (an empty picture gives {0, 0, 1, 1}).
Rect opaqueBoundsInPoints(cairo_surface_t* image, int scale);

}  // namespace assets
