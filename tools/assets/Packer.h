// Sprite-sheet packing: trims each frame to its visible pixels, packs the frames into one atlas with our
// own max-rectangles packer, and writes the atlas PNG and its property list (texture-packer format 2).
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace assets {

struct SheetFrame {
    std::string name;
    cairo_surface_t* image = nullptr;  // ARGB32, the frame's full (untrimmed) picture; owned by the caller
    bool trim = true;                  // nine-patch frames keep their whole rectangle
};

struct PlacedFrame {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;  // in the atlas
    int srcX = 0, srcY = 0;          // trimmed rectangle's origin inside the full picture
    int srcW = 0, srcH = 0;          // full picture size
};

struct Rect {
    int x, y, w, h;
};

// Places rectangles of the given sizes into a bin of width x height; returns false when they do not fit.
// Deterministic: the same sizes always give the same placement.
bool packRects(const std::vector<Rect>& sizes, int width, int height, std::vector<Rect>& placed);

// Packs and writes "<dir>/<plistName>" and its texture "<dir>/<textureName>". Returns false (after one
// message on stderr) when the frames cannot be packed or the files cannot be written.
bool writeSheet(const std::string& dir, const std::string& plistName, const std::string& textureName,
                const std::vector<SheetFrame>& frames, std::vector<PlacedFrame>* layout = nullptr);

// The smallest rectangle of a picture holding every pixel with non-zero alpha (1x1 when none does).
Rect opaqueBounds(cairo_surface_t* image);

}  // namespace assets
