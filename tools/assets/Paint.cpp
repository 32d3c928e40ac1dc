/*
 * Supplies the colours, paths, textured surfaces and text from which pictures are drawn on a
 * caller's cairo context. The surface functions stack layers from back to front: they build a path
 * with roundRect, circlePath or starPath, fill it flat or through fillVertical, and restore the
 * context state at the end. A path is not part of that saved state, so it has to be used up or
 * cleared by hand. Fonts live in shared slots that loadFace fills, drawText and textWidth read
 * through applyFont, and releaseFaces empties once drawing is over.
 */
#include "Paint.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace assets {

// Blends every channel, alpha included, and does not clamp t: 0 gives a, 1 gives b.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Rgb lighter(Rgb c, double t) {
    // The target takes c's own alpha, so only the colour moves and the transparency stays.
    return mix(c, {1, 1, 1, c.a}, t);
}
Rgb darker(Rgb c, double t) {
    return mix(c, {0, 0, 0, c.a}, t);
}
Rgb withAlpha(Rgb c, double a) {
    return {c.r, c.g, c.b, a};
}
void setColour(cairo_t* cr, Rgb c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// The state only steps by a fixed amount and the scrambling works on a copy. Unsigned overflow
// wraps by definition, and a zero seed is as usable as another.
uint64_t Rng::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
double Rng::uniform() {
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the 53rd, so
    // the result stays below 1.
    return static_cast<double>(next() >> 11) / 9007199254740992.0;
}
double Rng::range(double lo, double hi) {
    // Each call uses up one number, so adding, removing or moving a draw changes everything drawn
    // after it from the same generator.
    return lo + (hi - lo) * uniform();
}

// ---------------------------------------------------------------------------------------------- fonts

namespace {

FT_Library gLibrary = nullptr;
// Indexed by the value of Face, so the length has to follow that enum. Each filled slot owns one
// reference.
cairo_font_face_t* gFaces[4] = {};
// Only the address of this key matters to cairo, not its content.
const cairo_user_data_key_t kFaceKey{};

void doneFace(void* data) {
    FT_Done_Face(static_cast<FT_Face>(data));
}

}  // namespace

// Starts FreeType on first use. If the file cannot be loaded, the slot keeps the face it had
// before.
bool loadFace(Face which, const std::string& path) {
    if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0) return false;
    FT_Face ftFace = nullptr;
    if (FT_New_Face(gLibrary, path.c_str(), 0, &ftFace) != 0) {
        std::fprintf(stderr, "assets: cannot load font %s\n", path.c_str());
        return false;
    }
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    // cairo owns the FreeType face from here: it is released when cairo drops its last reference.
    cairo_font_face_set_user_data(cf, &kFaceKey, ftFace, doneFace);
    auto& slot = gFaces[static_cast<int>(which)];
    // Drops only the reference held here; a context still using the old face keeps it alive.
    if (slot) cairo_font_face_destroy(slot);
    slot = cf;
    return true;
}

// The pointer is borrowed, so callers must not destroy it. It is null until loadFace has filled
// the slot.
cairo_font_face_t* face(Face f) {
    return gFaces[static_cast<int>(f)];
}

// Call it when no cairo object is in use any more. The slots and the library pointer are nulled,
// so loadFace can start afresh.
void releaseFaces() {
    for (auto& f : gFaces) {
        if (f) cairo_font_face_destroy(f);
        f = nullptr;
    }
    // cairo's font caches can still hold faces after the loop. Resetting them lets doneFace run
    // while the FreeType library it needs still exists.
    cairo_debug_reset_static_data();
    if (gLibrary) FT_Done_FreeType(gLibrary);
    gLibrary = nullptr;
}

// ---------------------------------------------------------------------------------------------- paths

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Limits the radius to half the shorter side so the corner arcs cannot cross: a 100x20
    // rectangle asked for radius 30 gets 10.
    r = std::min({r, w / 2, h / 2});
    // Starts a separate piece of path; otherwise cairo would draw a line from the current point to
    // the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

// Places 2 * points corners at equal angles, alternating between the two radii; five points give a
// corner every 36 degrees. The first tip is straight up, since y points down, and turn rotates it
// clockwise in radians.
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        double a = -M_PI / 2 + turn + i * M_PI / points;
        double r = (i % 2 == 0) ? outer : inner;
        cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void circlePath(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_close_path(cr);
}

// Above y0 and below y1 the end colours continue. Because the path survives, callers must clip to
// it or clear it before starting another shape.
void fillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
}

// ---------------------------------------------------------------------------------------------- surfaces

void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double blur, double alpha) {
    // Stacked translucent outlines approximate a blur without a convolution pass.
    const int steps = std::max(1, static_cast<int>(blur));
    for (int i = steps; i >= 1; --i) {
        double grow = i;
        roundRect(cr, x - grow, y - grow, w + 2 * grow, h + 2 * grow, r + grow);
        // Inner layers are stronger and lie on top of the outer ones, so the darkness builds up
        // inwards. With blur 4 and alpha 0.5 the outermost layer has 0.125 * 1.6 * 0.2 = 0.04 and
        // the innermost 0.16.
        cairo_set_source_rgba(cr, 0, 0, 0,
                              alpha / steps * 1.6 * (1.0 - static_cast<double>(i) / (steps + 1)));
        cairo_fill(cr);
    }
}

void woodPanel(cairo_t* cr, double x, double y, double w, double h, double r, Rgb base, uint64_t seed,
               double border) {
    Rng rng(seed);
    cairo_save(cr);
    roundRect(cr, x, y, w, h, r);
    setColour(cr, palette::kWoodEdge);
    cairo_fill_preserve(cr);
    // The clip holds all later layers inside the outer shape until the last restore, and it also
    // consumes the path.
    cairo_clip(cr);
    // Inner plank.
    double b = border;
    // Taking the border off the radius keeps the rim equally thick around the corners.
    roundRect(cr, x + b, y + b, w - 2 * b, h - 2 * b, std::max(0.0, r - b));
    fillVertical(cr, y + b, y + h - b, lighter(base, 0.10), darker(base, 0.10));
    // This second level holds the plank clip for grain and knots only; it is undone before the
    // bevel, which reaches slightly over the rim.
    cairo_save(cr);
    cairo_clip(cr);
    // Grain: long, slightly wavy streaks along the width.
    int streaks = static_cast<int>(h / 5) + 6;
    for (int i = 0; i < streaks; ++i) {
        double gy = y + rng.range(0, h);
        // freq is in waves per unit, so one wave is 50 to 250 units long.
        double amp = rng.range(0.5, 3.0), freq = rng.range(0.004, 0.02), phase = rng.range(0, 6.28);
        bool dark = rng.uniform() < 0.6;
        cairo_set_line_width(cr, rng.range(0.6, 2.2));
        Rgb c = dark ? darker(base, rng.range(0.12, 0.3)) : lighter(base, rng.range(0.08, 0.2));
        setColour(cr, withAlpha(c, rng.range(0.25, 0.55)));
        // Streaks start and end beyond the panel so that the clip cuts them and no line end shows.
        cairo_move_to(cr, x - 5, gy);
        for (double gx = x - 5; gx <= x + w + 5; gx += 6)
            cairo_line_to(cr, gx, gy + amp * std::sin(gx * freq * 6.28 + phase));
        cairo_stroke(cr);
    }
    // A knot or two on larger planks.
    if (w > 200 && h > 60) {
        // uniform stays below 1, so the cast gives 0 or 1 and the total is one or two knots.
        int knots = 1 + static_cast<int>(rng.uniform() * 2);
        for (int k = 0; k < knots; ++k) {
            double kx = x + rng.range(0.15, 0.85) * w, ky = y + rng.range(0.25, 0.75) * h;
            for (int ring = 4; ring >= 1; --ring) {
                cairo_save(cr);
                cairo_translate(cr, kx, ky);
                cairo_scale(cr, 2.6, 1.0);
                circlePath(cr, 0, 0, ring * 2.2);
                // The path keeps its stretched shape after the restore, while the stroke that
                // follows gets an even width instead of one stretched 2.6 times.
                cairo_restore(cr);
                setColour(cr, withAlpha(darker(base, 0.15 + ring * 0.04), 0.35));
                cairo_set_line_width(cr, 1.2);
                cairo_stroke(cr);
            }
        }
    }
    cairo_restore(cr);
    // Bevel: light top edge, dark bottom edge.
    roundRect(cr, x + b + 1, y + b + 1, w - 2 * b - 2, h - 2 * b - 2, std::max(0.0, r - b - 1));
    // One stroke carries both effects: white fades out in the top quarter, black starts at 80
    // percent of the height, and the sides between stay clear.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 0.25, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 0.8, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.35);
    cairo_set_source(cr, p);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

void paperPanel(cairo_t* cr, double x, double y, double w, double h, double r, uint64_t seed, double border) {
    Rng rng(seed);
    cairo_save(cr);
    roundRect(cr, x, y, w, h, r);
    setColour(cr, palette::kWoodDark);
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    double b = border;
    roundRect(cr, x + b, y + b, w - 2 * b, h - 2 * b, std::max(0.0, r - b));
    cairo_pattern_t* p =
        cairo_pattern_create_radial(x + w / 2, y + h * 0.4, 0, x + w / 2, y + h * 0.4, std::max(w, h) * 0.75);
    // The light centre sits a little above the middle, at 40 percent of the height, and the shade
    // colour is reached at three quarters of the longer side.
    cairo_pattern_add_color_stop_rgba(p, 0, palette::kPaper.r, palette::kPaper.g, palette::kPaper.b, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, palette::kPaperShade.r, palette::kPaperShade.g,
                                      palette::kPaperShade.b, 1);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_save(cr);
    cairo_clip(cr);
    // Fibres: tiny faint specks.
    int specks = static_cast<int>(w * h / 120);
    // One speck per 120 square units, so a 240x100 panel gets 200.
    for (int i = 0; i < specks; ++i) {
        double sx = x + rng.range(0, w), sy = y + rng.range(0, h);
        setColour(cr, rng.uniform() < 0.5 ? rgb(150, 110, 60, 0.07) : rgb(255, 255, 255, 0.25));
        cairo_rectangle(cr, sx, sy, rng.range(0.8, 2.2), rng.range(0.8, 1.6));
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // Inner shade along the border.
    roundRect(cr, x + b + 2, y + b + 2, w - 2 * b - 4, h - 2 * b - 4, std::max(0.0, r - b - 2));
    // The path is inset by 2 and the line is 4 wide, so the shade begins exactly at the border's
    // inner edge.
    setColour(cr, rgb(120, 80, 30, 0.18));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void glossyButton(cairo_t* cr, double x, double y, double w, double h, double r, Rgb base, bool pressed) {
    cairo_save(cr);
    // Pressing moves the top down by 4 and thins the side by the same 4, so the face keeps its
    // height. With y 0 and h 60 it spans 3 to 52 when raised and 7 to 56 when pressed.
    double depth = pressed ? 3 : 7;
    double top = pressed ? y + 4 : y;
    // Dark base (the button's side).
    roundRect(cr, x, top + depth * 0.2, w, h - (top - y) - depth * 0.2, r);
    setColour(cr, darker(base, 0.55));
    cairo_fill(cr);
    // Side face.
    roundRect(cr, x + 2, top + 2, w - 4, h - (top - y) - 4, r - 2);
    setColour(cr, darker(base, 0.3));
    cairo_fill(cr);
    // Top face.
    double fh = h - (top - y) - depth - 4;
    // This local hides the function face() for the rest of the method.
    Rgb face = pressed ? darker(base, 0.08) : base;
    roundRect(cr, x + 3, top + 3, w - 6, fh, r - 3);
    fillVertical(cr, top + 3, top + 3 + fh, lighter(face, 0.28), darker(face, 0.05));
    // Without this the gloss would be filled over the whole face as well, as fillVertical leaves
    // the face path in place.
    cairo_new_path(cr);
    // Gloss on the upper half.
    roundRect(cr, x + 8, top + 6, w - 16, fh * 0.42, std::max(2.0, r - 8));
    fillVertical(cr, top + 6, top + 6 + fh * 0.42, rgb(255, 255, 255, 0.55), rgb(255, 255, 255, 0.08));
    cairo_new_path(cr);
    cairo_restore(cr);
}

void roundBadge(cairo_t* cr, double cx, double cy, double r, Rgb rim, Rgb faceColour, bool pressed) {
    cairo_save(cr);
    // A pressed badge sinks by 2 and its shadow moves closer, from 4 to 1.5, while the radii stay
    // the same. For r 50 the layers are 49 for the shadow, then 47, 45, 41 and 39 for the face.
    double drop = pressed ? 1.5 : 4;
    circlePath(cr, cx, cy + drop, r - 1);
    setColour(cr, rgb(0, 0, 0, 0.35));
    cairo_fill(cr);
    double ccy = pressed ? cy + 2 : cy;
    circlePath(cr, cx, ccy, r - 3);
    setColour(cr, darker(rim, 0.45));
    cairo_fill(cr);
    circlePath(cr, cx, ccy, r - 5);
    fillVertical(cr, ccy - r, ccy + r, lighter(rim, 0.25), darker(rim, 0.15));
    cairo_new_path(cr);
    double fr = r * 0.78;
    circlePath(cr, cx, ccy, fr + 2);
    setColour(cr, darker(rim, 0.5));
    cairo_fill(cr);
    circlePath(cr, cx, ccy, fr);
    Rgb f = pressed ? darker(faceColour, 0.08) : faceColour;
    fillVertical(cr, ccy - fr, ccy + fr, lighter(f, 0.25), darker(f, 0.1));
    // Clears the face circle, which would otherwise be stroked too and joined to the arc by a
    // line.
    cairo_new_path(cr);
    // Rim highlight.
    cairo_arc(cr, cx, ccy, r - 7, M_PI * 1.1, M_PI * 1.9);
    setColour(cr, rgb(255, 255, 255, 0.45));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void coin(cairo_t* cr, double cx, double cy, double r) {
    cairo_save(cr);
    circlePath(cr, cx, cy + r * 0.08, r);
    setColour(cr, palette::kGoldDark);
    cairo_fill(cr);
    circlePath(cr, cx, cy, r * 0.96);
    fillVertical(cr, cy - r, cy + r, rgb(255, 232, 120), palette::kGoldDark);
    cairo_new_path(cr);
    circlePath(cr, cx, cy, r * 0.74);
    // This gradient runs the other way, dark above and light below, so the ring between the rim
    // and the centre looks sunken.
    fillVertical(cr, cy - r, cy + r, rgb(230, 150, 30), rgb(255, 222, 110));
    cairo_new_path(cr);
    circlePath(cr, cx, cy, r * 0.66);
    fillVertical(cr, cy - r, cy + r, rgb(255, 236, 140), rgb(240, 170, 40));
    cairo_new_path(cr);
    // Embossed star in the middle.
    starPath(cr, cx, cy + r * 0.04, r * 0.42, r * 0.18);
    // The dark star is slightly larger and lower than the light one drawn over it, and what
    // remains visible reads as its shaded edge.
    setColour(cr, rgb(190, 110, 10, 0.9));
    cairo_fill(cr);
    starPath(cr, cx, cy - r * 0.02, r * 0.40, r * 0.17);
    setColour(cr, rgb(255, 246, 190));
    cairo_fill(cr);
    // Shine.
    cairo_save(cr);
    // The flattened, tilted ellipse is shaped under a temporary transform and filled after the
    // restore, which leaves the path as built.
    cairo_translate(cr, cx - r * 0.38, cy - r * 0.42);
    cairo_rotate(cr, -0.6);
    cairo_scale(cr, 1.0, 0.45);
    circlePath(cr, 0, 0, r * 0.28);
    cairo_restore(cr);
    setColour(cr, rgb(255, 255, 255, 0.7));
    cairo_fill(cr);
    cairo_restore(cr);
}

// lit changes only colours, so both states cover the same area and can replace each other.
void goldStar(cairo_t* cr, double cx, double cy, double r, bool lit) {
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    starPath(cr, cx, cy + r * 0.06, r, r * 0.48);
    setColour(cr, lit ? rgb(150, 80, 10) : rgb(60, 44, 30));
    // The stroke is centred on the outline, so the rim reaches 0.08 r beyond the star.
    cairo_set_line_width(cr, r * 0.16);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    starPath(cr, cx, cy, r * 0.92, r * 0.44);
    if (lit)
        fillVertical(cr, cy - r, cy + r, rgb(255, 240, 140), rgb(245, 160, 20));
    else
        fillVertical(cr, cy - r, cy + r, rgb(120, 100, 84), rgb(72, 56, 44));
    cairo_new_path(cr);
    // Facets: the upper-left half of each point is lighter.
    for (int i = 0; i < 5; ++i) {
        double a = -M_PI / 2 + i * 2 * M_PI / 5;
        // One step of 36 degrees back is the notch before this tip. The radii 0.92 and 0.44 must
        // match the star drawn above, or the facets would miss its edges.
        double an = a - M_PI / 5;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + r * 0.92 * std::cos(a), cy + r * 0.92 * std::sin(a));
        cairo_line_to(cr, cx + r * 0.44 * std::cos(an), cy + r * 0.44 * std::sin(an));
        cairo_close_path(cr);
    }
    setColour(cr, lit ? rgb(255, 255, 220, 0.45) : rgb(255, 255, 255, 0.10));
    cairo_fill(cr);
    cairo_restore(cr);
}

// ---------------------------------------------------------------------------------------------- text

namespace {

void applyFont(cairo_t* cr, const TextStyle& s) {
    // A face that was not loaded is null here, and cairo then falls back to its default font.
    cairo_set_font_face(cr, face(s.font));
    cairo_set_font_size(cr, s.size);
}

}  // namespace

double textWidth(const std::string& text, const TextStyle& style) {
    // cairo measures text through a context, so a throwaway 1x1 surface provides one.
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surf);
    applyFont(cr, style);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
    return ext.x_advance + style.outlineWidth;
}

double fitSize(const std::string& text, TextStyle style, double maxWidth) {
    while (style.size > 6 && textWidth(text, style) > maxWidth) style.size -= 1;
    // Sizes drop in steps of 1 and shrinking ends at 6 or just below, even if the text is still
    // too wide: from 8 it tests 8 and 7, then returns 6 unmeasured. style is a copy, so the
    // caller's size stays.
    return style.size;
}

void drawText(cairo_t* cr, const std::string& text, double x, double y, const TextStyle& s, double align) {
    cairo_save(cr);
    applyFont(cr, s);
    cairo_text_extents_t ext, cap;
    cairo_text_extents(cr, text.c_str(), &ext);
    // Measuring a fixed capital gives all texts in one style the same baseline, whichever letters
    // they contain.
    cairo_text_extents(cr, "H", &cap);
    // With an advance of 80 and x at 100, align 0.5 starts the text at 60.
    double ox = x - ext.x_advance * align;
    double oy = y + cap.height / 2;  // baseline so that capitals are centred on y
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (s.shadowOffset > 0) {
        cairo_move_to(cr, ox, oy + s.shadowOffset);
        cairo_text_path(cr, text.c_str());
        setColour(cr, s.shadow);
        // The shadow gets the outline's width as well, so it matches the full silhouette.
        if (s.outlineWidth > 0) {
            cairo_set_line_width(cr, s.outlineWidth * 2);
            cairo_stroke_preserve(cr);
        }
        cairo_fill(cr);
    }
    cairo_move_to(cr, ox, oy);
    cairo_text_path(cr, text.c_str());
    if (s.outlineWidth > 0) {
        setColour(cr, s.outline);
        // Half of a stroke falls inside the letters, where the fill then covers it; doubling the
        // width leaves outlineWidth showing outside. The outline must therefore come before the
        // fill.
        cairo_set_line_width(cr, s.outlineWidth * 2);
        cairo_stroke_preserve(cr);
    }
    // The gradient ends at the baseline, so descenders have the plain fill colour.
    if (s.gradient)
        fillVertical(cr, oy - cap.height * 1.1, oy, lighter(s.fill, 0.55), s.fill);
    else {
        setColour(cr, s.fill);
        cairo_fill_preserve(cr);
    }
    // Both branches keep the text path and the restore does not remove it, so it would end up in
    // the caller's next fill.
    cairo_new_path(cr);
    cairo_restore(cr);
}

}  // namespace assets
