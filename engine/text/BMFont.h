#pragma once
// BMFont: a bitmap font in the AngelCode text format (.fnt) with its page images.
//
// Lines understood: "info", "common" (lineHeight, base, pages), "page id=N file=\"...\"", "char" (id, x,
// y, width, height, xoffset, yoffset, xadvance, page) and "kerning" (first, second, amount); others are
// ignored. Page files are found beside the .fnt file and loaded through the texture cache. Glyph
// offsets are in texels with y down from the line's top, as the format defines them.
//
// A missing or malformed file, a missing page image, or a glyph outside its page logs one "BMFont: ..."
// line; a file with no usable glyph yields nullptr. Fonts are cached by full path. Main thread only.
//
// Picture sets. The .fnt file is found in FileUtils' picture set in use, its pages beside it; its numbers
// count that set's texels, scale() of them to a point. A set's font that cannot be used gives way to the
// 1x one.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Texture2D;

struct BMFontGlyph {
    int x = 0, y = 0, width = 0, height = 0;  // texels in the page
    int xOffset = 0, yOffset = 0;             // from the pen position, y down from the line top
    int xAdvance = 0;
    int page = 0;
};

class BMFont {
  public:
    /// The font described by `fntFile` (a name FileUtils resolves), parsed on first use; nullptr on failure.
    static BMFont* get(const std::string& fntFile);
    /// Parses a description held in memory; `directory` is where its page files are looked up
    /// ("" or ending in "/"). Not cached: the caller owns the result.
    static std::unique_ptr<BMFont> parse(const std::string& text, const std::string& directory,
                                         const std::string& nameForLog);
    static void purgeCache();

    /// The glyph of `codepoint`, or nullptr when the font lacks it.
    const BMFontGlyph* glyph(char32_t codepoint) const;
    int kerning(char32_t left, char32_t right) const;
    Texture2D* page(int index) const;
    /// Texels per point: the picture set the description came from (1 for parse()).
    float scale() const { return scale_; }
    int lineHeight() const { return lineHeight_; }
    int base() const { return base_; }
    size_t glyphCount() const { return glyphs_.size(); }

  private:
    std::unordered_map<char32_t, BMFontGlyph> glyphs_;
    std::unordered_map<uint64_t, int> kernings_;
    std::vector<RefPtr<Texture2D>> pages_;
    int lineHeight_ = 0, base_ = 0;
    float scale_ = 1;
};

}  // namespace engine
