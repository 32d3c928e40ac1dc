#pragma once
// FontFreeType: a TrueType/OpenType font at one pixel size, rasterised through FreeType on demand.
//
// Each (font file, size) pair is loaded once and kept in a shared cache; its glyphs are rasterised the
// first time they are asked for and packed into atlas textures (512 × 512 texels each, premultiplied
// white: colour and alpha both hold the glyph's coverage, so a label tints them with its colour).
// Sizes are in points; one point is one texel. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Texture2D;

/// One rasterised glyph. Metrics in points, y up from the baseline.
struct FontGlyph {
    Texture2D* texture = nullptr;  // atlas page, owned by the font; null for blank glyphs (space)
    int x = 0, y = 0;              // top-left texel in the page
    int width = 0, height = 0;     // texels
    float bearingX = 0;            // from the pen position to the bitmap's left edge
    float bearingY = 0;            // from the baseline up to the bitmap's top edge
    float advance = 0;             // pen movement after the glyph
};

class FontFreeType {
  public:
    /// The font `fontFile` (a name FileUtils resolves) at `size` points, loaded on first use; nullptr
    /// with one log line when the file is missing or not a font, or the size is not in 1…512.
    static FontFreeType* get(const std::string& fontFile, float size);
    /// Drops every cached font and its atlases (tests, shutdown). Labels holding glyphs must be gone.
    static void purgeCache();

    ~FontFreeType();
    FontFreeType(const FontFreeType&) = delete;
    FontFreeType& operator=(const FontFreeType&) = delete;

    /// The glyph of `codepoint` (the font's missing-glyph box when the font lacks it).
    const FontGlyph& glyph(char32_t codepoint);
    /// The same glyph's metrics and bitmap size without its picture (texture null unless glyph() made
    /// it already): for laying text out with a font whose pictures are drawn from another size.
    const FontGlyph& metrics(char32_t codepoint);
    /// Kerning between two glyphs, in points (usually ≤ 0).
    float kerning(char32_t left, char32_t right) const;

    float size() const { return size_; }
    /// Distance between baselines of consecutive lines.
    float lineHeight() const { return lineHeight_; }
    /// Height of the tallest glyph part above the baseline.
    float ascender() const { return ascender_; }
    /// Depth below the baseline (positive).
    float descender() const { return descender_; }
    /// Number of glyphs rasterised so far (each only once).
    size_t rasterisedCount() const { return glyphs_.size(); }
    /// True once glyph() made the picture of `codepoint`.
    bool hasGlyph(char32_t codepoint) const { return glyphs_.count(codepoint) > 0; }
    /// True once glyph() or metrics() measured `codepoint`.
    bool hasMetrics(char32_t codepoint) const { return hasGlyph(codepoint) || metrics_.count(codepoint) > 0; }

  private:
    static constexpr int kPageSize = 512;  ///< atlas pages are kPageSize × kPageSize texels
    static constexpr int kPadding =
        1;  ///< empty texels between glyphs, so bilinear sampling never picks up a neighbour

    FontFreeType() = default;
    bool load(const std::string& fullPath, float size);
    bool place(int w, int h, int& x, int& y);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    float size_ = 0, lineHeight_ = 0, ascender_ = 0, descender_ = 0;
    std::unordered_map<char32_t, FontGlyph> glyphs_;
    std::unordered_map<char32_t, FontGlyph> metrics_;  // measured only, not in an atlas
    std::vector<RefPtr<Texture2D>> pages_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
};

/// Decodes UTF-8; malformed sequences become U+FFFD.
std::u32string utf8ToUtf32(const std::string& text);

}  // namespace engine
