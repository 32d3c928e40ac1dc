// The buttons and shop sheets: menu buttons, round medallions, coloured nine-patch buttons, player cards.
#include <cmath>

#include "Art.h"
#include "Paint.h"

namespace assets {

namespace {

using IconFn = void (*)(cairo_t*, double, double, double);
using namespace palette;

// Draws an icon with a soft dark outline so it reads on any face colour.
void inkIcon(cairo_t* cr, IconFn fn, double cx, double cy, double s, Rgb ink, Rgb outline) {
    // The group has its own saved state, so colours and line settings changed while drawing the
    // outline copy do not leak out. That copy sits lower by 3.5 percent of s, or 3.5 units for a
    // 100-unit icon.
    cairo_push_group(cr);
    setColour(cr, outline);
    fn(cr, cx, cy + s * 0.035, s);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, outline.a);
    // After the group is popped it is still the current source, so the ink must be set before the
    // icon is drawn again. Its alpha is forced to 1 to keep the top copy solid.
    setColour(cr, withAlpha(ink, 1));
    fn(cr, cx, cy, s);
}

// Round wooden medallion with a pictogram: the play bar, home services and pause dialog buttons.
Painter medallion(IconFn fn, Rgb faceColour, Rgb ink, bool pressed, double iconScale = 0.5) {
    // The icon function and colours are copied into the painter, which outlives this call.
    return [=](cairo_t* cr, double w, double h) {
        double r = std::min(w, h) / 2 - 2;
        roundBadge(cr, w / 2, h / 2 - 1, r, kWood, faceColour, pressed);
        double cy = h / 2 - 1 + (pressed ? 2 : 0);
        // iconScale is a share of the diameter: on a 100-unit canvas r is 48, so the default 0.5
        // gives a 48-unit icon. A pressed icon moves down by 2.
        inkIcon(cr, fn, w / 2, cy, r * 2 * iconScale, ink, rgb(0, 0, 0, 0.35));
    };
}

// Rounded square wooden key with a cream pictogram: home and back in the headers.
Painter woodKey(IconFn fn, bool pressed) {
    return [=](cairo_t* cr, double w, double h) {
        // Pressing moves the panel and the icon by 3 but leaves the shadow where it is, so the
        // strip of shadow below the key shrinks from 7 units to 4 and the key seems to sink.
        double off = pressed ? 3 : 0;
        roundRect(cr, 4, 8, w - 8, h - 10, 18);
        setColour(cr, rgb(0, 0, 0, 0.35));
        cairo_fill(cr);
        woodPanel(cr, 4, 3 + off, w - 8, h - 12, 18, pressed ? darker(kWood, 0.1) : kWoodLight, 77, 4);
        // The panel starts at 3 and is h - 12 high, so its middle is h / 2 - 3, and the icon is
        // centred there.
        inkIcon(cr, fn, w / 2, h / 2 - 3 + off, w * 0.5, kCream, rgb(60, 30, 10, 0.6));
    };
}

// A big glossy menu button with a pictogram on the left and a word on the right.
Painter menuButton(Rgb colour, IconFn fn, const char* word) {
    // Copies the pointer word, not its text, so the string must outlive the painter. The string
    // literals passed by addButtonArt do.
    return [=](cairo_t* cr, double w, double h) {
        softShadow(cr, 8, 12, w - 16, h - 18, 30, 6, 0.35);
        glossyButton(cr, 6, 4, w - 12, h - 10, 30, colour, false);
        // Estimates the visible face inside the button: with h = 110, face is 89 and cy is 51.5.
        // Disc, icon and text share this cy, so they stay in line. The 7 and 4 match those in
        // smallButton in ArtBoard.cpp.
        double face = h - 10 - 7 - 4;
        double cy = 4 + 3 + face / 2;
        double iconX = 6 + h * 0.42;
        circlePath(cr, iconX, cy, face * 0.36);
        setColour(cr, rgb(255, 255, 255, 0.22));
        cairo_fill(cr);
        inkIcon(cr, fn, iconX, cy, face * 0.46, kWhite, withAlpha(darker(colour, 0.6), 0.7));
        TextStyle t{Face::Heavy, h * 0.30, kWhite, darker(colour, 0.55), 3.0, rgb(0, 0, 0, 0.3), 3, false};
        double textLeft = iconX + face * 0.45;
        // The word is centred between textLeft and w - 16 but fitted to 6 units less than that
        // span, leaving 3 on either side. With w = 400 and textLeft = 92.25 the limit is 285.75.
        // The size must be settled before drawText reads the style.
        t.size = fitSize(word, t, w - textLeft - 22);
        drawText(cr, word, (textLeft + w - 16) / 2, cy, t, 0.5);
    };
}

Painter colourNine(Rgb colour, bool pressed) {
    // The 26-unit corners and 1-unit margin do not scale with the canvas, so the stretching parts
    // of the nine-patch have to start at least 27 units in from each edge.
    return
        [=](cairo_t* cr, double w, double h) { glossyButton(cr, 1, 1, w - 2, h - 2, 26, colour, pressed); };
}

void drawLogo(cairo_t* cr, double w, double h) {
    // A wooden sign with the name in gold letters, a leaf sprig and three little tiles.
    softShadow(cr, 24, 40, w - 48, h - 70, 36, 8, 0.4);
    woodPanel(cr, 20, 34, w - 40, h - 72, 36, kWood, 2024, 6);
    // Title.
    TextStyle t{Face::Heavy, 92, kGold, kWoodEdge, 6, rgb(0, 0, 0, 0.45), 5, true};
    // The panel is w - 40 wide and the title is fitted to w - 90, which keeps 25 units of wood
    // free at either end.
    t.size = fitSize("Glyphmaze", t, w - 90);
    drawText(cr, "Glyphmaze", w / 2, h * 0.47, t);
    // Little tiles hanging under the sign spell the genre.
    const char* tag = "WORD";
    // The row is 4 * 44 + 3 * 8 = 200 units wide, so on a 600-unit sign the tiles start at 200,
    // 252, 304 and 356. The counts of 4 and 3 go with the length of tag; change them together.
    double s = 44, gap = 8, total = 4 * s + 3 * gap;
    for (int i = 0; i < 4; ++i) {
        double x = (w - total) / 2 + i * (s + gap);
        // The panel ends at h - 38, so the tiles overlap its lower edge by 24 units, or 20 for the
        // second and fourth, which hang 4 lower.
        double y = h - 62 + (i % 2) * 4;
        drawTile(cr, x, y, s, i == 1);
        // drawLetter expects lowercase and raises it itself, so the capital is lowered here; a
        // plain 'W' would come out as '7'.
        drawLetter(cr, x, y, s, static_cast<char>(tag[i] - 'A' + 'a'));
    }
    // Leaves on the top-left corner.
    for (int i = 0; i < 3; ++i) {
        cairo_save(cr);
        cairo_translate(cr, 44 + i * 18, 38 - i * 4);
        // The three leaves fan out from turns of -0.9, -0.4 and 0.1 radians, each starting 18
        // units right of the last and 4 higher.
        cairo_rotate(cr, -0.9 + i * 0.5);
        cairo_move_to(cr, 0, 0);
        cairo_curve_to(cr, 10, -14, 30, -14, 40, 0);
        cairo_curve_to(cr, 30, 14, 10, 14, 0, 0);
        // Undoes the turn before the fill while the leaf's path stays as drawn, so the gradient
        // runs straight down the canvas for all three leaves.
        cairo_restore(cr);
        fillVertical(cr, 10, 50, lighter(kLeaf, 0.3), darker(kLeaf, 0.2));
        setColour(cr, darker(kLeaf, 0.5));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
}

void drawAvatarFrame(cairo_t* cr, double w, double h) {
    // The margin of 4 is what the shadow needs: on a square canvas, lowered by 4, it just touches
    // the bottom edge.
    double r = std::min(w, h) / 2 - 4;
    circlePath(cr, w / 2, h / 2 + 4, r);
    setColour(cr, rgb(0, 0, 0, 0.35));
    cairo_fill(cr);
    circlePath(cr, w / 2, h / 2, r);
    fillVertical(cr, 0, h, kGold, kGoldDark);
    cairo_new_path(cr);
    // Circles shrink from r to r - 10 to r - 13, which leaves a 10-unit gold ring and a 3-unit
    // dark ring around the pale centre.
    circlePath(cr, w / 2, h / 2, r - 10);
    setColour(cr, kWoodEdge);
    cairo_fill(cr);
    circlePath(cr, w / 2, h / 2, r - 13);
    // The gradient starts at 0.4 of the height, above the middle, so the light seems to fall from
    // the top.
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h * 0.4, 0, w / 2, h / 2, r);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.98, 0.92, 0.78);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.85, 0.70, 0.48);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // With y pointing down, angles grow clockwise, so this arc from 198 to 324 degrees passes over
    // the top. Its radius, r - 5, is the middle of the gold ring.
    cairo_arc(cr, w / 2, h / 2, r - 5, M_PI * 1.1, M_PI * 1.8);
    setColour(cr, rgb(255, 255, 255, 0.6));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

void drawAvatarIcon(cairo_t* cr, double w, double h) {
    // A friendly round face: reads as "a player" at any size.
    double cx = w / 2, cy = h / 2;
    cairo_save(cr);
    circlePath(cr, cx, cy - h * 0.12, w * 0.22);
    fillVertical(cr, 0, h, rgb(200, 140, 80), rgb(150, 95, 50));
    cairo_new_path(cr);
    cairo_move_to(cr, cx - w * 0.36, cy + h * 0.40);
    // The curve does not reach its control points: it peaks 0.145 h below the centre, from (0.40 +
    // 3 * 0.06 + 3 * 0.06 + 0.40) / 8. On a square canvas the head ends at 0.10, so a small gap
    // remains as the neck.
    cairo_curve_to(cr, cx - w * 0.36, cy + h * 0.06, cx + w * 0.36, cy + h * 0.06, cx + w * 0.36,
                   cy + h * 0.40);
    cairo_close_path(cr);
    fillVertical(cr, cy, cy + h * 0.4, rgb(200, 140, 80), rgb(150, 95, 50));
    cairo_new_path(cr);
    // Eyes and smile.
    setColour(cr, kInk);
    circlePath(cr, cx - w * 0.075, cy - h * 0.14, w * 0.022);
    circlePath(cr, cx + w * 0.075, cy - h * 0.14, w * 0.022);
    cairo_fill(cr);
    cairo_set_line_width(cr, w * 0.02);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // From 36 to 144 degrees with y down, which is the lower part of the circle and so a smile.
    // The fill above has cleared the path; otherwise cairo would join the arc to the eyes with a
    // line.
    cairo_arc(cr, cx, cy - h * 0.1, w * 0.09, M_PI * 0.2, M_PI * 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void drawInfoPanel(cairo_t* cr, double w, double h) {
    softShadow(cr, 6, 10, w - 12, h - 16, 24, 5, 0.35);
    woodPanel(cr, 4, 4, w - 8, h - 12, 24, kWoodDark, 9, 5);
    // Inset for the texts.
    roundRect(cr, 18, 14, w - 36, h - 36, 16);
    // Translucent black darkens the wood but lets its grain show through.
    setColour(cr, rgb(0, 0, 0, 0.18));
    cairo_fill(cr);
}

void drawBarFill(cairo_t* cr, double w, double h) {
    roundRect(cr, 0, 0, w, h, h / 2);
    fillVertical(cr, 0, h, rgb(170, 230, 90), rgb(70, 150, 30));
    cairo_new_path(cr);
    roundRect(cr, 4, 2, w - 8, h * 0.4, h * 0.2);
    setColour(cr, rgb(255, 255, 255, 0.4));
    cairo_fill(cr);
}

void drawBarFrame(cairo_t* cr, double w, double h) {
    // Under the even-odd rule the inner pill cuts a hole in the outer one, leaving a ring 5 units
    // wide. Both shapes must be in the path together when it is filled.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    roundRect(cr, 0, 0, w, h, h / 2);
    roundRect(cr, 5, 5, w - 10, h - 10, (h - 10) / 2);
    fillVertical(cr, 0, h, rgb(255, 230, 150), kGoldDark);
    cairo_new_path(cr);
    // The fill rule stays on the context until it is changed, so it is set back before the trough
    // is filled. The trough is translucent, so what lies behind the frame shows through.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    roundRect(cr, 5, 5, w - 10, h - 10, (h - 10) / 2);
    setColour(cr, rgb(40, 24, 10, 0.45));
    cairo_fill(cr);
}

void drawVs(cairo_t* cr, double w, double h) {
    // Crossed swords behind a flaming "VS".
    setColour(cr, rgb(230, 230, 236));
    icon::swords(cr, w / 2, h / 2, h * 0.95);
    setColour(cr, rgb(90, 90, 100));
    cairo_set_line_width(cr, 2);
    TextStyle t{Face::Heavy, h * 0.62, kOrange, kRibbonRed, 6, rgb(0, 0, 0, 0.5), 5, true};
    // Replaces the kOrange given in the style above, so this brighter colour is the one drawn.
    t.fill = rgb(255, 170, 30);
    drawText(cr, "VS", w / 2, h / 2, t);
}

void drawMoney(cairo_t* cr, double w, double h) {
    roundRect(cr, 1, 1, w - 2, h - 2, 15);
    setColour(cr, rgb(40, 22, 8, 0.85));
    cairo_fill(cr);
    roundRect(cr, 3, 3, w - 6, h - 6, 13);
    fillVertical(cr, 3, h - 3, rgb(90, 56, 26), rgb(62, 36, 14));
    cairo_new_path(cr);
    // The gloss covers 45 percent of the height left inside a 4-unit margin, which keeps it off
    // the dark rim.
    roundRect(cr, 4, 4, w - 8, (h - 8) * 0.45, 11);
    setColour(cr, rgb(255, 255, 255, 0.12));
    cairo_fill(cr);
}

void drawSettingTop(cairo_t* cr, double w, double h) {
    // The radius comes from the width alone, so the canvas must be at least as high as it is wide
    // or the circle is cut off.
    circlePath(cr, w / 2, h / 2, w / 2 - 2);
    fillVertical(cr, 0, h, lighter(kOrange, 0.2), darker(kOrange, 0.2));
    setColour(cr, kWoodEdge);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    setColour(cr, kWhite);
    icon::pauseBars(cr, w / 2, h / 2, w * 0.55);
}

Painter switchArt(bool on) {
    return [=](cairo_t* cr, double w, double h) {
        // Half the height of the track, which is h - 4, so its ends are half circles.
        double r = h / 2 - 2;
        roundRect(cr, 2, 3, w - 4, h - 4, r);
        setColour(cr, rgb(0, 0, 0, 0.3));
        cairo_fill(cr);
        roundRect(cr, 2, 1, w - 4, h - 4, r);
        if (on)
            fillVertical(cr, 0, h, darker(kGreen, 0.25), lighter(kGreen, 0.1));
        else
            fillVertical(cr, 0, h, rgb(110, 96, 84), rgb(150, 136, 122));
        setColour(cr, darker(kWoodEdge, 0.2));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        TextStyle t{Face::Heavy, h * 0.34, rgb(255, 255, 255, 0.95), kWoodEdge, 0, rgb(0, 0, 0, 0.3),
                    1,           false};
        if (on)
            drawText(cr, "ON", w * 0.32, h / 2 - 1, t);
        else
            drawText(cr, "OFF", w * 0.66, h / 2 - 1, t);
        // The knob sits 4 units plus r in from the end it rests at. At 100 x 40, r is 18 and the
        // centre is 78 for on and 22 for off; the knob, 14 in radius, then covers 64 to 92 or 8 to
        // 36, leaving the other side for the label.
        double kx = on ? w - 4 - r : 4 + r;
        circlePath(cr, kx, h / 2 + 1, r - 3);
        setColour(cr, rgb(0, 0, 0, 0.3));
        cairo_fill(cr);
        circlePath(cr, kx, h / 2 - 1, r - 4);
        fillVertical(cr, 0, h, rgb(255, 252, 240), rgb(214, 196, 164));
        cairo_new_path(cr);
    };
}

Painter closeButton(bool pressed) {
    return [=](cairo_t* cr, double w, double h) {
        double r = std::min(w, h) / 2 - 3;
        roundBadge(cr, w / 2, h / 2 - 1, r, rgb(236, 210, 160), pressed ? darker(kDateRed, 0.15) : kDateRed,
                   pressed);
        // The cross is as wide as the badge's radius, and moves down by 2 with the pressed badge,
        // the same step that medallion uses.
        inkIcon(cr, icon::cross, w / 2, h / 2 - 1 + (pressed ? 2 : 0), r * 1.0, kWhite, rgb(0, 0, 0, 0.3));
    };
}

Painter arrowButton(bool pressed) {
    return [=](cairo_t* cr, double w, double h) {
        double r = std::min(w, h) / 2 - 3;
        roundBadge(cr, w / 2, h / 2 - 1, r, kWood, pressed ? darker(kGreen, 0.15) : kGreen, pressed);
        // Placed 2 units right of centre, in both states, so pressing moves the arrow down but not
        // sideways.
        inkIcon(cr, icon::arrowRight, w / 2 + 2, h / 2 - 1 + (pressed ? 2 : 0), r * 0.95, kWhite,
                rgb(0, 0, 0, 0.3));
    };
}

void drawPanelNine(cairo_t* cr, double w, double h) {
    // Answer panel: a recessed wooden tray.
    woodPanel(cr, 0, 0, w, h, 30, kWood, 4, 5);
    // The dark overlay starts 12 units in, so a plain wooden border of that width remains as the
    // lip of the tray.
    roundRect(cr, 12, 12, w - 24, h - 24, 20);
    setColour(cr, rgb(60, 34, 12, 0.35));
    cairo_fill(cr);
}

}  // namespace

// The local colours are passed to the factories by value, so the stored painters do not depend on
// them after this function returns.
void addButtonArt(PainterMap& m) {
    const Rgb kFace = kPaper;
    const Rgb kInkBrown = kLabelBrown;
    m["logo.png"] = drawLogo;
    m["playnow.png"] = menuButton(kGreen, icon::play, "PLAY");
    m["level.png"] = menuButton(kOrange, icon::book, "LEVELS");
    m["multplayer.png"] = menuButton(kBlue, icon::people, "MATCH PLAYER");
    m["challenge.png"] = menuButton(kDateRed, icon::calendar, "DAILY CHALLENGE");
    m["settings.png"] = medallion(icon::gear, kFace, kInkBrown, false, 0.52);
    m["face.png"] = medallion(icon::share, rgb(220, 232, 250), rgb(50, 90, 170), false, 0.48);
    m["video.png"] = medallion(icon::video, rgb(255, 236, 190), kDateRed, false, 0.5);
    m["moregame.png"] = medallion(icon::grid, kFace, kGreen, false, 0.46);
    m["entrance_bg.png"] = drawPanelNine;
    m["img_money.png"] = drawMoney;
    m["JINQIAN.png"] = [](cairo_t* cr, double w, double h) {
        coin(cr, w / 2, h / 2 - 1, std::min(w, h) / 2 - 3);
    };
    // Copies the painter stored just above, so it has to follow that line. Reading a name not yet
    // in the map would insert an empty painter, and calling that throws.
    m["JINQIAN_1.png"] = m["JINQIAN.png"];
    m["btn_setting_top.png"] = drawSettingTop;
    m["hint.png"] = medallion(icon::bulb, rgb(255, 236, 160), rgb(240, 150, 20), false, 0.55);
    m["pause.png"] = medallion(icon::pauseBars, kFace, kInkBrown, false, 0.46);
    m["askFriend.png"] = medallion(icon::people, kFace, kBlue, false, 0.52);
    m["reset.png"] = medallion(icon::restart, kFace, kInkBrown, false, 0.5);
    m["B_blue.png"] = colourNine(kBlue, false);
    // Suffixes do not mean the same throughout: "_1" is the pressed picture for blue, while "_0"
    // is the pressed one for orange, green and buy.
    m["B_blue_1.png"] = colourNine(kBlue, true);
    m["B_orange.png"] = colourNine(kOrange, false);
    m["B_orange_0.png"] = colourNine(kOrange, true);
    m["B_green.png"] = colourNine(kGreen, false);
    m["B_green_0.png"] = colourNine(kGreen, true);
    m["buy.png"] = colourNine(rgb(236, 180, 60), false);
    m["buy_0.png"] = colourNine(rgb(236, 180, 60), true);
    m["bg_avatar.png"] = drawAvatarFrame;
    m["icon_avatar.png"] = drawAvatarIcon;
    m["bg_info_player.png"] = drawInfoPanel;
    m["express.png"] = drawBarFill;
    m["express_1.png"] = drawBarFrame;
    m["vs.png"] = drawVs;
    m["home.png"] = woodKey(icon::house, false);
    m["home_0.png"] = woodKey(icon::house, true);
    m["back.png"] = woodKey(icon::arrowLeft, false);
    m["back_0.png"] = woodKey(icon::arrowLeft, true);
    m["arrow.png"] = arrowButton(false);
    m["arrowd_0.png"] = arrowButton(true);
    // Here "_0" is the normal picture and "_1" the pressed one, the reverse of the pause dialog
    // below.
    m["CLOSE_0.png"] = closeButton(false);
    m["CLOSE_1.png"] = closeButton(true);
    // Pause dialog: "_1" is the normal picture, "_0" the pressed one.
    m["hm_1.png"] = medallion(icon::house, kFace, kInkBrown, false);
    m["hm_0.png"] = medallion(icon::house, kFace, kInkBrown, true);
    m["zhangjie_1.png"] = medallion(icon::book, kFace, kInkBrown, false);
    m["zhangjie_0.png"] = medallion(icon::book, kFace, kInkBrown, true);
    m["resume_1.png"] = medallion(icon::play, rgb(220, 240, 200), darker(kGreen, 0.2), false);
    m["resume_0.png"] = medallion(icon::play, rgb(220, 240, 200), darker(kGreen, 0.2), true);
    m["st_1.png"] = medallion(icon::gear, kFace, kInkBrown, false);
    m["st_0.png"] = medallion(icon::gear, kFace, kInkBrown, true);
    // These two differ by switch position, not by press: "_0" is the off picture.
    m["open.png"] = switchArt(true);
    m["open_0.png"] = switchArt(false);
}

}  // namespace assets
