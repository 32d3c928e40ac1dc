// Writing the game's pictures as PNG files, tuned for how fast the game decodes them.
#pragma once

#include <cairo.h>

#include <string>

namespace assets {

// Writes an ARGB32 or RGB24 cairo surface to `path` as an 8-bit RGBA PNG with straight alpha. The pixel
// values are those cairo's own PNG writer stores (same rounding when alpha is taken out). Tuned for the
// game's decoder, which reads every picture as RGBA:
//  - rows are stored unfiltered and compressed at zlib's highest level: on this flat, synthetic artwork
//    that gives files no larger than adaptive filtering and about twice the decoding speed, because
//    undoing the Sub/Up/Average/Paeth filters costs the reader a pass over every byte;
//  - opaque pictures keep their alpha channel too: expanding RGB rows to RGBA cost the reader more than
//    inflating the extra bytes (the 720 x 1280 background: 18 % faster to decode, 3 % larger).
// Returns false (after one message on stderr) when the file cannot be written or the format is not one
// of the two.
bool writePng(cairo_surface_t* surface, const std::string& path);

// Writes an opaque surface as an 8-bit palette PNG of at most 256 colours chosen for it (median cut,
// then k-means), each pixel taking the nearest after a 2 x 2 ordered dither; for the browser's copy
// of the loading background, whose smooth gradients leave rounding noise in every RGB pixel that no
// compressor removes (960 x 1760 in brotli: 450 KB as RGBA, 270 KB this way, each texel within a few
// levels). Palette entries go dark to light, so neighbouring pixels get neighbouring indices.
// False (after one message on stderr) when the surface has any transparency or cannot be written.
bool writePalettePng(cairo_surface_t* surface, const std::string& path);

}  // namespace assets
