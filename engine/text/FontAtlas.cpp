// The parts of FontFreeType that do not depend on the glyph rasteriser: packing glyphs into atlas pages
// and decoding UTF-8. The rasteriser is FreeType (FontFreeType.cpp) or the browser's canvas
// (web/FontFreeTypeWeb.cpp).
#include <algorithm>
#include <vector>

#include "engine/render/Texture2D.h"
#include "engine/text/FontFreeType.h"

namespace engine {

// Packs boxes left to right on shelves, in the last page only; glyph() relies on this when it
// writes to pages_.back(). A box wider or taller than 510 texels (512 less a border on both sides)
// is refused before any shelf state changes. After a 10 × 12 glyph at (1, 1), the next one goes to
// (12, 1), and a new shelf would start at y = 14.
bool FontFreeType::place(int w, int h, int& x, int& y) {
    if (w + 2 * kPadding > kPageSize || h + 2 * kPadding > kPageSize) return false;
    if (pages_.empty() || shelfX_ + w + kPadding > kPageSize) {
        shelfX_ = kPadding;
        shelfY_ += shelfHeight_ + kPadding;
        shelfHeight_ = 0;
    }
    if (pages_.empty() || shelfY_ + h + kPadding > kPageSize) {
        auto* page = new Texture2D();
        page->initWithData(std::vector<uint8_t>(static_cast<size_t>(kPageSize) * kPageSize * 4, 0), kPageSize,
                           kPageSize, true);
        pages_.emplace_back(page);
        page->release();
        shelfX_ = shelfY_ = kPadding;
        shelfHeight_ = 0;
    }
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + kPadding;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

std::u32string utf8ToUtf32(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned c = s[i];
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (len == 0 || i + len > n) {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        // Keeps only the payload bits of the lead byte: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 =
        // 0xE9.
        char32_t cp = len == 1 ? c : c & (0x7f >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xc0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // The minimum rejects overlong forms, such as C0 80 for 0. Only one byte is skipped, so
        // decoding resumes at the very next byte and one bad sequence can yield several U+FFFD.
        if (!ok || cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

}  // namespace engine
