// Every kernel table this processor runs must give the general table's pixels, bit for bit: each entry is
// run on the same random rows by both and the outputs compared. The general table is the reference.

#include "engine/render/RowKernels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace engine::kernels;

namespace {

// The tables to check: the chosen one and those it falls back to, but the general one.
std::vector<const Table*> fasterTables() {
    std::vector<const Table*> tables;
    for (const Table* t = &chosenTable(); t && t != &kGeneral; t = t->fallback) tables.push_back(t);
    return tables;
}

// Pixels with runs of zero and of opaque ones (the skip and copy paths) between random ones, premultiplied.
std::vector<uint32_t> randomPixels(std::mt19937& rng, size_t n) {
    std::vector<uint32_t> px(n);
    for (size_t i = 0; i < n;) {
        const int kind = static_cast<int>(rng() % 4);
        for (size_t run = 1 + rng() % 12; run > 0 && i < n; --run, ++i) {
            const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : rng() % 256;
            uint32_t p = a << 24;
            for (int c = 0; c < 3; ++c) p |= (a == 0 ? 0 : rng() % (a + 1)) << (8 * c);
            px[i] = p;
        }
    }
    return px;
}

uint32_t randomColor(std::mt19937& rng) {
    switch (rng() % 4) {
        case 0:
            return kWhite;
        case 1:
            return 0;
        default: {
            const uint32_t a = rng() % 2 ? 255 : rng() % 256;
            return (a << 24) | ((rng() % (a + 1)) << 16) | ((rng() % (a + 1)) << 8) | (rng() % (a + 1));
        }
    }
}

// Lengths from nothing past every remainder of the 8-pixel step to a long row.
constexpr int kLengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 15, 16, 17, 31, 33, 100, 257};

// Calls check(table, n, rng) for every faster table, `rounds` times for each row length, until a check
// fails.
template <class Check>
void forEachCase(unsigned seed, int rounds, Check&& check) {
    std::mt19937 rng(seed);
    for (const Table* k : fasterTables())
        for (int round = 0; round < rounds; ++round)
            for (int n : kLengths) {
                SCOPED_TRACE(std::string(k->name) + " n " + std::to_string(n) + " round " +
                             std::to_string(round));
                check(*k, n, rng);
                if (::testing::Test::HasFatalFailure()) return;
            }
}

// A texture of w × h texels: random, with clear 16 × 16 blocks (and clear texels with colour in one).
struct Texture {
    int w, h;
    std::vector<uint32_t> texels;
    std::vector<uint8_t> clearBlocks;
    int blocksWide;
};

Texture randomTexture(std::mt19937& rng, int w, int h) {
    Texture t{w, h, randomPixels(rng, static_cast<size_t>(w) * h), {}, 0};
    constexpr int kSide = 1 << kClearBlockShift;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x / kSide + y / kSide) % 3 == 0) t.texels[static_cast<size_t>(y) * w + x] = 0;
    t.texels[0] = 0x00000040u;  // alpha 0, red 64: added, it shows
    t.blocksWide = (w + kSide - 1) / kSide;
    t.clearBlocks.assign(static_cast<size_t>(t.blocksWide) * ((h + kSide - 1) / kSide), 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (t.texels[static_cast<size_t>(y) * w + x] != 0)
                t.clearBlocks[static_cast<size_t>(y / kSide) * t.blocksWide + x / kSide] = 0;
    return t;
}

// A turning row over `t`: texel rectangles from 1 × 1 to the whole texture, steps of any direction
// around one texel a pixel, starting anywhere around the rectangle (so that both ends clamp).
TurnedRow randomRow(std::mt19937& rng, const Texture& t, bool clear, bool ahead) {
    TurnedRow r;
    r.texels = t.texels.data();
    r.w = t.w;
    const int rw = rng() % 3 == 0 ? t.w : 1 + static_cast<int>(rng() % 24);
    const int rh = rng() % 3 == 0 ? t.h : 1 + static_cast<int>(rng() % 24);
    r.tu0 = static_cast<int>(rng() % static_cast<unsigned>(t.w - rw + 1)), r.tu1 = r.tu0 + rw - 1;
    r.tv0 = static_cast<int>(rng() % static_cast<unsigned>(t.h - rh + 1)), r.tv1 = r.tv0 + rh - 1;
    auto within = [&](int lo, int hi) {
        return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
    };
    r.u = within((r.tu0 - 3) << 16, (r.tu1 + 3) << 16);
    r.v = within((r.tv0 - 3) << 16, (r.tv1 + 3) << 16);
    r.du = within(-90000, 90000), r.dv = within(-90000, 90000);
    if (rng() % 8 == 0) r.dv = within(-300, 300);  // nearly level
    if (clear) r.clearBlocks = t.clearBlocks.data(), r.blocksWide = t.blocksWide;
    if (ahead) r.aheadU = within(-300000, 300000), r.aheadV = within(-600000, 600000);
    return r;
}

}  // namespace

TEST(RowKernelsTest, TheChoiceFallsBackToTheGeneralTable) {
    const Table* t = &chosenTable();
    for (; t->fallback; t = t->fallback) EXPECT_GT(t->vectorBits, t->fallback->vectorBits) << t->name;
    EXPECT_EQ(t, &kGeneral);
    EXPECT_EQ(&narrowestUpTo(chosenTable(), 0), &kGeneral);
    EXPECT_LE(narrowestUpTo(chosenTable(), 128).vectorBits, 128);
}

TEST(RowKernelsTest, BlendAndFillRowsGiveTheGeneralPixels) {
    forEachCase(3, 40, [](const Table& k, int n, std::mt19937& rng) {
        const std::vector<uint32_t> src = randomPixels(rng, static_cast<size_t>(n));
        const std::vector<uint32_t> dst = randomPixels(rng, static_cast<size_t>(n) + 1);
        const uint32_t color = randomColor(rng);
        for (bool additive : {false, true}) {
            std::vector<uint32_t> want = dst, got = dst;
            kGeneral.blendRow(want.data(), src.data(), n, color, additive);
            k.blendRow(got.data(), src.data(), n, color, additive);
            ASSERT_EQ(want, got) << "blendRow, additive " << additive;
            want = dst, got = dst;
            kGeneral.fillRow(want.data(), n, color, additive);
            k.fillRow(got.data(), n, color, additive);
            ASSERT_EQ(want, got) << "fillRow, additive " << additive;
        }
    });
}

TEST(RowKernelsTest, FilteredRowsGiveTheGeneralPixels) {
    forEachCase(5, 40, [](const Table& k, int n, std::mt19937& rng) {
        const std::vector<uint32_t> r0 = randomPixels(rng, static_cast<size_t>(n));
        const std::vector<uint32_t> r1 = randomPixels(rng, static_cast<size_t>(n));
        const uint32_t f = rng() % 256;
        std::vector<uint32_t> want(static_cast<size_t>(n) + 1, 7), got = want;
        kGeneral.lerpRows(r0.data(), r1.data(), n, f, want.data());
        k.lerpRows(r0.data(), r1.data(), n, f, got.data());
        ASSERT_EQ(want, got) << "lerpRows, f " << f;
        // Minified, magnified and mirrored steps; every footprint inside a row long enough.
        const int du = static_cast<int>(rng() % 200000) - 100000;
        const int reach = (std::abs(du) * n >> 16) + 2;
        const std::vector<uint32_t> row = randomPixels(rng, static_cast<size_t>(2 * reach + 2));
        const int u = (reach << 16) + static_cast<int>(rng() % 65536);
        want.assign(static_cast<size_t>(n) + 1, 7), got = want;
        kGeneral.lerpRow(row.data(), n, u, du, want.data());
        k.lerpRow(row.data(), n, u, du, got.data());
        ASSERT_EQ(want, got) << "lerpRow, du " << du;
    });
}

TEST(RowKernelsTest, TurningRowsGiveTheGeneralPixels) {
    std::mt19937 seeds(9);
    // Small and large (prefetched) textures; every other row with its texture's clear-block map.
    const Texture textures[] = {randomTexture(seeds, 40, 37), randomTexture(seeds, 300, 260)};
    for (const Texture& t : textures) {
        SCOPED_TRACE(std::to_string(t.w) + " × " + std::to_string(t.h) + " texels");
        bool clear = false;
        forEachCase(t.w, 120, [&](const Table& k, int n, std::mt19937& rng) {
            clear = !clear;
            TurnedRow row = randomRow(rng, t, k.skipsClearBlocks && clear, t.w > 100);
            std::vector<uint32_t> want(static_cast<size_t>(n) + 1, 7), got = want;
            kGeneral.sampleTurned(row, n, want.data());
            k.sampleTurned(row, n, got.data());
            ASSERT_EQ(want, got) << "sampleTurned";
            const std::vector<uint32_t> dst = randomPixels(rng, static_cast<size_t>(n) + 1);
            const uint32_t color = randomColor(rng);
            std::vector<uint32_t> scratch(static_cast<size_t>(n));
            row.scratch = scratch.data();
            for (bool additive : {false, true}) {
                want = dst, got = dst;
                kGeneral.drawTurned(kGeneral, row, n, want.data(), color, additive);
                k.drawTurned(k, row, n, got.data(), color, additive);
                ASSERT_EQ(want, got) << "drawTurned, additive " << additive;
            }
        });
        if (HasFatalFailure()) return;
    }
}

TEST(RowKernelsTest, MagnifiedRowsGiveTheGeneralPixels) {
    forEachCase(11, 40, [](const Table& k, int n, std::mt19937& rng) {
        const std::vector<uint32_t> dst = randomPixels(rng, static_cast<size_t>(n) + 1);
        const uint32_t color = randomColor(rng);
        for (int phase : {0, 1}) {
            // Exactly the samples the row may read, so that reading past them is caught by the sanitizers.
            const size_t samples = static_cast<size_t>((n + phase) / 2 + 1);
            const std::vector<uint32_t> r0 = randomPixels(rng, samples), r1 = randomPixels(rng, samples);
            for (bool between : {false, true})
                for (bool additive : {false, true}) {
                    std::vector<uint32_t> want = dst, got = dst;
                    const uint32_t* below = between ? r1.data() : nullptr;
                    kGeneral.blendMagnified(kGeneral, want.data(), r0.data(), below, n, phase, color,
                                            additive);
                    k.blendMagnified(k, got.data(), r0.data(), below, n, phase, color, additive);
                    ASSERT_EQ(want, got)
                        << "phase " << phase << ", between rows " << between << ", additive " << additive;
                }
        }
    });
}

TEST(RowKernelsTest, MagnifiedRowsPutEachSampleOnEveryOtherPixel) {
    // Opaque samples over clear pixels come out as they are: the samples and the halfways between them.
    const uint32_t a = 0xff102030u, b = 0xff305070u, c = 0xff0000ffu, d = 0xffffffffu;
    const uint32_t r0[] = {a, b, c}, r1[] = {d, d, d};
    struct Case {
        const uint32_t* below;
        int n, phase;
        std::vector<uint32_t> want;
    };
    const Case cases[] = {
        {nullptr, 4, 0, {a, halfway(a, b), b, halfway(b, c)}},
        {nullptr, 4, 1, {halfway(a, b), b, halfway(b, c), c}},
        {nullptr, 1, 1, {halfway(a, b)}},
        {r1, 3, 0, {halfway(a, d), halfway(halfway(a, d), halfway(b, d)), halfway(b, d)}},
    };
    for (const Table* k = &chosenTable(); k; k = k->fallback)
        for (const Case& t : cases) {
            std::vector<uint32_t> got(static_cast<size_t>(t.n), 0);
            k->blendMagnified(*k, got.data(), r0, t.below, t.n, t.phase, kWhite, false);
            EXPECT_EQ(t.want, got) << k->name << " n " << t.n << " phase " << t.phase;
        }
}
