// Bitmap fonts: renders the printable ASCII glyphs of a TrueType face (white, with a dark outline and a
// drop shadow, so labels read on any background and can still be tinted) and writes an AngelCode BMFont
// text file with its page PNG, once per picture set: the 2x and 3x fonts are the 1x font's layout at two
// and three times the texels, every number scaled, so text is laid out the same in every set.
#pragma once

#include <cairo.h>

#include <string>

#include "Packer.h"

namespace assets {

// Writes "<dirs[k]>/<name>.fnt" and "<dirs[k]>/<name>.png" (k = texels per point - 1) from a
// FreeType-backed cairo face at `px` points. Returns false after one message on stderr.
bool writeBitmapFont(cairo_font_face_t* face, const std::string (&dirs)[kSets], const std::string& name,
                     int px);

}  // namespace assets
