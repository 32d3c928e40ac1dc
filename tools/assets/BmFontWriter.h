// Bitmap fonts: renders the printable ASCII glyphs of a TrueType face (white, with a dark outline and a
// drop shadow, so labels read on any background and can still be tinted) and writes an AngelCode BMFont
// text file with its page PNG.
#pragma once

#include <cairo.h>

#include <string>

namespace assets {

// Writes "<dir>/<name>.fnt" and "<dir>/<name>.png" from a FreeType-backed cairo face at pixel size px.
// Returns false after one message on stderr.
bool writeBitmapFont(cairo_font_face_t* face, const std::string& dir, const std::string& name, int px);

}  // namespace assets
