// The busiest game screen as one synthetic 720 × 1280 frame — a full-screen background, 64 tiles of
// 80 × 80 with their letter sprites, 12 answer boxes, 3 TTF labels and 100 particles — visited and
// rasterised through the real nodes and renderer. For comparison, a plain full-screen alpha-blend pass
// is timed in the same run: "floor_ms" is the frame's covered pixels divided by that pass's pixel rate,
// and "ratio" is the frame's time over that floor. Frame reuse is off (every frame is drawn); `wide:0`
// draws with the SSE2 row loops, `wide:1` with the AVX2 kernels where the processor has them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

constexpr int kW = 720, kH = 1280;
const AffineTransform kFlip{1, 0, 0, -1, 0, static_cast<float>(kH)};

template <class Fn>
Texture2D* makeTexture(const char* key, int w, int h, Fn fn) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color4B c = fn(x, y);
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    Image img;
    img.initWithRawData(std::move(px), w, h);
    return TextureCache::getInstance()->addImage(img, key);
}

Scene* buildScene() {
    FileUtils::getInstance()->setResourceRoot("/usr/share/fonts/truetype/dejavu");
    Scene* scene = Scene::create();
    scene->retain();
    Texture2D* bg = makeTexture("bg", kW, kH, [](int x, int y) { return Color4B(x / 3, y / 5, 120, 255); });
    Texture2D* tile = makeTexture("tile", 80, 80, [](int x, int y) {
        int dx = std::max({6 - x, x - 73, 0}), dy = std::max({6 - y, y - 73, 0});
        return dx * dx + dy * dy > 36 ? Color4B(0, 0, 0, 0) : Color4B(240, 220, 180, 255);  // rounded corners
    });
    Texture2D* letter = makeTexture("letter", 80, 80, [](int x, int y) {
        bool stroke = (x > 25 && x < 35 && y > 15 && y < 65) || (y > 55 && y < 65 && x > 25 && x < 55);
        return stroke ? Color4B(60, 40, 20, 255) : Color4B(0, 0, 0, 0);
    });
    Texture2D* box = makeTexture("box", 70, 70, [](int x, int y) {
        bool edge = x < 4 || y < 4 || x > 65 || y > 65;
        return edge ? Color4B(120, 80, 40, 255) : Color4B(255, 255, 255, 90);
    });
    Texture2D* star = makeTexture("star", 32, 32, [](int x, int y) {
        float dx = x - 15.5f, dy = y - 15.5f;
        return Color4B(255, 230, 120,
                       static_cast<uint8_t>(std::clamp(255.f - (dx * dx + dy * dy), 0.f, 255.f)));
    });

    Sprite* back = Sprite::createWithTexture(bg);
    back->setPosition(kW / 2.f, kH / 2.f);
    scene->addChild(back);
    for (int i = 0; i < 64; ++i) {
        Vec2 pos(40.f + 80.f + static_cast<float>(i % 8) * 70.f,
                 100.f + 40.f + static_cast<float>(i / 8) * 82.f);
        Sprite* t = Sprite::createWithTexture(tile);
        t->setPosition(pos);
        scene->addChild(t);
        Sprite* l = Sprite::createWithTexture(letter);
        l->setPosition(pos);
        scene->addChild(l);
    }
    for (int i = 0; i < 12; ++i) {
        Scale9Sprite* b = Scale9Sprite::createWithSpriteFrame(
            Sprite::createWithTexture(box)->getSpriteFrame(), Rect(8, 8, 54, 54));
        b->setPosition(60.f + static_cast<float>(i % 8) * 75.f, 1000.f + static_cast<float>(i / 8) * 80.f);
        scene->addChild(b);
    }
    const char* texts[] = {"Level 12", "Found 3/8", "HINT 120"};
    for (int i = 0; i < 3; ++i) {
        Label* label = Label::createWithTTF(texts[i], "DejaVuSans.ttf", 32 + 8 * i);
        if (!label) continue;
        label->setPosition(140.f + 220.f * static_cast<float>(i), 1220.f);
        scene->addChild(label);
    }
    ParticleSystemQuad* ps = ParticleSystemQuad::createWithTotalParticles(100);
    ps->setRandomSeed(7);
    ps->setTexture(star);
    ps->setLife(100);
    ps->setSpeed(160);
    ps->setSpeedVar(20);
    ps->setAngleVar(360);
    ps->setStartSize(30);
    ps->setEndSize(ParticleSystemQuad::kStartSizeEqualToEndSize);
    ps->setStartColor({0.5f, 0.5f, 0.5f, 1});
    ps->setStartColorVar({0.5f, 0.5f, 0.5f, 0});
    ps->setEndSpinVar(1000);
    ps->setEmissionRate(1000);
    ps->setPosition(360, 1000);
    scene->addChild(ps);
    for (int i = 0; i < 30; ++i) ps->update(1 / 60.f);  // 100 particles in flight, spinning
    return scene;
}

double timeBlendPass(Renderer& r, Texture2D* veil, int passes) {
    QuadVertex q[4] = {{{0, 0}, {0, static_cast<float>(kH)}},
                       {{static_cast<float>(kW), 0}, {static_cast<float>(kW), static_cast<float>(kH)}},
                       {{0, static_cast<float>(kH)}, {0, 0}},
                       {{static_cast<float>(kW), static_cast<float>(kH)}, {static_cast<float>(kW), 0}}};
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i) {
        r.beginFrame(kFlip);
        r.drawQuad(veil, q, Color4B::WHITE);
        r.endFrame();
        benchmark::DoNotOptimize(r.pixels());
    }
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count() / passes;
}

void BM_BlendPass(benchmark::State& state) {
    Renderer r(kW, kH);
    r.setFrameReuse(false);  // every frame is drawn: this measures rasterising
    r.setWideKernels(state.range(0) != 0);
    Texture2D* veil =
        makeTexture("veil", kW, kH, [](int x, int y) { return Color4B(x / 3, y / 5, 200, 128); });
    for (auto _ : state) {
        QuadVertex q[4] = {{{0, 0}, {0, static_cast<float>(kH)}},
                           {{static_cast<float>(kW), 0}, {static_cast<float>(kW), static_cast<float>(kH)}},
                           {{0, static_cast<float>(kH)}, {0, 0}},
                           {{static_cast<float>(kW), static_cast<float>(kH)}, {static_cast<float>(kW), 0}}};
        r.beginFrame(kFlip);
        r.drawQuad(veil, q, Color4B::WHITE);
        r.endFrame();
        benchmark::DoNotOptimize(r.pixels());
    }
    state.counters["Mpix_per_s"] = benchmark::Counter(static_cast<double>(kW) * kH * state.iterations() / 1e6,
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlendPass)->ArgName("wide")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BusyFrame(benchmark::State& state) {
    Renderer r(kW, kH);
    r.setFrameReuse(false);  // every frame is drawn: this measures rasterising
    r.setWideKernels(state.range(0) != 0);
    Scene* scene = buildScene();
    Texture2D* veil =
        makeTexture("veil", kW, kH, [](int x, int y) { return Color4B(x / 3, y / 5, 200, 128); });
    const double blendSeconds = timeBlendPass(r, veil, 50);
    const double pixelRate = static_cast<double>(kW) * kH / blendSeconds;
    auto frame = [&] {
        r.beginFrame(kFlip);
        scene->visit(&r, AffineTransform::identity(), 0);
        r.endFrame();
        benchmark::DoNotOptimize(r.pixels());
    };
    frame();
    const int64_t covered = r.stats().pixels;
    for (auto _ : state) frame();
    const double frameSeconds = [&] {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) frame();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 50;
    }();
    const double floor = static_cast<double>(covered) / pixelRate;
    state.counters["quads"] = r.stats().quads;
    state.counters["covered_Mpix"] = static_cast<double>(covered) / 1e6;
    state.counters["blend_pass_ms"] = blendSeconds * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = frameSeconds / floor;
    // Save one frame for a look (bench output folder = working directory).
    Image img;
    img.initWithRawData(std::vector<uint8_t>(r.pixels(), r.pixels() + static_cast<size_t>(kW) * kH * 4), kW,
                        kH, true);
    img.saveToFile("render_bench_frame.png");
    scene->release();
}
BENCHMARK(BM_BusyFrame)->ArgName("wide")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// 100 rotated, tinted 30 × 30 quads alone: the particle part of the busy frame.
void BM_RotatedQuads(benchmark::State& state) {
    Renderer r(kW, kH);
    r.setFrameReuse(false);  // every frame is drawn: this measures rasterising
    r.setWideKernels(state.range(0) != 0);
    Texture2D* star = makeTexture("star2", 32, 32, [](int x, int y) {
        float dx = x - 15.5f, dy = y - 15.5f;
        return Color4B(255, 230, 120,
                       static_cast<uint8_t>(std::clamp(255.f - (dx * dx + dy * dy), 0.f, 255.f)));
    });
    for (auto _ : state) {
        r.beginFrame(kFlip);
        for (int i = 0; i < 100; ++i) {
            AffineTransform t =
                AffineTransform::translation(100.f + (i % 10) * 50.f, 300.f + (i / 10) * 50.f) *
                AffineTransform::rotation(i * 37.f);
            QuadVertex q[4] = {{t.apply(Vec2{-15, -15}), {0, 32}},
                               {t.apply(Vec2{15, -15}), {32, 32}},
                               {t.apply(Vec2{-15, 15}), {0, 0}},
                               {t.apply(Vec2{15, 15}), {32, 0}}};
            r.drawQuad(star, q, Color4B(200, 150, 100, 220));
        }
        r.endFrame();
        benchmark::DoNotOptimize(r.pixels());
    }
}
BENCHMARK(BM_RotatedQuads)->ArgName("wide")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A picture from the game's resources, or a stand-in drawn by `fn` when they were not built.
template <class Fn>
Texture2D* resourceTexture(const char* file, int w, int h, Fn fn) {
    Image img;
    if (img.initWithImageFile(std::string(GLYPHMAZE_RES_DIR) + "/" + file))
        return TextureCache::getInstance()->addImage(std::move(img), std::string("res:") + file);
    return makeTexture(file, w, h, fn);
}

// Time stamp counter ticks (x86), or nanoseconds elsewhere.
uint64_t ticks() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// Ticks a pixel of `draw`'s quads (frames reuse off): 60 frames with them against 60 cleared frames
// without, alternating, so the clear is taken off.
template <class Draw>
double ticksPerPixel(Renderer& r, Draw draw) {
    uint64_t with = 0, without = 0;
    int64_t pixels = 0;
    for (int i = 0; i < 60; ++i) {
        uint64_t t0 = ticks();
        r.beginFrame(AffineTransform::identity());
        draw(i);
        r.endFrame();
        with += ticks() - t0;
        pixels += r.stats().pixels;
        t0 = ticks();
        r.beginFrame(AffineTransform::identity());
        r.endFrame();
        without += ticks() - t0;
    }
    return pixels > 0 ? static_cast<double>(with - std::min(with, without)) / static_cast<double>(pixels) : 0;
}

// The benchmark's loop over frames `draw(frame)`, then its counters: covered Mpix and `tick_px`.
template <class Draw>
void runFrames(benchmark::State& state, Renderer& r, Draw draw) {
    int frame = 0;
    for (auto _ : state) {
        r.beginFrame(AffineTransform::identity());
        draw(frame++);
        r.endFrame();
        benchmark::DoNotOptimize(r.pixels());
    }
    state.counters["Mpix"] = static_cast<double>(r.stats().pixels) / 1e6;
    state.counters["tick_px"] = ticksPerPixel(r, draw);
}

// The outcome screen's turning halo alone: a 640 × 640 picture of rays (half of its texels clear: the
// corners outside the disc and the gaps between rays) at scale 1, turning 1.5° a frame about (360, 460).
// `tick_px`: time stamp counter ticks a covered pixel, the clear taken off.
void BM_TurningRays(benchmark::State& state) {
    Renderer r(kW, kH);
    r.setFrameReuse(false);  // every frame is drawn: this measures rasterising
    r.setWideKernels(state.range(0) != 0);
    Texture2D* rays = resourceTexture("a_win.png", 640, 640, [](int x, int y) {
        const float dx = x - 319.5f, dy = y - 319.5f, d = std::sqrt(dx * dx + dy * dy);
        const float ray = std::cos(std::atan2(dy, dx) * 24);
        if (d > 318 || ray < 0) return Color4B(0, 0, 0, 0);
        return Color4B(255, 230, 150, static_cast<uint8_t>(ray * (1 - d / 318) * 255));
    });
    auto draw = [&](int frame) {
        const AffineTransform t = AffineTransform::translation(360, 460) *
                                  AffineTransform::rotation(1.5f * static_cast<float>(frame)) *
                                  AffineTransform::translation(-320, -320);
        const QuadVertex q[4] = {{t.apply(Vec2{0, 640}), {0, 640}},
                                 {t.apply(Vec2{640, 640}), {640, 640}},
                                 {t.apply(Vec2{0, 0}), {0, 0}},
                                 {t.apply(Vec2{640, 0}), {640, 0}}};
        r.drawQuad(rays, q, Color4B::WHITE);
    };
    runFrames(state, r, draw);
}
BENCHMARK(BM_TurningRays)->ArgName("wide")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The outcome screen's star bursts alone: 80 turning 30 × 30 stars of a 32 × 32 picture, each its own
// tint and alpha, inside a rectangular clip that cuts some of them.
void BM_BurstStars(benchmark::State& state) {
    Renderer r(kW, kH);
    r.setFrameReuse(false);  // every frame is drawn: this measures rasterising
    r.setWideKernels(state.range(0) != 0);
    Texture2D* star = resourceTexture("star_0.png", 32, 32, [](int x, int y) {
        const float dx = std::fabs(x - 15.5f), dy = std::fabs(y - 15.5f);
        return dx * dy < 12 && dx + dy < 15 ? Color4B(255, 240, 180, 255) : Color4B(0, 0, 0, 0);
    });
    auto draw = [&](int frame) {
        r.beginClip(1, false, 0);
        const QuadVertex box[4] = {{{60, 280}, {}}, {{660, 280}, {}}, {{60, 920}, {}}, {{660, 920}, {}}};
        r.drawQuad(nullptr, box, Color4B::WHITE);
        r.beginClipContent();
        for (int i = 0; i < 80; ++i) {
            const float a = static_cast<float>(i) * 0.7f + static_cast<float>(frame) * 0.01f;
            const float reach = 40.f + static_cast<float>((i * 37) % 300);
            const AffineTransform t =
                AffineTransform::translation(360 + reach * std::cos(a), 600 + reach * std::sin(a)) *
                AffineTransform::rotation(static_cast<float>(i * 53 + frame * 7)) *
                AffineTransform::translation(-15, -15);
            const QuadVertex q[4] = {{t.apply(Vec2{0, 30}), {0, 32}},
                                     {t.apply(Vec2{30, 30}), {32, 32}},
                                     {t.apply(Vec2{0, 0}), {0, 0}},
                                     {t.apply(Vec2{30, 0}), {32, 0}}};
            const auto shade = static_cast<uint8_t>(128 + (i * 41) % 128);
            r.drawQuad(star, q,
                       Color4B(shade, static_cast<uint8_t>(255 - shade / 2), 200,
                               static_cast<uint8_t>(50 + (i * 29 + frame) % 206)));
        }
        r.endClip();
    };
    runFrames(state, r, draw);
}
BENCHMARK(BM_BurstStars)->ArgName("wide")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}  // namespace
BENCHMARK_MAIN();
