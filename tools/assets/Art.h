// Painters: one drawing routine per picture name. Each fills a transparent canvas of the size the
// manifest gives (w x h design points, origin top-left, y down).
#pragma once

#include <cairo.h>

#include <functional>
#include <map>
#include <string>

namespace assets {

using Painter = std::function<void(cairo_t* cr, double w, double h)>;
using PainterMap = std::map<std::string, Painter>;

void addButtonArt(PainterMap& m);
void addBoardArt(PainterMap& m);
void addScreenArt(PainterMap& m);
void addTutorialArt(PainterMap& m);
void addWebIconArt(PainterMap& m);

// Every painter, by picture name.
const PainterMap& painters();

// Icons in a square box of side s centred on (cx, cy), in one colour (ink) with an optional outline.
namespace icon {
void house(cairo_t* cr, double cx, double cy, double s);
void arrowLeft(cairo_t* cr, double cx, double cy, double s);
void arrowRight(cairo_t* cr, double cx, double cy, double s);
void cross(cairo_t* cr, double cx, double cy, double s);
void play(cairo_t* cr, double cx, double cy, double s);
void pauseBars(cairo_t* cr, double cx, double cy, double s);
void gear(cairo_t* cr, double cx, double cy, double s);
void book(cairo_t* cr, double cx, double cy, double s);
void bulb(cairo_t* cr, double cx, double cy, double s);
void people(cairo_t* cr, double cx, double cy, double s);
void restart(cairo_t* cr, double cx, double cy, double s);
void share(cairo_t* cr, double cx, double cy, double s);
void video(cairo_t* cr, double cx, double cy, double s);
void grid(cairo_t* cr, double cx, double cy, double s);
void check(cairo_t* cr, double cx, double cy, double s);
void lock(cairo_t* cr, double cx, double cy, double s);
void calendar(cairo_t* cr, double cx, double cy, double s);
void swords(cairo_t* cr, double cx, double cy, double s);
}  // namespace icon

// The letter tile and letter face, shared with the tutorial pictures.
void drawTile(cairo_t* cr, double x, double y, double s, bool pressed);
void drawLetter(cairo_t* cr, double x, double y, double s, char letter);
void drawAnswerBox(cairo_t* cr, double x, double y, double s);

}  // namespace assets
