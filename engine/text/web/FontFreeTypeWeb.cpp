// FontFreeType for the browser build, which has no FreeType: the same glyph cache and atlas pages, with
// the glyphs rasterised by the browser's canvas (WebFont.js) from the same font files. Line metrics come
// from the font's own tables (head, hhea), rounded as a hinting rasteriser rounds them; kerning is what
// the browser's text shaper applies between the two glyphs.
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/text/FontFreeType.h"

extern "C" {
int gm_font_register(const char* path);
int gm_font_glyph(int id, int px, unsigned codepoint, uint8_t* out, int cap, float* info);
float gm_font_kerning(int id, int px, unsigned left, unsigned right);
void gm_font_metrics(int id, int px, float* info);
}

namespace engine {
namespace {

struct Library {
    std::map<std::pair<std::string, int>, std::unique_ptr<FontFreeType>> fonts;
};

Library*& library() {
    static Library* lib = nullptr;
    return lib;
}

uint16_t be16(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint16_t>((d[at] << 8) | d[at + 1]);
}

uint32_t be32(const std::vector<uint8_t>& d, size_t at) {
    return (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) | d[at + 3];
}

// Units per em and the hhea ascender, descender and line gap of a TrueType/OpenType file.
bool fontTables(const std::vector<uint8_t>& d, int& unitsPerEm, int& ascender, int& descender, int& lineGap) {
    if (d.size() < 12) return false;
    const size_t tables = be16(d, 4);
    if (d.size() < 12 + tables * 16) return false;
    bool head = false, hhea = false;
    for (size_t i = 0; i < tables; ++i) {
        size_t rec = 12 + i * 16;
        uint32_t offset = be32(d, rec + 8), length = be32(d, rec + 12);
        if (offset > d.size() || length > d.size() - offset) continue;
        if (std::equal(d.begin() + rec, d.begin() + rec + 4, "head") && length >= 54) {
            unitsPerEm = be16(d, offset + 18);
            head = unitsPerEm > 0;
        } else if (std::equal(d.begin() + rec, d.begin() + rec + 4, "hhea") && length >= 36) {
            ascender = static_cast<int16_t>(be16(d, offset + 4));
            descender = static_cast<int16_t>(be16(d, offset + 6));
            lineGap = static_cast<int16_t>(be16(d, offset + 8));
            hhea = ascender != 0 || descender != 0;
        }
    }
    return head && hhea;
}

}  // namespace

struct FontFreeType::Impl {
    int id = -1;
    int px = 0;
    std::unordered_map<uint64_t, float> kerning;  // by (left << 32 | right)
    std::vector<uint8_t> scratch = std::vector<uint8_t>(static_cast<size_t>(kPageSize) * kPageSize);
};

FontFreeType* FontFreeType::get(const std::string& fontFile, float size) {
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
    std::vector<uint8_t> data = FileUtils::getInstance()->getDataFromFile(fullPath);
    if (data.empty()) return false;
    impl_->id = gm_font_register(fullPath.c_str());
    if (impl_->id < 0) return false;
    impl_->px = static_cast<int>(size);
    size_ = size;
    int upem = 0, asc = 0, desc = 0, gap = 0;
    if (fontTables(data, upem, asc, desc, gap)) {
        const float scale = size / static_cast<float>(upem);
        ascender_ = std::round(static_cast<float>(asc) * scale);
        descender_ = std::round(static_cast<float>(-desc) * scale);
        lineHeight_ = std::round(static_cast<float>(asc - desc + gap) * scale);
    } else {
        float m[2] = {0, 0};
        gm_font_metrics(impl_->id, impl_->px, m);
        ascender_ = std::round(m[0]);
        descender_ = std::round(m[1]);
        lineHeight_ = ascender_ + descender_;
    }
    if (lineHeight_ <= 0) lineHeight_ = ascender_ + descender_;
    return true;
}

namespace {

// Draws `codepoint` through the browser into `scratch`: its metrics in `g` (no picture yet), its coverage
// `w` x `h` (0 x 0 for a blank glyph or one that does not fit).
void rasterise(int id, int px, char32_t codepoint, std::vector<uint8_t>& scratch, FontGlyph& g, int& w,
               int& h) {
    float info[5] = {0, 0, 0, 0, 0};
    w = h = 0;
    if (!gm_font_glyph(id, px, static_cast<unsigned>(codepoint), scratch.data(),
                       static_cast<int>(scratch.size()), info))
        return;
    g.advance = info[4];
    g.bearingX = info[2];
    g.bearingY = info[3];
    w = static_cast<int>(info[0]);
    h = static_cast<int>(info[1]);
}

}  // namespace

const FontGlyph& FontFreeType::glyph(char32_t codepoint) {
    if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) return it->second;
    FontGlyph g;
    int w = 0, h = 0;
    rasterise(impl_->id, impl_->px, codepoint, impl_->scratch, g, w, h);
    int x = 0, y = 0;
    if (w > 0 && h > 0 && place(w, h, x, y)) {
        Texture2D* page = pages_.back().get();
        uint32_t* texels = page->getMutableTexels();
        for (int row = 0; row < h; ++row) {
            const uint8_t* src = impl_->scratch.data() + static_cast<size_t>(row) * w;
            uint32_t* dst = texels + static_cast<size_t>(y + row) * kPageSize + x;
            for (int col = 0; col < w; ++col) dst[col] = uint32_t{src[col]} * 0x01010101u;
        }
        g.texture = page;
        g.x = x, g.y = y, g.width = w, g.height = h;
    }
    metrics_.erase(codepoint);
    return glyphs_[codepoint] = g;
}

// The canvas measures a glyph by drawing it; a font that only lays text out keeps the drawing out of its
// atlas (no page to allocate, nothing to upload).
const FontGlyph& FontFreeType::metrics(char32_t codepoint) {
    if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) return it->second;
    if (auto it = metrics_.find(codepoint); it != metrics_.end()) return it->second;
    FontGlyph g;
    int w = 0, h = 0;
    rasterise(impl_->id, impl_->px, codepoint, impl_->scratch, g, w, h);
    // The size glyph() would give it: none for what no page can hold.
    if (w > 0 && h > 0 && w + 2 * kPadding <= kPageSize && h + 2 * kPadding <= kPageSize)
        g.width = w, g.height = h;
    return metrics_[codepoint] = g;
}

float FontFreeType::kerning(char32_t left, char32_t right) const {
    const uint64_t key = (uint64_t{left} << 32) | right;
    if (auto it = impl_->kerning.find(key); it != impl_->kerning.end()) return it->second;
    float k =
        gm_font_kerning(impl_->id, impl_->px, static_cast<unsigned>(left), static_cast<unsigned>(right));
    k = std::round(k * 64.f) / 64.f;  // measuring noise is not kerning
    if (std::fabs(k) < 0.05f) k = 0;
    return impl_->kerning[key] = k;
}

}  // namespace engine
