// The word sheet (tiles, letter faces, answer boxes), the board frame, and the stage and daily sheets.
#include <cmath>
#include <string>

#include "Art.h"
#include "Paint.h"

namespace assets {

using namespace palette;

// All sizes are fractions of s, so the same routine serves the tile pictures and the 44-unit tiles
// on the logo. The layers go from back to front: shadow, dark body, lighter face, grain,
// highlight.
void drawTile(cairo_t* cr, double x, double y, double s, bool pressed) {
    double r = s * 0.18, m = s * 0.04;
    // Shadow under the tile.
    roundRect(cr, x + m, y + m + s * 0.05, s - 2 * m, s - 2 * m, r);
    setColour(cr, rgb(40, 20, 0, pressed ? 0.25 : 0.4));
    cairo_fill(cr);
    // Tile body: pale maple, or warm orange while selected.
    Rgb body = pressed ? rgb(250, 170, 70) : rgb(246, 222, 176);
    // With s = 100 the margin m is 4, so this dark body spans 4 to 94 down the tile while the face
    // above it spans 5 to 90. The 4 units left over at the bottom read as the thickness of the
    // wood.
    roundRect(cr, x + m, y + m, s - 2 * m, s - 2 * m - s * 0.02, r);
    setColour(cr, darker(body, 0.42));
    cairo_fill(cr);
    roundRect(cr, x + m + s * 0.015, y + m + s * 0.01, s - 2 * m - s * 0.03, s - 2 * m - s * 0.07, r * 0.9);
    fillVertical(cr, y, y + s, lighter(body, 0.35), darker(body, 0.06));
    // fillVertical leaves its path on the context (drawFinish strokes it straight after such a
    // fill), so the outline is dropped before the next shape starts.
    cairo_new_path(cr);
    // Faint grain.
    Rng rng(pressed ? 11 : 7);
    cairo_save(cr);
    roundRect(cr, x + m + s * 0.015, y + m + s * 0.01, s - 2 * m - s * 0.03, s - 2 * m - s * 0.07, r * 0.9);
    // The grain lines run from x to x + s, wider than the face, and this clip keeps them off the
    // dark rim. The highlight is drawn under the same clip, which the restore at the end lifts.
    cairo_clip(cr);
    for (int i = 0; i < 9; ++i) {
        double gy = y + rng.range(0.1, 0.9) * s;
        setColour(cr, rgb(170, 110, 50, 0.10));
        cairo_set_line_width(cr, s * 0.012);
        cairo_move_to(cr, x, gy);
        // The wobble scales with the tile: up to 3 units either way at s = 128, 1.5 at s = 64.
        // Both ends of the line stay at gy.
        cairo_curve_to(cr, x + s * 0.3, gy + rng.range(-3, 3) * s / 128, x + s * 0.7,
                       gy + rng.range(-3, 3) * s / 128, x + s, gy);
        cairo_stroke(cr);
    }
    // Top highlight.
    roundRect(cr, x + s * 0.1, y + s * 0.08, s * 0.8, s * 0.22, s * 0.1);
    setColour(cr, rgb(255, 255, 255, 0.35));
    cairo_fill(cr);
    cairo_restore(cr);
}

// Expects a lowercase letter: 'c' becomes 'C', but 'A' would come out as '!' in ASCII. drawLogo
// lowers its capitals before calling for this reason.
void drawLetter(cairo_t* cr, double x, double y, double s, char letter) {
    std::string text(1, static_cast<char>(letter - 'a' + 'A'));
    TextStyle t{Face::Heavy, s * 0.62, kLabelBrown, kCream, 0, rgb(255, 255, 255, 0.7), s * 0.02, false};
    // Letters are centred on their ink, not their advance, so I and W sit in the middle alike.
    cairo_save(cr);
    cairo_set_font_face(cr, face(t.font));
    cairo_set_font_size(cr, t.size);
    cairo_text_extents_t ext;
    // The extents depend on the font face and size current on the context, so both must be set
    // before this call.
    cairo_text_extents(cr, text.c_str(), &ext);
    // Moves the pen so that the middle of the ink lands on the middle of the tile. With s = 100, a
    // bearing of 5 and an ink width of 50, bx is 50 - 30 = 20 and the ink runs from 25 to 75.
    double bx = x + s / 2 - (ext.x_bearing + ext.width / 2);
    // y_bearing is negative for ink above the baseline, so by ends up below the centre. The 0.47
    // follows the raised face of the tile, whose middle lies at about 0.475 of s because of the
    // rim below it.
    double by = y + s * 0.47 - (ext.y_bearing + ext.height / 2);
    // Engraved look: a light edge below, the brown letter on top.
    cairo_move_to(cr, bx, by + s * 0.018);
    cairo_text_path(cr, text.c_str());
    setColour(cr, rgb(255, 250, 235, 0.8));
    cairo_fill(cr);
    // The pen has to be placed again: cairo_text_path moved it past the glyph and the fill then
    // cleared the path.
    cairo_move_to(cr, bx, by);
    cairo_text_path(cr, text.c_str());
    fillVertical(cr, by - s * 0.45, by, rgb(110, 76, 24), rgb(62, 40, 8));
    cairo_new_path(cr);
    cairo_restore(cr);
}

// The insets are fixed units, not fractions of s, so the rim keeps its width at any size. The dark
// shape leaves 1 unit of the light one showing at the top and sides but 2 at the bottom, which
// makes the box look sunk in.
void drawAnswerBox(cairo_t* cr, double x, double y, double s) {
    double r = s * 0.16;
    roundRect(cr, x + 2, y + 2, s - 4, s - 4, r);
    setColour(cr, rgb(255, 248, 230, 0.35));
    cairo_fill(cr);
    roundRect(cr, x + 3, y + 3, s - 6, s - 7, r);
    fillVertical(cr, y, y + s, rgb(70, 40, 14, 0.75), rgb(110, 70, 30, 0.55));
    cairo_new_path(cr);
    roundRect(cr, x + 3, y + 3, s - 6, s - 7, r);
    setColour(cr, rgb(40, 20, 4, 0.5));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

namespace {

void drawBoardFrame(cairo_t* cr, double w, double h) {
    // Thick wooden frame around a darker inlay; the centre third stretches under the tiles.
    woodPanel(cr, 0, 0, w, h, 34, kWood, 31, 5);
    // The light line covers 16.5 to 19.5 units in from the edge and the inlay begins at 21. The
    // last stroke, 4 wide and centred on 21, covers 19 to 23, so it must come after both to hide
    // the seam between them.
    roundRect(cr, 18, 18, w - 36, h - 36, 18);
    setColour(cr, rgb(255, 230, 180, 0.5));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    roundRect(cr, 21, 21, w - 42, h - 42, 16);
    setColour(cr, rgb(92, 56, 24));
    cairo_fill(cr);
    roundRect(cr, 21, 21, w - 42, h - 42, 16);
    setColour(cr, rgb(30, 14, 2, 0.5));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
}

void drawPreviewBox(cairo_t* cr, double w, double h) {
    roundRect(cr, 1, 1, w - 2, h - 2, 20);
    setColour(cr, rgb(40, 20, 4, 0.9));
    cairo_fill(cr);
    // Sits 2 units inside the dark base, which stays visible as a rim.
    roundRect(cr, 3, 3, w - 6, h - 6, 18);
    fillVertical(cr, 0, h, rgb(140, 90, 44), rgb(90, 54, 20));
    cairo_new_path(cr);
    roundRect(cr, 6, 5, w - 12, h * 0.4, 14);
    setColour(cr, rgb(255, 255, 255, 0.14));
    cairo_fill(cr);
}

void drawParticleStar(cairo_t* cr, double w, double h) {
    // The gradient falls from opaque white at the centre to clear at w / 2, while the star's
    // points reach w / 2 - 1, so they fade out rather than end in hard tips.
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, w / 2);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    starPath(cr, w / 2, h / 2 + 1, w / 2 - 1, w * 0.2);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // Drops this function's own reference; the context keeps one for as long as the pattern is its
    // source.
    cairo_pattern_destroy(p);
    circlePath(cr, w / 2, h / 2, w * 0.16);
    setColour(cr, kWhite);
    cairo_fill(cr);
}

// Chapter rows: a wooden plank with a tab on the right that tells the state.
Painter chapterRow(int state) {  // 0 locked, 1 open, 2 cleared
    // Captures by value, because the painter runs after chapterRow has returned. A state other
    // than 0 or 1 gets the cleared look.
    return [=](cairo_t* cr, double w, double h) {
        Rgb base = state == 0 ? rgb(150, 124, 100) : (state == 1 ? kWoodLight : kWood);
        softShadow(cr, 8, 14, w - 16, h - 26, 28, 6, 0.35);
        woodPanel(cr, 6, 8, w - 12, h - 24, 28, base, 100 + state, 5);
        // Paper label strip on the left for "Chapter N".
        paperPanel(cr, 26, 26, w * 0.52, h - 60, 16, 3 + state, 3);
        // State badge on the right.
        double cx = w - 80, cy = h / 2 - 8, r = 40;
        if (state == 0) {
            roundBadge(cr, cx, cy, r, rgb(120, 100, 84), rgb(190, 178, 160), false);
            setColour(cr, rgb(90, 74, 60));
            icon::lock(cr, cx, cy, r * 1.1);
        } else if (state == 1) {
            roundBadge(cr, cx, cy, r, kWood, kGreen, false);
            setColour(cr, kWhite);
            icon::play(cr, cx + 3, cy, r * 1.0);
        } else {
            // Star centres fall at w - 240, w - 196 and w - 152, the middle one larger and 10
            // units higher. The last star ends near w - 134, short of the badge edge at w - 120.
            // On a row narrower than about 592 units the first one would run onto the paper label.
            for (int i = 0; i < 3; ++i)
                goldStar(cr, w - 240 + i * 44, cy + (i == 1 ? -8 : 2), i == 1 ? 22 : 18, true);
            roundBadge(cr, cx, cy, r, kWood, kGold, false);
            setColour(cr, kWhite);
            icon::check(cr, cx, cy, r * 1.1);
        }
        if (state == 0) {
            // Locked chapters look faded.
            roundRect(cr, 6, 8, w - 12, h - 24, 28);
            // The tint goes on last so that it veils the badge and label too, and it follows the
            // plank's own outline to leave the shadow around it alone.
            setColour(cr, rgb(80, 70, 60, 0.18));
            cairo_fill(cr);
        }
    };
}

Painter levelRow(bool lit) {
    return [=](cairo_t* cr, double w, double h) {
        roundRect(cr, 4, 8, w - 8, h - 12, 22);
        setColour(cr, rgb(0, 0, 0, 0.3));
        cairo_fill(cr);
        if (lit) {
            paperPanel(cr, 4, 4, w - 8, h - 12, 22, 55, 4);
        } else {
            roundRect(cr, 4, 4, w - 8, h - 12, 22);
            setColour(cr, rgb(110, 90, 70));
            cairo_fill(cr);
            // The inner shape leaves a 4-unit brown border, and the gradient ends, 8 and h - 12,
            // are its top and bottom.
            roundRect(cr, 8, 8, w - 16, h - 20, 18);
            fillVertical(cr, 8, h - 12, rgb(200, 186, 164), rgb(170, 154, 132));
            cairo_new_path(cr);
            setColour(cr, rgb(110, 96, 80));
            icon::lock(cr, w * 0.85, h / 2 - 2, 40);
        }
    };
}

void drawFinish(cairo_t* cr, double w, double h) {
    // The margin of 3 makes room for the half of the stroke that lies outside the circle and for
    // the lowered shadow: on a 60-unit canvas r is 27 and the shadow ends at 59.
    double r = std::min(w, h) / 2 - 3;
    circlePath(cr, w / 2, h / 2 + 2, r);
    setColour(cr, rgb(0, 0, 0, 0.3));
    cairo_fill(cr);
    circlePath(cr, w / 2, h / 2, r);
    fillVertical(cr, 0, h, lighter(kGreen, 0.2), darker(kGreen, 0.25));
    // No new path is started here, since the stroke below outlines the circle just filled.
    setColour(cr, darker(kGreen, 0.55));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    setColour(cr, kWhite);
    icon::check(cr, w / 2, h / 2, r * 1.3);
}

Painter smallButton(Rgb colour, void (*fn)(cairo_t*, double, double, double), bool pressed) {
    return [=](cairo_t* cr, double w, double h) {
        glossyButton(cr, 2, 2, w - 4, h - 4, 22, colour, pressed);
        // With h = 60, face is 45 and cy is 27.5; pressed, they are 41 and 29.5, so the icon sinks
        // by 2 and shrinks slightly. menuButton in ArtButtons.cpp takes off the same 7 and 4, so
        // keep the two in step.
        double face = h - 4 - (pressed ? 4 : 0) - 7 - 4;
        double cy = 2 + (pressed ? 4 : 0) + 3 + face / 2;
        // Icons paint in the current colour, so it is set before each call. The dark copy goes
        // first, 2 units lower, as a shadow.
        setColour(cr, rgb(0, 0, 0, 0.3));
        fn(cr, w / 2, cy + 2, face * 0.75);
        setColour(cr, kWhite);
        fn(cr, w / 2, cy, face * 0.75);
    };
}

void drawCalendarPanel(cairo_t* cr, double w, double h) {
    paperPanel(cr, 0, 0, w, h, 36, 600, 6);
}

void drawDayPanel(cairo_t* cr, double w, double h) {
    // Lighter paper card with a wooden edge, for the challenge panel and the outcome day panel.
    roundRect(cr, 0, 0, w, h, 30);
    setColour(cr, kWood);
    cairo_fill(cr);
    roundRect(cr, 5, 5, w - 10, h - 10, 26);
    fillVertical(cr, 5, h - 5, rgb(255, 249, 232), rgb(240, 224, 190));
    cairo_new_path(cr);
    roundRect(cr, 5, 5, w - 10, h - 10, 26);
    setColour(cr, rgb(120, 80, 30, 0.35));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void drawChoice(cairo_t* cr, double w, double h) {
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    // Squashes a circle into an ellipse that fits the canvas: at 80 x 60 the radius of 37 becomes
    // 37 across and 27.75 down. The width must not be zero.
    cairo_scale(cr, 1.0, h / w);
    circlePath(cr, 0, 0, w / 2 - 3);
    // The path survives the restore but the scale does not, so the stroke below has an even width
    // of 4 all round.
    cairo_restore(cr);
    setColour(cr, withAlpha(kDateRed, 0.28));
    cairo_fill_preserve(cr);
    setColour(cr, kDateRed);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
}

Painter starBadge(int stars) {
    return [=](cairo_t* cr, double w, double h) {
        // A day won: stars on a little round seal.
        cairo_save(cr);
        cairo_translate(cr, w / 2, h / 2);
        cairo_scale(cr, 1.0, h / w);
        circlePath(cr, 0, 0, w / 2 - 2);
        cairo_restore(cr);
        fillVertical(cr, 0, h, rgb(255, 236, 190), rgb(236, 200, 130));
        setColour(cr, kGoldDark);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        double r = w * 0.17;
        // Counts other than 1, 2 and 3 leave the seal bare.
        if (stars == 1) goldStar(cr, w / 2, h / 2, r * 1.6, true);
        if (stars == 2) {
            goldStar(cr, w / 2 - r * 1.05, h / 2 + 2, r * 1.2, true);
            goldStar(cr, w / 2 + r * 1.05, h / 2 + 2, r * 1.2, true);
        }
        // At w = 100 the side stars sit 25.5 either side of the centre with size 17, and the
        // middle one has size 20.4. It is drawn last so that it overlaps its neighbours.
        if (stars == 3) {
            goldStar(cr, w / 2 - r * 1.5, h / 2 + 5, r, true);
            goldStar(cr, w / 2 + r * 1.5, h / 2 + 5, r, true);
            goldStar(cr, w / 2, h / 2 - 6, r * 1.2, true);
        }
    };
}

Painter segment(bool lit) {
    return [=](cairo_t* cr, double w, double h) {
        // The radius is half of the shape's height, h - 4, which gives fully round ends.
        roundRect(cr, 2, 3, w - 4, h - 4, h / 2 - 2);
        setColour(cr, rgb(0, 0, 0, 0.25));
        cairo_fill(cr);
        roundRect(cr, 2, 1, w - 4, h - 4, h / 2 - 2);
        if (lit)
            fillVertical(cr, 0, h, rgb(255, 170, 110), kDateRed);
        else
            fillVertical(cr, 0, h, rgb(190, 174, 150), rgb(150, 134, 112));
        setColour(cr, lit ? darker(kDateRed, 0.4) : rgb(110, 96, 80));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        roundRect(cr, 8, 4, w - 16, h * 0.3, h * 0.15);
        setColour(cr, rgb(255, 255, 255, 0.35));
        cairo_fill(cr);
    };
}

}  // namespace

// Stores painters under their picture names. Assigning through operator[] replaces an entry that
// already has the name, so on a clash the later registration wins.
void addBoardArt(PainterMap& m) {
    // The tile, box and letter painters use the width as the side and ignore the height, so they
    // fit square canvases.
    m["bg_word_on_board.png"] = [](cairo_t* cr, double w, double) { drawTile(cr, 0, 0, w, false); };
    m["bg_word_on_board_press.png"] = [](cairo_t* cr, double w, double) { drawTile(cr, 0, 0, w, true); };
    m["bg_w_show.png"] = [](cairo_t* cr, double w, double) { drawAnswerBox(cr, 0, 0, w); };
    // Each painter needs its own copy of c; a reference to the loop variable would dangle once the
    // loop ends.
    for (char c = 'a'; c <= 'z'; ++c)
        m[std::string(1, c) + ".png"] = [c](cairo_t* cr, double w, double) { drawLetter(cr, 0, 0, w, c); };
    m["bg_board.png"] = drawBoardFrame;
    m["TISHI_BROWN.png"] = drawPreviewBox;
    m["star_0.png"] = drawParticleStar;

    m["guanqia_lock.png"] = chapterRow(0);
    m["guanqia.png"] = chapterRow(1);
    m["guanqia_clear.png"] = chapterRow(2);
    m["anse.png"] = levelRow(false);
    m["ch_light.png"] = levelRow(true);
    m["finish.png"] = drawFinish;
    m["start.png"] = smallButton(kGreen, icon::play, false);
    m["start_1.png"] = smallButton(kGreen, icon::play, true);
    m["restart.png"] = smallButton(kOrange, icon::restart, false);
    m["restart_1.png"] = smallButton(kOrange, icon::restart, true);

    m["Ddaily.png"] = drawCalendarPanel;
    m["Ddaily_xiao.png"] = drawDayPanel;
    m["choice.png"] = drawChoice;
    m["star1.png"] = starBadge(1);
    m["star2.png"] = starBadge(2);
    m["star3.png"] = starBadge(3);
    m["star_BIG.png"] = [](cairo_t* cr, double w, double h) {
        goldStar(cr, w / 2, h / 2 + 1, w / 2 - 5, true);
    };
    // Same centre and size as the picture above with only the last flag changed, so one can
    // replace the other without a shift.
    m["star_BIGBLACK.png"] = [](cairo_t* cr, double w, double h) {
        goldStar(cr, w / 2, h / 2 + 1, w / 2 - 5, false);
    };
    m["jindutiao.png"] = segment(true);
    m["jindutiao_0.png"] = segment(false);
}

}  // namespace assets
