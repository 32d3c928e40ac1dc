/*
 * Loads bitmap fonts from their text description and shares them through a cache keyed by resolved
 * path. get() resolves the name, and on a cache miss has parse() read the description line by
 * line, with fields() splitting a line and number() checking its integers. When a font from a
 * picture set other than 1 is unusable, get() falls back to the 1x description and files that font
 * under both paths. Glyph, kerning and page lookups then read the tables that parse() filled.
 */
#include "engine/text/BMFont.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine {
namespace {

constexpr int kMaxPages = 64;
constexpr int kMaxValue = 1 << 16;  // larger numbers in a glyph line are nonsense

// Shared: a set's font that gave way is filed under its own path too, holding the 1x font.
using FontMap = std::map<std::string, std::shared_ptr<BMFont>>;
// Returns the pointer by reference so that get() can create the map on first use and purgeCache()
// can reset it to null.
FontMap*& cache() {
    static FontMap* c = nullptr;
    return c;
}

// key=value pairs of one line; values may be quoted.
std::map<std::string, std::string> fields(const std::string& line, std::string& tag) {
    // The line "char id=65 x=10" gives the tag "char" and the pairs id → 65 and x → 10. A repeated
    // key keeps its last value.
    std::map<std::string, std::string> out;
    size_t i = 0, n = line.size();
    while (i < n && line[i] != ' ' && line[i] != '\t') ++i;
    tag = line.substr(0, i);
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t k = i;
        while (i < n && line[i] != '=' && line[i] != ' ') ++i;
        // A word without '=' is skipped, as is an '=' with a space before it, so a malformed field
        // doesn't cost the rest of the line.
        if (i >= n || line[i] != '=') {
            while (i < n && line[i] != ' ') ++i;
            continue;
        }
        std::string key = line.substr(k, i - k);
        ++i;
        std::string value;
        if (i < n && line[i] == '"') {
            size_t end = line.find('"', i + 1);
            // An unclosed quote takes the rest of the line as its value; i then lies past n, which
            // ends the outer loop.
            if (end == std::string::npos) end = n;
            value = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            size_t v = i;
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            value = line.substr(v, i - v);
        }
        out[key] = value;
    }
    return out;
}

// On failure out is left untouched, so callers can preload a default and ignore the result. Digits
// followed by other text are accepted: "12px" reads as 12. The range limit also keeps later sums
// such as x + width well inside int.
bool number(const std::map<std::string, std::string>& f, const char* key, int& out) {
    auto it = f.find(key);
    if (it == f.end()) return false;
    char* end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 10);
    if (end == it->second.c_str() || v < -kMaxValue || v > kMaxValue) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

BMFont* BMFont::get(const std::string& fntFile) {
    FileUtils* fu = FileUtils::getInstance();
    std::string full = fu->fullPathForFilename(fntFile);
    if (full.empty()) {
        log("BMFont: font \"%s\" not found", fntFile.c_str());
        return nullptr;
    }
    if (!cache()) cache() = new FontMap();
    if (auto it = cache()->find(full); it != cache()->end()) return it->second.get();
    // Pages come from the description's own folder, so they are of its set.
    const std::string dir = full.substr(0, full.find_last_of('/') + 1);
    std::unique_ptr<BMFont> font = parse(fu->getStringFromFile(full), dir, fntFile);
    const int set = fu->pictureSetOf(full);
    if (font) {
        // The set number becomes the font's scale. The fallback path below leaves scale_ as
        // parse() returned it, because that font comes from the 1x description.
        font->scale_ = static_cast<float>(set);
        return ((*cache())[full] = std::move(font)).get();
    }
    // The failure isn't cached, so another request for this font reads the file again.
    if (set == 1) return nullptr;
    log("BMFont: the %dx set's \"%s\" is unusable; using the 1x one", set, fntFile.c_str());
    const std::string plain = fu->getResourceRoot() + fu->pictureNameOf(full);
    // This reference stays valid when another key is inserted below, because std::map doesn't move
    // its elements. The slot may already hold the font from an earlier request, in which case
    // nothing is parsed.
    std::shared_ptr<BMFont>& kept = (*cache())[plain];
    if (!kept)
        kept = parse(fu->getStringFromFile(plain), plain.substr(0, plain.find_last_of('/') + 1), fntFile);
    if (!kept) {
        // An empty slot left behind would count as a cache hit, and later calls would return null
        // without trying to load the file.
        cache()->erase(plain);
        return nullptr;
    }
    return ((*cache())[full] = kept).get();
}

void BMFont::purgeCache() {
    // Drops the cache's references to its fonts, so raw pointers obtained from get() must not be
    // used after this. Deleting is harmless when no map was ever created.
    delete cache();
    cache() = nullptr;
}

std::unique_ptr<BMFont> BMFont::parse(const std::string& text, const std::string& directory,
                                      const std::string& nameForLog) {
    auto font = std::make_unique<BMFont>();
    std::istringstream in(text);
    std::string line, tag;
    int badGlyphs = 0;
    // Glyphs wait here, with their ids at the same index in pendingIds, because a char line may
    // come before the page line it refers to.
    std::vector<BMFontGlyph> pending;
    std::vector<char32_t> pendingIds;
    while (std::getline(in, line)) {
        auto f = fields(line, tag);
        if (tag == "common") {
            number(f, "lineHeight", font->lineHeight_);
            number(f, "base", font->base_);
        } else if (tag == "page") {
            int id = -1;
            // A bad page line rejects the whole font, whereas a bad glyph line is merely counted
            // and skipped.
            if (!number(f, "id", id) || id < 0 || id >= kMaxPages || !f.count("file")) {
                log("BMFont: bad page line in \"%s\"", nameForLog.c_str());
                return nullptr;
            }
            const std::string& file = f["file"];
            // Pages live in the description's own folder: a way out of it, or a path that ignores it, is
            // refused rather than looked up elsewhere.
            const bool absolute =
                !file.empty() && (file[0] == '/' || file[0] == '\\' || file.find(':') != std::string::npos);
            if (file.empty() || absolute || file.find("..") != std::string::npos) {
                log("BMFont: page file \"%s\" of \"%s\" is refused", file.c_str(), nameForLog.c_str());
                return nullptr;
            }
            Texture2D* tex = TextureCache::getInstance()->addImage(directory + file);
            if (!tex) {
                log("BMFont: page \"%s\" of \"%s\" cannot be loaded", file.c_str(), nameForLog.c_str());
                return nullptr;
            }
            // Page ids may arrive in any order or with gaps. If id 2 comes first the vector grows
            // to three entries, with 0 and 1 null until their own lines fill them.
            if (static_cast<int>(font->pages_.size()) <= id) font->pages_.resize(id + 1);
            font->pages_[id] = RefPtr<Texture2D>(tex);
        } else if (tag == "char") {
            BMFontGlyph g;
            int id = 0;
            bool ok = number(f, "id", id) && id >= 0 && number(f, "x", g.x) && number(f, "y", g.y) &&
                      number(f, "width", g.width) && number(f, "height", g.height) &&
                      number(f, "xadvance", g.xAdvance);
            // Offsets and page are optional: when absent or unreadable they keep the glyph's
            // defaults and don't make it bad.
            number(f, "xoffset", g.xOffset);
            number(f, "yoffset", g.yOffset);
            number(f, "page", g.page);
            if (!ok || g.width < 0 || g.height < 0 || g.x < 0 || g.y < 0) {
                ++badGlyphs;
                continue;
            }
            pending.push_back(g);
            pendingIds.push_back(static_cast<char32_t>(id));
        } else if (tag == "kerning") {
            int a = 0, b = 0, amount = 0;
            // The pair is packed into one key, first in the high 32 bits and second in the low, so
            // (65, 86) and (86, 65) stay distinct. Negative ids are refused before the unsigned
            // casts.
            if (number(f, "first", a) && number(f, "second", b) && number(f, "amount", amount) && a >= 0 &&
                b >= 0)
                font->kernings_[(uint64_t(uint32_t(a)) << 32) | uint32_t(b)] = amount;
        }
    }
    // Glyphs are checked against their pages once every page is known.
    for (size_t i = 0; i < pending.size(); ++i) {
        const BMFontGlyph& g = pending[i];
        Texture2D* p = g.page >= 0 && g.page < static_cast<int>(font->pages_.size())
                           ? font->pages_[g.page].get()
                           : nullptr;
        // The rectangle may touch the page's edge but not cross it: on a page 512 pixels wide, x
        // 492 with width 20 fits, while x 500 with width 20 is dropped. A null page, from a gap in
        // the ids, drops the glyph too.
        if (!p || g.x + g.width > p->getPixelsWide() || g.y + g.height > p->getPixelsHigh()) {
            ++badGlyphs;
            continue;
        }
        font->glyphs_[pendingIds[i]] = g;
    }
    if (badGlyphs > 0) log("BMFont: %d bad glyph lines skipped in \"%s\"", badGlyphs, nameForLog.c_str());
    // Returning null here, rather than an empty font, is what lets get() try the 1x description.
    if (font->glyphs_.empty()) {
        log("BMFont: \"%s\" has no usable glyph", nameForLog.c_str());
        return nullptr;
    }
    // Without a positive line height, the lowest glyph bottom is used: glyphs with offset 4 and
    // height 20, and offset 10 and height 12, give 24.
    if (font->lineHeight_ <= 0) {
        for (const auto& [id, g] : font->glyphs_)
            font->lineHeight_ = std::max(font->lineHeight_, g.yOffset + g.height);
    }
    return font;
}

const BMFontGlyph* BMFont::glyph(char32_t codepoint) const {
    auto it = glyphs_.find(codepoint);
    return it == glyphs_.end() ? nullptr : &it->second;
}

int BMFont::kerning(char32_t left, char32_t right) const {
    // Must pack the pair exactly as parse() does; a pair without an entry needs no adjustment and
    // gives 0.
    auto it = kernings_.find((uint64_t(left) << 32) | uint32_t(right));
    return it == kernings_.end() ? 0 : it->second;
}

Texture2D* BMFont::page(int index) const {
    // Null covers both an index out of range and a gap in the page ids, so callers have to check
    // the result.
    return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[index].get() : nullptr;
}

}  // namespace engine
