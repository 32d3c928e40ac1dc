// Reuse of the unchanged start of a frame must never show a stale picture: every frame drawn by a
// renderer with reuse on must equal, byte for byte and in its stats and records, the same frame drawn by
// one with reuse off; where pictures over a changing one are kept as one layer, within the rounding of
// composing them first (and byte for byte again with kept layers off).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

using namespace engine;

namespace {

constexpr int kW = 96, kH = 64;

RefPtr<Texture2D> makeTexture(int w, int h, uint32_t seed, bool opaque) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<uint8_t>(rng()), px[i + 1] = static_cast<uint8_t>(rng());
        px[i + 2] = static_cast<uint8_t>(rng());
        px[i + 3] = opaque ? 255 : static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng());
    }
    RefPtr<Texture2D> t(new Texture2D());
    t->release();  // RefPtr holds the only reference
    t->initWithData(std::move(px), w, h, false);
    return t;
}

// One quad of a scene in design points (y up, design = frame pixels flipped).
struct QuadSpec {
    int texture;  // index into the scene's textures, -1 for a fill
    float x, y, w, h, angle;
    Rect uv;
    Color4B color;
    BlendMode blend;
    float z;
    int clip;  // index into the scene's clips, -1 when unclipped
};

struct ClipSpec {
    float x, y, w, h;
    int texture;  // stencil texture, -1 for a solid stencil
    float threshold;
    bool inverted;
    float z;
};

struct Scene {
    std::vector<RefPtr<Texture2D>> textures;
    std::vector<QuadSpec> quads;
    std::vector<ClipSpec> clips;
    Color4B clear{0, 0, 0, 255};
};

void corners(float x, float y, float w, float h, float angle, const Rect& uv, QuadVertex q[4]) {
    const AffineTransform t =
        AffineTransform::translation(x + w / 2, y + h / 2) * AffineTransform::rotation(angle);
    const float hw = w / 2, hh = h / 2;
    q[0] = {t.apply(Vec2{-hw, -hh}), {uv.getMinX(), uv.getMaxY()}};
    q[1] = {t.apply(Vec2{hw, -hh}), {uv.getMaxX(), uv.getMaxY()}};
    q[2] = {t.apply(Vec2{-hw, hh}), {uv.getMinX(), uv.getMinY()}};
    q[3] = {t.apply(Vec2{hw, hh}), {uv.getMaxX(), uv.getMinY()}};
}

void drawQuad(Renderer& r, const Scene& s, const QuadSpec& q) {
    QuadVertex v[4];
    corners(q.x, q.y, q.w, q.h, q.angle, q.uv, v);
    r.drawQuad(q.texture >= 0 ? s.textures[static_cast<size_t>(q.texture)].get() : nullptr, v, q.color,
               q.blend, q.z);
}

// Submits the scene: unclipped quads, then each clip with its content (content of another z escapes).
void draw(Renderer& r, const Scene& s) {
    r.setClearColor(s.clear);
    r.beginFrame({1, 0, 0, -1, 0, static_cast<float>(r.frameHeight())});
    for (const QuadSpec& q : s.quads)
        if (q.clip < 0) drawQuad(r, s, q);
    for (size_t c = 0; c < s.clips.size(); ++c) {
        const ClipSpec& clip = s.clips[c];
        r.beginClip(clip.threshold, clip.inverted, clip.z);
        QuadVertex v[4];
        corners(clip.x, clip.y, clip.w, clip.h, 0, {0, 0, 16, 16}, v);
        r.drawQuad(clip.texture >= 0 ? s.textures[static_cast<size_t>(clip.texture)].get() : nullptr, v,
                   Color4B::WHITE, BlendMode::NORMAL, clip.z);
        r.beginClipContent();
        for (const QuadSpec& q : s.quads)
            if (q.clip == static_cast<int>(c)) drawQuad(r, s, q);
        r.endClip();
    }
    r.endFrame();
}

bool sameRecords(const std::vector<DrawRecord>& a, const std::vector<DrawRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const DrawRecord &x = a[i], &y = b[i];
        if (x.texture != y.texture || x.color != y.color || x.blend != y.blend || x.clipped != y.clipped ||
            (x.clipped &&
             (x.clipX0 != y.clipX0 || x.clipY0 != y.clipY0 || x.clipX1 != y.clipX1 || x.clipY1 != y.clipY1)))
            return false;
        for (int k = 0; k < 4; ++k)
            if (x.corners[k].pos.x != y.corners[k].pos.x || x.corners[k].pos.y != y.corners[k].pos.y ||
                x.corners[k].uv.x != y.corners[k].uv.x || x.corners[k].uv.y != y.corners[k].uv.y)
                return false;
    }
    return true;
}

// A renderer with reuse and one without, drawing the same frames.
struct Pair {
    Renderer on{kW, kH}, off{kW, kH};
    std::vector<DrawRecord> onRecords, offRecords;
    int64_t reusedTotal = 0;

    Pair() {
        off.setFrameReuse(false);
        on.recordInto(&onRecords);
        off.recordInto(&offRecords);
    }
    // Draws the scene with both; returns the pixels the reusing one did not redraw.
    int64_t frame(const Scene& s, const char* what, int index = 0) {
        draw(on, s);
        draw(off, s);
        EXPECT_EQ(std::memcmp(on.pixels(), off.pixels(), static_cast<size_t>(kW) * kH * 4), 0)
            << what << " frame " << index;
        EXPECT_EQ(on.stats().quads, off.stats().quads) << what << " frame " << index;
        EXPECT_EQ(on.stats().clips, off.stats().clips) << what << " frame " << index;
        EXPECT_EQ(on.stats().pixels, off.stats().pixels) << what << " frame " << index;
        EXPECT_TRUE(sameRecords(onRecords, offRecords)) << what << " frame " << index;
        EXPECT_EQ(off.reusedPixels(), 0);
        reusedTotal += on.reusedPixels();
        return on.reusedPixels();
    }
    // Draws the same scene until the reusing renderer starts from its kept copy.
    bool settle(const Scene& s, const char* what) {
        for (int i = 0; i < 6; ++i)
            if (frame(s, what, i) > 0) return true;
        return false;
    }
};

QuadSpec randomQuad(std::mt19937& rng, int textures, int clips) {
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    QuadSpec q{};
    q.texture = static_cast<int>(rng() % (textures + 1)) - 1;
    q.w = uni(4, 60), q.h = uni(4, 50);
    q.x = uni(-10, kW - q.w / 2), q.y = uni(-10, kH - q.h / 2);
    q.angle = rng() % 3 == 0 ? uni(-40, 40) : 0;
    const float u0 = static_cast<float>(rng() % 8), v0 = static_cast<float>(rng() % 8);
    // One in three maps texel for pixel (the copy path); the others scale.
    q.uv = rng() % 3 == 0 ? Rect{u0, v0, std::min(16 - u0, q.w), std::min(16 - v0, q.h)}
                          : Rect{u0, v0, uni(1, 16 - u0), uni(1, 16 - v0)};
    if (rng() % 3 == 0)
        q.x = std::round(q.x), q.y = std::round(q.y), q.w = q.uv.size.width, q.h = q.uv.size.height;
    q.color = rng() % 2 ? Color4B::WHITE
                        : Color4B(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                                  static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng() % 256));
    q.blend = rng() % 5 == 0 ? BlendMode::ADDITIVE : BlendMode::NORMAL;
    q.z = static_cast<float>(rng() % 3);
    q.clip = clips > 0 && rng() % 3 == 0 ? static_cast<int>(rng() % clips) : -1;
    return q;
}

Scene randomScene(std::mt19937& rng, const std::vector<RefPtr<Texture2D>>& textures) {
    Scene s;
    s.textures = textures;
    s.clear = Color4B(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), 40, 255);
    const int clips = static_cast<int>(rng() % 3);
    for (int c = 0; c < clips; ++c) {
        const float z = static_cast<float>(rng() % 3);
        s.clips.push_back({static_cast<float>(rng() % 40), static_cast<float>(rng() % 30),
                           static_cast<float>(20 + rng() % 50), static_cast<float>(16 + rng() % 30),
                           static_cast<int>(rng() % (textures.size() + 1)) - 1, rng() % 2 ? 1.f : 0.3f,
                           rng() % 4 == 0, z});
    }
    // A large picture first, as screens start with a background, then many small ones.
    QuadSpec background{static_cast<int>(rng() % textures.size()),
                        0,
                        0,
                        kW,
                        kH,
                        0,
                        {0, 0, 16, 16},
                        Color4B::WHITE,
                        BlendMode::NORMAL,
                        0,
                        -1};
    s.quads.push_back(background);
    const int n = 6 + static_cast<int>(rng() % 20);
    for (int i = 0; i < n; ++i) s.quads.push_back(randomQuad(rng, static_cast<int>(textures.size()), clips));
    return s;
}

std::vector<RefPtr<Texture2D>> someTextures(uint32_t seed) {
    return {makeTexture(16, 16, seed, true), makeTexture(16, 16, seed + 1, false),
            makeTexture(16, 16, seed + 2, false)};
}

}  // namespace

TEST(FrameReuseTest, RandomFramesMatchDrawingEverything) {
    std::mt19937 rng(1234);
    std::vector<RefPtr<Texture2D>> textures = someTextures(10);
    Scene scene = randomScene(rng, textures);
    Pair pair;
    for (int frame = 0; frame < 600; ++frame) {
        // Most frames change a little near the end of the list (a moving sprite, a trail); some change
        // earlier, or texels, the clear colour, a stencil, or everything; some change nothing.
        const int changes = static_cast<int>(rng() % 4);
        for (int c = 0; c < changes; ++c) {
            const int n = static_cast<int>(scene.quads.size());
            switch (rng() % 12) {
                case 0:
                case 1:
                case 2: {  // move one of the last quads
                    QuadSpec& q = scene.quads[static_cast<size_t>(n - 1 - static_cast<int>(rng() % 3))];
                    q.x += static_cast<float>(static_cast<int>(rng() % 7) - 3);
                    q.y += static_cast<float>(static_cast<int>(rng() % 5) - 2) * 0.5f;
                    break;
                }
                case 3: {  // retint any quad
                    QuadSpec& q = scene.quads[rng() % static_cast<size_t>(n)];
                    q.color.a = static_cast<uint8_t>(rng());
                    q.color.r = static_cast<uint8_t>(rng());
                    break;
                }
                case 4: {  // replace a quad
                    scene.quads[1 + rng() % static_cast<size_t>(n - 1)] = randomQuad(
                        rng, static_cast<int>(textures.size()), static_cast<int>(scene.clips.size()));
                    break;
                }
                case 5: {  // change texels in place (same address, new version)
                    Texture2D& t = *textures[rng() % textures.size()];
                    uint32_t* texels = t.getMutableTexels();
                    for (int k = 0; k < 8; ++k)
                        texels[rng() % 256] = static_cast<uint32_t>(rng()) | 0xff000000u;
                    t.updateOpacity();
                    break;
                }
                case 6:
                    scene.clear = Color4B(static_cast<uint8_t>(rng()), 0, static_cast<uint8_t>(rng()), 255);
                    break;
                case 7:
                    if (!scene.clips.empty()) {  // move or reshape a stencil
                        ClipSpec& clip = scene.clips[rng() % scene.clips.size()];
                        clip.x += static_cast<float>(static_cast<int>(rng() % 5) - 2);
                        clip.threshold = rng() % 2 ? 1.f : 0.3f;
                    }
                    break;
                case 8:  // the background stops or starts covering the frame
                    scene.quads[0].color.a = rng() % 2 ? 255 : 180;
                    break;
                case 9:  // add or drop a quad at the end
                    if (rng() % 2 && n > 3)
                        scene.quads.pop_back();
                    else
                        scene.quads.push_back(randomQuad(rng, static_cast<int>(textures.size()),
                                                         static_cast<int>(scene.clips.size())));
                    break;
                case 10:
                    if (rng() % 8 == 0) scene = randomScene(rng, textures);  // a new screen
                    break;
                default:
                    break;  // nothing changes
            }
        }
        pair.frame(scene, "random", frame);
        if (testing::Test::HasFailure()) break;
    }
    // The sequence must have exercised the reuse, or it proved nothing.
    EXPECT_GT(pair.reusedTotal, 0);
}

// Each case settles a scene until its start is reused, makes one change the comparison must notice,
// and draws again.
TEST(FrameReuseTest, ChangesThatMustNotShowAStalePicture) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
    };
    const Case cases[] = {
        {"texels changed at the same address",
         [](Scene& s) {
             uint32_t* t = s.textures[0]->getMutableTexels();
             for (int i = 0; i < 256; ++i) t[i] = 0xff00ff00u;
         }},
        {"texture freed and another made",
         [](Scene& s) {
             s.textures[1] = nullptr;  // the old one goes (unless something still holds it)
             s.textures[1] = makeTexture(16, 16, 99, false);
         }},
        {"clip stencil moved (mask rebuilt)", [](Scene& s) { s.clips[0].x += 3; }},
        {"stencil texels changed", [](Scene& s) { s.textures[2]->getMutableTexels()[17] = 0; }},
        {"clip threshold changed", [](Scene& s) { s.clips[0].threshold = 0.9f; }},
        {"clear colour changed", [](Scene& s) { s.clear = Color4B(1, 2, 3, 255); }},
        {"first picture retinted", [](Scene& s) { s.quads[0].color = Color4B(200, 10, 10, 255); }},
        {"frame fully changed",
         [](Scene& s) {
             std::mt19937 rng(77);
             s = randomScene(rng, s.textures);
         }},
    };
    for (const Case& c : cases) {
        std::vector<RefPtr<Texture2D>> textures = someTextures(20);
        Scene s;
        s.textures = textures;
        s.clear = Color4B(30, 60, 90, 255);
        s.clips.push_back({20, 10, 50, 40, 2, 0.3f, false, 0});
        // A half-transparent background, so the clear colour shows through.
        s.quads.push_back(
            {0, 0, 0, kW, kH, 0, {0, 0, 16, 16}, Color4B(255, 255, 255, 128), BlendMode::NORMAL, 0, -1});
        s.quads.push_back({1, 10, 5, 70, 50, 0, {0, 0, 16, 16}, Color4B::WHITE, BlendMode::NORMAL, 0, 0});
        s.quads.push_back({2, 30, 20, 16, 16, 0, {0, 0, 16, 16}, Color4B::WHITE, BlendMode::NORMAL, 0, -1});
        s.quads.push_back({-1, 40, 30, 8, 8, 0, {}, Color4B(255, 200, 0, 160), BlendMode::ADDITIVE, 1, -1});
        textures.clear();  // the scene holds the only references
        Pair pair;
        ASSERT_TRUE(pair.settle(s, c.name)) << c.name << ": the start was never reused";
        c.change(s);
        pair.frame(s, c.name, 100);
        pair.frame(s, c.name, 101);
    }
}

// A frame that equals the last ones is not redrawn at all, and one moving sprite on top redraws only
// itself once its rows are kept; turning reuse off and on again starts over.
TEST(FrameReuseTest, ReusesAllOfAStaticFrameAndTheStartUnderAMovingSprite) {
    Scene s;
    s.textures = someTextures(30);
    s.quads.push_back({0, 0, 0, kW, kH, 10, {0, 0, 16, 16}, Color4B::WHITE, BlendMode::NORMAL, 0, -1});
    s.quads.push_back({1, 5, 5, 80, 50, 0, {0, 0, 16, 16}, Color4B::WHITE, BlendMode::NORMAL, 0, -1});
    Pair pair;
    ASSERT_TRUE(pair.settle(s, "static"));
    EXPECT_EQ(pair.on.reusedPixels(), pair.on.stats().pixels);
    s.quads.push_back({2, 0, 0, 8, 8, 0, {0, 0, 16, 16}, Color4B::WHITE, BlendMode::ADDITIVE, 1, -1});
    for (int i = 0; i < 20; ++i) {
        s.quads.back().x = static_cast<float>(i * 4);
        const int64_t reused = pair.frame(s, "moving", i);
        const int64_t drawn = pair.on.stats().pixels - reused;
        if (i == 0) {  // the sprite's rows (and a few around them) drawn from the start, then kept
            EXPECT_LT(drawn, pair.on.stats().pixels * 3 / 4);
        } else {
            EXPECT_EQ(drawn, 64) << i;  // only the 8 × 8 sprite is drawn
        }
    }
    // A sprite on top as tall as the frame.
    s.quads.back().h = kH - 2;
    for (int i = 0; i < 6; ++i) {
        s.quads.back().x = static_cast<float>(i * 4);
        pair.frame(s, "tall", i);
    }
    s.quads.back().h = 8;
    ASSERT_TRUE(pair.settle(s, "short again"));
    pair.on.setFrameReuse(false);
    EXPECT_FALSE(pair.on.frameReuse());
    pair.frame(s, "off", 0);
    EXPECT_EQ(pair.on.reusedPixels(), 0);
    pair.on.setFrameReuse(true);
    EXPECT_EQ(pair.frame(s, "on again", 0), 0);
    EXPECT_TRUE(pair.settle(s, "on again"));
}

// Two places change every frame, one under a translucent veil that covers the frame and one above it
// (star bursts under the veil, turning rays above it): each is redrawn over its own kept rows, and the
// veil and everything else are drawn only on those rows.
TEST(FrameReuseTest, ChangesUnderAndAboveAVeilRedrawOnlyTheirRows) {
    Scene s;
    s.textures = someTextures(40);
    s.quads.push_back({0, 0, 0, kW, kH, 0, {0, 0, 16, 16}, Color4B::WHITE, BlendMode::NORMAL, 0, -1});
    s.quads.push_back({1, 4, 6, 12, 10, 0, {0, 0, 16, 16}, Color4B::WHITE, BlendMode::ADDITIVE, 0, -1});
    s.quads.push_back({-1, 0, 0, kW, kH, 0, {}, Color4B(0, 0, 0, 160), BlendMode::NORMAL, 1, -1});
    s.quads.push_back({2, 30, 40, 20, 14, 0, {0, 0, 16, 16}, Color4B::WHITE, BlendMode::NORMAL, 2, -1});
    Pair pair;
    ASSERT_TRUE(pair.settle(s, "still"));
    for (int i = 0; i < 30; ++i) {
        s.quads[1].x = static_cast<float>(4 + (i % 7) * 9);
        s.quads[3].angle = static_cast<float>(i * 3);
        const int64_t reused = pair.frame(s, "changing", i);
        if (i >= 2) {
            EXPECT_GT(reused, pair.on.stats().pixels / 2) << i;
        }
    }
}

// Rows kept while the picture under a moving sprite was still fading in hold little; once the fade
// ends they are kept again under everything that now stays, and only the sprite is drawn.
TEST(FrameReuseTest, RowsKeptDuringAFadeAreKeptAgainAfterIt) {
    Scene s;
    s.textures = someTextures(50);
    s.quads.push_back({0, 0, 0, kW, kH, 0, {0, 0, 16, 16}, Color4B::WHITE, BlendMode::NORMAL, 0, -1});
    s.quads.push_back(
        {1, 5, 5, 80, 50, 0, {0, 0, 16, 16}, Color4B(255, 255, 255, 0), BlendMode::NORMAL, 1, -1});
    s.quads.push_back({2, 0, 20, 8, 8, 0, {0, 0, 16, 16}, Color4B::WHITE, BlendMode::ADDITIVE, 2, -1});
    Pair pair;
    int64_t drawn = 0;
    for (int i = 0; i < 20; ++i) {
        if (i < 8) s.quads[1].color.a = static_cast<uint8_t>(30 * (i + 1));  // fading in
        s.quads[2].x = static_cast<float>(i * 4);
        const int64_t reused = pair.frame(s, "fade", i);
        drawn = pair.on.stats().pixels - reused;
    }
    EXPECT_EQ(drawn, 64);  // the 8 × 8 sprite
}

// A host presents only frames that may differ from the last one: a frame whose commands all match the
// previous frame's is reported unchanged; any change (even one that leaves only the clear colour where a
// picture was) is reported, and so is every frame with reuse off.
TEST(FrameReuseTest, FrameChangedOnlyWhenACommandChanged) {
    Scene s;
    s.textures = someTextures(40);
    s.quads.push_back({1, 5, 5, 40, 30, 0, {0, 0, 16, 16}, Color4B::WHITE, BlendMode::NORMAL, 0, -1});
    s.quads.push_back({2, 50, 10, 8, 8, 0, {0, 0, 16, 16}, Color4B::WHITE, BlendMode::NORMAL, 1, -1});
    Renderer r(kW, kH);
    struct Step {
        const char* what;
        std::function<void()> change;
        bool changed;
    };
    const std::vector<Step> steps = {
        {"first frame", [] {}, true},
        {"same again", [] {}, false},
        {"and again", [] {}, false},
        {"sprite moved", [&] { s.quads[1].x += 1; }, true},
        {"still after the move", [] {}, false},
        {"sprite gone, only the clear colour where it was", [&] { s.quads.pop_back(); }, true},
        {"still after it went", [] {}, false},
        {"clear colour", [&] { s.clear = Color4B(10, 20, 30, 255); }, true},
        {"reuse off", [&] { r.setFrameReuse(false); }, true},
        {"reuse off, same frame", [] {}, true},
        {"reuse on again", [&] { r.setFrameReuse(true); }, true},
        {"settled", [] {}, false},
    };
    for (const Step& step : steps) {
        step.change();
        draw(r, s);
        EXPECT_EQ(r.frameChanged(), step.changed) << step.what;
    }
    // A small sprite that moves changes its own rows (and a few around them), not the whole frame.
    s.quads.push_back({2, 60, 20, 6, 6, 0, {0, 0, 16, 16}, Color4B::WHITE, BlendMode::NORMAL, 1, -1});
    draw(r, s);
    draw(r, s);
    s.quads.back().y += 2;  // frame rows 36 … 44 before, 34 … 42 after
    draw(r, s);
    int y0 = -1, y1 = -1;
    r.changedRows(y0, y1);
    EXPECT_LE(y0, kH - 28);
    EXPECT_GE(y1, kH - 20);
    EXPECT_LT(y1 - y0, kH) << y0 << " … " << y1;
}

// The largest difference of any channel of any pixel between two frames of `bytes` bytes.
int largestDifference(const uint8_t* a, const uint8_t* b, size_t bytes) {
    int most = 0;
    for (size_t i = 0; i < bytes; ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

// A large picture turns under many that stay (an outcome's glow under its panel): with kept layers the
// pictures over it are blended as one kept composite, which differs from drawing them one by one by
// rounding only; and the moment any of them changes (moves, is highlighted, its texels change, a dialog
// opens over it) the layer is no longer used, so no stale pixel shows. Without kept layers reuse stays
// byte for byte.
TEST(FrameReuseTest, PicturesOverATurningOneAreKeptAsOneLayer) {
    constexpr int kLW = 400, kLH = 480;
    Scene s;
    s.textures = {makeTexture(16, 16, 60, true), makeTexture(16, 16, 61, false),
                  makeTexture(16, 16, 62, false), makeTexture(16, 16, 63, true)};
    const Color4B kPlain(255, 255, 255, 255);
    s.quads = {
        {0, 0, 0, kLW, kLH, 0, {0, 0, 16, 16}, kPlain, BlendMode::NORMAL, 0, -1},      // background
        {-1, 0, 0, kLW, kLH, 0, {}, Color4B(0, 0, 0, 120), BlendMode::NORMAL, 0, -1},  // veil
        {1, 50, 90, 300, 300, 5, {0, 0, 16, 16}, kPlain, BlendMode::NORMAL, 1, -1},    // the turning glow
        {2, 40, 80, 320, 320, 0, {0, 0, 16, 16}, Color4B(255, 255, 255, 160), BlendMode::NORMAL, 2, -1},
        {-1, 100, 120, 150, 60, 0, {}, Color4B(200, 50, 50, 140), BlendMode::NORMAL, 2, -1},  // a button
        {3, 120, 200, 64, 64, 0, {0, 0, 16, 16}, kPlain, BlendMode::NORMAL, 2, -1},           // opaque
        {2, 70, 100, 200, 150, 0, {0, 0, 16, 16}, Color4B(255, 255, 255, 200), BlendMode::NORMAL, 2, 0},
        {2, 150, 160, 50, 50, 0, {0, 0, 16, 16}, kPlain, BlendMode::ADDITIVE, 3, -1},  // not composable
        {-1, 80, 250, 200, 30, 0, {}, Color4B(30, 200, 90, 180), BlendMode::NORMAL, 4, -1},
    };
    s.clips.push_back({90, 110, 120, 90, -1, 1, false, 2});
    Renderer on(kLW, kLH), exact(kLW, kLH), off(kLW, kLH);
    exact.setKeptLayers(false);
    off.setFrameReuse(false);
    const size_t bytes = static_cast<size_t>(kLW) * kLH * 4;
    int served = 0;
    for (int i = 0; i < 48; ++i) {
        const char* what = "turning";
        s.quads[2].angle = 5.f + 3.f * static_cast<float>(i);
        if (i == 12) what = "a picture over it moved", s.quads[3].x += 7;
        if (i >= 18 && i < 21) what = "the button highlighted", s.quads[4].color = Color4B(250, 240, 60, 230);
        if (i == 21) what = "the button let go", s.quads[4].color = Color4B(200, 50, 50, 140);
        if (i >= 26 && i < 32) {
            what = "a dialog opening";
            if (i == 26) {
                s.quads.push_back(
                    {-1, 40, 80, 280, 240, 0, {}, Color4B(20, 20, 80, 0), BlendMode::NORMAL, 5, -1});
                s.quads.push_back({1,
                                   90,
                                   150,
                                   120,
                                   90,
                                   0,
                                   {0, 0, 16, 16},
                                   Color4B(255, 255, 255, 0),
                                   BlendMode::NORMAL,
                                   5,
                                   -1});
            }
            s.quads[s.quads.size() - 2].color.a = static_cast<uint8_t>(40 * (i - 25));
            s.quads.back().color.a = static_cast<uint8_t>(40 * (i - 25));
        }
        if (i == 38) {
            what = "texels over it changed in place";
            uint32_t* t = s.textures[2]->getMutableTexels();
            for (int k = 0; k < 256; k += 3) t[k] = 0xc000c0c0u;
        }
        draw(on, s);
        draw(exact, s);
        draw(off, s);
        EXPECT_LE(largestDifference(on.pixels(), off.pixels(), bytes), 2) << what << ", frame " << i;
        EXPECT_EQ(std::memcmp(exact.pixels(), off.pixels(), bytes), 0) << what << ", frame " << i;
        EXPECT_EQ(on.stats().pixels, off.stats().pixels) << what << ", frame " << i;
        EXPECT_EQ(on.stats().quads, off.stats().quads) << what << ", frame " << i;
        if (on.reusedPixels() > exact.reusedPixels()) ++served;
    }
    // Served on most frames: all but those after each change, while the layer is made again.
    EXPECT_GT(served, 30);
}
