// Backgrounds, headers, dialogs and the outcome screens' banners, clouds, halo and wings.
#include <algorithm>
#include <cmath>

#include "Art.h"
#include "Paint.h"

namespace assets {

using namespace palette;

namespace {

// Decorative pictures are drawn larger than the 720 x 1280 design so they reach the edges of screens
// of every shape from 4:3 to 22:9 (the game centres the design on the screen). Their painters compose
// the design area as at the design's size and extend it into the margins around it.
constexpr double kDesignW = 720, kDesignH = 1280;

// Paints in layers, each over the last: wall, light, stripes, letters, vignette. The origin is
// moved to the corner of the design area, so margins have negative coordinates or ones beyond dw
// and dh.
void drawBackground(cairo_t* cr, double w, double h) {
    // Warm honey wall with soft light from above and faint letters scattered like wallpaper.
    const double dw = std::min(w, kDesignW), dh = std::min(h, kDesignH);
    // Half of the extra size on each axis. A 960 x 1280 canvas gives ox = 120 and oy = 0; a canvas
    // smaller than the design gives 0, because dw and dh shrink with it.
    const double ox = (w - dw) / 2, oy = (h - dh) / 2;
    cairo_save(cr);
    cairo_translate(cr, ox, oy);
    cairo_rectangle(cr, -ox, -oy, w, h);
    fillVertical(cr, 0, dh, rgb(252, 228, 184), rgb(214, 158, 96));
    // Code here treats the path as still present after fillVertical: it is either dropped like
    // this or stroked as an outline.
    cairo_new_path(cr);
    cairo_pattern_t* light = cairo_pattern_create_radial(dw / 2, dh * 0.35, 0, dw / 2, dh * 0.35, dh * 0.7);
    cairo_pattern_add_color_stop_rgba(light, 0, 1, 0.98, 0.9, 0.55);
    cairo_pattern_add_color_stop_rgba(light, 1, 1, 0.98, 0.9, 0);
    cairo_set_source(cr, light);
    // Paints the whole canvas, margins included. Past the outer radius the last stop goes on, and
    // its alpha of 0 leaves the wall unchanged.
    cairo_paint(cr);
    cairo_pattern_destroy(light);
    // Diagonal pinstripes.
    cairo_save(cr);
    setColour(cr, rgb(255, 255, 255, 0.07));
    cairo_set_line_width(cr, 14);
    // The start moves left by whole steps of 48, so stripes in the design area keep their places
    // on wider canvases. With ox = 120 and oy = 0 that is ceil(2.5) = 3 steps, from -1280 to
    // -1424.
    for (double x = -dh - 48 * std::ceil((ox + oy) / 48); x < dw + dh + ox;
         x += 48) {  // the design's lines, longer
        // Stripes shift half a unit sideways per unit down. Both ends follow that slope, so a
        // stripe still passes through x at y = 0 however far it is extended.
        cairo_move_to(cr, x - oy * 0.5, -oy);
        cairo_line_to(cr, x + (dh + oy) * 0.5, dh + oy);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    Rng rng(1280);
    TextStyle t{Face::Heavy, 60, rgb(150, 90, 30, 0.08), kWoodEdge, 0, {}, 0, false};
    // Draws one capital letter centred on a random tilt of up to 0.5 radians, about 29 degrees. It
    // takes size, letter and tilt from rng in that order, so adding a draw here changes all the
    // letters that follow.
    auto letterAt = [&](double x, double y) {
        t.size = rng.range(40, 90);
        std::string letter(1, static_cast<char>('A' + rng.next() % 26));
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, rng.range(-0.5, 0.5));
        drawText(cr, letter, 0, 0, t);
        cairo_restore(cr);
    };
    // These positions depend only on dw and dh and are drawn before those for the margins, so a
    // larger canvas leaves the letters in the design area where they were.
    for (int i = 0; i < 26; ++i) {
        double x = rng.range(20, dw - 20), y = rng.range(20, dh - 20);
        letterAt(x, y);
    }
    // As many again for each design area's worth of margin, outside the design area.
    const int more = static_cast<int>(26 * (w * h - dw * dh) / (dw * dh));
    for (int i = 0; i < more;) {
        double x = rng.range(20 - ox, dw + ox - 20), y = rng.range(20 - oy, dh + oy - 20);
        if (x > -40 && x < dw + 40 && y > -40 && y < dh + 40) continue;
        letterAt(x, y);
        ++i;
    }
    // Vignette.
    cairo_pattern_t* v = cairo_pattern_create_radial(dw / 2, dh / 2, dh * 0.35, dw / 2, dh / 2, dh * 0.75);
    // Fully clear out to the inner radius of 0.35 dh, then darkening outwards. For the 720 x 1280
    // design a corner is about 734 from the centre, a little over half way between radii 448 and
    // 960, so its alpha is near 0.2.
    cairo_pattern_add_color_stop_rgba(v, 0, 0.3, 0.15, 0.05, 0);
    cairo_pattern_add_color_stop_rgba(v, 1, 0.3, 0.15, 0.05, 0.35);
    cairo_set_source(cr, v);
    cairo_paint(cr);
    cairo_pattern_destroy(v);
    cairo_restore(cr);
}

// Draws a leaf from its stalk at (x, y), with length len along angle; 0 points right and positive
// angles turn clockwise.
void leaf(cairo_t* cr, double x, double y, double len, double angle, Rgb c) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, 0, 0);
    cairo_curve_to(cr, len * 0.3, -len * 0.32, len * 0.75, -len * 0.3, len, 0);
    cairo_curve_to(cr, len * 0.75, len * 0.3, len * 0.3, len * 0.32, 0, 0);
    // The outline stays in place after the restore, so the gradient runs straight down the picture
    // whatever the leaf's angle, and light seems to fall on all leaves from above.
    cairo_restore(cr);
    fillVertical(cr, y - len, y + len, lighter(c, 0.25), darker(c, 0.2));
    setColour(cr, darker(c, 0.45));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, len * 0.1, 0);
    cairo_line_to(cr, len * 0.85, 0);
    cairo_restore(cr);
    setColour(cr, withAlpha(darker(c, 0.4), 0.6));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

// Draws the stem, its leaves and perhaps a flower, starting at y = 40. It takes numbers from the
// caller's rng, and how many depends on the leaf count, so a change in length or spacing also
// changes what the caller draws next.
void drawVine(cairo_t* cr, Rng& rng, double x0, double len, double sway, bool flower) {
    cairo_move_to(cr, x0, 40);
    cairo_curve_to(cr, x0 + sway, 40 + len * 0.4, x0 - sway, 40 + len * 0.7, x0 + sway * 0.5, 40 + len);
    setColour(cr, darker(kLeaf, 0.35));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // One leaf per 22 units of length: 150 gives 6. Below 22 the count is 0 and the loop, with its
    // division by leaves, does not run.
    int leaves = static_cast<int>(len / 22);
    for (int i = 0; i < leaves; ++i) {
        double t = (i + 0.5) / leaves;
        // The leaves follow a sine that runs near the stem's curve instead of being computed from
        // it, so a change to the curve above needs a matching change here.
        double lx = x0 + sway * std::sin(t * 3.0) * 0.8, ly = 40 + len * t;
        Rgb c = mix(kLeaf, rgb(150, 190, 70), rng.uniform() * 0.6);
        // Even leaves point down to the left (2.6 radians) and odd ones down to the right (0.5),
        // each with a small random turn.
        leaf(cr, lx, ly, rng.range(18, 30), (i % 2 ? 0.5 : 2.6) + rng.range(-0.3, 0.3), c);
    }
    // A small flower on some vines.
    if (flower) {
        // The end point of the stem's curve, so the flower hangs at its tip.
        double fx = x0 + sway * 0.5, fy = 40 + len;
        for (int p = 0; p < 5; ++p) {
            double a = p * 2 * M_PI / 5;
            circlePath(cr, fx + 6 * std::cos(a), fy + 6 * std::sin(a), 5);
        }
        setColour(cr, rgb(250, 240, 220));
        cairo_fill(cr);
        circlePath(cr, fx, fy, 3.5);
        setColour(cr, kGold);
        cairo_fill(cr);
    }
}

void drawTopDecoration(cairo_t* cr, double w, double h) {
    // A wooden beam across the top with leafy vines hanging from it.
    const double dw = std::min(w, kDesignW), ox = (w - dw) / 2;
    Rng rng(250);
    // The beam runs 20 past the top and both sides, so only its lower edge, at y = 50, is seen.
    woodPanel(cr, -20, -20, w + 40, 70, 18, kWood, 251, 5);
    cairo_save(cr);
    cairo_translate(cr, ox, 0);
    for (int v = 0; v < 7; ++v) {
        // Seven vines evenly spaced over the design's width: at 720 they stand 110 apart from x =
        // 30 to 690, each moved by up to 15.
        double x0 = 30 + v * (dw - 60) / 6.0 + rng.range(-15, 15);
        double len = rng.range(h * 0.35, h * 0.85);
        double sway = rng.range(-30, 30);
        drawVine(cr, rng, x0, len, sway, v % 2 == 0);
    }
    // Leaves along the beam.
    for (int i = 0; i < 30; ++i)
        leaf(cr, rng.range(0, dw), rng.range(30, 55), rng.range(18, 30), rng.range(0, 6.28),
             mix(kLeaf, rgb(150, 190, 70), rng.uniform() * 0.6));
    // The margins: a shorter vine in the middle of each, leaves along the beam.
    for (double side : {-1.0, 1.0}) {
        // Both margins have the same width, so one test ends the loop for both. Under 40 there is
        // no room for a vine.
        if (ox < 40) break;
        const double x0 = side < 0 ? -ox / 2 : dw + ox / 2;
        drawVine(cr, rng, x0 + rng.range(-10, 10), rng.range(h * 0.3, h * 0.5), rng.range(-20, 20), side > 0);
        // Scales the 30 leaves of the design's width to one margin: 120 beside 720 gives 5.
        for (int i = 0; i < static_cast<int>(30 * ox / dw); ++i)
            leaf(cr, side < 0 ? rng.range(-ox, 0) : rng.range(dw, dw + ox), rng.range(30, 55),
                 rng.range(18, 30), rng.range(0, 6.28), mix(kLeaf, rgb(150, 190, 70), rng.uniform() * 0.6));
    }
    cairo_restore(cr);
}

void drawBottomBar(cairo_t* cr, double w, double h) {
    // A wooden shelf the service buttons stand on.
    cairo_rectangle(cr, 0, 0, w, 24);
    fillVertical(cr, 0, 24, rgb(0, 0, 0, 0), rgb(0, 0, 0, 0.25));
    cairo_new_path(cr);
    // The shelf runs past the sides and the bottom of the canvas, so only its top edge shows, with
    // the shadow above painted first and partly covered by it.
    woodPanel(cr, -16, 14, w + 32, h, 22, kWood, 210, 5);
    cairo_rectangle(cr, 0, 18, w, 8);
    setColour(cr, rgb(255, 230, 180, 0.35));
    cairo_fill(cr);
}

void drawHeader(cairo_t* cr, double w, double h) {
    // Header plank with a lighter board for the title.
    cairo_rectangle(cr, 0, h - 14, w, 14);
    fillVertical(cr, h - 14, h, rgb(0, 0, 0, 0.3), rgb(0, 0, 0, 0));
    cairo_new_path(cr);
    // The plank ends at h - 6. It covers the upper part of the shadow painted before it and leaves
    // the last 6 units visible below its edge.
    woodPanel(cr, -16, -20, w + 32, h - 6 + 20, 20, kWoodDark, 112, 5);
    // The title board keeps its design size in the middle of a plank that may be wider.
    const double dw = std::min(w, kDesignW), ox = (w - dw) / 2;
    // Shares of 0.22, 0.56 and 0.22 of the design width centre the board. At dw = 720 it is 403
    // wide and starts 158 from the design's left edge.
    paperPanel(cr, ox + dw * 0.22, 16, dw * 0.56, h - 44, 18, 113, 4);
    // Title boards carry their text from the game in white: darken the paper under it.
    roundRect(cr, ox + dw * 0.22 + 4, 20, dw * 0.56 - 8, h - 52, 15);
    setColour(cr, rgb(150, 80, 30, 0.75));
    cairo_fill(cr);
}

void drawTopStrip(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    fillVertical(cr, 0, h, rgb(70, 40, 16, 0.92), rgb(110, 66, 30, 0.85));
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, h - 6, w, 6);
    setColour(cr, kWoodEdge);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, h - 8, w, 2);
    setColour(cr, rgb(255, 220, 160, 0.4));
    cairo_fill(cr);
}

void drawTipBackground(cairo_t* cr, double w, double h) {
    roundRect(cr, 2, 4, w - 4, h - 6, h / 2 - 2);
    setColour(cr, rgb(0, 0, 0, 0.35));
    cairo_fill(cr);
    // The radius is exactly half the height of this shape, h - 8, so its ends are half circles.
    // The same outline is filled and then stroked.
    roundRect(cr, 2, 2, w - 4, h - 8, h / 2 - 4);
    fillVertical(cr, 2, h - 6, rgb(120, 74, 36, 0.96), rgb(70, 40, 16, 0.96));
    setColour(cr, rgb(230, 180, 100));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    roundRect(cr, 10, 6, w - 20, (h - 8) * 0.4, h / 4);
    setColour(cr, rgb(255, 255, 255, 0.12));
    cairo_fill(cr);
}

void drawDialog(cairo_t* cr, double w, double h) {
    // Dialog panel: a dark walnut frame around a warm inner board (texts in dialogs are white).
    woodPanel(cr, 0, 0, w, h, 40, kWood, 150, 6);
    // This dark plate is 4 units larger on each side than the board painted over it, and what
    // remains visible is the line between frame and board.
    roundRect(cr, 16, 16, w - 32, h - 32, 28);
    setColour(cr, rgb(74, 44, 18));
    cairo_fill(cr);
    roundRect(cr, 20, 20, w - 40, h - 40, 25);
    fillVertical(cr, 20, h - 20, rgb(120, 74, 36), rgb(96, 58, 26));
    cairo_new_path(cr);
}

void drawTitleBar(cairo_t* cr, double w, double h) {
    roundRect(cr, 1, 1, w - 2, h - 2, 20);
    setColour(cr, darker(kDateRed, 0.5));
    cairo_fill(cr);
    // The face leaves 2 units of the dark plate visible at the top and sides but 3 at the bottom,
    // which makes the bar look raised.
    roundRect(cr, 3, 3, w - 6, h - 7, 18);
    fillVertical(cr, 3, h - 4, lighter(kDateRed, 0.15), darker(kDateRed, 0.15));
    cairo_new_path(cr);
    roundRect(cr, 8, 6, w - 16, h * 0.32, 10);
    setColour(cr, rgb(255, 255, 255, 0.25));
    cairo_fill(cr);
}

void drawSeparator(cairo_t* cr, double w, double h) {
    // A dark upper half over a light lower half reads as a groove cut into the board.
    cairo_rectangle(cr, 0, 0, w, h / 2);
    setColour(cr, rgb(40, 20, 6, 0.6));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, h / 2, w, h / 2);
    setColour(cr, rgb(255, 220, 160, 0.35));
    cairo_fill(cr);
}

void drawPromotion(cairo_t* cr, double w, double h) {
    // Our own daily challenge: a calendar leaf with a star on the game's red, and what it offers.
    softShadow(cr, 6, 8, w - 12, h - 14, 24, 5, 0.35);
    roundRect(cr, 4, 4, w - 8, h - 12, 24);
    fillVertical(cr, 4, h - 8, lighter(kRibbonRed, 0.15), darker(kRibbonRed, 0.2));
    setColour(cr, darker(kRibbonRed, 0.55));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // The leaf.
    double lx = 30, ly = 24, lw = 120, lh = h - 56;
    roundRect(cr, lx, ly, lw, lh, 16);
    fillVertical(cr, ly, ly + lh, rgb(255, 249, 232), rgb(240, 224, 190));
    cairo_new_path(cr);
    roundRect(cr, lx, ly, lw, 30, 14);
    setColour(cr, kDateRed);
    cairo_fill(cr);
    // Centres the star in the part of the leaf below the 30 unit red band. With h = 200 the leaf
    // is 144 high, so the star is at y = 24 + 30 + 57 = 111.
    goldStar(cr, lx + lw / 2, ly + 30 + (lh - 30) / 2, 34, true);
    // Four small tiles: the day's four puzzles.
    for (int i = 0; i < 4; ++i) {
        // Tiles of 46 every 54 leave gaps of 8. The row runs from x = 176 to 384 and ends 30 above
        // the bottom, so the canvas must be wider than that.
        double s = 46, x = 176 + i * 54, y = h - 30 - s;
        drawTile(cr, x, y, s, i == 0);
        drawLetter(cr, x, y, s, "play"[i]);
    }
    TextStyle t{Face::Heavy, 38, kGold, kWoodEdge, 4, rgb(0, 0, 0, 0.35), 3, false};
    // The size of 38 set above is what fitSize starts from. Both texts are centred on the space
    // between x = 176 and w - 20.
    t.size = fitSize("Daily Challenge", t, w - 200);
    drawText(cr, "Daily Challenge", 176 + (w - 196) / 2, h * 0.27, t);
    TextStyle s2{Face::Serif, 24, kCream, darker(kRibbonRed, 0.5), 2, rgb(0, 0, 0, 0.3), 2, false};
    drawText(cr, "4 new puzzles every day", 176 + (w - 196) / 2, h * 0.5, s2);
}

void drawVideoCard(cairo_t* cr, double w, double h) {
    // The desktop stand-in's rewarded video: a framed player with a still picture and a play mark,
    // crossed by a "simulation" band so it is never taken for a real advertisement. Its texts, the
    // progress bar and the close button are drawn by the card itself, on the plain strips left here.
    softShadow(cr, 6, 10, w - 12, h - 14, 26, 6, 0.45);
    roundRect(cr, 4, 4, w - 8, h - 8, 26);
    fillVertical(cr, 4, h - 4, rgb(58, 48, 44), rgb(34, 28, 26));
    setColour(cr, kGold);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // The player's screen: a sky over hills (y from the top: 70 to 250).
    double sx = 30, sy = 70, sw = w - 60, sh = 180;
    // This state holds the clip, and later the band's shift and turn; the one restore below
    // removes them all.
    cairo_save(cr);
    roundRect(cr, sx, sy, sw, sh, 14);
    cairo_clip(cr);
    // cairo_clip uses up the path, so the sky needs a rectangle of its own. The clip rounds its
    // corners.
    cairo_rectangle(cr, sx, sy, sw, sh);
    fillVertical(cr, sy, sy + sh, rgb(120, 186, 236), rgb(222, 238, 250));
    cairo_new_path(cr);
    // Two hills, the second darker and painted over the first. Its right end is lower, at 0.7 of
    // the screen's height instead of 0.55, so the first shows behind it.
    for (int i = 0; i < 2; ++i) {
        cairo_move_to(cr, sx, sy + sh);
        cairo_curve_to(cr, sx + sw * (0.2 + i * 0.3), sy + sh * (0.45 + i * 0.1), sx + sw * (0.6 + i * 0.2),
                       sy + sh * (0.9 - i * 0.25), sx + sw, sy + sh * (0.55 + i * 0.15));
        cairo_line_to(cr, sx + sw, sy + sh);
        cairo_close_path(cr);
        setColour(cr, i == 0 ? rgb(120, 180, 90) : rgb(84, 150, 70));
        cairo_fill(cr);
    }
    // The band across the picture's corner.
    cairo_translate(cr, sx + sw - 78, sy + 62);
    cairo_rotate(cr, M_PI / 4);
    cairo_rectangle(cr, -160, -18, 320, 36);
    setColour(cr, withAlpha(kDateRed, 0.9));
    cairo_fill(cr);
    TextStyle band{Face::Heavy, 20, kWhite, kWoodEdge, 0, {}, 0, false};
    drawText(cr, "SIMULATION", 0, 0, band);
    cairo_restore(cr);
    // The frame is stroked after the clip is gone; inside it the outer half of the line would be
    // cut off.
    roundRect(cr, sx, sy, sw, sh, 14);
    setColour(cr, rgb(20, 14, 12));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // Play mark.
    circlePath(cr, w / 2, sy + sh / 2, 46);
    setColour(cr, rgb(255, 255, 255, 0.85));
    cairo_fill(cr);
    setColour(cr, kRibbonRed);
    // icon::play paints in the current source colour, so the red must be set just before. At size
    // 52 the triangle is about 37 wide and fits well inside the disc of radius 46.
    icon::play(cr, w / 2 + 5, sy + sh / 2, 52);
}

// Builds the painter for a lit or unlit page dot. The lambda copies lit, so the painter stays
// valid after this function returns. A dark disc one unit lower serves as the shadow.
Painter dot(bool lit) {
    return [=](cairo_t* cr, double w, double h) {
        circlePath(cr, w / 2, h / 2 + 1, w / 2 - 2);
        setColour(cr, rgb(0, 0, 0, 0.3));
        cairo_fill(cr);
        circlePath(cr, w / 2, h / 2, w / 2 - 3);
        if (lit)
            fillVertical(cr, 0, h, rgb(255, 230, 120), kGoldDark);
        else
            fillVertical(cr, 0, h, rgb(160, 130, 100), rgb(110, 86, 60));
        cairo_new_path(cr);
    };
}

void drawHalo(cairo_t* cr, double w, double h) {
    // Sun rays that turn behind the banner.
    double cx = w / 2, cy = h / 2, r = w / 2;
    const int rays = 16;
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.95, 0.6, 0.9);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 0.8, 0.3, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.7, 0.2, 0);
    // Each ray covers half of its 22.5 degree share, so rays and gaps are equally wide at 11.25
    // degrees.
    for (int i = 0; i < rays; ++i) {
        double a = i * 2 * M_PI / rays;
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, r, a - M_PI / rays * 0.5, a + M_PI / rays * 0.5);
        cairo_close_path(cr);
    }
    cairo_set_source(cr, p);
    // All rays go into one fill, so the translucent colour is laid down once even where they meet
    // at the centre. The gradient fades to alpha 0 at the radius, so the rays have no hard ends.
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // A second, smaller glow over the rays hides the point where they meet.
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r * 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 0.85, 0.85);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.9, 0.5, 0);
    circlePath(cr, cx, cy, r * 0.55);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

void wingShape(cairo_t* cr, double w, double h, double side) {
    // One wing of layered feathers, drawn for the right side and mirrored for the left.
    cairo_save(cr);
    cairo_translate(cr, w / 2, h * 0.76);
    // A side of -1 flips x about the centre line, so every offset below is written for the right
    // wing only.
    cairo_scale(cr, side, 1);
    for (int layer = 0; layer < 3; ++layer) {
        // Layers have 6, 5 and 4 feathers, so the division by feathers - 1 below never meets zero.
        // A layer with a single feather would.
        int feathers = 6 - layer;
        for (int i = 0; i < feathers; ++i) {
            double t = static_cast<double>(i) / (feathers - 1);
            // Feathers grow from 55% to 100% of their layer's length as t goes from 0 to 1, and
            // each layer is 22% of the base length shorter than the one before. With w = 700 the
            // first layer runs from about 146 to 266.
            double len = (w * 0.38) * (1.0 - layer * 0.22) * (0.55 + 0.45 * t);
            // Negative angles turn upwards, from about 9 degrees for the shortest feather to 57
            // for the longest.
            double ang = -0.15 - t * 0.85;
            double baseX = 70 + layer * 10, baseY = -layer * 8;
            cairo_save(cr);
            cairo_translate(cr, baseX, baseY);
            cairo_rotate(cr, ang);
            cairo_move_to(cr, 0, -12);
            cairo_curve_to(cr, len * 0.5, -28, len * 0.9, -22, len, 0);
            cairo_curve_to(cr, len * 0.9, 14, len * 0.5, 16, 0, 12);
            cairo_close_path(cr);
            // Drops the feather's turn but keeps its outline, so the gradient below is the same
            // for the whole wing and does not tilt with each feather.
            cairo_restore(cr);
            Rgb c = layer == 0 ? rgb(255, 255, 255) : (layer == 1 ? rgb(255, 246, 214) : rgb(255, 226, 150));
            fillVertical(cr, -h * 0.6, h * 0.2, c, darker(c, 0.12));
            setColour(cr, rgb(200, 150, 60));
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        }
    }
    cairo_restore(cr);
}

void drawWings(cairo_t* cr, double w, double h) {
    wingShape(cr, w, h, 1);
    wingShape(cr, w, h, -1);
}

// Builds the same silhouette twice, first in a darker colour and 6 units lower, then in the
// cloud's own colours over it, so a shaded rim shows along the bottom.
void drawCloud(cairo_t* cr, double w, double h, Rgb c, uint64_t seed) {
    Rng rng(seed);
    auto path = [&](double dy) {
        // Starts again from the same seed on every call, so both passes get the same puff sizes.
        // With a generator shared between calls the shade would not match the cloud.
        Rng r2(seed);
        const int puffs = 9;
        for (int i = 0; i < puffs; ++i) {
            double t = (i + 0.5) / puffs;
            double x = w * (0.07 + 0.86 * t);
            // Goes from near 0 at the ends to 1 in the middle, which makes the middle puffs larger
            // and higher. Before the random factor the radius is 0.4h in the middle and about
            // 0.23h at the ends.
            double bump = std::sin(t * M_PI);
            double r = h * (0.2 + 0.2 * bump) * r2.range(0.85, 1.1);
            circlePath(cr, x, h * 0.7 - r * 0.5 - bump * h * 0.14 + dy, r);
        }
        roundRect(cr, w * 0.05, h * 0.52 + dy, w * 0.9, h * 0.4, h * 0.2);
    };
    cairo_save(cr);
    // Set here so that the result does not depend on the caller's rule; with even-odd, overlapping
    // puffs would cut holes in each other.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_push_group(cr);
    path(6);
    setColour(cr, darker(c, 0.25));
    cairo_fill(cr);
    path(0);
    fillVertical(cr, 0, h, lighter(c, 0.45), c);
    cairo_new_path(cr);
    // The finished group becomes the source and is painted in one go. The restore then gives the
    // caller its own source back.
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_restore(cr);
    (void)rng;
}

// Banner title: bold letters with a thick outline, a gradient and a shine.
Painter bannerTitle(const char* text, Rgb fill, Rgb outline) {
    // The lambda copies the pointer, not the characters, so text must outlive the painter. String
    // literals, as passed below, last for the whole run.
    return [=](cairo_t* cr, double w, double h) {
        TextStyle t{Face::Heavy, h * 0.72, fill, outline, 7, rgb(0, 0, 0, 0.45), 6, true};
        // Starts from 72% of the height and fits the text to the width less 12 on each side.
        t.size = fitSize(text, t, w - 24);
        drawText(cr, text, w / 2, h / 2 - 2, t);
    };
}

// Works from back to front: tails and fold shadows, then the band over their inner ends, then
// piping and stars. With h = 200 the band nominally spans y = 32 to 132 and the tails 77 to 177.
void drawRibbon(cairo_t* cr, double w, double h, Rgb red, bool stars) {
    // A ribbon with folded tails; its band sits in the upper part, where the title goes.
    double bandTop = h * 0.16, bandH = h * 0.5;
    // Tails.
    for (int side = -1; side <= 1; side += 2) {
        double x0 = side < 0 ? 0 : w;
        double xi = side < 0 ? w * 0.16 : w * 0.84;
        cairo_move_to(cr, xi, bandTop + bandH * 0.45);
        cairo_line_to(cr, x0, bandTop + bandH * 0.45);
        // Pulls the middle of the tail's outer edge inwards by 6% of the width, which cuts the
        // notch. Subtracting side times the amount moves it right on the left tail and left on the
        // right one.
        cairo_line_to(cr, x0 - side * w * 0.06, bandTop + bandH * 0.95);
        cairo_line_to(cr, x0, bandTop + bandH * 1.45);
        cairo_line_to(cr, xi, bandTop + bandH * 1.45);
        cairo_close_path(cr);
        fillVertical(cr, bandTop, bandTop + bandH * 1.5, darker(red, 0.25), darker(red, 0.45));
        setColour(cr, darker(red, 0.6));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        // Fold shadow.
        double xf = side < 0 ? w * 0.16 : w * 0.84;
        double xb = side < 0 ? w * 0.1 : w * 0.9;
        // A dark triangle below the band at the inner end of the tail, where the ribbon seems to
        // fold back. It is painted before the band, which covers whatever reaches under it.
        cairo_move_to(cr, xf, bandTop + bandH);
        cairo_line_to(cr, xb, bandTop + bandH * 1.45);
        cairo_line_to(cr, xf, bandTop + bandH * 1.45);
        cairo_close_path(cr);
        setColour(cr, darker(red, 0.7));
        cairo_fill(cr);
    }
    // Band, gently arched.
    double x0 = w * 0.1, x1 = w * 0.9, arch = h * 0.08;
    cairo_move_to(cr, x0, bandTop + arch);
    // The ends lie one arch below bandTop and the control points half an arch above it, so the
    // middle rises about 1.125 arches over the ends: 18 units at h = 200. The lower edge repeats
    // the curve one bandH further down.
    cairo_curve_to(cr, w * 0.35, bandTop - arch * 0.5, w * 0.65, bandTop - arch * 0.5, x1, bandTop + arch);
    cairo_line_to(cr, x1, bandTop + bandH + arch);
    cairo_curve_to(cr, w * 0.65, bandTop + bandH - arch * 0.5, w * 0.35, bandTop + bandH - arch * 0.5, x0,
                   bandTop + bandH + arch);
    cairo_close_path(cr);
    fillVertical(cr, bandTop, bandTop + bandH, lighter(red, 0.2), darker(red, 0.15));
    setColour(cr, darker(red, 0.55));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // Gold piping.
    cairo_move_to(cr, x0 + 6, bandTop + arch + 8);
    cairo_curve_to(cr, w * 0.35, bandTop - arch * 0.5 + 8, w * 0.65, bandTop - arch * 0.5 + 8, x1 - 6,
                   bandTop + arch + 8);
    cairo_move_to(cr, x0 + 6, bandTop + bandH + arch - 8);
    cairo_curve_to(cr, w * 0.35, bandTop + bandH - arch * 0.5 - 8, w * 0.65, bandTop + bandH - arch * 0.5 - 8,
                   x1 - 6, bandTop + bandH + arch - 8);
    setColour(cr, withAlpha(kGold, 0.85));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    if (!stars) return;
    // Stars under the band.
    goldStar(cr, w / 2, bandTop + bandH + h * 0.2, h * 0.12, true);
    goldStar(cr, w / 2 - h * 0.3, bandTop + bandH + h * 0.16, h * 0.085, true);
    goldStar(cr, w / 2 + h * 0.3, bandTop + bandH + h * 0.16, h * 0.085, true);
}

}  // namespace

// Maps each picture's file name to the painter for it. Painters share the signature (cr, w, h), so
// functions that need more arguments are wrapped in lambdas that fix them. An entry already in the
// map under the same name is replaced.
void addScreenArt(PainterMap& m) {
    m["login_bg1.png"] = drawBackground;
    m["cao.png"] = drawTopDecoration;
    m["bg_bottom.png"] = drawBottomBar;
    m["TOPa.png"] = drawHeader;
    m["bg_top.png"] = drawTopStrip;
    m["tips_bg.png"] = drawTipBackground;
    m["dialog.png"] = drawDialog;
    m["top_dialog.png"] = drawTitleBar;
    m["line_setting.png"] = drawSeparator;
    m["0.png"] = drawPromotion;
    m["video_card.png"] = drawVideoCard;
    // dot runs now and returns the painter to store; nothing is drawn until that painter is called
    // with a surface.
    m["page.png"] = dot(true);
    m["page1.png"] = dot(false);
    m["a_win.png"] = drawHalo;
    m["wing2.png"] = drawWings;
    // Each cloud has its own seed, so the three differ in outline as well as in colour.
    m["cloud_bule.png"] = [](cairo_t* cr, double w, double h) { drawCloud(cr, w, h, rgb(150, 200, 240), 5); };
    m["cloud_red.png"] = [](cairo_t* cr, double w, double h) { drawCloud(cr, w, h, rgb(246, 160, 130), 6); };
    m["cloud_white.png"] = [](cairo_t* cr, double w, double h) {
        drawCloud(cr, w, h, rgb(250, 250, 255), 7);
    };
    m["Banners_deepred.png"] = [](cairo_t* cr, double w, double h) {
        drawRibbon(cr, w, h, kRibbonRed, true);
    };
    // A lost match: a slate ribbon without stars and a pale title.
    m["Banners_grey.png"] = [](cairo_t* cr, double w, double h) {
        drawRibbon(cr, w, h, rgb(96, 104, 118), false);
    };
    m["word_lost.png"] = bannerTitle("YOU LOST", rgb(222, 226, 232), rgb(52, 58, 70));
    m["words_levelclear.png"] = bannerTitle("LEVEL CLEAR!", kGold, kWoodEdge);
    m["words_win.png"] = bannerTitle("YOU WIN!", kGold, kWoodEdge);
    m["words_chaclear.png"] = bannerTitle("DAY COMPLETE!", kGold, kWoodEdge);
    m["word_complete.png"] = bannerTitle("COMPLETE!", kGold, kWoodEdge);
}

}  // namespace assets
