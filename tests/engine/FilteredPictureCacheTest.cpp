// The renderer keeps scaled pictures filtered at their destination size between frames. What it draws
// from them must be what a renderer without them draws, frame after frame, when pictures stand still,
// move, are clipped by a mask, change their texels or no longer fit the byte cap.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/render/FilteredPictureCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

using namespace engine;

namespace {

constexpr int kW = 96, kH = 80;

RefPtr<Texture2D> patternTexture(int w, int h, int seed) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 37 + seed), p[1] = static_cast<uint8_t>(y * 53 + seed * 3);
            p[2] = static_cast<uint8_t>((x ^ y) * 29),
            p[3] = (x + y + seed) % 5 == 0 ? 0 : 255 - (x * y) % 90;
        }
    RefPtr<Texture2D> t(new Texture2D());
    t->release();
    t->initWithData(std::move(px), w, h, false);
    return t;
}

// An axis-aligned picture: texels [u0, u0 + uw) × [v0, v0 + vh) onto the frame rectangle (x, y, w, h)
// (frame pixels, y down).
void picture(Renderer& r, const Texture2D* tex, float x, float y, float w, float h, float u0, float v0,
             float uw, float vh, Color4B color = Color4B::WHITE) {
    const QuadVertex q[4] = {{{x, y + h}, {u0, v0 + vh}},
                             {{x + w, y + h}, {u0 + uw, v0 + vh}},
                             {{x, y}, {u0, v0}},
                             {{x + w, y}, {u0 + uw, v0}}};
    r.drawQuad(tex, q, color);
}

struct Scene {
    RefPtr<Texture2D> tiles = patternTexture(40, 40, 1);
    RefPtr<Texture2D> panel = patternTexture(8, 8, 2);
    RefPtr<Texture2D> stencil = patternTexture(16, 16, 3);

    // Frame `f`: board tiles at 0.94 scale and sub-pixel places inside a mask clip (spans start mid-row),
    // a magnified panel, a tinted minified picture, and one tile that moves every frame.
    void draw(Renderer& r, int f) const {
        r.beginFrame(AffineTransform::identity());
        picture(r, panel.get(), 2.3f, 1.6f, 90.f, 30.f, 0.5f, 0.5f, 7, 7);  // magnified 12 ×
        picture(r, tiles.get(), 50.f, 40.f, 23.f, 19.f, 0, 0, 40, 33, Color4B(200, 255, 120, 180));
        r.beginClip(0.4f, false, 0);
        picture(r, stencil.get(), 0, 30, kW, 50, 0, 0, 16, 16);
        r.beginClipContent();
        for (int i = 0; i < 6; ++i)
            picture(r, tiles.get(), 3.7f + 14.9f * i, 34.2f + 3.1f * (i % 3), 18.8f, 18.8f, 0, 0, 20, 20);
        picture(r, tiles.get(), 10.f + 0.37f * f, 60.f, 18.8f, 18.8f, 20, 20, 20, 20);
        r.endClip();
        r.endFrame();
    }
};

// Frame reuse would skip the unchanged pictures this file is about: every frame is drawn whole.
void drawWhole(std::initializer_list<Renderer*> renderers) {
    for (Renderer* r : renderers) r->setFrameReuse(false);
}

bool samePixels(const Renderer& a, const Renderer& b) {
    return std::memcmp(a.pixels(), b.pixels(), static_cast<size_t>(kW) * kH * 4) == 0;
}

}  // namespace

TEST(FilteredPictureCacheTest, KeptPicturesDrawWhatACacheFreeRendererDraws) {
    Scene scene;
    Renderer kept(kW, kH), cold(kW, kH);
    drawWhole({&kept, &cold});
    cold.setFilteredCacheCapacity(0);
    int drawnFromKept = 0;
    for (int f = 0; f < 6; ++f) {
        scene.draw(kept, f);
        scene.draw(cold, f);
        EXPECT_TRUE(samePixels(kept, cold)) << "frame " << f;
        drawnFromKept += kept.stats().filteredQuads;
        EXPECT_EQ(cold.stats().filteredQuads, 0);
        EXPECT_EQ(cold.filteredCacheBytes(), 0u);
    }
    // Pictures are kept from their second sighting and drawn from the third frame on; the moving tile never.
    EXPECT_EQ(kept.stats().filteredQuads, 8);
    EXPECT_GT(drawnFromKept, 8);
}

TEST(FilteredPictureCacheTest, ChangedTexelsAreNotServedStale) {
    Scene scene;
    Renderer kept(kW, kH);
    drawWhole({&kept});
    for (int f = 0; f < 3; ++f) scene.draw(kept, 0);
    ASSERT_GT(kept.stats().filteredQuads, 0);
    // The atlas is written again (as glyph atlases are): its version changes, the kept pictures are stale.
    uint32_t* t = scene.tiles->getMutableTexels();
    for (int i = 0; i < 40 * 40; ++i)
        t[i] = (i % 7 == 0) ? 0u : 0xff00ff00u | static_cast<uint32_t>(i & 0xff);
    scene.tiles->updateOpacity();
    Renderer cold(kW, kH);
    drawWhole({&cold});
    cold.setFilteredCacheCapacity(0);
    for (int f = 0; f < 3; ++f) {
        scene.draw(kept, 0);
        scene.draw(cold, 0);
        EXPECT_TRUE(samePixels(kept, cold)) << "frame " << f << " after the texels changed";
    }
}

TEST(FilteredPictureCacheTest, ByteCapHoldsAndUnusedPicturesAreDropped) {
    Scene scene;
    Renderer kept(kW, kH), cold(kW, kH);
    drawWhole({&kept, &cold});
    cold.setFilteredCacheCapacity(0);
    // Room for some of one frame's pictures only (half of it is the largest picture kept). Dropping the
    // oldest for each new one would drop every picture before the next frame draws it; those that fit
    // must be kept and drawn from.
    const size_t cap = 8 * 1024;
    kept.setFilteredCacheCapacity(cap);
    for (int f = 0; f < 8; ++f) {
        scene.draw(kept, 0);
        scene.draw(cold, 0);
        EXPECT_LE(kept.filteredCacheBytes(), cap);
        EXPECT_TRUE(samePixels(kept, cold)) << "frame " << f;
    }
    EXPECT_GT(kept.filteredCacheBytes(), 0u);
    EXPECT_GT(kept.stats().filteredQuads, 0);
    kept.setFilteredCacheCapacity(0);
    EXPECT_EQ(kept.filteredCacheBytes(), 0u);

    // A picture of a texture nobody else holds is dropped within a sweep's frames, and so is one that has
    // not been drawn for a second.
    Renderer r(kW, kH);
    drawWhole({&r});
    RefPtr<Texture2D> lone = patternTexture(10, 10, 4);
    for (int f = 0; f < 2; ++f) {
        r.beginFrame(AffineTransform::identity());
        picture(r, lone.get(), 1.5f, 1.5f, 30, 30, 0, 0, 10, 10);
        picture(r, scene.panel.get(), 40.5f, 1.5f, 30, 30, 0, 0, 8, 8);
        r.endFrame();
    }
    const size_t both = r.filteredCacheBytes();
    ASSERT_GT(both, 0u);
    lone = nullptr;
    for (uint64_t f = 0; f < FilteredPictureCache::kSweepFrames; ++f) {
        r.beginFrame(AffineTransform::identity());
        r.endFrame();
    }
    EXPECT_LT(r.filteredCacheBytes(), both);
    EXPECT_GT(r.filteredCacheBytes(), 0u);
    for (uint64_t f = 0; f < FilteredPictureCache::kMaxIdleFrames + FilteredPictureCache::kSweepFrames; ++f) {
        r.beginFrame(AffineTransform::identity());
        r.endFrame();
    }
    EXPECT_EQ(r.filteredCacheBytes(), 0u);
}
