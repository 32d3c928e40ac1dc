// BMFont descriptions: any text gives a font whose glyphs all lie inside their page images, or nothing;
// a label laid out in such a font (wrapped and not) stays finite. The pages the seeds name ("p.png",
// 32 x 32, and "q.png", 8 x 8) are written into a temporary resource root at start.

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Label.h"
#include "engine/text/BMFont.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::string gRoot;

void writePage(const std::string& name, int side) {
    engine::Image image;
    image.initWithRawData(std::vector<uint8_t>(size_t(side) * side * 4, 0xff), side, side);
    image.saveToFile(gRoot + "/" + name);
}

void removeRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(gRoot, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    std::string pattern = (std::filesystem::temp_directory_path() / "glyphmaze-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    gRoot = pattern;
    std::atexit(removeRoot);
    writePage("p.png", 32);
    writePage("q.png", 8);
    engine::FileUtils::getInstance()->setResourceRoot(gRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<engine::BMFont> font = engine::BMFont::parse(text, "", "fuzz.fnt");
    if (!font) return 0;
    FUZZ_CHECK(font->glyphCount() > 0);
    for (char32_t c = 0; c < 256; ++c) {
        const engine::BMFontGlyph* g = font->glyph(c);
        if (!g) continue;
        engine::Texture2D* page = font->page(g->page);
        FUZZ_CHECK(page != nullptr && g->x >= 0 && g->y >= 0 && g->width >= 0 && g->height >= 0 &&
                   g->x + g->width <= page->getPixelsWide() && g->y + g->height <= page->getPixelsHigh());
        (void)font->kerning(c, 'A');
    }

    // The same text through the file path a label takes: the font cache, then the layout.
    std::FILE* f = std::fopen((gRoot + "/f.fnt").c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    engine::BMFont::purgeCache();
    {
        engine::AutoreleasePool pool;
        for (int width : {0, 40}) {
            engine::Label* label = engine::Label::createWithBMFont("f.fnt", "AB C\nHello, world",
                                                                   engine::TextHAlignment::CENTER, width);
            FUZZ_CHECK(label != nullptr);
            engine::Size s = label->getContentSize();
            FUZZ_CHECK(std::isfinite(s.width) && std::isfinite(s.height));
        }
    }
    engine::BMFont::purgeCache();
    return 0;
}
