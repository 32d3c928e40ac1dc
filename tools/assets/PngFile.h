// Writing the game's pictures as PNG files, tuned for how fast the game decodes them.
#pragma once

#include <cairo.h>

#include <string>

namespace assets {

// Writes an ARGB32 or RGB24 cairo surface to `path` as an 8-bit PNG: RGBA with straight alpha, or RGB when
// every pixel is opaque. The pixel values are those cairo's own PNG writer stores (same rounding when
// alpha is taken out). Rows are stored unfiltered and compressed at zlib's highest level: on this flat,
// synthetic artwork that gives files no larger than adaptive filtering and about twice the decoding
// speed, because undoing the Sub/Up/Average/Paeth filters costs the reader a pass over every byte.
// Returns false (after one message on stderr) when the file cannot be written or the format is not one
// of the two.
bool writePng(cairo_surface_t* surface, const std::string& path);

}  // namespace assets
