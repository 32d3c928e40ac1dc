// Drawing vocabulary shared by every picture: the palette, wood and paper surfaces, glossy buttons,
// stars, outlined text. All of it is plain cairo on ARGB32 surfaces; randomness comes from a seeded
// generator so every build draws the same pixels.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

namespace assets {

struct Rgb {
    double r = 0, g = 0, b = 0, a = 1;
};

constexpr Rgb rgb(int r, int g, int b, double a = 1.0) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
}
Rgb mix(Rgb a, Rgb b, double t);
Rgb lighter(Rgb c, double t);  // towards white by t (0..1)
Rgb darker(Rgb c, double t);   // towards black by t (0..1)
Rgb withAlpha(Rgb c, double a);
void setColour(cairo_t* cr, Rgb c);

// The one palette of the game.
namespace palette {
constexpr Rgb kLabelBrown = rgb(74, 52, 13);
constexpr Rgb kDateRed = rgb(200, 84, 53);
constexpr Rgb kPaper = rgb(252, 243, 222);
constexpr Rgb kPaperShade = rgb(233, 214, 178);
constexpr Rgb kWoodLight = rgb(214, 160, 98);
constexpr Rgb kWood = rgb(176, 116, 62);
constexpr Rgb kWoodDark = rgb(116, 72, 34);
constexpr Rgb kWoodEdge = rgb(82, 50, 22);
constexpr Rgb kCream = rgb(255, 246, 203);
constexpr Rgb kGold = rgb(255, 200, 60);
constexpr Rgb kGoldDark = rgb(200, 128, 20);
constexpr Rgb kGreen = rgb(110, 178, 58);
constexpr Rgb kBlue = rgb(66, 146, 208);
constexpr Rgb kOrange = rgb(242, 146, 44);
constexpr Rgb kRibbonRed = rgb(178, 40, 38);
constexpr Rgb kLeaf = rgb(96, 150, 60);
constexpr Rgb kWhite = rgb(255, 255, 255);
constexpr Rgb kInk = rgb(60, 38, 16);
}  // namespace palette

// Deterministic generator (splitmix64): the same seed draws the same picture on every machine.
struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed) {}
    uint64_t next();
    double uniform();                    // [0, 1)
    double range(double lo, double hi);  // [lo, hi)
};

// Fonts the pictures use, loaded from TrueType files through FreeType.
enum class Face { Serif, Sans, Heavy, Helvetica };
bool loadFace(Face face, const std::string& path);
cairo_font_face_t* face(Face f);
void releaseFaces();

// Paths.
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points = 5, double turn = 0);
void circlePath(cairo_t* cr, double cx, double cy, double r);

// Fills the current path with a vertical gradient and keeps the path.
void fillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom);

// Surfaces: each fills the rounded rectangle (x, y, w, h, radius) completely.
void woodPanel(cairo_t* cr, double x, double y, double w, double h, double r, Rgb base, uint64_t seed,
               double border = 4);
void paperPanel(cairo_t* cr, double x, double y, double w, double h, double r, uint64_t seed,
                double border = 4);
// A raised glossy button in one colour.
void glossyButton(cairo_t* cr, double x, double y, double w, double h, double r, Rgb base, bool pressed);
// A round wooden medallion (home and play-bar buttons) with a cream face.
void roundBadge(cairo_t* cr, double cx, double cy, double r, Rgb rim, Rgb face, bool pressed);
// Soft drop shadow of a rounded rectangle.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double blur, double alpha);
// A gold coin.
void coin(cairo_t* cr, double cx, double cy, double r);
// A gold star with a darker rim and a highlight.
void goldStar(cairo_t* cr, double cx, double cy, double r, bool lit);

// Text. (x, y) is the anchor: horizontally by align (0 left, 0.5 centre, 1 right), vertically the
// middle of the capital letters, so labels sit optically centred on buttons.
struct TextStyle {
    Face font = Face::Serif;
    double size = 32;
    Rgb fill = palette::kWhite;
    Rgb outline = palette::kWoodEdge;
    double outlineWidth = 0;
    Rgb shadow = rgb(0, 0, 0, 0.35);
    double shadowOffset = 0;
    bool gradient = false;  // fill from lighter(fill) at the top to fill at the bottom
};
void drawText(cairo_t* cr, const std::string& text, double x, double y, const TextStyle& style,
              double align = 0.5);
double textWidth(const std::string& text, const TextStyle& style);
// The largest size up to style.size at which the text fits maxWidth.
double fitSize(const std::string& text, TextStyle style, double maxWidth);

}  // namespace assets
