// The renderer's AVX2 row kernels must give the pixels of its SSE2 and scalar loops: the same frames are
// drawn with the wide kernels on and off and compared byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

using namespace engine;

namespace {

RefPtr<Texture2D> randomTexture(int w, int h, bool opaque, std::mt19937& rng) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        // Runs of fully clear and fully opaque texels (the copy and skip paths) between random ones.
        const int kind = static_cast<int>(rng() % 4);
        const uint8_t a = opaque || kind == 1 ? 255 : kind == 0 ? 0 : static_cast<uint8_t>(rng());
        for (int c = 0; c < 3; ++c) px[i + c] = static_cast<uint8_t>(rng());
        px[i + 3] = a;
    }
    RefPtr<Texture2D> t(new Texture2D());
    t->release();
    t->initWithData(std::move(px), w, h, false);
    return t;
}

// One frame of many kinds of quad: solid and textured, tinted, translucent, additive, unscaled,
// minified, magnified, mirrored, rotated, at sub-pixel offsets, with widths that leave every remainder of
// the 4- and 8-pixel steps, some inside a clip whose stencil is an alpha-tested picture.
void drawScene(Renderer& r, const std::vector<RefPtr<Texture2D>>& textures, unsigned seed) {
    std::mt19937 rng(seed);
    auto uniform = [&](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(rng() % 10000) / 10000.f;
    };
    r.beginFrame(AffineTransform{1, 0, 0, -1, 0, static_cast<float>(r.frameHeight())});
    for (int i = 0; i < 160; ++i) {
        if (i == 120) {
            r.beginClip(0.3f, i % 2 == 0, 0);
            const Texture2D* st = textures[0].get();
            const QuadVertex q[4] = {
                {{20, 20}, {0, 24}}, {{100, 20}, {24, 24}}, {{20, 100}, {0, 0}}, {{100, 100}, {24, 0}}};
            r.drawQuad(st, q, Color4B::WHITE);
            r.beginClipContent();
        }
        const Texture2D* tex = rng() % 6 == 0 ? nullptr : textures[rng() % textures.size()].get();
        const float x = uniform(-10, 110), y = uniform(-10, 110);
        const float w = static_cast<float>(1 + rng() % 40) + (rng() % 2 ? 0.f : uniform(0, 1));
        const float h = static_cast<float>(1 + rng() % 30) + (rng() % 2 ? 0.f : uniform(0, 1));
        float u0 = 0, v0 = 0, uw = w, vh = h;
        if (tex) {
            const float tw = static_cast<float>(tex->getPixelsWide()),
                        th = static_cast<float>(tex->getPixelsHigh());
            switch (rng() % 4) {
                case 0:
                    uw = std::min(w, tw), vh = std::min(h, th);
                    break;  // unscaled where it fits
                case 1:
                    uw = std::min(tw, w * 1.7f), vh = std::min(th, h * 1.3f);
                    break;  // minified
                case 2:
                    uw = std::max(1.f, w / 6), vh = std::max(1.f, h / 4);
                    break;  // magnified
                default:
                    uw = std::min(tw, w * 0.94f), vh = std::min(th, h * 0.94f);
                    break;
            }
            u0 = uniform(0, tw - uw), v0 = uniform(0, th - vh);
            if (rng() % 5 == 0) std::swap(u0, uw), u0 = uw + u0, uw = -uw;  // mirrored
        }
        AffineTransform t = AffineTransform::translation(x, y);
        if (rng() % 5 == 0) t = t * AffineTransform::rotation(uniform(-180, 180));
        QuadVertex q[4] = {{t.apply(Vec2{0, 0}), {u0, v0 + vh}},
                           {t.apply(Vec2{w, 0}), {u0 + uw, v0 + vh}},
                           {t.apply(Vec2{0, h}), {u0, v0}},
                           {t.apply(Vec2{w, h}), {u0 + uw, v0}}};
        const bool tinted = rng() % 3 == 0;
        const Color4B color(
            tinted ? static_cast<uint8_t>(rng()) : 255, tinted ? static_cast<uint8_t>(rng()) : 255,
            tinted ? static_cast<uint8_t>(rng()) : 255, rng() % 2 ? 255 : static_cast<uint8_t>(rng()));
        r.drawQuad(tex, q, color, rng() % 4 == 0 ? BlendMode::ADDITIVE : BlendMode::NORMAL,
                   static_cast<float>(rng() % 3));
    }
    r.endClip();
    r.endFrame();
}

// A picture that is clear (all zero) but for a ring and a few specks: most 16 × 16 blocks are clear,
// some only just touched by a speck at their edge, and clear texels with colour (alpha 0, rgb not 0) that
// still add under ADDITIVE sit in one corner.
RefPtr<Texture2D> mostlyClearTexture(int w, int h, std::mt19937& rng) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
    auto set = [&](int x, int y, uint8_t a) {
        uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(rng() % (a + 1u));
        p[3] = a;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = static_cast<float>(x - w / 2), dy = static_cast<float>(y - h / 2);
            const float r = std::sqrt(dx * dx + dy * dy);
            if (std::fabs(r - static_cast<float>(w) / 3) < 3) set(x, y, static_cast<uint8_t>(rng()));
        }
    for (int i = 0; i < 12; ++i) set(static_cast<int>(rng() % w), static_cast<int>(rng() % h), 255);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) px[(static_cast<size_t>(y) * w + x) * 4] = 90;  // red, alpha 0
    RefPtr<Texture2D> t(new Texture2D());
    t->release();
    t->initWithData(std::move(px), w, h, false);
    return t;
}

// Begins a frame over `back` stretched across it.
void beginOver(Renderer& r, const Texture2D* back) {
    r.beginFrame(AffineTransform::identity());
    const float fw = static_cast<float>(r.frameWidth()), fh = static_cast<float>(r.frameHeight());
    const QuadVertex full[4] = {
        {{0, 0}, {0, 0}}, {{fw, 0}, {fw, 0}}, {{0, fh}, {0, fh}}, {{fw, fh}, {fw, fh}}};
    r.drawQuad(back, full, Color4B::WHITE);
}

// Turning pictures of a mostly clear texture over a random background, tinted, translucent or additive,
// scaled near 1 (where clear blocks are skipped) and well below it.
void drawTurning(Renderer& r, const Texture2D* back, const Texture2D* tex, unsigned seed) {
    std::mt19937 rng(seed);
    beginOver(r, back);
    const float fw = static_cast<float>(r.frameWidth()), fh = static_cast<float>(r.frameHeight());
    const float tw = static_cast<float>(tex->getPixelsWide()), th = static_cast<float>(tex->getPixelsHigh());
    for (int i = 0; i < 6; ++i) {
        const float scale = i % 3 == 2 ? 0.45f : 0.9f + static_cast<float>(rng() % 30) / 100.f;
        const AffineTransform t = AffineTransform::translation(fw / 2 + static_cast<float>(rng() % 21) - 10,
                                                               fh / 2 + static_cast<float>(rng() % 21) - 10) *
                                  AffineTransform::rotation(static_cast<float>(rng() % 3600) / 10.f) *
                                  AffineTransform::scale(scale, scale) *
                                  AffineTransform::translation(-tw / 2, -th / 2);
        const QuadVertex q[4] = {{t.apply(Vec2{0, th}), {0, th}},
                                 {t.apply(Vec2{tw, th}), {tw, th}},
                                 {t.apply(Vec2{0, 0}), {0, 0}},
                                 {t.apply(Vec2{tw, 0}), {tw, 0}}};
        const Color4B color = i % 2 ? Color4B::WHITE : Color4B(200, 120, 255, static_cast<uint8_t>(rng()));
        r.drawQuad(tex, q, color, i % 3 == 1 ? BlendMode::ADDITIVE : BlendMode::NORMAL);
    }
    r.endFrame();
}

// Turning parts of a sheet: texel rectangles from 1 × 1 to the whole texture (the wide kernel clamps
// footprints to the rectangle lane by lane, at 2 × 2 and up), scaled around 1, tinted, translucent and
// additive, at every span length's remainder of the 8-pixel step. The sheet is large enough to be
// prefetched ahead, and has clear blocks for the skipped groups.
void drawSheetParts(Renderer& r, const Texture2D* back, const Texture2D* sheet, unsigned seed) {
    std::mt19937 rng(seed);
    beginOver(r, back);
    const int sw = sheet->getPixelsWide(), sh = sheet->getPixelsHigh();
    static constexpr int kSizes[][2] = {{1, 1}, {1, 6}, {6, 1},   {2, 2},  {2, 9},
                                        {3, 3}, {7, 4}, {17, 23}, {40, 31}};
    for (int i = 0; i < 40; ++i) {
        int pw = sw, ph = sh;
        if (i % 10 != 9) pw = kSizes[i % 9][0], ph = kSizes[i % 9][1];
        const int u0 = static_cast<int>(rng() % static_cast<unsigned>(sw - pw + 1)),
                  v0 = static_cast<int>(rng() % static_cast<unsigned>(sh - ph + 1));
        const float w = static_cast<float>(std::max(3, pw)) * (0.8f + static_cast<float>(rng() % 60) / 100.f),
                    h = static_cast<float>(std::max(3, ph)) * (0.8f + static_cast<float>(rng() % 60) / 100.f);
        const float s = i % 10 == 9 ? 0.7f : std::min(1.f, 60.f / std::max(w, h)) * 1.5f;
        const AffineTransform t =
            AffineTransform::translation(static_cast<float>(rng() % 150), static_cast<float>(rng() % 140)) *
            AffineTransform::rotation(static_cast<float>(rng() % 3600) / 10.f) *
            AffineTransform::scale(s, s) * AffineTransform::translation(-w / 2, -h / 2);
        const float a = static_cast<float>(u0), b = static_cast<float>(v0), c = static_cast<float>(u0 + pw),
                    d = static_cast<float>(v0 + ph);
        const QuadVertex q[4] = {{t.apply(Vec2{0, h}), {a, b}},
                                 {t.apply(Vec2{w, h}), {c, b}},
                                 {t.apply(Vec2{0, 0}), {a, d}},
                                 {t.apply(Vec2{w, 0}), {c, d}}};
        const Color4B color = i % 3 == 0
                                  ? Color4B::WHITE
                                  : Color4B(static_cast<uint8_t>(rng()), 200, static_cast<uint8_t>(rng()),
                                            static_cast<uint8_t>(rng() % 2 ? 255 : rng()));
        r.drawQuad(sheet, q, color, i % 4 == 1 ? BlendMode::ADDITIVE : BlendMode::NORMAL);
    }
    r.endFrame();
}

// Sets up `wide` with the AVX2 kernels (where the processor has them) and `narrow` without, both drawing
// every frame whole.
void compareKernels(Renderer& wide, Renderer& narrow) {
    wide.setWideKernels(true);
    narrow.setWideKernels(false);
    wide.setFrameReuse(false);
    narrow.setFrameReuse(false);
}

}  // namespace

TEST(RendererKernelsTest, WideKernelsDrawTheSamePixels) {
    Renderer wide(123, 117), narrow(123, 117);
    compareKernels(wide, narrow);
    EXPECT_FALSE(narrow.wideKernels());
    if (!wide.wideKernels()) GTEST_SKIP() << "this processor has no AVX2";
    std::mt19937 rng(15);
    std::vector<RefPtr<Texture2D>> textures = {
        randomTexture(24, 24, false, rng), randomTexture(64, 40, false, rng),
        randomTexture(33, 17, true, rng), randomTexture(5, 70, false, rng)};
    for (unsigned frame = 0; frame < 40; ++frame) {
        wide.setClearColor(Color4B(static_cast<uint8_t>(frame * 6), 40, 90, frame % 2 ? 255 : 0));
        narrow.setClearColor(Color4B(static_cast<uint8_t>(frame * 6), 40, 90, frame % 2 ? 255 : 0));
        drawScene(wide, textures, frame);
        drawScene(narrow, textures, frame);
        ASSERT_EQ(std::memcmp(wide.pixels(), narrow.pixels(), 123 * 117 * 4), 0) << "frame " << frame;
    }
}

// Rotated sampling skips the clear blocks of a texture; the pixels must be those of the narrow loops, which
// read every texel, also after the texture's texels change under a kept map (it must not go stale).
TEST(RendererKernelsTest, TurningPicturesWithClearRegionsDrawTheSamePixels) {
    Renderer wide(160, 150), narrow(160, 150);
    compareKernels(wide, narrow);
    if (!wide.wideKernels()) GTEST_SKIP() << "this processor has no AVX2";
    std::mt19937 rng(7);
    RefPtr<Texture2D> back = randomTexture(160, 150, true, rng);
    RefPtr<Texture2D> tex = mostlyClearTexture(130, 120, rng);
    for (unsigned frame = 0; frame < 24; ++frame) {
        if (frame % 8 == 4) {
            // Paint a clear block (and a whole row of them) after the map was made.
            uint32_t* t = tex->getMutableTexels();
            for (int x = 0; x < tex->getPixelsWide(); ++x)
                t[static_cast<size_t>(8 + frame) * 130 + x] = 0x80402010u;
            t[static_cast<size_t>(100) * 130 + 20 + frame] = 0xff00ff00u;
            tex->updateOpacity();
        }
        drawTurning(wide, back.get(), tex.get(), frame);
        drawTurning(narrow, back.get(), tex.get(), frame);
        ASSERT_EQ(std::memcmp(wide.pixels(), narrow.pixels(), 160 * 150 * 4), 0) << "frame " << frame;
    }
}

TEST(RendererKernelsTest, TurningSheetPartsDrawTheSamePixels) {
    Renderer wide(161, 150), narrow(161, 150);
    compareKernels(wide, narrow);
    if (!wide.wideKernels()) GTEST_SKIP() << "this processor has no AVX2";
    std::mt19937 rng(11);
    RefPtr<Texture2D> back = randomTexture(161, 150, true, rng);
    // 300 × 260 texels (over 256 KB: prefetched), random texels with clear blocks in the top rows.
    RefPtr<Texture2D> sheet = randomTexture(300, 260, false, rng);
    uint32_t* t = sheet->getMutableTexels();
    std::fill(t, t + 300 * 40, 0u);
    sheet->updateOpacity();
    for (unsigned frame = 0; frame < 30; ++frame) {
        drawSheetParts(wide, back.get(), sheet.get(), frame);
        drawSheetParts(narrow, back.get(), sheet.get(), frame);
        ASSERT_EQ(std::memcmp(wide.pixels(), narrow.pixels(), 161 * 150 * 4), 0) << "frame " << frame;
    }
}
