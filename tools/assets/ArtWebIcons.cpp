// The browser build's own pictures. Its app icons (its web app manifest and the phone's home-screen
// shortcut): the loading screen's honey wall in a wooden frame with the game's initial on a letter
// tile; the "maskable" icon paints to every edge with the tile inside the middle 80 %, since launchers
// cut such icons to their own shape. And the wall itself, which the page shows while it loads and
// hands to the game (written with 256 colours: see writePalettePng).
#include <cairo.h>

#include "Art.h"
#include "Paint.h"

namespace assets {
namespace {

// The loading screen's wall, as its own painter draws it.
void wall(cairo_t* cr, double w, double h) {
    painters().at("login_bg1.png")(cr, w, h);
}

// The tile with "G" in the middle `fraction` of the square.
void tile(cairo_t* cr, double w, double fraction) {
    const double s = w * fraction, x = (w - s) / 2;
    drawTile(cr, x, x, s, false);
    drawLetter(cr, x, x, s, 'g');
}

void roundIcon(cairo_t* cr, double w, double h) {
    const double r = w * 0.2, m = w * 0.03;
    cairo_save(cr);
    roundRect(cr, m, m, w - 2 * m, h - 2 * m, r);
    cairo_clip(cr);
    wall(cr, w, h);
    cairo_restore(cr);
    roundRect(cr, m, m, w - 2 * m, h - 2 * m, r);
    setColour(cr, palette::kWoodEdge);
    cairo_set_line_width(cr, w * 0.035);
    cairo_stroke(cr);
    tile(cr, w, 0.66);
}

void maskableIcon(cairo_t* cr, double w, double h) {
    wall(cr, w, h);
    tile(cr, w, 0.56);
}

}  // namespace

void addWebIconArt(PainterMap& m) {
    for (const char* name : {"web/icon-180.png", "web/icon-192.png", "web/icon-512.png"}) m[name] = roundIcon;
    m["web/icon-maskable-512.png"] = maskableIcon;
    m["web/login_bg1.png"] = wall;
}

}  // namespace assets
