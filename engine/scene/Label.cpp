/*
 * Turns a string into textured quads and draws them. The setters store a value and call
 * relayout(), which places the glyphs, breaks them into lines, aligns the lines in a box, fills
 * quads_ and sets the content size. draw() only transforms and tints those quads, so moving or
 * recolouring a label costs no layout. Two TrueType fonts may be in play: ttf_ decides where
 * glyphs go, rasterTtf_ supplies their pictures, and pickPictureFonts() keeps the second in step
 * with the frame scale.
 */
#include "engine/scene/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/text/BMFont.h"
#include "engine/text/FontFreeType.h"

namespace engine {
namespace {

// One glyph as layout sees it: where it goes relative to the pen, and how far it moves the pen; and the
// picture drawn for it.
struct Placed {
    char32_t cp;
    float advance;
    bool drawable;
    Rect box;   // relative to (pen x, line top), y up: what layout measures
    Rect quad;  // the same for the picture, which may come from a font rasterised at another size
    Rect texels;
    Texture2D* texture;
};

// The size TrueType glyphs are rasterised at for `frameScale` frame pixels per point.
int rasterPixels(float fontSize, float frameScale) {
    // 20 points at 1.5 frame pixels per point give 30; the result stays between 1 and 512.
    return std::clamp(static_cast<int>(std::lround(fontSize * frameScale)), 1, 512);
}

// Looks for a director without creating one; with none, a point counts as one pixel.
float frameScale() {
    Director* d = Director::peekInstance();
    return d ? d->getFrameScale() : 1.f;
}

float pictureSet() {
    Director* d = Director::peekInstance();
    return d ? d->getContentScaleFactor() : 1.f;
}

// Only these two separate words. A no-break space (U+00A0) counts as a letter, so no line breaks
// at it.
bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

}  // namespace

Label* Label::create() {
    auto* p = new (std::nothrow) Label();
    if (p && p->init()) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    auto* p = new (std::nothrow) Label();
    if (p && p->init() && p->setTTFFont(fontFile, fontSize)) {
        // The fields are written directly instead of through the setters, so one relayout() covers
        // them all. setTTFFont has already laid out the empty text, which makes layoutCount() 2
        // for a new label.
        p->hAlign_ = hAlign;
        p->vAlign_ = vAlign;
        p->dimensions_ = dimensions;
        p->text_ = text;
        p->relayout();
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

Label* Label::createWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment hAlign,
                               int maxLineWidth, const Vec2&) {
    auto* p = new (std::nothrow) Label();
    if (p && p->init() && p->setBMFontFilePath(fntFile)) {
        p->hAlign_ = hAlign;
        p->maxLineWidth_ = static_cast<float>(std::max(0, maxLineWidth));
        p->text_ = text;
        p->relayout();
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

Label::~Label() = default;

bool Label::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

bool Label::setTTFFont(const std::string& fontFile, float fontSize) {
    // The font is looked up before any field changes, so a failed call leaves the label with its
    // old font and layout.
    FontFreeType* f = FontFreeType::get(fontFile, fontSize);
    if (!f) {
        log("Label: cannot use font \"%s\" at size %g", fontFile.c_str(), fontSize);
        return false;
    }
    ttf_ = f;
    // Cleared so that pickPictureFonts() looks up a picture font for the new file and size even
    // though the frame scale is the same.
    rasterTtf_ = nullptr;
    bmfont_ = nullptr;
    fontFile_ = fontFile;
    fontSize_ = fontSize;
    relayout();
    return true;
}

bool Label::setBMFontFilePath(const std::string& fntFile) {
    BMFont* f = BMFont::get(fntFile);
    if (!f) {
        log("Label: cannot use bitmap font \"%s\"", fntFile.c_str());
        return false;
    }
    bmfont_ = f;
    // Noted before relayout(), so pickPictureFonts() does not look the same font up a second time.
    bmSet_ = pictureSet();
    ttf_ = rasterTtf_ = nullptr;
    fontFile_ = fntFile;
    relayout();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setTextColor(const Color4B& color) {
    // No relayout(): draw() reads the colour afresh each time and no glyph moves.
    textColor_ = color;
}

void Label::setDimensions(float width, float height) {
    Size d(std::max(0.f, width), std::max(0.f, height));
    if (d == dimensions_) return;
    dimensions_ = d;
    relayout();
}

void Label::setMaxLineWidth(float width) {
    width = std::max(0.f, width);
    if (width == maxLineWidth_) return;
    maxLineWidth_ = width;
    relayout();
}

void Label::setAlignment(TextHAlignment h) {
    setAlignment(h, vAlign_);
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == hAlign_ && v == vAlign_) return;
    hAlign_ = h;
    vAlign_ = v;
    relayout();
}

void Label::setLineHeight(float height) {
    // Zero or a negative height goes back to the font's own line height.
    lineHeight_ = std::max(0.f, height);
    relayout();
}

float Label::getLineHeight() const {
    if (lineHeight_ > 0) return lineHeight_;
    // Rounded up to whole points: 22.3 gives 23.
    if (ttf_) return std::ceil(ttf_->lineHeight());
    // Bitmap metrics are in the picture set's pixels; dividing by the font's scale gives points,
    // so 64 at scale 2 is 32.
    if (bmfont_) return static_cast<float>(bmfont_->lineHeight()) / bmfont_->scale();
    return 0;
}

int Label::getStringNumLines() {
    return lines_;
}

FontFreeType* Label::pictureFont(FontFreeType* layout, const std::string& fontFile, float fontSize) {
    const int px = rasterPixels(fontSize, frameScale());
    return px == static_cast<int>(std::lround(layout->size()))
               ? layout
               : FontFreeType::get(fontFile, static_cast<float>(px));
}

void Label::pickPictureFonts() {
    // Fonts are looked up (a file search) only when the screen asks for other pictures.
    if (ttf_ && (!rasterTtf_ || rasterScale_ != frameScale())) {
        rasterScale_ = frameScale();
        rasterTtf_ = pictureFont(ttf_, fontFile_, fontSize_);
        // Without a font at frame pixels the layout font supplies the pictures. The scale was
        // recorded before the lookup, so draw() does not ask for another layout every frame after
        // a failure.
        if (!rasterTtf_) rasterTtf_ = ttf_;
    } else if (bmfont_ && bmSet_ != pictureSet()) {
        bmSet_ = pictureSet();
        // If the other set has no such font, the current one stays in use.
        if (BMFont* f = BMFont::get(fontFile_)) bmfont_ = f;
    }
}

// Rebuilds everything from text_ in three steps: break the glyphs into lines, measure the lines to
// find the box, then walk them again to emit quads. Without a font it returns at once and leaves
// the line count and content size as they were.
void Label::relayout() {
    if (!ttf_ && !bmfont_) return;
    ++layouts_;
    pickPictureFonts();
    quads_.clear();
    textures_.clear();
    const std::u32string text = utf8ToUtf32(text_);
    const float lineHeight = getLineHeight();
    // A bitmap label prefers its maximum line width and falls back to the dimensions' width: 0 and
    // 200 wrap at 200. A result of 0 means no wrapping.
    const float wrap = ttf_ ? dimensions_.width : (maxLineWidth_ > 0 ? maxLineWidth_ : dimensions_.width);
    const float ascender = ttf_ ? std::round(ttf_->ascender()) : 0;

    const float bmScale = bmfont_ ? bmfont_->scale() : 1.f;
    auto place = [&](char32_t cp) {
        // Starts out empty, so a character that the bitmap font lacks takes no room and draws
        // nothing.
        Placed p{cp, 0, false, {}, {}, {}, nullptr};
        if (ttf_) {
            // Drawn from another size, the layout font only measures.
            const FontGlyph& g = rasterTtf_ == ttf_ ? ttf_->glyph(cp) : ttf_->metrics(cp);
            p.advance = g.advance;
            if (g.width > 0 && g.height > 0) {
                // The baseline lies one ascender below the line top. With ascender 20, bearingY 14
                // and height 16 the box runs from y -22 up to -6.
                p.box = Rect(g.bearingX, -ascender + g.bearingY - g.height, static_cast<float>(g.width),
                             static_cast<float>(g.height));
                // The picture: the glyph at frame pixels, drawn texel for pixel over the layout's place.
                const FontGlyph& r = rasterTtf_ == ttf_ ? g : rasterTtf_->glyph(cp);
                const float k = rasterTtf_ == ttf_ ? 1.f : rasterScale_;
                if (r.texture && r.width > 0) {
                    p.drawable = true;
                    p.texture = r.texture;
                    // The picture's metrics are in frame pixels, so they are divided by k, while
                    // the ascender is already in points. A picture 30 pixels high at k = 2 covers
                    // 15 points.
                    p.quad = Rect(r.bearingX / k, -ascender + (r.bearingY - static_cast<float>(r.height)) / k,
                                  static_cast<float>(r.width) / k, static_cast<float>(r.height) / k);
                    p.texels = Rect(static_cast<float>(r.x), static_cast<float>(r.y),
                                    static_cast<float>(r.width), static_cast<float>(r.height));
                }
            }
        } else if (const BMFontGlyph* g = bmfont_->glyph(cp)) {
            p.advance = static_cast<float>(g->xAdvance) / bmScale;
            Texture2D* page = bmfont_->page(g->page);
            if (page && g->width > 0 && g->height > 0) {
                p.drawable = true;
                p.texture = page;
                // Bitmap offsets run down from the line top, hence the minus signs: yOffset 4 and
                // height 20 at scale 2 put the bottom edge at -12.
                p.box = Rect(static_cast<float>(g->xOffset) / bmScale,
                             static_cast<float>(-g->yOffset - g->height) / bmScale,
                             static_cast<float>(g->width) / bmScale, static_cast<float>(g->height) / bmScale);
                p.quad = p.box;
                p.texels = Rect(static_cast<float>(g->x), static_cast<float>(g->y),
                                static_cast<float>(g->width), static_cast<float>(g->height));
            }
        }
        return p;
    };
    auto kern = [&](char32_t a, char32_t b) -> float {
        return ttf_ ? ttf_->kerning(a, b) : static_cast<float>(bmfont_->kerning(a, b)) / bmScale;
    };

    // Break into lines of placed glyphs.
    std::vector<std::vector<Placed>> lines(1);
    std::vector<float> widths(1, 0.f);
    // Measures to the right edge of the last visible glyph. Trailing spaces do not count, leading
    // ones do: advances 10, 10 and 5 for "ab " give 20, not 25. A glyph whose box reaches past its
    // advance widens the line, so its edge is not left outside.
    auto lineWidth = [&](const std::vector<Placed>& line) {
        float x = 0, right = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            if (i > 0) x += kern(line[i - 1].cp, line[i].cp);
            if (!isSpace(line[i].cp))
                right = std::max(right, x + std::max(line[i].advance, line[i].box.getMaxX()));
            x += line[i].advance;
        }
        return right;
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == U'\n') {
            lines.emplace_back();
            ++i;
            continue;
        }
        if (text[i] == U'\r') {
            ++i;
            continue;
        }
        // The next word with the spaces before it.
        size_t end = i;
        while (end < text.size() && isSpace(text[end])) ++end;
        while (end < text.size() && !isSpace(text[end]) && text[end] != U'\n') ++end;
        // text[i] is no newline here, so end is past i and the outer loop moves on.
        std::vector<Placed> word;
        for (size_t k = i; k < end; ++k) word.push_back(place(text[k]));
        std::vector<Placed>& line = lines.back();
        std::vector<Placed> joined = line;
        joined.insert(joined.end(), word.begin(), word.end());
        // The 0.01 absorbs rounding errors in the summed advances, so a line that just meets the
        // width still fits. An empty line takes the word whatever its width, and it is then split
        // below.
        if (wrap <= 0 || lineWidth(joined) <= wrap + 0.01f || line.empty()) {
            line = std::move(joined);
            if (wrap > 0 && lineWidth(line) > wrap + 0.01f) {
                // A word wider than the line: break it between letters.
                std::vector<Placed> all = std::move(line);
                line.clear();
                for (const Placed& p : all) {
                    // Fetched again for each glyph: emplace_back below may move the lines in
                    // memory, which leaves earlier references into them dangling.
                    std::vector<Placed>& cur = lines.back();
                    cur.push_back(p);
                    // A line keeps at least one glyph, so one wider than the limit is still
                    // placed. With a limit of 25 and letters 10 wide, "abcde" becomes "ab", "cd",
                    // "e".
                    if (cur.size() > 1 && lineWidth(cur) > wrap + 0.01f) {
                        cur.pop_back();
                        lines.emplace_back();
                        if (!isSpace(p.cp)) lines.back().push_back(p);
                    }
                }
            }
        } else {
            // The word moves to a new line without the spaces before it, so the line starts at its
            // first letter.
            lines.emplace_back();
            for (const Placed& p : word)
                if (!(lines.back().empty() && isSpace(p.cp))) lines.back().push_back(p);
        }
        i = end;
    }

    // At least 1: empty text still has one line and its height.
    lines_ = static_cast<int>(lines.size());
    float maxWidth = 0;
    widths.assign(lines.size(), 0.f);
    for (size_t l = 0; l < lines.size(); ++l) maxWidth = std::max(maxWidth, widths[l] = lineWidth(lines[l]));
    const float textHeight = lineHeight * static_cast<float>(lines.size());
    // A wrapping label takes the full wrap width, not the width of its text: a limit of 200 gives
    // 200 even if the widest line is 143.2. With no width set, the same text gives 144.
    const float boxW = dimensions_.width > 0 ? dimensions_.width : (wrap > 0 ? wrap : std::ceil(maxWidth));
    const float boxH = dimensions_.height > 0 ? dimensions_.height : textHeight;
    float top = boxH;
    if (dimensions_.height > 0) {
        // For a box 100 high and text 60 high, top is 100 for TOP, 80 for CENTER and 60 for
        // BOTTOM. Centred text taller than its box sticks out equally above and below.
        if (vAlign_ == TextVAlignment::CENTER) top = boxH - (boxH - textHeight) / 2;
        if (vAlign_ == TextVAlignment::BOTTOM) top = textHeight;
    }
    for (size_t l = 0; l < lines.size(); ++l) {
        float x = 0;
        if (hAlign_ == TextHAlignment::CENTER) x = (boxW - widths[l]) / 2;
        if (hAlign_ == TextHAlignment::RIGHT) x = boxW - widths[l];
        x = std::round(x);
        const float lineTop = std::round(top - lineHeight * static_cast<float>(l));
        const auto& line = lines[l];
        for (size_t k = 0; k < line.size(); ++k) {
            if (k > 0) x += kern(line[k - 1].cp, line[k].cp);
            const Placed& p = line[k];
            if (p.drawable) {
                // Only the placed position is rounded; the pen keeps its fraction, so errors do
                // not add up. Advances of 7.4 put glyphs at 0, 7 and 15.
                Rect r(std::round(x) + p.quad.origin.x, lineTop + p.quad.origin.y, p.quad.size.width,
                       p.quad.size.height);
                quads_.push_back(GlyphQuad{r, p.texels, p.texture});
                // The quads hold plain pointers, so textures_ must own a reference for as long as
                // they exist. Only repeats in a row are skipped; a page listed twice merely holds
                // one more reference.
                if (textures_.empty() || textures_.back().get() != p.texture)
                    textures_.emplace_back(p.texture);
            }
            x += p.advance;
        }
    }
    Node::setContentSize(Size(boxW, boxH));
}

void Label::draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t) {
    // The screen's scale or picture set changed since the glyphs were placed: the same layout, new pictures.
    if ((ttf_ && rasterScale_ != frameScale()) || (bmfont_ && bmSet_ != pictureSet())) relayout();
    if (!renderer || quads_.empty()) return;
    const Color3B c = getDisplayedColor();
    const uint8_t opacity = getDisplayedOpacity();
    // Multiplies two channels as fractions of 255, rounding to nearest: 128 × 128 gives 64, and
    // 255 leaves the other value unchanged.
    auto mul = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); };
    const bool tinted = ttf_ != nullptr;
    const Color4B text(mul(c.r, tinted ? textColor_.r : 255), mul(c.g, tinted ? textColor_.g : 255),
                       mul(c.b, tinted ? textColor_.b : 255), mul(opacity, tinted ? textColor_.a : 255));
    const float z = getGlobalZOrder();
    for (const GlyphQuad& g : quads_) {
        const Rect& r = g.local;
        const Rect& t = g.texels;
        // Corners go bottom left, bottom right, top left, top right. Texture rows run down while y
        // runs up, so the bottom corners take the larger v.
        QuadVertex q[4] = {{nodeToWorld.apply(Vec2{r.getMinX(), r.getMinY()}), {t.getMinX(), t.getMaxY()}},
                           {nodeToWorld.apply(Vec2{r.getMaxX(), r.getMinY()}), {t.getMaxX(), t.getMaxY()}},
                           {nodeToWorld.apply(Vec2{r.getMinX(), r.getMaxY()}), {t.getMinX(), t.getMinY()}},
                           {nodeToWorld.apply(Vec2{r.getMaxX(), r.getMaxY()}), {t.getMaxX(), t.getMinY()}}};
        renderer->drawQuad(g.texture, q, text, BlendMode::NORMAL, z);
    }
}

}  // namespace engine
