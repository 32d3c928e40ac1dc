#pragma once
// Label: a line or block of text, drawn from a TrueType font (rasterised through FreeType at the label's
// size) or from an AngelCode bitmap font.
//
// Layout. Lines break at "\n" and, when a width is set (the dimensions' width for TrueType labels, the
// maximum line width for bitmap labels), between words; a word longer than the width breaks between
// letters. Each line is aligned horizontally in the label's width; with a fixed height the block is
// aligned vertically in it. Without fixed dimensions the content size is the laid-out text's size (widest
// line × number of lines × line height). Layout runs again only when the text, the font or the
// geometry changes. The anchor is the middle.
//
// Sharpness. Layout is in points from the font at the label's size, so it is the same on every screen;
// the glyph pictures are made for the screen: TrueType glyphs rasterised at frame pixels (the font at size
// × the director's frame scale, drawn texel for pixel where the label is not scaled), bitmap fonts from
// the picture set in use. When the frame scale or the set changes, the next draw places new pictures.
//
// Colour. TrueType glyphs are white coverage tinted with the text colour (setTextColor, default white)
// times the node's displayed colour and opacity; bitmap glyphs are tinted by the node's colour.

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Node.h"

namespace engine {

class BMFont;
class FontFreeType;
class Texture2D;

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

class Label : public Node {
  public:
    /// An empty label without a font (draws nothing until given one).
    static Label* create();
    /// nullptr, logged, when the font cannot be loaded.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlign = TextHAlignment::LEFT,
                                TextVAlignment vAlign = TextVAlignment::TOP);
    /// `maxLineWidth` 0: no wrapping. `imageOffset` is accepted for callers that pass it and ignored.
    static Label* createWithBMFont(const std::string& fntFile, const std::string& text,
                                   TextHAlignment hAlign = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    /// The font a TrueType label laid out with `layout` (file `fontFile` at `fontSize` points) draws its
    /// glyphs' pictures from at the current frame scale: `layout` itself when the two sizes agree,
    /// nullptr when the font at frame pixels cannot be loaded.
    static FontFreeType* pictureFont(FontFreeType* layout, const std::string& fontFile, float fontSize);

    bool init() override;
    bool setTTFFont(const std::string& fontFile, float fontSize);
    bool setBMFontFilePath(const std::string& fntFile);

    virtual void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    /// Colour of TrueType glyphs (alpha multiplies the opacity).
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }

    /// Fixed box (0 = free in that direction); wrapping follows the width.
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return dimensions_; }
    void setWidth(float width) { setDimensions(width, dimensions_.height); }
    void setHeight(float height) { setDimensions(dimensions_.width, height); }
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return maxLineWidth_; }
    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, vAlign_); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(hAlign_, v); }
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }

    /// Distance between baselines, points (default: the font's).
    void setLineHeight(float height);
    float getLineHeight() const;
    float getTTFSize() const { return fontSize_; }
    int getStringNumLines();

    /// Number of layouts run so far (for tests: layout happens only when something changed).
    int layoutCount() const { return layouts_; }

    void draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;
    std::string getTypeName() const override { return "Label"; }
    std::string getDumpText() const override { return text_; }

  protected:
    Label() = default;
    ~Label() override;

  private:
    struct GlyphQuad {
        Rect local;   // points in the label's space
        Rect texels;  // in the texture (v down)
        Texture2D* texture;
    };
    void relayout();  // after every change that moves glyphs
    void pickPictureFonts();

    std::string text_;
    FontFreeType* ttf_ = nullptr;        // owned by the font cache; layout's metrics
    FontFreeType* rasterTtf_ = nullptr;  // the glyph pictures, at frame pixels (may be ttf_)
    float rasterScale_ = 1;              // frame scale rasterTtf_ was picked for
    float bmSet_ = 1;                    // picture set bmfont_ was picked for
    BMFont* bmfont_ = nullptr;           // owned by the font cache
    std::string fontFile_;
    float fontSize_ = 0;
    Color4B textColor_ = Color4B::WHITE;
    Size dimensions_;
    float maxLineWidth_ = 0;
    float lineHeight_ = 0;  // 0: the font's
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;

    int layouts_ = 0;
    int lines_ = 0;
    std::vector<GlyphQuad> quads_;
    std::vector<RefPtr<Texture2D>> textures_;  // pages the quads use, kept alive
};

}  // namespace engine
