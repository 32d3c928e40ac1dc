// Pixels of large turning pictures under a later opaque picture are left undrawn: the frame must equal,
// byte for byte and in its stats, the frame drawn without that shortcut, with and without frame reuse,
// as pictures move over and under each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

using namespace engine;

namespace {

constexpr int kW = 400, kH = 300;

// 64 × 64 texels in 8 × 8 blocks, each opaque, clear or half-transparent; `opaque` makes all opaque.
RefPtr<Texture2D> blockTexture(uint32_t seed, bool opaque) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> px(64 * 64 * 4);
    int kind[8][8];
    for (auto& row : kind)
        for (int& k : row) k = opaque ? 0 : static_cast<int>(rng() % 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &px[static_cast<size_t>(y * 64 + x) * 4];
            const int k = kind[y / 8][x / 8];
            p[0] = static_cast<uint8_t>(rng()), p[1] = static_cast<uint8_t>(rng()), p[2] = 90;
            p[3] = k == 0 ? 255 : k == 1 ? 0 : static_cast<uint8_t>(rng() % 255);
        }
    RefPtr<Texture2D> t(new Texture2D());
    t->release();  // RefPtr holds the only reference
    t->initWithData(std::move(px), 64, 64, false);
    return t;
}

// 96 × 64 texels drawn as a hider: in six rows of every eight, texels 0-39 opaque, 40-47 clear and 48-95
// all but opaque (alpha 254); the other rows clear. Only the opaque runs hide what is under them:
// kHiddenPerHider pixels when drawn texel for pixel over a picture that covers all of it.
constexpr int kHiderW = 96, kHiderH = 64;
constexpr int64_t kHiddenPerHider = 40 * 48;
RefPtr<Texture2D> partlyOpaqueTexture(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> px(kHiderW * kHiderH * 4);
    for (int y = 0; y < kHiderH; ++y)
        for (int x = 0; x < kHiderW; ++x) {
            uint8_t* p = &px[static_cast<size_t>(y * kHiderW + x) * 4];
            const bool opaqueRow = y % 8 < 6;
            p[0] = static_cast<uint8_t>(rng()), p[1] = static_cast<uint8_t>(rng()), p[2] = 200;
            p[3] = !opaqueRow || (x >= 40 && x < 48) ? 0 : x < 40 ? 255 : 254;
        }
    RefPtr<Texture2D> t(new Texture2D());
    t->release();
    t->initWithData(std::move(px), kHiderW, kHiderH, false);
    return t;
}

struct Quad {
    int texture;  // -1: a fill
    float x, y, w, h, angle;
    float u0, v0, uw, vh;
    Color4B color;
    BlendMode blend;
    float z;
};

void drawOne(Renderer& r, const std::vector<RefPtr<Texture2D>>& textures, const Quad& q) {
    const AffineTransform t =
        AffineTransform::translation(q.x + q.w / 2, q.y + q.h / 2) * AffineTransform::rotation(q.angle);
    const float hw = q.w / 2, hh = q.h / 2;
    QuadVertex v[4] = {{t.apply(Vec2{-hw, -hh}), {q.u0, q.v0 + q.vh}},
                       {t.apply(Vec2{hw, -hh}), {q.u0 + q.uw, q.v0 + q.vh}},
                       {t.apply(Vec2{-hw, hh}), {q.u0, q.v0}},
                       {t.apply(Vec2{hw, hh}), {q.u0 + q.uw, q.v0}}};
    r.drawQuad(q.texture >= 0 ? textures[static_cast<size_t>(q.texture)].get() : nullptr, v, q.color, q.blend,
               q.z);
}

void submit(Renderer& r, const std::vector<RefPtr<Texture2D>>& textures, const std::vector<Quad>& quads,
            float scale = 1) {
    r.beginFrame({scale, 0, 0, -scale, 0, static_cast<float>(kH)});
    for (const Quad& q : quads) drawOne(r, textures, q);
    r.endFrame();
}

// Draws the quads with a renderer that does not cut (`plain`), one that cuts and one that also reuses
// rows; the frames must agree byte for byte and in their pixel counts.
::testing::AssertionResult drawAlike(Renderer& plain, Renderer& hiding, Renderer& reusing,
                                     const std::vector<RefPtr<Texture2D>>& textures,
                                     const std::vector<Quad>& quads) {
    submit(plain, textures, quads);
    submit(hiding, textures, quads);
    submit(reusing, textures, quads);
    const size_t bytes = static_cast<size_t>(kW) * kH * 4;
    if (std::memcmp(plain.pixels(), hiding.pixels(), bytes) != 0)
        return ::testing::AssertionFailure() << "cut";
    if (std::memcmp(plain.pixels(), reusing.pixels(), bytes) != 0)
        return ::testing::AssertionFailure() << "cut and reused";
    if (plain.stats().pixels != hiding.stats().pixels || plain.stats().pixels != reusing.stats().pixels)
        return ::testing::AssertionFailure() << "pixel counts " << plain.stats().pixels << ", "
                                             << hiding.stats().pixels << ", " << reusing.stats().pixels;
    return ::testing::AssertionSuccess();
}

// 64 × 64 opaque texels alternating between two colours: filtering it magnified shows any shift of the
// texel coordinates.
RefPtr<Texture2D> checkerTexture() {
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &px[static_cast<size_t>(y * 64 + x) * 4];
            const uint8_t on = (x + y) % 2 ? 255 : 0;
            p[0] = on, p[1] = static_cast<uint8_t>(255 - on), p[2] = 128, p[3] = 255;
        }
    RefPtr<Texture2D> t(new Texture2D());
    t->release();
    t->initWithData(std::move(px), 64, 64, false);
    return t;
}

Quad randomQuad(std::mt19937& rng) {
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    Quad q{};
    q.texture = static_cast<int>(rng() % 4) - 1;  // 2: the one-colour texture
    q.z = static_cast<float>(rng() % 3);
    q.blend = rng() % 6 == 0 ? BlendMode::ADDITIVE : BlendMode::NORMAL;
    q.color = rng() % 3 ? Color4B::WHITE : Color4B(200, 100, 50, static_cast<uint8_t>(rng() % 2 ? 255 : 140));
    switch (rng() % 3) {
        case 0:  // texel for pixel, often a hider
            q.w = static_cast<float>(40 + rng() % 25), q.h = static_cast<float>(40 + rng() % 25);
            q.u0 = static_cast<float>(rng() % static_cast<unsigned>(65 - q.w));
            q.v0 = static_cast<float>(rng() % static_cast<unsigned>(65 - q.h));
            q.uw = q.w, q.vh = q.h;
            q.x = std::round(uni(-20, kW - 20)), q.y = std::round(uni(-20, kH - 20));
            break;
        case 1:  // scaled
            q.w = uni(30, 120), q.h = uni(30, 100);
            q.u0 = 0, q.v0 = 0, q.uw = 64, q.vh = 64;
            q.x = uni(-20, kW - 20), q.y = uni(-20, kH - 20);
            break;
        default:  // turning, large enough to be cut under hiders
            q.w = uni(150, 320), q.h = uni(150, 300), q.angle = uni(-60, 60);
            q.u0 = 0, q.v0 = 0, q.uw = 64, q.vh = 64;
            q.x = uni(-20, kW - 20), q.y = uni(-20, kH - 20);
            break;
    }
    if (q.texture == 2) q.u0 = 0, q.v0 = 0, q.uw = 8, q.vh = 8;
    return q;
}

}  // namespace

TEST(RendererOcclusionTest, HiddenPixelsLeftUndrawnChangeNothing) {
    std::mt19937 rng(99);
    std::vector<RefPtr<Texture2D>> textures = {blockTexture(1, false), blockTexture(2, true), nullptr,
                                               blockTexture(3, false)};
    {  // one colour, stretched: drawn as a fill
        std::vector<uint8_t> px(8 * 8 * 4);
        for (size_t i = 0; i < px.size(); i += 4)
            px[i] = 30, px[i + 1] = 200, px[i + 2] = 60, px[i + 3] = 255;
        textures[2] = RefPtr<Texture2D>(new Texture2D());
        textures[2]->release();
        textures[2]->initWithData(std::move(px), 8, 8, false);
    }
    Renderer plain(kW, kH), hiding(kW, kH), reusing(kW, kH);
    plain.setOcclusion(false);
    plain.setFrameReuse(false);
    hiding.setFrameReuse(false);
    std::vector<Quad> quads;
    quads.push_back({1, 0, 0, kW, kH, 0, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL, 0});  // background
    for (int i = 0; i < 14; ++i) quads.push_back(randomQuad(rng));
    for (int frame = 0; frame < 300; ++frame) {
        // Move a few quads a little (frames that mostly repeat), now and then replace one or start over.
        for (int c = static_cast<int>(rng() % 3); c > 0; --c) {
            Quad& q = quads[1 + rng() % (quads.size() - 1)];
            if (rng() % 6 == 0) {
                q = randomQuad(rng);
            } else {
                q.x += static_cast<float>(static_cast<int>(rng() % 9) - 4);
                q.y += static_cast<float>(static_cast<int>(rng() % 5) - 2);
                if (q.angle != 0) q.angle += 7;
            }
        }
        if (rng() % 50 == 0) {
            quads.resize(1);
            for (int i = 0; i < 14; ++i) quads.push_back(randomQuad(rng));
        }
        ASSERT_TRUE(drawAlike(plain, hiding, reusing, textures, quads)) << "frame " << frame;
    }
}

// More hiding textures in one frame than the renderer keeps opaque-texel maps for: those it cannot keep
// are simply drawn whole. Twelve partly opaque hiders lie inside a large turning picture drawn before
// them, so each kept map cuts it.
TEST(RendererOcclusionTest, MoreHidingTexturesThanKeptMaps) {
    std::vector<RefPtr<Texture2D>> textures = {checkerTexture()};
    for (uint32_t i = 0; i < 12; ++i) textures.push_back(partlyOpaqueTexture(50 + i));
    std::vector<Quad> quads;
    quads.push_back({0, 10, -40, 380, 380, 19, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL, 0});
    for (int i = 0; i < 12; ++i)  // three columns, their opaque runs apart; four rows
        quads.push_back({1 + i, static_cast<float>(82 + (i % 3) * 70), static_cast<float>(19 + (i / 3) * 66),
                         kHiderW, kHiderH, 0, 0, 0, kHiderW, kHiderH, Color4B::WHITE, BlendMode::NORMAL, 1});
    Renderer plain(kW, kH), hiding(kW, kH);
    plain.setOcclusion(false);
    for (int frame = 0; frame < 3; ++frame) {
        submit(plain, textures, quads);
        submit(hiding, textures, quads);
        ASSERT_EQ(std::memcmp(plain.pixels(), hiding.pixels(), static_cast<size_t>(kW) * kH * 4), 0) << frame;
        EXPECT_EQ(plain.stats().pixels, hiding.stats().pixels);
        EXPECT_EQ(plain.stats().hiddenPixels, 0);
        if (frame == 0) {  // drawn whole (later frames reuse the unchanged rows)
            EXPECT_GT(hiding.stats().hiddenPixels, 0);
            EXPECT_LT(hiding.stats().hiddenPixels, 12 * kHiddenPerHider);
            EXPECT_EQ(hiding.stats().hiddenPixels % kHiddenPerHider, 0);
        }
        std::swap(quads[3], quads[7]);  // another order: other textures hide others
    }
}

// A hider whose texture is partly opaque cuts the picture under it exactly where its texels are fully
// opaque: the frame is the one drawn without cutting, and the pixels left undrawn are those of its opaque
// runs, as it moves over the picture and the picture turns under it.
TEST(RendererOcclusionTest, PartlyOpaqueHidersCutOnlyTheirOpaqueRuns) {
    const std::vector<RefPtr<Texture2D>> textures = {checkerTexture(), partlyOpaqueTexture(3)};
    Renderer plain(kW, kH), hiding(kW, kH), reusing(kW, kH);
    plain.setOcclusion(false);
    plain.setFrameReuse(false);
    hiding.setFrameReuse(false);
    for (int frame = 0; frame < 24; ++frame) {
        const float hx = 120.f + 5.f * static_cast<float>(frame),
                    hy = 90.f + 2.f * static_cast<float>(frame % 7);
        const std::vector<Quad> quads = {
            {0, 10, -40, 380, 380, 19.f + static_cast<float>(frame % 3), 0, 0, 64, 64, Color4B::WHITE,
             BlendMode::NORMAL, 0},
            {1, hx, hy, kHiderW, kHiderH, 0, 0, 0, kHiderW, kHiderH, Color4B::WHITE, BlendMode::NORMAL, 1}};
        ASSERT_TRUE(drawAlike(plain, hiding, reusing, textures, quads)) << "frame " << frame;
        EXPECT_EQ(plain.stats().hiddenPixels, 0);
        EXPECT_EQ(hiding.stats().hiddenPixels, kHiddenPerHider) << "frame " << frame;
    }
}

// The piece of a turning span right of a hider starts part-way along the span: it must sample from the
// texel coordinates the whole span reaches there, not from ones worked out afresh at its first pixel
// (the two differ by a rounding step that a texel-by-texel checker magnified over 380 pixels shows).
TEST(RendererOcclusionTest, PiecesPastAHiderSampleWhereTheWholeSpanWould) {
    const std::vector<RefPtr<Texture2D>> textures = {checkerTexture()};
    Renderer plain(kW, kH), hiding(kW, kH);
    plain.setOcclusion(false);
    plain.setFrameReuse(false);
    hiding.setFrameReuse(false);
    for (float angle : {3.f, 7.f, 11.f, 17.f, 23.f, -5.f, -13.f, -29.f}) {
        for (float hx : {60.f, 150.f, 240.f}) {
            const std::vector<Quad> quads = {
                {0, 10, -40, 380, 380, angle, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL, 0},
                // An opaque fill across the middle of the picture's rows: both sides of it are drawn.
                {-1, hx, 100, 70, 90, 0, 0, 0, 0, 0, Color4B(10, 20, 30, 255), BlendMode::NORMAL, 1}};
            submit(plain, textures, quads);
            submit(hiding, textures, quads);
            ASSERT_EQ(std::memcmp(plain.pixels(), hiding.pixels(), static_cast<size_t>(kW) * kH * 4), 0)
                << "angle " << angle << ", hider at " << hx;
            ASSERT_EQ(plain.stats().pixels, hiding.stats().pixels);
        }
    }
}

// Rows kept part-way through a frame hold what the commands up to there drew. A picture cut under a hider
// drawn after that point would leave the hider's old place unpainted in the kept rows, to show through
// once the hider moves on.
TEST(RendererOcclusionTest, RowsKeptBeforeAHiderHoldWhatItCovers) {
    const std::vector<RefPtr<Texture2D>> textures = {checkerTexture(), blockTexture(7, true)};
    Renderer plain(kW, kH), reusing(kW, kH);
    plain.setOcclusion(false);
    plain.setFrameReuse(false);
    for (int frame = 0; frame < 40; ++frame) {
        const std::vector<Quad> quads = {
            {1, 0, 0, kW, kH, 0, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL, 0},
            {0, 10, -40, 380, 380, 19, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL, 1},
            // Only the hider moves, so the rows around it are kept after the picture under it.
            {-1, 40.f + 6.f * static_cast<float>(frame), 120, 70, 60, 0, 0, 0, 0, 0, Color4B(10, 20, 30, 255),
             BlendMode::NORMAL, 2}};
        submit(plain, textures, quads);
        submit(reusing, textures, quads);
        ASSERT_EQ(std::memcmp(plain.pixels(), reusing.pixels(), static_cast<size_t>(kW) * kH * 4), 0)
            << "frame " << frame;
        ASSERT_EQ(plain.stats().pixels, reusing.stats().pixels) << "frame " << frame;
    }
}

namespace {

// 64 × 64 texels of a soft glow: sixteen rays fading out to a clear rim.
RefPtr<Texture2D> glowTexture() {
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
            const float fade = std::max(0.f, 1 - std::sqrt(dx * dx + dy * dy) / 31);
            const float ray = 0.6f + 0.4f * std::cos(16 * std::atan2(dy, dx));
            uint8_t* p = &px[static_cast<size_t>(y * 64 + x) * 4];
            p[0] = 255, p[1] = 220, p[2] = 120, p[3] = static_cast<uint8_t>(255 * fade * ray);
        }
    RefPtr<Texture2D> t(new Texture2D());
    t->release();
    t->initWithData(std::move(px), 64, 64, false);
    return t;
}

int largestChannelDifference(const Renderer& a, const Renderer& b) {
    int most = 0;
    for (size_t i = 0; i < static_cast<size_t>(kW) * kH * 4; ++i)
        most = std::max(most, std::abs(static_cast<int>(a.pixels()[i]) - static_cast<int>(b.pixels()[i])));
    return most;
}

}  // namespace

// A large turning picture of soft detail on a frame of two pixels per point is drawn from samples one per
// 2 × 2 pixels, made as pixels need them and kept while it stands still: the frame must not depend on
// which rows frame reuse redraws or which pieces a hider leaves, must look like the picture drawn in
// full, and must be exactly that on a frame of one pixel per point.
TEST(RendererOcclusionTest, SoftTurningPicturesDrawAlikeWhateverIsRedrawn) {
    const RefPtr<Texture2D> glow = glowTexture();
    const RefPtr<Texture2D> sharp = glowTexture();  // the same texels, drawn in full
    glow->setSoftDetail(true);
    const std::vector<RefPtr<Texture2D>> soft = {glow, blockTexture(7, true)};
    const std::vector<RefPtr<Texture2D>> full = {sharp, blockTexture(7, true)};
    Renderer plain(kW, kH), hiding(kW, kH), reusing(kW, kH), reference(kW, kH);
    plain.setOcclusion(false);
    plain.setFrameReuse(false);
    hiding.setFrameReuse(false);
    reference.setFrameReuse(false);
    const size_t bytes = static_cast<size_t>(kW) * kH * 4;
    for (int frame = 0; frame < 24; ++frame) {
        SCOPED_TRACE(frame);
        // It turns on even frames and stands still on odd ones, while the hider over it moves on.
        const float angle = 5.f + 7.f * static_cast<float>(frame / 2),
                    hx = 20.f + 5.f * static_cast<float>(frame);
        const std::vector<Quad> quads = {
            {1, 0, 0, 200, 150, 0, 0, 0, 64, 64, Color4B(120, 120, 120, 255), BlendMode::NORMAL, 0},
            {0, 30, 5, 140, 140, angle, 0, 0, 64, 64, Color4B(255, 230, 200, 230), BlendMode::NORMAL, 1},
            {-1, hx, 60, 35, 30, 0, 0, 0, 0, 0, Color4B(10, 20, 30, 255), BlendMode::NORMAL, 2}};
        for (Renderer* r : {&plain, &hiding, &reusing}) submit(*r, soft, quads, 2);
        submit(reference, full, quads, 2);
        ASSERT_EQ(std::memcmp(plain.pixels(), hiding.pixels(), bytes), 0) << "cut";
        ASSERT_EQ(std::memcmp(plain.pixels(), reusing.pixels(), bytes), 0) << "cut and reused";
        ASSERT_EQ(plain.stats().pixels, reusing.stats().pixels);
        ASSERT_EQ(plain.stats().pixels, reference.stats().pixels);
        ASSERT_NE(std::memcmp(plain.pixels(), reference.pixels(), bytes), 0) << "drawn in full";
        EXPECT_LE(largestChannelDifference(plain, reference), 40);
    }
    // At one pixel per point, and once the texture is no longer soft, the picture is drawn in full; the
    // change reaches the rows frame reuse would otherwise keep.
    const std::vector<Quad> still = {
        {0, 30, 5, 140, 140, 11, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL, 0}};
    submit(plain, soft, still, 1);
    submit(reference, full, still, 1);
    EXPECT_EQ(std::memcmp(plain.pixels(), reference.pixels(), bytes), 0) << "one pixel per point";
    submit(reusing, soft, still, 2);
    glow->setSoftDetail(false);
    submit(reusing, soft, still, 2);
    submit(reference, full, still, 2);
    EXPECT_EQ(std::memcmp(reusing.pixels(), reference.pixels(), bytes), 0) << "no longer soft";
}

namespace {

// 64 × 64 texels: opaque inside [8, 56) on both axes, half transparent around it (a panel's frame).
RefPtr<Texture2D> panelTexture() {
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &px[static_cast<size_t>(y * 64 + x) * 4];
            const bool inside = x >= 8 && x < 56 && y >= 8 && y < 56;
            p[0] = static_cast<uint8_t>(x * 4), p[1] = static_cast<uint8_t>(y * 4), p[2] = 60;
            p[3] = inside ? 255 : 128;
            if (!inside)
                for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(p[k] / 2);
        }
    RefPtr<Texture2D> t(new Texture2D());
    t->release();
    t->initWithData(std::move(px), 64, 64, false);
    return t;
}

// A quad and the clip it is drawn in: none, a rectangle, or a turned stencil (a mask).
struct Clipped {
    enum Clip { NONE, RECT, TURNED };
    Quad quad;
    Clip clip = NONE;
    float cx = 0, cy = 0, cw = 0, ch = 0;
};

void submitClipped(Renderer& r, const std::vector<RefPtr<Texture2D>>& textures,
                   const std::vector<Clipped>& items) {
    r.beginFrame({1, 0, 0, -1, 0, static_cast<float>(kH)});
    auto draw = [&](const Quad& q) { drawOne(r, textures, q); };
    for (const Clipped& c : items) {
        if (c.clip == Clipped::NONE) {
            draw(c.quad);
            continue;
        }
        r.beginClip(1, false, c.quad.z);
        draw({-1, c.cx, c.cy, c.cw, c.ch, c.clip == Clipped::TURNED ? 15.f : 0.f, 0, 0, 0, 0, Color4B::WHITE,
              BlendMode::NORMAL, c.quad.z});
        r.beginClipContent();
        draw(c.quad);
        r.endClip();
    }
    r.endFrame();
}

}  // namespace

// Every large picture is cut under later pictures that replace its pixels, and only there: the frame is
// the one drawn without cutting, byte for byte, with and without frame reuse, as the hider moves; the
// pixels left undrawn are those of the hider's opaque part over each picture under it (a background
// and a veil), and none where the hider does not replace what is under it.
TEST(RendererOcclusionTest, LargePicturesAreCutOnlyWhereALaterPictureReplacesThem) {
    const std::vector<RefPtr<Texture2D>> textures = {blockTexture(1, false), partlyOpaqueTexture(3),
                                                     checkerTexture(), panelTexture()};
    const Color4B dark(10, 20, 30, 255);
    auto fill = [&](float x, float y, float w, float h, float angle = 0) {
        return Quad{-1, x, y, w, h, angle, 0, 0, 0, 0, dark, BlendMode::NORMAL, 1};
    };
    const Quad background{0, 0, 0, kW, kH, 0, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL, 0};
    const Quad veil{-1, 0, 0, kW, kH, 0, 0, 0, 0, 0, Color4B(40, 0, 60, 140), BlendMode::NORMAL, 0};
    const Quad turned{2, 40, 20, 300, 260, 25, 0, 0, 64, 64, Color4B(255, 255, 255, 200), BlendMode::NORMAL,
                      0};
    Quad added = fill(70, 60, 60, 40);
    added.blend = BlendMode::ADDITIVE, added.color = Color4B(60, 30, 10, 255), added.z = 2;
    Quad tinted{2, 60, 50, 64, 64, 0, 0, 0, 64, 64, Color4B(200, 100, 50, 255), BlendMode::NORMAL, 1};
    Quad stretched{3, 60, 50, 150, 100, 0, 8, 8, 48, 48, Color4B::WHITE, BlendMode::NORMAL, 1};
    Quad stretchedEdge = stretched;
    stretchedEdge.vh = 49;  // a row of half transparent texels at its edge
    // The whole panel, its translucent border included: only pixels filtered from its opaque middle hide.
    const Quad scaledUp{3, 60, 50, 150, 100, 0, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL, 1};
    const Quad scaledDown{3, 60, 50, 58, 150, 0, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL, 1};
    const Quad mirrored{3, 60, 50, 150, 100, 0, 64, 0, -64, 64, Color4B::WHITE, BlendMode::NORMAL, 1};
    const Quad tooShort{3, 60, 50, 40, 220, 0, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL, 1};
    const Quad edged{1, 120,     90,      kHiderW,        kHiderH,           0, 0,
                     0, kHiderW, kHiderH, Color4B::WHITE, BlendMode::NORMAL, 1};
    struct Case {
        const char* name;
        std::vector<Clipped> items;  // the hider moves right by 7 pixels a frame
        int64_t hidden;              // under each of the two large pictures; -1: some
    };
    const std::vector<Case> cases = {
        {"opaque fill", {{fill(50, 40, 100, 80)}}, 100 * 80},
        {"translucent edge", {{edged}}, kHiddenPerHider},
        {"clipped to a rectangle", {{fill(50, 40, 100, 80), Clipped::RECT, 60, 50, 80, 60}}, 80 * 60},
        {"clipped by a turned stencil", {{fill(50, 40, 100, 80), Clipped::TURNED, 60, 50, 80, 60}}, 0},
        {"rotated", {{fill(50, 40, 100, 80, 20)}}, 0},
        {"tinted", {{tinted}}, 0},
        {"added", {{added}}, 0},
        {"added after it", {{fill(50, 40, 100, 80)}, {added}}, 100 * 80},
        {"stretched opaque texels", {{stretched}}, 150 * 100},
        {"stretched with a translucent edge", {{stretchedEdge}}, -1},
        {"scaled up, partly opaque", {{scaledUp}}, -1},
        {"scaled down along its rows, partly opaque", {{scaledDown}}, -1},
        {"mirrored, partly opaque", {{mirrored}}, -1},
        {"scaled, its opaque runs too short once scaled down", {{tooShort}}, 0},
        {"partly off the frame", {{fill(330, 200, 120, 150)}}, 70 * 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool turning : {false, true}) {
            SCOPED_TRACE(turning ? "over a turning picture" : "over the background");
            Renderer plain(kW, kH), hiding(kW, kH), reusing(kW, kH);
            plain.setOcclusion(false);
            plain.setFrameReuse(false);
            hiding.setFrameReuse(false);
            for (int frame = 0; frame < 4; ++frame) {
                std::vector<Clipped> items = {{background}, {turning ? turned : veil}};
                for (Clipped it : c.items) {
                    it.quad.x += 7.f * static_cast<float>(frame);
                    items.push_back(it);
                }
                for (Renderer* r : {&plain, &hiding, &reusing}) submitClipped(*r, textures, items);
                const size_t bytes = static_cast<size_t>(kW) * kH * 4;
                ASSERT_EQ(std::memcmp(plain.pixels(), hiding.pixels(), bytes), 0) << "cut, frame " << frame;
                ASSERT_EQ(std::memcmp(plain.pixels(), reusing.pixels(), bytes), 0)
                    << "reused, frame " << frame;
                EXPECT_EQ(plain.stats().pixels, hiding.stats().pixels);
                EXPECT_EQ(plain.stats().pixels, reusing.stats().pixels);
                EXPECT_EQ(plain.stats().hiddenPixels, 0);
                if (turning) {  // the turning picture covers only part of the hider
                    EXPECT_EQ(hiding.stats().hiddenPixels > 0, c.hidden != 0) << "frame " << frame;
                } else if (frame == 0 && c.hidden < 0) {
                    EXPECT_GT(hiding.stats().hiddenPixels, 0);
                } else if (frame == 0) {  // the hider moves out of the frame later
                    EXPECT_EQ(hiding.stats().hiddenPixels, 2 * c.hidden);
                }
            }
        }
    }
}

// A list scrolling over a background: each frame the rows the cards cross are copied back from the kept
// background and the cards drawn again. The kept pixels a card then paints opaquely (all of an opaque
// card, the opaque runs of a partly opaque one, not its translucent shadow) are not copied back; the
// frame must stay the one drawn whole as cards move under a header and out of the frame.
TEST(RendererOcclusionTest, KeptRowsAreCopiedBackOnlyWhereNoLaterPictureReplacesThem) {
    const std::vector<RefPtr<Texture2D>> textures = {blockTexture(5, true), partlyOpaqueTexture(6),
                                                     blockTexture(8, true)};
    const Quad background{0, 0, 0, kW, kH, 0, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL, 0};
    const Quad header{-1, 0, kH - 30, kW, 30, 0, 0, 0, 0, 0, Color4B(90, 60, 30, 255), BlendMode::NORMAL, 2};
    Renderer plain(kW, kH), reusing(kW, kH);
    plain.setOcclusion(false);
    plain.setFrameReuse(false);
    int64_t keptHidden = 0;
    for (int frame = 0; frame < 12; ++frame) {
        std::vector<Quad> quads = {background};
        for (int i = 0; i < 4; ++i) {
            const float y = static_cast<float>(20 + 70 * i + 3 * frame);
            quads.push_back(
                {-1, 36, y - 6, 320, 64, 0, 0, 0, 0, 0, Color4B(0, 0, 0, 90), BlendMode::NORMAL, 1});
            if (i % 2 == 0)
                quads.push_back({2, 30, y, 64, 64, 0, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL, 1});
            else
                quads.push_back({1, 30, y, kHiderW, kHiderH, 0, 0, 0, kHiderW, kHiderH, Color4B::WHITE,
                                 BlendMode::NORMAL, 1});
        }
        quads.push_back(header);
        submit(plain, textures, quads);
        submit(reusing, textures, quads);
        ASSERT_EQ(std::memcmp(plain.pixels(), reusing.pixels(), static_cast<size_t>(kW) * kH * 4), 0)
            << "frame " << frame;
        ASSERT_EQ(plain.stats().pixels, reusing.stats().pixels) << "frame " << frame;
        EXPECT_EQ(plain.stats().hiddenKeptPixels, 0);
        keptHidden += reusing.stats().hiddenKeptPixels;
    }
    EXPECT_GT(keptHidden, 0);
}

// The hidden runs of scaled partly opaque pictures are kept from frame to frame: with more such pictures
// on a frame than are kept, and with a still picture's texels made translucent, frames drawn whole must
// stay the ones drawn without cutting.
TEST(RendererOcclusionTest, ScaledHidersFollowTheirPlaceAndTexels) {
    const std::vector<RefPtr<Texture2D>> textures = {checkerTexture(), panelTexture()};
    std::vector<Quad> quads = {
        {0, 10, -40, 380, 380, 19, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL, 0}};
    for (int i = 0; i < 40; ++i)  // overlapping, each scaled by its own amount
        quads.push_back({1, static_cast<float>(10 + (i % 8) * 40), static_cast<float>(10 + (i / 8) * 50),
                         100 + static_cast<float>(i), 90, 0, 0, 0, 64, 64, Color4B::WHITE, BlendMode::NORMAL,
                         1});
    Renderer plain(kW, kH), hiding(kW, kH);
    plain.setOcclusion(false);
    plain.setFrameReuse(false);
    hiding.setFrameReuse(false);
    for (int frame = 0; frame < 5; ++frame) {
        if (frame == 3) {  // the panel turns translucent all over: it hides nothing now
            uint32_t* t = textures[1]->getMutableTexels();
            for (int k = 0; k < 64 * 64; ++k) t[k] = (t[k] >> 1) & 0x7f7f7f7fu;
            textures[1]->updateOpacity();
        }
        submit(plain, textures, quads);
        submit(hiding, textures, quads);
        ASSERT_EQ(std::memcmp(plain.pixels(), hiding.pixels(), static_cast<size_t>(kW) * kH * 4), 0) << frame;
        EXPECT_EQ(hiding.stats().hiddenPixels > 0, frame < 3) << frame;
    }
}
