// Pictograms drawn in the current cairo source colour, so one shape serves every button colour.
#include <cmath>

#include "Art.h"
#include "Paint.h"

namespace assets::icon {

// Every icon here takes a centre (cx, cy) and a nominal size s, and works in tenths of that size.
// With s = 50, u is 5, so the eaves sit 25 either side of the centre. The outline starts at the
// ridge and runs clockwise; the doorway is a notch in the bottom edge, 2.2u wide, not a separate
// hole.
void house(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    cairo_move_to(cr, cx, cy - 4.6 * u);
    cairo_line_to(cr, cx + 5 * u, cy - 0.2 * u);
    cairo_line_to(cr, cx + 3.6 * u, cy - 0.2 * u);
    cairo_line_to(cr, cx + 3.6 * u, cy + 4.4 * u);
    cairo_line_to(cr, cx + 1.1 * u, cy + 4.4 * u);
    cairo_line_to(cr, cx + 1.1 * u, cy + 1.4 * u);
    cairo_line_to(cr, cx - 1.1 * u, cy + 1.4 * u);
    cairo_line_to(cr, cx - 1.1 * u, cy + 4.4 * u);
    cairo_line_to(cr, cx - 3.6 * u, cy + 4.4 * u);
    cairo_line_to(cr, cx - 3.6 * u, cy - 0.2 * u);
    cairo_line_to(cr, cx - 5 * u, cy - 0.2 * u);
    cairo_close_path(cr);
    // Chimney.
    cairo_rectangle(cr, cx + 2 * u, cy - 4.2 * u, 1.3 * u, 2.4 * u);
    // Cairo's rectangle runs clockwise like the house outline, so where the chimney overlaps the
    // roof the winding numbers add up and the area stays filled under the default rule.
    cairo_fill(cr);
}

// Adds a right-pointing arrow around the origin and lets dir mirror it: 1 keeps the tip at cx +
// 4.6u, -1 moves it to cx - 4.6u.
static void arrow(cairo_t* cr, double cx, double cy, double s, double dir) {
    double u = s / 10;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, dir, 1);
    cairo_move_to(cr, 4.6 * u, 0);
    cairo_line_to(cr, 0.2 * u, -4.4 * u);
    cairo_line_to(cr, 0.2 * u, -1.7 * u);
    cairo_line_to(cr, -4.4 * u, -1.7 * u);
    cairo_line_to(cr, -4.4 * u, 1.7 * u);
    cairo_line_to(cr, 0.2 * u, 1.7 * u);
    cairo_line_to(cr, 0.2 * u, 4.4 * u);
    cairo_close_path(cr);
    // The current path is not part of the state that cairo_save keeps, so the mirrored outline
    // survives this restore and can be filled with the caller's matrix back in place.
    cairo_restore(cr);
    cairo_fill(cr);
}

void arrowLeft(cairo_t* cr, double cx, double cy, double s) {
    arrow(cr, cx, cy, s, -1);
}
void arrowRight(cairo_t* cr, double cx, double cy, double s) {
    arrow(cr, cx, cy, s, 1);
}

void cross(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Round caps add half the line width, 1.1u, past each end of the arms.
    cairo_set_line_width(cr, 2.2 * u);
    cairo_move_to(cr, cx - 3.2 * u, cy - 3.2 * u);
    cairo_line_to(cr, cx + 3.2 * u, cy + 3.2 * u);
    cairo_move_to(cr, cx + 3.2 * u, cy - 3.2 * u);
    cairo_line_to(cr, cx - 3.2 * u, cy + 3.2 * u);
    // Both arms go into one stroke, so a translucent source does not paint the crossing twice.
    cairo_stroke(cr);
    cairo_restore(cr);
}

void play(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 1.2 * u);
    cairo_move_to(cr, cx - 2.8 * u, cy - 4.2 * u);
    cairo_line_to(cr, cx + 4.4 * u, cy);
    cairo_line_to(cr, cx - 2.8 * u, cy + 4.2 * u);
    cairo_close_path(cr);
    // The stroke rounds the corners and grows the triangle by 0.6u; the preserve variant keeps the
    // path so that the fill below can use it.
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

void pauseBars(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    // The bars span -3.4u to -0.9u and 0.9u to 3.4u, which leaves a gap of 1.8u centred on cx. One
    // fill paints both, so roundRect has to add to the current path.
    roundRect(cr, cx - 3.4 * u, cy - 4 * u, 2.5 * u, 8 * u, 0.7 * u);
    roundRect(cr, cx + 0.9 * u, cy - 4 * u, 2.5 * u, 8 * u, 0.7 * u);
    cairo_fill(cr);
}

void gear(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    const int teeth = 8;
    cairo_new_sub_path(cr);
    // Each tooth takes four points, two on the outer radius and two on the inner. With 8 teeth
    // there are 32 points, 11.25 degrees apart: points 0 and 1 form the tip of a tooth, 2 and 3
    // the valley after it.
    for (int i = 0; i < teeth * 4; ++i) {
        double a = i * 2 * M_PI / (teeth * 4);
        double r = (i % 4 == 0 || i % 4 == 1) ? 4.8 * u : 3.7 * u;
        cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    // The hub runs against the direction of the rim, so the winding numbers cancel to zero inside
    // it and the fill leaves a hole. A plain cairo_arc here would fill the hub in.
    cairo_arc_negative(cr, cx, cy, 1.6 * u, 2 * M_PI, 0);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void book(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Two open pages.
    for (int side = -1; side <= 1; side += 2) {
        // Both pages start at the spine, and side mirrors their x offsets. They touch only at x =
        // cx, so their opposite directions cannot cancel each other in the shared fill.
        cairo_move_to(cr, cx, cy - 2.8 * u);
        cairo_curve_to(cr, cx + side * 1.5 * u, cy - 4 * u, cx + side * 3.5 * u, cy - 4 * u,
                       cx + side * 4.8 * u, cy - 3.4 * u);
        cairo_line_to(cr, cx + side * 4.8 * u, cy + 3.6 * u);
        cairo_curve_to(cr, cx + side * 3.5 * u, cy + 3 * u, cx + side * 1.5 * u, cy + 3 * u, cx,
                       cy + 4.2 * u);
        cairo_close_path(cr);
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

void bulb(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    cairo_new_sub_path(cr);
    // Angles grow clockwise on screen, so this 259 degree arc goes from lower left over the top to
    // lower right; the lines after it close the glass down to a neck 2.8u wide.
    cairo_arc(cr, cx, cy - 1.2 * u, 3.4 * u, M_PI * 0.78, M_PI * 2.22);
    cairo_line_to(cr, cx + 1.4 * u, cy + 2.6 * u);
    cairo_line_to(cr, cx - 1.4 * u, cy + 2.6 * u);
    cairo_close_path(cr);
    roundRect(cr, cx - 1.6 * u, cy + 3.0 * u, 3.2 * u, 0.9 * u, 0.4 * u);
    roundRect(cr, cx - 1.3 * u, cy + 4.1 * u, 2.6 * u, 0.8 * u, 0.4 * u);
    cairo_fill(cr);
}

void people(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    // Back figure.
    circlePath(cr, cx + 2.2 * u, cy - 2.4 * u, 1.7 * u);
    cairo_move_to(cr, cx - 0.2 * u, cy + 3.6 * u);
    // The control points lie 4u above the base, and a curve of this form rises three quarters of
    // that, so the shoulders peak at cy + 0.6u.
    cairo_curve_to(cr, cx - 0.2 * u, cy - 0.4 * u, cx + 4.6 * u, cy - 0.4 * u, cx + 4.6 * u, cy + 3.6 * u);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Front figure.
    circlePath(cr, cx - 1.6 * u, cy - 1.4 * u, 2.0 * u);
    cairo_move_to(cr, cx - 4.6 * u, cy + 4.6 * u);
    cairo_curve_to(cr, cx - 4.6 * u, cy + 0.4 * u, cx + 1.4 * u, cy + 0.4 * u, cx + 1.4 * u, cy + 4.6 * u);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void restart(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    cairo_save(cr);
    cairo_set_line_width(cr, 1.8 * u);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The arc covers 270 degrees clockwise and leaves the upper right quarter open for the
    // arrowhead.
    cairo_arc(cr, cx, cy, 3.4 * u, M_PI * 0.15, M_PI * 1.65);
    cairo_stroke(cr);
    double a = M_PI * 1.65;
    // End point of the arc, where the arrowhead is placed. At 1.65 pi it lies about 1.54u right of
    // the centre and 3.03u above it, so any change to the arc's end angle must be made here too.
    double ex = cx + 3.4 * u * std::cos(a), ey = cy + 3.4 * u * std::sin(a);
    cairo_move_to(cr, ex + 2.6 * u, ey + 0.4 * u);
    cairo_line_to(cr, ex - 0.6 * u, ey - 2.2 * u);
    cairo_line_to(cr, ex - 0.4 * u, ey + 2.2 * u);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

void share(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    // The left node is in the middle of the arrays, so one line through the three points in order
    // draws both links.
    double px[3] = {cx + 2.8 * u, cx - 2.8 * u, cx + 2.8 * u};
    double py[3] = {cy - 3.0 * u, cy, cy + 3.0 * u};
    cairo_save(cr);
    cairo_set_line_width(cr, 1.1 * u);
    cairo_move_to(cr, px[0], py[0]);
    cairo_line_to(cr, px[1], py[1]);
    cairo_line_to(cr, px[2], py[2]);
    cairo_stroke(cr);
    // The discs are painted after the links and cover their ends.
    for (int i = 0; i < 3; ++i) circlePath(cr, px[i], py[i], 1.7 * u);
    cairo_fill(cr);
    cairo_restore(cr);
}

void video(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    roundRect(cr, cx - 4.8 * u, cy - 3.0 * u, 6.6 * u, 6.0 * u, 1.2 * u);
    // The lens starts 0.6u right of the camera body and widens from 1.6u to 5.2u.
    cairo_move_to(cr, cx + 2.4 * u, cy - 0.8 * u);
    cairo_line_to(cr, cx + 4.9 * u, cy - 2.6 * u);
    cairo_line_to(cr, cx + 4.9 * u, cy + 2.6 * u);
    cairo_line_to(cr, cx + 2.4 * u, cy + 0.8 * u);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void grid(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    // Tiles of 3.9u repeat every 4.7u, leaving gaps of 0.8u. The second one ends at -4.3 + 4.7 +
    // 3.9 = 4.3u, so the block is centred.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            roundRect(cr, cx - 4.3 * u + c * 4.7 * u, cy - 4.3 * u + r * 4.7 * u, 3.9 * u, 3.9 * u, 0.9 * u);
    cairo_fill(cr);
}

void check(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    cairo_save(cr);
    cairo_set_line_width(cr, 2.0 * u);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, cx - 3.6 * u, cy + 0.2 * u);
    cairo_line_to(cr, cx - 1.0 * u, cy + 2.8 * u);
    cairo_line_to(cr, cx + 3.8 * u, cy - 2.8 * u);
    // Both legs form one path, so the round join applies at the elbow.
    cairo_stroke(cr);
    cairo_restore(cr);
}

void lock(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    cairo_save(cr);
    cairo_set_line_width(cr, 1.3 * u);
    // The upper half circle of the shackle. cairo_arc draws a line from any current point to its
    // start, so this counts on an empty path.
    cairo_arc(cr, cx, cy - 1.2 * u, 2.4 * u, M_PI, 2 * M_PI);
    // The legs run down to cy, 0.4u below the top of the body, so no gap shows between shackle and
    // body.
    cairo_line_to(cr, cx + 2.4 * u, cy);
    cairo_move_to(cr, cx - 2.4 * u, cy);
    cairo_line_to(cr, cx - 2.4 * u, cy - 1.2 * u);
    cairo_stroke(cr);
    roundRect(cr, cx - 3.6 * u, cy - 0.4 * u, 7.2 * u, 5.2 * u, 1.0 * u);
    cairo_fill(cr);
    cairo_restore(cr);
}

void calendar(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    cairo_save(cr);
    // With the even-odd rule the inner rectangle cuts a window out of the sheet, whichever way the
    // two outlines run. The day cells are then filled inside that window.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    roundRect(cr, cx - 4.4 * u, cy - 3.4 * u, 8.8 * u, 8.0 * u, 1.2 * u);
    cairo_rectangle(cr, cx - 3.4 * u, cy - 0.6 * u, 6.8 * u, 4.2 * u);
    cairo_fill(cr);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            cairo_rectangle(cr, cx - 3.0 * u + c * 2.3 * u, cy - 0.1 * u + r * 2.0 * u, 1.5 * u, 1.4 * u);
    cairo_fill(cr);
    // The binding tabs overlap the top of the sheet. They need a fill of their own, because in the
    // sheet's path the even-odd rule would turn the overlap into holes.
    cairo_rectangle(cr, cx - 2.6 * u, cy - 4.8 * u, 1.2 * u, 2.6 * u);
    cairo_rectangle(cr, cx + 1.4 * u, cy - 4.8 * u, 1.2 * u, 2.6 * u);
    cairo_fill(cr);
    cairo_restore(cr);
}

void swords(cairo_t* cr, double cx, double cy, double s) {
    double u = s / 10;
    cairo_save(cr);
    for (int side = -1; side <= 1; side += 2) {
        // Each sword is drawn upright and turned 45 degrees about the centre. The inner save and
        // restore drops that turn, otherwise the second sword would start from the first one's
        // angle and end up upright.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, side * M_PI / 4);
        cairo_move_to(cr, -0.6 * u, -5.0 * u);
        cairo_line_to(cr, 0, -5.8 * u);
        cairo_line_to(cr, 0.6 * u, -5.0 * u);
        cairo_line_to(cr, 0.6 * u, 2.2 * u);
        cairo_line_to(cr, -0.6 * u, 2.2 * u);
        cairo_close_path(cr);
        cairo_rectangle(cr, -2.2 * u, 2.2 * u, 4.4 * u, 0.9 * u);
        cairo_rectangle(cr, -0.5 * u, 3.1 * u, 1.0 * u, 2.4 * u);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

}  // namespace assets::icon
