#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "RenderTestSupport.h"
#include "engine/render/GpuOutput.h"
#include "engine/render/RenderCommand.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

using namespace engine;
using rendertest::pixelAt;

// Counts heap allocations on this thread while `gCounting` is set, to prove a steady frame allocates nothing.
// The sanitizers own operator new, so the count is only taken in plain builds.
#if defined(__SANITIZE_ADDRESS__)
#define GLYPHMAZE_COUNT_ALLOCATIONS 0
#else
#define GLYPHMAZE_COUNT_ALLOCATIONS 1
#endif
namespace {
thread_local bool gCounting = false;
thread_local int gAllocations = 0;
}  // namespace
#if GLYPHMAZE_COUNT_ALLOCATIONS
// Inlined at -O3, GCC takes these replacements' malloc and free for a mismatched pair; they are a pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
    if (gCounting) ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// The engine's create() uses the nothrow form; it must pair with the delete above.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (gCounting) ++gAllocations;
    return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace {

// A w × h texture whose texel (x, y) is given by fn (straight RGBA).
template <class Fn>
RefPtr<Texture2D> makeTexture(int w, int h, Fn fn) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color4B c = fn(x, y);
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    RefPtr<Texture2D> t(new Texture2D());
    t->release();  // RefPtr holds the only reference
    t->initWithData(std::move(px), w, h, false);
    return t;
}

// Design space (y up) onto a frame of height h (y down), as the GLView maps it.
AffineTransform flip(int h) {
    return {1, 0, 0, -1, 0, static_cast<float>(h)};
}

void quadFor(const Rect& r, const Rect& uv, const AffineTransform& t, QuadVertex out[4]) {
    out[0] = {t.apply(Vec2{r.getMinX(), r.getMinY()}), {uv.getMinX(), uv.getMaxY()}};
    out[1] = {t.apply(Vec2{r.getMaxX(), r.getMinY()}), {uv.getMaxX(), uv.getMaxY()}};
    out[2] = {t.apply(Vec2{r.getMinX(), r.getMaxY()}), {uv.getMinX(), uv.getMinY()}};
    out[3] = {t.apply(Vec2{r.getMaxX(), r.getMaxY()}), {uv.getMaxX(), uv.getMinY()}};
}

int countColour(const Renderer& r, int cr, int cg, int cb) {
    int n = 0;
    for (int y = 0; y < r.frameHeight(); ++y)
        for (int x = 0; x < r.frameWidth(); ++x) {
            auto p = pixelAt(r, x, y);
            n += (p.r == cr && p.g == cg && p.b == cb) ? 1 : 0;
        }
    return n;
}

}  // namespace

TEST(RendererTest, SolidRectCoversPixelCentresWithHalfOpenEdges) {
    struct Case {
        Rect rect;
        int expected;
    } cases[] = {
        {{2, 3, 4, 5}, 20},         // integral edges: exactly 4 × 5 pixels
        {{2.4f, 3, 4, 5}, 20},      // centres 2.5 … 5.5 are inside [2.4, 6.4)
        {{2.6f, 3, 4, 5}, 20},      // centres 3.5 … 6.5
        {{2.2f, 3, 0.2f, 5}, 0},    // thinner than the gap between centres
        {{-5, -5, 100, 100}, 256},  // clipped to the 16 × 16 frame
    };
    for (const auto& c : cases) {
        Renderer r(16, 16);
        r.beginFrame(flip(16));
        r.drawRect(c.rect, {}, Color4B(255, 0, 0, 255));
        r.endFrame();
        EXPECT_EQ(countColour(r, 255, 0, 0), c.expected) << c.rect.origin.x << "," << c.rect.size.width;
    }
    // Design y is up: the rect at y 0..1 is the bottom row of the buffer.
    Renderer r(4, 4);
    r.beginFrame(flip(4));
    r.drawRect({0, 0, 1, 1}, {}, Color4B(0, 255, 0, 255));
    r.endFrame();
    EXPECT_EQ(pixelAt(r, 0, 3).g, 255);
    EXPECT_EQ(pixelAt(r, 0, 0).g, 0);
}

TEST(RendererTest, QuadsSharingAnEdgeDrawEachPixelOnce) {
    // Two additive quads of one rotated square split along its diagonal: overlap or gaps would show as 2 or
    // 0.
    Renderer r(32, 32);
    r.beginFrame(flip(32));
    AffineTransform t = AffineTransform::translation(16, 16) * AffineTransform::rotation(30);
    QuadVertex a[4] = {{t.apply(Vec2{-10, -10}), {}},
                       {t.apply(Vec2{10, -10}), {}},
                       {t.apply(Vec2{-10, 10}), {}},
                       {t.apply(Vec2{-10, 10}), {}}};
    QuadVertex b[4] = {{t.apply(Vec2{10, -10}), {}},
                       {t.apply(Vec2{10, 10}), {}},
                       {t.apply(Vec2{-10, 10}), {}},
                       {t.apply(Vec2{-10, 10}), {}}};
    r.setClearColor(Color4B(0, 0, 0, 0));
    r.drawQuad(nullptr, a, Color4B(100, 0, 0, 255), BlendMode::ADDITIVE);
    r.drawQuad(nullptr, b, Color4B(100, 0, 0, 255), BlendMode::ADDITIVE);
    r.endFrame();
    int inside = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            int v = pixelAt(r, x, y).r;
            EXPECT_TRUE(v == 0 || v == 100) << x << "," << y << " = " << v;
            inside += v == 100;
        }
    EXPECT_NEAR(inside, 400, 12);
}

TEST(RendererTest, BlendModesUsePremultipliedAlpha) {
    struct Row {
        Color4B dst, src;
        BlendMode blend;
        int r, g, b;
    } rows[] = {
        {{0, 0, 255, 255}, {255, 0, 0, 128}, BlendMode::NORMAL, 128, 0, 127},
        {{0, 0, 255, 255}, {255, 0, 0, 255}, BlendMode::NORMAL, 255, 0, 0},
        {{0, 0, 255, 255}, {255, 0, 0, 0}, BlendMode::NORMAL, 0, 0, 255},
        {{200, 100, 0, 255}, {100, 200, 50, 255}, BlendMode::ADDITIVE, 255, 255, 50},  // saturates
        {{200, 100, 0, 255}, {100, 200, 50, 128}, BlendMode::ADDITIVE, 250, 200, 25},
    };
    for (const auto& row : rows) {
        Renderer r(8, 8);
        r.beginFrame(flip(8));
        r.drawRect({0, 0, 8, 8}, {}, row.dst);
        r.drawRect({0, 0, 8, 8}, {}, row.src, row.blend);
        r.endFrame();
        auto p = pixelAt(r, 3, 3);
        EXPECT_NEAR(p.r, row.r, 1);
        EXPECT_NEAR(p.g, row.g, 1);
        EXPECT_NEAR(p.b, row.b, 1);
    }
}

TEST(RendererTest, UnscaledTextureCopiesTexelsExactly) {
    auto tex = makeTexture(6, 4, [](int x, int y) { return Color4B(x * 40, y * 60, 7, x == 0 ? 128 : 255); });
    Renderer r(10, 10);
    r.beginFrame(flip(10));
    QuadVertex q[4];
    quadFor({2, 3, 6, 4}, {0, 0, 6, 4}, {}, q);
    r.drawQuad(tex.get(), q, Color4B::WHITE);
    r.endFrame();
    // Texel (x, y) lands at buffer column 2 + x, row (10 − 7) + y.
    for (int y = 0; y < 4; ++y)
        for (int x = 1; x < 6; ++x) {
            auto p = pixelAt(r, 2 + x, 3 + y);
            EXPECT_EQ(p.r, x * 40);
            EXPECT_EQ(p.g, y * 60);
        }
    EXPECT_EQ(pixelAt(r, 2, 3).a, 255);  // half-transparent texel over opaque black
    EXPECT_EQ(pixelAt(r, 2, 3).b, 4);    // 7 premultiplied by 128/255
}

TEST(RendererTest, SamplingStaysInsideTheQuadsTexelRectangle) {
    // Left half red, right half green; drawing only the red half magnified must show no green at its edge.
    auto tex = makeTexture(
        8, 4, [](int x, int) { return x < 4 ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255); });
    Renderer r(40, 40);
    r.beginFrame(flip(40));
    QuadVertex q[4];
    quadFor({3.3f, 2.7f, 31, 29}, {0, 0, 4, 4}, {}, q);
    r.drawQuad(tex.get(), q, Color4B::WHITE);
    r.endFrame();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) EXPECT_EQ(pixelAt(r, x, y).g, 0) << x << "," << y;
}

TEST(RendererTest, StretchedPicturesOfOneColourMatchTheirFilteredPixels) {
    // Columns 0-3 one colour, column 4 holds one odd texel at row 2: stretching 0-3 is drawn as a fill,
    // stretching 1-4 must still show the odd texel.
    auto tex = makeTexture(5, 4, [](int x, int y) {
        return x == 4 && y == 2 ? Color4B(0, 0, 255, 255) : Color4B(200, 100, 50, 255);
    });
    struct Case {
        float u0, u1;
        bool odd;
    };
    for (const Case& k : {Case{0, 4, false}, Case{1, 5, true}}) {
        Renderer r(48, 48);
        r.setClearColor({10, 20, 30, 255});
        r.beginFrame(flip(48));
        QuadVertex q[4];
        quadFor({4, 4, 40, 40}, {k.u0, 0, k.u1 - k.u0, 4}, {}, q);
        r.drawQuad(tex.get(), q, Color4B(255, 255, 255, 128));
        r.endFrame();
        int blue = 0;
        for (int y = 4; y < 44; ++y)
            for (int x = 4; x < 44; ++x) {
                auto p = pixelAt(r, x, y);
                if (p.b > 40) ++blue;
                if (!k.odd) {
                    EXPECT_NEAR(p.r, 105, 1) << x << "," << y;  // 200 at half opacity over 10
                    EXPECT_NEAR(p.g, 60, 1) << x << "," << y;
                }
            }
        EXPECT_EQ(blue > 0, k.odd) << k.u0;
    }
}

TEST(RendererTest, GlobalZSortIsStable) {
    Renderer r(4, 4);
    r.beginFrame(flip(4));
    r.drawRect({0, 0, 4, 4}, {}, Color4B(255, 0, 0, 255), BlendMode::NORMAL, 1);  // drawn last: on top
    r.drawRect({0, 0, 4, 4}, {}, Color4B(0, 255, 0, 255), BlendMode::NORMAL, 0);
    r.drawRect({0, 0, 2, 4}, {}, Color4B(0, 0, 255, 255), BlendMode::NORMAL, 0);  // after green at equal z
    r.drawRect({0, 0, 1, 4}, {}, Color4B(9, 9, 9, 255), BlendMode::NORMAL, -1);   // first: hidden
    r.endFrame();
    EXPECT_EQ(pixelAt(r, 0, 0).r, 255);
    r.beginFrame(flip(4));
    r.drawRect({0, 0, 4, 4}, {}, Color4B(0, 255, 0, 255));
    r.drawRect({0, 0, 2, 4}, {}, Color4B(0, 0, 255, 255));
    r.drawRect({0, 0, 1, 4}, {}, Color4B(9, 9, 9, 255), BlendMode::NORMAL, -1);
    r.endFrame();
    EXPECT_EQ(pixelAt(r, 0, 0).b, 255);
    EXPECT_EQ(pixelAt(r, 3, 0).g, 255);
}

TEST(RendererTest, ClipRegions) {
    // A 16 × 16 frame filled by one white content quad inside a clip whose stencil is the given shape.
    auto ring = makeTexture(8, 8, [](int x, int y) {
        int dx = x - 4, dy = y - 4;
        return Color4B(255, 255, 255, dx * dx + dy * dy <= 9 ? 255 : 40);
    });
    struct Case {
        const char* name;
        float threshold;
        bool inverted;
        bool textured;
        float contentZ;
        int expectedWhite;
    } cases[] = {
        {"shape", 1.f, false, false, 0, 64},  // the 8 × 8 stencil rect at (4, 4)
        {"inverted shape", 1.f, true, false, 0, 256 - 64},
        {"whole textured shape", 1.f, false, true, 0, 64},  // threshold 1: alpha ignored
        {"alpha threshold", 0.5f, false, true, 0, -1},      // only the round part: fewer than 64
        {"escaped by z", 1.f, false, false, 5, 256},        // content of another z is not clipped
    };
    for (const auto& c : cases) {
        Renderer r(16, 16);
        r.beginFrame(flip(16));
        r.beginClip(c.threshold, c.inverted, 0);
        QuadVertex q[4];
        quadFor({4, 4, 8, 8}, {0, 0, 8, 8}, {}, q);
        r.drawQuad(c.textured ? ring.get() : nullptr, q, Color4B::WHITE);
        r.beginClipContent();
        r.drawRect({0, 0, 16, 16}, {}, Color4B::WHITE, BlendMode::NORMAL, c.contentZ);
        r.endClip();
        r.endFrame();
        int white = countColour(r, 255, 255, 255);
        if (c.expectedWhite >= 0)
            EXPECT_EQ(white, c.expectedWhite) << c.name;
        else
            EXPECT_TRUE(white > 20 && white < 64) << c.name << ": " << white;
    }
}

TEST(RendererTest, KeptClipMasksFollowEveryChange) {
    // One renderer draws frame after frame; each step changes one input of a masked clip (alpha threshold
    // 0.5, so a mask is built) and the frame must match a fresh renderer drawing the same.
    auto stencil = makeTexture(8, 8, [](int x, int) { return Color4B(255, 255, 255, x < 4 ? 255 : 0); });
    struct Frame {
        const char* name;
        float x;          // stencil position
        float threshold;  // alpha threshold
        bool inverted;
        bool flipTexels;  // the stencil's texels change (as a glyph atlas does)
        float outerW;     // width of an enclosing masked clip
    };
    const Frame frames[] = {
        {"first", 4, 0.5f, false, false, 16},         {"same again", 4, 0.5f, false, false, 16},
        {"moved", 5, 0.5f, false, false, 16},         {"threshold", 5, 0.99f, false, false, 16},
        {"inverted", 5, 0.99f, true, false, 16},      {"texels changed", 5, 0.99f, true, true, 16},
        {"parent changed", 5, 0.99f, true, true, 10}, {"back", 4, 0.5f, false, false, 16},
    };
    bool flipped = false;
    auto setTexels = [&](bool flip) {
        if (flip == flipped) return;
        flipped = flip;
        uint32_t* t = stencil->getMutableTexels();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) t[y * 8 + x] = (x < 4) != flip ? 0xffffffffu : 0u;
        stencil->updateOpacity();
    };
    auto draw = [&](Renderer& r, const Frame& f) {
        r.beginFrame(flip(16));
        r.beginClip(0.5f, false, 0);
        QuadVertex q[4];
        quadFor({0, 0, f.outerW, 16}, {0, 0, 8, 8}, {}, q);
        r.drawQuad(stencil.get(), q, Color4B::WHITE);  // left half of the outer width passes
        r.beginClipContent();
        r.beginClip(f.threshold, f.inverted, 0);
        quadFor({f.x, 4, 8, 8}, {0, 0, 8, 8}, {}, q);
        r.drawQuad(stencil.get(), q, Color4B(255, 255, 255, 200));
        r.beginClipContent();
        r.drawRect({0, 0, 16, 16}, {}, Color4B::WHITE);
        r.endClip();
        r.endClip();
        r.endFrame();
    };
    Renderer kept(16, 16);
    for (const Frame& f : frames) {
        setTexels(f.flipTexels);
        draw(kept, f);
        Renderer fresh(16, 16);
        draw(fresh, f);
        EXPECT_EQ(std::memcmp(kept.pixels(), fresh.pixels(), 16 * 16 * 4), 0) << f.name;
    }
}

TEST(RendererTest, NestedClipsIntersect) {
    Renderer r(16, 16);
    r.beginFrame(flip(16));
    r.beginClip(1, false, 0);
    r.drawRect({0, 0, 8, 16}, {}, Color4B::WHITE);
    r.beginClipContent();
    r.beginClip(1, false, 0);
    r.drawRect({0, 0, 16, 4}, {}, Color4B::WHITE);
    r.beginClipContent();
    r.drawRect({0, 0, 16, 16}, {}, Color4B(255, 0, 0, 255));
    r.endClip();
    r.drawRect({0, 8, 16, 1}, {}, Color4B(0, 255, 0, 255));  // only the outer clip applies again
    r.endClip();
    r.endFrame();
    EXPECT_EQ(countColour(r, 255, 0, 0), 8 * 4);
    EXPECT_EQ(countColour(r, 0, 255, 0), 8);
}

TEST(RendererTest, SteadyFrameAllocatesNothing) {
    if (!GLYPHMAZE_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocation counting is off under the sanitizers";
    auto tex = makeTexture(16, 16, [](int x, int y) { return Color4B(x * 16, y * 16, 0, 200); });
    Renderer r(64, 64);
    auto frame = [&] {
        r.beginFrame(flip(64) * AffineTransform::scale(1.5f, 1.5f));
        for (int i = 0; i < 50; ++i) {
            QuadVertex q[4];
            quadFor(
                {-8, -8, 16, 16}, {0, 0, 16, 16},
                AffineTransform::translation(i % 10 * 4.f, i / 10 * 8.f) * AffineTransform::rotation(i * 7.f),
                q);
            r.drawQuad(tex.get(), q, Color4B(255, 255, 255, 200), BlendMode::NORMAL,
                       static_cast<float>(i % 3));
        }
        r.beginClip(0.5f, true, 0);
        r.drawRect({10, 10, 20, 20}, {}, Color4B::WHITE);
        r.beginClipContent();
        r.drawRect({0, 0, 64, 64}, {}, Color4B(0, 0, 255, 100));
        r.endClip();
        r.endFrame();
    };
    frame();  // warms up the buffers
    frame();  // keeps the filtered pictures of the scaled quads seen twice
    gCounting = true;
    gAllocations = 0;
    frame();
    frame();
    gCounting = false;
    EXPECT_EQ(gAllocations, 0);
}

TEST(RendererTest, RotatedScaledTextureGolden) {
    auto tex = makeTexture(16, 16, [](int x, int y) {
        bool check = ((x / 4) + (y / 4)) % 2 == 0;
        return Color4B(check ? 230 : 30, static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16),
                       (x == 0 || y == 15) ? 0 : 255);
    });
    Renderer r(64, 64);
    r.setClearColor(Color4B(20, 40, 60, 255));
    r.beginFrame(flip(64));
    QuadVertex q[4];
    quadFor({-8, -8, 16, 16}, {0, 0, 16, 16},
            AffineTransform::translation(32, 30) * AffineTransform::rotation(30) *
                AffineTransform::scale(2.5f, 1.8f),
            q);
    r.drawQuad(tex.get(), q, Color4B(255, 255, 255, 230));
    r.endFrame();
    EXPECT_TRUE(rendertest::compareWithGolden("renderer_rotated_scaled", r));
}

namespace {

// Keeps the last frame handed to it.
struct KeptGpuFrames : GpuOutput {
    std::vector<raster::Command> commands;
    std::vector<GpuLevel> levels;
    void drawFrame(const GpuFrame& f) override {
        commands.clear(), levels.clear();
        for (size_t k = f.first; k < f.order.size(); ++k) {
            commands.push_back(f.commands[f.order[k]]);
            levels.push_back(f.levels[f.order[k]]);
        }
    }
    bool readFrame(const GpuFrame&, uint32_t*) override { return false; }
    void forgetMasks() override {}
};

}  // namespace

// A GPU samples its own mip level of a minified picture: the renderer makes no CPU half level for it (a
// whole sheet box-filtered on the frame first showing one picture of it small), and tells it the level
// and the texel rectangle and snapping that the software's command on the half level has.
TEST(RendererTest, AGpuIsToldTheHalfLevelAndNoneIsMade) {
    AutoreleasePool pool;
    struct Case {
        const char* what;
        int texW, texH;
        float scaleX, scaleY, x, y;  // of a 32 × 32 point quad (y up) showing texels 0 to 32 uvScale
        float uvScale;
        int halvings;
    } cases[] = {
        {"texel for pixel", 64, 64, 1, 1, 10, 10, 1, 0},
        {"a third across, 0.6 down: the full texels", 64, 64, 1 / 3.f, 0.6f, 10, 10, 1, 0},
        {"halved on whole pixels: texel for pixel at the half level", 64, 64, 0.5f, 0.5f, 10, 10, 1, 1},
        {"a third", 64, 64, 1 / 3.f, 1 / 3.f, 10, 10, 1, 1},
        {"a quarter on half pixels: snapped at the quarter level", 64, 64, 0.25f, 0.25f, 10.5f, 10.5f, 1, 2},
        {"an eighth of a larger sheet", 256, 256, 0.25f, 0.25f, 10, 10, 2, 3},
        {"no level below 2 x 2 texels", 8, 4, 1, 1, 10, 10, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tex = makeTexture(c.texW, c.texH, [](int x, int y) {
            return Color4B(static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), 90, 255);
        });
        QuadVertex q[4];
        quadFor({0, 0, 32, 32}, {0, 0, 32 * c.uvScale, 32 * c.uvScale},
                {c.scaleX, 0, 0, -c.scaleY, c.x, c.y + 32 * c.scaleY}, q);
        KeptGpuFrames gpu;
        Renderer onGpu(100, 100);
        onGpu.setGpuOutput(&gpu);
        onGpu.beginFrame(AffineTransform::identity());
        onGpu.drawQuad(tex.get(), q, Color4B::WHITE);
        onGpu.endFrame();
        ASSERT_EQ(gpu.commands.size(), 1u);
        const raster::Command& full = gpu.commands[0];
        const GpuLevel& level = gpu.levels[0];
        EXPECT_EQ(full.tex, tex.get());
        EXPECT_EQ(level.halvings, c.halvings);
        EXPECT_EQ(tex->memoryBytes(), static_cast<size_t>(c.texW) * c.texH * 4);  // no half level

        // What the software renderer draws: the same level, made on the CPU.
        Renderer software(100, 100);
        std::vector<DrawRecord> records;
        software.recordInto(&records);
        software.beginFrame(AffineTransform::identity());
        software.drawQuad(tex.get(), q, Color4B::WHITE);
        software.endFrame();
        const Texture2D* expected = tex.get();
        for (int n = 0; n < c.halvings; ++n) expected = expected->halfLevel();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].texture, expected);
        EXPECT_FLOAT_EQ(onGpu.stats().maxMagnification, software.stats().maxMagnification);
        if (c.halvings == 0) continue;
        Vec2 pos[4], uv[4];
        for (int i = 0; i < 4; ++i) pos[i] = q[i].pos, uv[i] = q[i].uv * std::ldexp(1.f, -c.halvings);
        raster::Command at;
        ASSERT_TRUE(raster::makeCommand(expected, pos, uv, Color4B::WHITE, BlendMode::NORMAL, 100, 100, at));
        EXPECT_EQ(level.oneToOne, at.oneToOne);
        if (at.oneToOne) {
            EXPECT_EQ(std::make_pair(level.offU, level.offV), std::make_pair(at.offU, at.offV));
        }
        EXPECT_EQ((std::vector<int>{level.tu0, level.tv0, level.tu1, level.tv1}),
                  (std::vector<int>{at.tu0, at.tv0, at.tu1, at.tv1}));
        // The full mapping is the level's times 2^halvings (scaled exactly).
        EXPECT_EQ(full.dudx, std::ldexp(at.dudx, c.halvings));
        EXPECT_EQ(full.vo, std::ldexp(at.vo, c.halvings));
    }
}
