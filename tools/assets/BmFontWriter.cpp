/*
 * Measures the printable ASCII glyphs of a face once, at one texel per point, packs their boxes
 * into a page and reads the kerning pairs. That single layout then serves the picture sets in
 * turn: writePage draws it enlarged by the set's scale, and the .fnt text gets the same whole
 * numbers multiplied by that scale. Rounding therefore happens before scaling, which keeps the
 * sets in step. The measuring context must outlive the kerning step, because the scaled font used
 * there belongs to it. The first set that fails ends the work.
 */
#include "BmFontWriter.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "Packer.h"
#include "PngFile.h"

namespace assets {

namespace {

// Strokes are twice this wide, since their inner half is covered by the white fill. If this or
// kShadow grows, kPad must still hold their sum, now 2 + 2 = 4, or the clip in writePage cuts the
// edges.
constexpr double kOutline = 2.0;
constexpr double kShadow = 2.0;
constexpr int kPad = 4;  // outline + shadow room around each glyph's ink

// Measurements are in 1x units. A width of 0 marks a glyph without ink, such as the space, which
// still needs its advance.
struct Glyph {
    int code = 0;
    int advance = 0;
    int xoff = 0, yoff = 0;
    int w = 0, h = 0;
    Rect spot{0, 0, 0, 0};
};

}  // namespace

namespace {

// One set's page: the 1x layout drawn at `scale` texels per point.
bool writePage(cairo_font_face_t* cf, const std::string& path, const std::vector<Glyph>& glyphs, int aw,
               int ah, int base, int px, int scale) {
    cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, aw * scale, ah * scale);
    cairo_t* cr = cairo_create(page);
    cairo_scale(cr, scale, scale);
    cairo_set_font_face(cr, cf);
    cairo_set_font_size(cr, px);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const Glyph& g : glyphs) {
        if (g.w == 0) continue;
        char s[2] = {static_cast<char>(g.code), 0};
        // Pen position such that the glyph's box starts at the spot.
        const double penX = g.spot.x - g.xoff, penY = g.spot.y - g.yoff + base;
        cairo_save(cr);
        // The clip keeps outline and shadow inside the glyph's own box, so nothing spills into a
        // neighbour on the page.
        cairo_rectangle(cr, g.spot.x, g.spot.y, g.w, g.h);
        cairo_clip(cr);
        // Painting goes from back to front: the shadow, shifted down, then the dark outline, then
        // the white body. Filling before the outline's stroke would let the stroke eat into the
        // letter.
        cairo_move_to(cr, penX, penY + kShadow);
        cairo_text_path(cr, s);
        cairo_set_source_rgba(cr, 0.1, 0.05, 0.0, 0.45);
        cairo_set_line_width(cr, kOutline * 2);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
        cairo_move_to(cr, penX, penY);
        cairo_text_path(cr, s);
        cairo_set_source_rgb(cr, 74 / 255.0, 44 / 255.0, 16 / 255.0);
        cairo_stroke_preserve(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    const bool ok = assets::writePng(page, path);
    cairo_surface_destroy(page);
    return ok;
}

}  // namespace

bool writeBitmapFont(cairo_font_face_t* cf, const std::string (&dirs)[kSets], const std::string& name,
                     int px) {
    if (!cf) {
        std::fprintf(stderr, "assets: bitmap font %s: no face loaded\n", name.c_str());
        return false;
    }
    // Nothing is drawn on this surface; it exists to give the measuring calls a context.
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* pcr = cairo_create(probe);
    cairo_set_font_face(pcr, cf);
    cairo_set_font_size(pcr, px);
    cairo_font_extents_t fe;
    cairo_font_extents(pcr, &fe);
    const int base = static_cast<int>(std::ceil(fe.ascent));
    const int lineHeight = static_cast<int>(std::ceil(fe.ascent + fe.descent));

    std::vector<Glyph> glyphs;
    std::vector<Rect> sizes;
    for (int c = 32; c < 127; ++c) {
        char s[2] = {static_cast<char>(c), 0};
        cairo_text_extents_t e;
        cairo_text_extents(pcr, s, &e);
        Glyph g;
        g.code = c;
        g.advance = static_cast<int>(std::lround(e.x_advance));
        if (e.width > 0) {
            // Rounding down moves the box left by less than one unit, and the extra 2 in the width
            // makes up for it. A bearing of 1.3 and a width of 9.2 give xoff -3 and w 20: the box
            // spans -3 to 17 around ink from 1.3 to 10.5.
            g.xoff = static_cast<int>(std::floor(e.x_bearing)) - kPad;
            g.yoff = base + static_cast<int>(std::floor(e.y_bearing)) - kPad;
            g.w = static_cast<int>(std::ceil(e.width)) + 2 * kPad + 2;
            g.h = static_cast<int>(std::ceil(e.height)) + 2 * kPad + 2;
        }
        glyphs.push_back(g);
        // One spare texel on each side, matched by the + 1 on the spots below, keeps texture
        // filtering from picking up a neighbouring glyph.
        sizes.push_back({0, 0, g.w + 2, g.h + 2});
    }
    // The shorter side doubles until everything fits: 128x128, 256x128, 256x256 and so on.
    int aw = 128, ah = 128;
    std::vector<Rect> spots;
    while (!packRects(sizes, aw, ah, spots)) (aw <= ah ? aw : ah) *= 2;
    for (size_t i = 0; i < glyphs.size(); ++i)
        glyphs[i].spot = {spots[i].x + 1, spots[i].y + 1, glyphs[i].w, glyphs[i].h};

    // Pair kerning from the face's kerning table, when it has one.
    struct Kern {
        int first, second, amount;
    };
    std::vector<Kern> kerns;
    // The context owns this font, so it is not destroyed here. The locked face must be unlocked
    // before the context goes, and the family name is copied so that it outlasts the lock.
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(pcr);
    FT_Face ft = cairo_ft_scaled_font_lock_face(scaled);
    const std::string family = ft && ft->family_name ? ft->family_name : "unknown";
    if (ft && FT_HAS_KERNING(ft)) {
        for (int a = 33; a < 127; ++a)
            for (int b = 33; b < 127; ++b) {
                FT_Vector k;
                if (FT_Get_Kerning(ft, FT_Get_Char_Index(ft, a), FT_Get_Char_Index(ft, b), FT_KERNING_DEFAULT,
                                   &k) == 0 &&
                    k.x != 0) {
                    // The locked face is scaled to the font size: kerning comes in 26.6 pixels.
                    int amount = static_cast<int>(std::lround(k.x / 64.0));
                    if (amount != 0) kerns.push_back({a, b, amount});
                }
            }
    }
    if (ft) cairo_ft_scaled_font_unlock_face(scaled);
    cairo_destroy(pcr);
    cairo_surface_destroy(probe);

    bool ok = true;
    const std::string pngName = name + ".png";
    for (int k = 1; k <= kSets && ok; ++k) {
        const std::string& dir = dirs[k - 1];
        ok = writePage(cf, dir + "/" + pngName, glyphs, aw, ah, base, px, k);
        std::ofstream out(dir + "/" + name + ".fnt");
        out << "info face=\"" << family << "\" size=" << px * k
            << " bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 "
               "spacing=2,2 outline="
            << static_cast<int>(kOutline) * k << "\n";
        out << "common lineHeight=" << lineHeight * k << " base=" << base * k << " scaleW=" << aw * k
            << " scaleH=" << ah * k << " pages=1 packed=0 alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0\n";
        out << "page id=0 file=\"" << pngName << "\"\n";
        out << "chars count=" << glyphs.size() << "\n";
        // A glyph without ink was packed too, but its place is written as 0, 0 because there is
        // nothing to show.
        for (const Glyph& g : glyphs)
            out << "char id=" << g.code << " x=" << (g.w ? g.spot.x * k : 0)
                << " y=" << (g.w ? g.spot.y * k : 0) << " width=" << g.w * k << " height=" << g.h * k
                << " xoffset=" << g.xoff * k << " yoffset=" << g.yoff * k << " xadvance=" << g.advance * k
                << " page=0 chnl=15\n";
        out << "kernings count=" << kerns.size() << "\n";
        for (const Kern& kern : kerns)
            out << "kerning first=" << kern.first << " second=" << kern.second
                << " amount=" << kern.amount * k << "\n";
        ok = ok && static_cast<bool>(out);
        if (!ok)
            std::fprintf(stderr, "assets: cannot write bitmap font %s in %s\n", name.c_str(), dir.c_str());
    }
    return ok;
}

}  // namespace assets
