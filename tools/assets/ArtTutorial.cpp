// The eight how-to-play pictures, drawn from small real boards with the game's own tiles and pieces.
#include <cmath>
#include <string>
#include <vector>

#include "Art.h"
#include "Paint.h"

namespace assets {

using namespace palette;

namespace {

// A cell's index is row * cols + column, and `letters` must hold rows * cols characters, because
// drawBoard reads that many without checking.
struct MiniBoard {
    double x, y, tile;  // top-left corner of cell (0, 0) and the tile side
    int rows, cols;
    std::string letters;  // row-major; ' ' leaves a cell empty
    double cellX(int c) const { return x + c * tile; }
    double cellY(int r) const { return y + r * tile; }
    double centreX(int c) const { return cellX(c) + tile / 2; }
    double centreY(int r) const { return cellY(r) + tile / 2; }
};

void pictureFrame(cairo_t* cr, double w, double h) {
    // Every tutorial picture sits on a paper card.
    paperPanel(cr, 2, 2, w - 4, h - 4, 26, 808, 5);
}

// `selected` uses the same indexes as `letters`: with 3 columns, index 5 is column 5 % 3 = 2 in
// row 5 / 3 = 1. An empty list draws the board with nothing picked.
void drawBoard(cairo_t* cr, const MiniBoard& b, const std::vector<int>& selected) {
    double pad = b.tile * 0.22;
    roundRect(cr, b.x - pad, b.y - pad, b.cols * b.tile + 2 * pad, b.rows * b.tile + 2 * pad, pad * 1.4);
    setColour(cr, rgb(92, 56, 24));
    cairo_fill_preserve(cr);
    setColour(cr, kWood);
    cairo_set_line_width(cr, pad * 0.6);
    cairo_stroke(cr);
    for (int i = 0; i < b.rows * b.cols; ++i) {
        char c = b.letters[i];
        if (c == ' ') continue;
        bool sel = false;
        for (int s : selected) sel = sel || s == i;
        double x = b.cellX(i % b.cols), y = b.cellY(i / b.cols);
        drawTile(cr, x, y, b.tile, sel);
        drawLetter(cr, x, y, b.tile, c);
    }
}

void swipePath(cairo_t* cr, const MiniBoard& b, const std::vector<int>& cells) {
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // cairo_stroke clears the path, so both passes build it anew. The wide dark line has to go
    // down first, under the narrower orange one: on tiles of 70 they are 18.2 and 12.6 wide,
    // leaving a dark edge of 2.8 on either side.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < cells.size(); ++i) {
            double px = b.centreX(cells[i] % b.cols), py = b.centreY(cells[i] / b.cols);
            if (i == 0)
                cairo_move_to(cr, px, py);
            else
                cairo_line_to(cr, px, py);
        }
        setColour(cr, pass == 0 ? rgb(120, 40, 10, 0.5) : rgb(255, 120, 40, 0.55));
        cairo_set_line_width(cr, b.tile * (pass == 0 ? 0.26 : 0.18));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void finger(cairo_t* cr, double x, double y, double s) {
    // A pointing hand: round fingertip at (x, y).
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // The hand is laid out hanging straight down from the origin. Turning it by -0.35 radians,
    // about 20 degrees, swings the palm to the right while the fingertip stays near (x, y).
    cairo_rotate(cr, -0.35);
    cairo_new_path(cr);
    cairo_push_group(cr);
    roundRect(cr, -0.13 * s, -0.08 * s, 0.26 * s, 0.6 * s, 0.13 * s);
    roundRect(cr, -0.32 * s, 0.3 * s, 0.64 * s, 0.55 * s, 0.2 * s);
    setColour(cr, rgb(250, 214, 180));
    cairo_fill_preserve(cr);
    setColour(cr, rgb(120, 70, 40));
    cairo_set_line_width(cr, 0.035 * s);
    cairo_stroke(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_restore(cr);
    // The transform is already restored here, so the ring is centred on the caller's own (x, y).
    circlePath(cr, x, y, s * 0.16);
    setColour(cr, rgb(255, 255, 255, 0.5));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

void previewBox(cairo_t* cr, double cx, double cy, const std::string& word) {
    // The width allows 40 per byte of the word, so "CAT" gets 3 * 40 + 30 = 150. The stroke
    // further down reuses this outline, so fillVertical has to leave the path in place.
    double w = 40.0 * word.size() + 30, h = 54;
    roundRect(cr, cx - w / 2, cy - h / 2, w, h, 16);
    fillVertical(cr, cy - h / 2, cy + h / 2, rgb(140, 90, 44), rgb(90, 54, 20));
    setColour(cr, rgb(40, 20, 4));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    TextStyle t{Face::Heavy, 40, kCream, kWoodEdge, 0, rgb(0, 0, 0, 0.4), 2, false};
    drawText(cr, word, cx, cy, t);
}

void answerRow(cairo_t* cr, double cx, double cy, double s, const std::string& word, int shown,
               double alpha) {
    // Boxes stand 5 apart, and the 2.5 takes back half of the gap counted after the last box,
    // which centres the row. For "sun" at s = 46 the step is 51 and x0 is cx - 74, so the boxes
    // span cx - 74 to cx + 74.
    double step = s + 5, x0 = cx - step * word.size() / 2 + 2.5;
    for (size_t i = 0; i < word.size(); ++i) {
        double x = x0 + i * step;
        drawAnswerBox(cr, x, cy - s / 2, s);
        if (static_cast<int>(i) < shown) {
            // Tile and letter are grouped so that they fade as one picture. Faded separately, the
            // tile would show through its letter.
            cairo_push_group(cr);
            drawTile(cr, x, cy - s / 2, s, false);
            drawLetter(cr, x, cy - s / 2, s, word[i]);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
    }
}

void caption(cairo_t* cr, double x, double y, const std::string& text, double size = 28) {
    TextStyle t{Face::Heavy, size, kLabelBrown, kCream, 0, rgb(255, 255, 255, 0.6), 1.5, false};
    drawText(cr, text, x, y, t);
}

// The shaft ends at y1 - 8, hidden inside the head, whose tip reaches y1 + 4, slightly past the
// given end. y0 should lie well above y1, or the shaft turns back on itself.
void arrowDown(cairo_t* cr, double x, double y0, double y1) {
    cairo_save(cr);
    setColour(cr, rgb(240, 120, 30, 0.9));
    cairo_set_line_width(cr, 7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x, y0);
    cairo_line_to(cr, x, y1 - 8);
    cairo_stroke(cr);
    cairo_move_to(cr, x - 13, y1 - 14);
    cairo_line_to(cr, x + 13, y1 - 14);
    cairo_line_to(cr, x, y1 + 4);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

void tuSwipe(cairo_t* cr, double w, double h) {
    pictureFrame(cr, w, h);
    // Three tiles of 70 make 210, so starting 105 left of the middle centres the board. The top is
    // fixed at 108 and the cells end at 318 whatever h is, so the picture must be taller than
    // that.
    MiniBoard b{w / 2 - 105, 108, 70, 3, 3, "catrobmen"};
    drawBoard(cr, b, {0, 1, 2});
    swipePath(cr, b, {0, 1, 2});
    finger(cr, b.centreX(2) + 6, b.centreY(0) + 8, 80);
    previewBox(cr, w / 2, 54, "CAT");
}

void tuDiagonal(cairo_t* cr, double w, double h) {
    pictureFrame(cr, w, h);
    // The rows read "dls", "pox" and "wag". Going down one row and right one column adds cols + 1
    // = 4 to the index, so cells 0, 4 and 8 spell "dog".
    MiniBoard b{w / 2 - 105, 108, 70, 3, 3, "dlspoxwag"};
    drawBoard(cr, b, {0, 4, 8});
    swipePath(cr, b, {0, 4, 8});
    finger(cr, b.centreX(2) + 4, b.centreY(2) - 10, 70);
    previewBox(cr, w / 2, 54, "DOG");
}

void tuFalling(cairo_t* cr, double w, double h) {
    pictureFrame(cr, w, h);
    // Left: the word SUN leaves the middle row; right: the tiles above have fallen into the gaps.
    // Small boards with room between them for the arrow.
    MiniBoard before{34, 108, 52, 3, 3, "bedsunpot"};
    drawBoard(cr, before, {3, 4, 5});
    swipePath(cr, before, {3, 4, 5});
    // 156 is the board's width, 3 * 52, which leaves the same margin of 34 on the right as the
    // first board has on the left. The three leading spaces are the emptied top row.
    MiniBoard after{w - 34 - 156, 108, 52, 3, 3, "   bedpot"};
    drawBoard(cr, after, {});
    // Arrows run from 6 above the emptied row to 14 inside the next one, so they must be drawn
    // after the board to lie over its tiles.
    for (int c = 0; c < 3; ++c) arrowDown(cr, after.centreX(c), after.cellY(0) - 6, after.cellY(1) + 14);
    cairo_save(cr);
    setColour(cr, kDateRed);
    icon::arrowRight(cr, w / 2, before.centreY(1), 40);
    cairo_restore(cr);
    caption(cr, w / 2, 56, "Tiles fall into the gaps");
    answerRow(cr, w / 2, 310, 46, "sun", 3, 1.0);
}

void tuHint(cairo_t* cr, double w, double h) {
    pictureFrame(cr, w, h);
    // One letter of "house" is revealed, slightly faded, and four boxes stay empty. "tree" reveals
    // none, so its alpha has no effect.
    answerRow(cr, w / 2, 110, 62, "house", 1, 0.7);
    answerRow(cr, w / 2, 185, 62, "tree", 0, 1.0);
    // The hint button and its price.
    double bx = 120, by = 285;
    roundBadge(cr, bx, by, 52, kWood, rgb(255, 236, 160), false);
    setColour(cr, rgb(240, 150, 20));
    icon::bulb(cr, bx, by, 58);
    coin(cr, 260, by, 30);
    TextStyle t{Face::Heavy, 40, kDateRed, kCream, 2, rgb(0, 0, 0, 0.2), 2, false};
    drawText(cr, "-120", 300, by, t, 0.0);
    finger(cr, bx + 20, by + 18, 80);
}

void tuChapters(cairo_t* cr, double w, double h) {
    pictureFrame(cr, w, h);
    const char* names[3] = {"Chapter 1", "Chapter 2", "Chapter 3"};
    // Rows are 100 apart and the panels 84 high, leaving gaps of 16. The index picks the state
    // shown: 0 finished with stars, 1 open to play, 2 locked and greyed.
    for (int i = 0; i < 3; ++i) {
        double y = 40 + i * 100;
        Rgb base = i == 2 ? rgb(150, 124, 100) : (i == 1 ? kWoodLight : kWood);
        woodPanel(cr, 30, y, w - 60, 84, 22, base, 900 + i, 4);
        paperPanel(cr, 44, y + 14, 180, 56, 12, 910 + i, 3);
        TextStyle t{Face::Serif, 28, kLabelBrown, kCream, 0, {}, 0, false};
        drawText(cr, names[i], 134, y + 42, t);
        double cx = w - 80, cy = y + 42;
        if (i == 0) {
            roundBadge(cr, cx, cy, 30, kWood, kGold, false);
            setColour(cr, kWhite);
            icon::check(cr, cx, cy, 34);
            for (int s = 0; s < 3; ++s) goldStar(cr, cx - 118 + s * 30, cy, 13, true);
        } else if (i == 1) {
            roundBadge(cr, cx, cy, 30, kWood, kGreen, false);
            setColour(cr, kWhite);
            icon::play(cr, cx + 2, cy, 30);
        } else {
            roundBadge(cr, cx, cy, 30, rgb(120, 100, 84), rgb(190, 178, 160), false);
            setColour(cr, rgb(90, 74, 60));
            icon::lock(cr, cx, cy, 34);
        }
    }
}

void tuDaily(cairo_t* cr, double w, double h) {
    pictureFrame(cr, w, h);
    paperPanel(cr, 30, 24, w - 60, h - 48, 20, 920, 4);
    TextStyle title{Face::Serif, 30, kDateRed, kCream, 0, {}, 0, false};
    drawText(cr, "March 15", w / 2, 58, title);
    double cw = (w - 100) / 7.0;
    TextStyle day{Face::Serif, 24, kLabelBrown, kCream, 0, {}, 0, false};
    for (int d = 1; d <= 21; ++d) {
        // Adding 4 puts day 1 in column 5 of row 0. Day 3 gives 7 and so starts row 1 at column 0,
        // and day 21 gives 25, column 4 of row 3.
        int col = (d + 4) % 7, row = (d + 4) / 7;
        double x = 50 + cw * (col + 0.5), y = 110 + row * 62;
        if (d == 15) {
            // The squash applies while the circle's path is built and is undone before the stroke.
            // Stroking under the scale would make the line thinner at the top and bottom than at
            // the sides.
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_scale(cr, 1.0, 0.82);
            circlePath(cr, 0, 0, 26);
            cairo_restore(cr);
            setColour(cr, withAlpha(kDateRed, 0.3));
            cairo_fill_preserve(cr);
            setColour(cr, kDateRed);
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
        }
        // Past days that are multiples of 3 fall through and keep their number. For the others the
        // remainder is 1 or 2, so they get 2 or 3 stars: day 1 shows two, day 2 three.
        if (d < 15 && d % 3 != 0) {
            int stars = 1 + d % 3;
            // Dividing by 2.0 keeps the half step: two stars sit at -8 and +8 around x, three at
            // -16, 0 and +16.
            for (int s = 0; s < stars; ++s) goldStar(cr, x + (s - (stars - 1) / 2.0) * 16, y, 10, true);
            continue;
        }
        cairo_push_group(cr);
        drawText(cr, std::to_string(d), x, y, day);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, d > 15 ? 0.45 : 1.0);
    }
}

void tuMatch(cairo_t* cr, double w, double h) {
    pictureFrame(cr, w, h);
    for (int side = 0; side < 2; ++side) {
        double cx = side == 0 ? 110 : w - 110, cy = 150;
        circlePath(cr, cx, cy, 70);
        fillVertical(cr, cy - 70, cy + 70, kGold, kGoldDark);
        // Drops the outer circle's path, so that the next fill covers the inner disc and leaves a
        // gold ring 12 wide.
        cairo_new_path(cr);
        circlePath(cr, cx, cy, 58);
        setColour(cr, side == 0 ? rgb(250, 236, 206) : rgb(220, 230, 250));
        cairo_fill(cr);
        setColour(cr, side == 0 ? rgb(170, 110, 60) : rgb(70, 110, 170));
        icon::people(cr, cx, cy + 4, 80);
        // Word count bars.
        double bx = cx - 80, by = 250;
        roundRect(cr, bx, by, 160, 26, 13);
        setColour(cr, rgb(60, 36, 14, 0.6));
        cairo_fill(cr);
        // The bar sits 3 inside its trough, so a full one would be 160 - 6 = 154 wide. The shares
        // 0.66 and 0.33 go with the counts written below, 2/3 and 1/3, and must change with them.
        roundRect(cr, bx + 3, by + 3, (side == 0 ? 0.66 : 0.33) * 154, 20, 10);
        fillVertical(cr, by, by + 26, rgb(170, 230, 90), rgb(70, 150, 30));
        cairo_new_path(cr);
        TextStyle t{Face::Heavy, 26, kLabelBrown, kCream, 0, {}, 0, false};
        drawText(cr, side == 0 ? "Me  2/3" : "p417  1/3", cx, 300, t);
    }
    TextStyle vs{Face::Heavy, 70, rgb(255, 170, 30), kRibbonRed, 5, rgb(0, 0, 0, 0.4), 4, true};
    drawText(cr, "VS", w / 2, 150, vs);
    TextStyle clock{Face::Heavy, 30, kLabelBrown, kCream, 0, {}, 0, false};
    drawText(cr, "00:01:25", w / 2, 50, clock);
}

void tuVideo(cairo_t* cr, double w, double h) {
    pictureFrame(cr, w, h);
    // A phone-shaped card playing a video, paying coins.
    double px = w / 2 - 150, py = 40, pw = 210, ph = 280;
    // The phone's centre is w / 2 - 150 + 105, or 45 left of the middle, which makes room for the
    // coins on the right.
    roundRect(cr, px, py, pw, ph, 26);
    setColour(cr, rgb(50, 40, 36));
    cairo_fill(cr);
    roundRect(cr, px + 12, py + 30, pw - 24, ph - 60, 10);
    fillVertical(cr, py + 30, py + ph - 30, rgb(120, 190, 240), rgb(60, 120, 200));
    cairo_new_path(cr);
    circlePath(cr, px + pw / 2, py + ph / 2, 44);
    setColour(cr, rgb(255, 255, 255, 0.85));
    cairo_fill(cr);
    setColour(cr, kDateRed);
    icon::play(cr, px + pw / 2 + 4, py + ph / 2, 50);
    for (int i = 0; i < 3; ++i) coin(cr, w - 110 + (i - 1) * 16, 120 + i * 50, 30);
    TextStyle t{Face::Heavy, 44, kGoldDark, kCream, 3, rgb(0, 0, 0, 0.25), 2, false};
    drawText(cr, "+ gold", w - 110, 300, t);
}

}  // namespace

void addTutorialArt(PainterMap& m) {
    m["tu1.png"] = tuSwipe;
    m["tu2.png"] = tuDiagonal;
    m["tu3.png"] = tuFalling;
    m["tu4.png"] = tuHint;
    m["tu5.png"] = tuChapters;
    m["tu6.png"] = tuDaily;
    m["tu7.png"] = tuMatch;
    m["tu8.png"] = tuVideo;
}

// The map is built on the first call and lives until the program ends, so references to it stay
// valid. Painters may call this while drawing, as the web icons' wall does, but the add functions
// must not: that would re-enter the initialisation still running. If two of them use the same
// name, the later one wins.
const PainterMap& painters() {
    static const PainterMap map = [] {
        PainterMap m;
        addButtonArt(m);
        addBoardArt(m);
        addScreenArt(m);
        addTutorialArt(m);
        addWebIconArt(m);
        return m;
    }();
    return map;
}

}  // namespace assets
