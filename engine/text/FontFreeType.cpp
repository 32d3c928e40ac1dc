/*
 * Opens font files through FreeType, one face per file and whole pixel size, and turns characters
 * into atlas texels and metrics on demand. get() finds or builds a font in a shared table; load()
 * opens its face on the FreeType handle that table owns, so the table must exist first. glyph()
 * renders a character and copies its coverage into the page place() chose, while metrics() renders
 * only to measure. Pointers from get() die with purgeCache().
 */
#include "engine/text/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

// Owns the FreeType handle and the fonts opened on it. If FreeType fails to start, ft stays null
// and get() returns nullptr until purgeCache() drops this object.
struct Library {
    FT_Library ft = nullptr;
    std::map<std::pair<std::string, int>, std::unique_ptr<FontFreeType>> fonts;
    Library() {
        if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
    }
    ~Library() {
        // Faces must be closed before FT_Done_FreeType, which frees any still open; left to member
        // destruction, the fonts would go after it and close their faces a second time.
        fonts.clear();
        if (ft) FT_Done_FreeType(ft);
    }
};

Library*& library() {
    static Library* lib = nullptr;
    return lib;
}

}  // namespace

struct FontFreeType::Impl {
    std::vector<uint8_t> data;  // FreeType reads the face from this buffer for as long as it lives
    FT_Face face = nullptr;
    // The body runs before data is destroyed, so the face is closed while its buffer still exists.
    ~Impl() {
        if (face) FT_Done_Face(face);
    }
};

FontFreeType* FontFreeType::get(const std::string& fontFile, float size) {
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(size >= 1 && size <= 512)) {
        log("FontFreeType: size %g of \"%s\" is out of range", size, fontFile.c_str());
        return nullptr;
    }
    std::string full = FileUtils::getInstance()->fullPathForFilename(fontFile);
    if (full.empty()) {
        log("FontFreeType: font \"%s\" not found", fontFile.c_str());
        return nullptr;
    }
    if (!library()) library() = new Library();
    Library& lib = *library();
    if (!lib.ft) {
        log("FontFreeType: FreeType could not start");
        return nullptr;
    }
    // Fonts are shared by whole pixel size: 12.4 uses the one cached for 12, while 12.5 rounds to
    // 13.
    const int px = static_cast<int>(std::lround(size));
    auto key = std::make_pair(full, px);
    if (auto it = lib.fonts.find(key); it != lib.fonts.end()) return it->second.get();
    std::unique_ptr<FontFreeType> font(new FontFreeType());
    if (!font->load(full, static_cast<float>(px))) {
        log("FontFreeType: \"%s\" is not a readable font", fontFile.c_str());
        return nullptr;
    }
    return (lib.fonts[key] = std::move(font)).get();
}

void FontFreeType::purgeCache() {
    delete library();
    library() = nullptr;
}

FontFreeType::~FontFreeType() = default;

bool FontFreeType::load(const std::string& fullPath, float size) {
    impl_ = std::make_unique<Impl>();
    impl_->data = FileUtils::getInstance()->getDataFromFile(fullPath);
    if (impl_->data.empty()) return false;
    if (FT_New_Memory_Face(library()->ft, impl_->data.data(), static_cast<FT_Long>(impl_->data.size()), 0,
                           &impl_->face) != 0) {
        impl_->face = nullptr;
        return false;
    }
    FT_Select_Charmap(impl_->face, FT_ENCODING_UNICODE);
    if (FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(size)) != 0) return false;
    size_ = size;
    const FT_Size_Metrics& m = impl_->face->size->metrics;
    // FreeType gives these in 1/64 pixel, with the descender negative below the baseline: 832
    // becomes 13, and -192 becomes a depth of 3.
    ascender_ = static_cast<float>(m.ascender) / 64.f;
    descender_ = -static_cast<float>(m.descender) / 64.f;
    lineHeight_ = static_cast<float>(m.height) / 64.f;
    if (lineHeight_ <= 0) lineHeight_ = ascender_ + descender_;
    return true;
}

// A blank, oversized or failed glyph is stored as well, with a null texture, so it is rendered
// here only once. The returned reference stays valid as glyphs are added, since unordered_map does
// not move its elements.
const FontGlyph& FontFreeType::glyph(char32_t codepoint) {
    if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) return it->second;
    FontGlyph g;
    FT_Face face = impl_->face;
    FT_UInt index = FT_Get_Char_Index(face, codepoint);
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
        FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.advance = static_cast<float>(slot->advance.x) / 64.f;
        g.bearingX = static_cast<float>(slot->bitmap_left);
        g.bearingY = static_cast<float>(slot->bitmap_top);
        int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        int x = 0, y = 0;
        if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY && place(w, h, x, y)) {
            Texture2D* page = pages_.back().get();
            uint32_t* texels = page->getMutableTexels();
            for (int row = 0; row < h; ++row) {
                // pitch is the byte distance between bitmap rows and can differ from w, so rows
                // are stepped by it.
                const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
                uint32_t* dst = texels + static_cast<size_t>(y + row) * kPageSize + x;
                for (int col = 0; col < w; ++col) dst[col] = uint32_t{src[col]} * 0x01010101u;
            }
            g.texture = page;
            g.x = x, g.y = y, g.width = w, g.height = h;
        }
    }
    return glyphs_[codepoint] = g;
}

const FontGlyph& FontFreeType::metrics(char32_t codepoint) {
    if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) return it->second;
    if (auto it = metrics_.find(codepoint); it != metrics_.end()) return it->second;
    FontGlyph g;
    FT_Face face = impl_->face;
    // Rendered to know the bitmap's size exactly as glyph() does, but kept out of the atlas.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, codepoint), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) ==
        0) {
        FT_GlyphSlot slot = face->glyph;
        g.advance = static_cast<float>(slot->advance.x) / 64.f;
        g.bearingX = static_cast<float>(slot->bitmap_left);
        g.bearingY = static_cast<float>(slot->bitmap_top);
        g.width = static_cast<int>(slot->bitmap.width);
        g.height = static_cast<int>(slot->bitmap.rows);
    }
    return metrics_[codepoint] = g;
}

// Gives 0 when the face has no kerning data or the lookup fails. k.x is in 1/64 pixel, so -64
// brings the right glyph one pixel closer.
float FontFreeType::kerning(char32_t left, char32_t right) const {
    FT_Face face = impl_->face;
    if (!FT_HAS_KERNING(face)) return 0;
    FT_Vector k{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                       FT_KERNING_DEFAULT, &k) != 0)
        return 0;
    return static_cast<float>(k.x) / 64.f;
}

}  // namespace engine
