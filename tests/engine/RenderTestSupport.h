#pragma once
// Helpers for rendering tests: golden-image comparison, fixture paths, pixel probes.
//
// compareWithGolden(name, renderer) compares the frame with tests/engine/golden/<name>.png. A channel may
// differ by `tolerance`, and a few pixels (`maxBadPixels`) may differ by more. On a mismatch the actual
// frame and a diff image (differing pixels red over a dimmed copy) are written to
// <build>/golden-failures/. With GLYPHMAZE_UPDATE_GOLDEN=1 in the environment a missing or mismatching
// golden is (re)written instead, for regenerating references after an intended change.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace rendertest {

inline std::string dataPath(const std::string& name) {
    return std::string(GLYPHMAZE_SOURCE_DIR) + "/tests/engine/data/" + name;
}
inline std::string goldenPath(const std::string& name) {
    return std::string(GLYPHMAZE_SOURCE_DIR) + "/tests/engine/golden/" + name + ".png";
}
inline std::string failurePath(const std::string& name) {
    std::string dir = std::string(GLYPHMAZE_BINARY_DIR) + "/golden-failures";
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}
/// The test font's name inside resourceRoot().
inline const char* fontPath() {
    return "DejaVuSans.ttf";
}

/// A resource folder in the build tree holding the fixtures of tests/engine/data and the test font
/// (FileUtils only reads below its resource root).
inline std::string resourceRoot() {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(GLYPHMAZE_BINARY_DIR) / "render-test-res";
    fs::create_directories(dir);
    // Test processes run in parallel: each file is copied aside and renamed into place, so a reader
    // never sees half a file.
    auto place = [&](const fs::path& from) {
        fs::path to = dir / from.filename();
        std::error_code ec;
        if (fs::exists(to, ec) && fs::file_size(to, ec) == fs::file_size(from, ec)) return;
        fs::path tmp = to;
        tmp += ".tmp" + std::to_string(::getpid());
        fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
        fs::rename(tmp, to, ec);
    };
    for (const auto& e : fs::directory_iterator(dataPath("")))
        if (e.is_regular_file()) place(e.path());
    place("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return dir.string() + "/";
}

inline engine::Image frameImage(const engine::Renderer& r) {
    const size_t n = static_cast<size_t>(r.frameWidth()) * r.frameHeight() * 4;
    engine::Image img;
    img.initWithRawData(std::vector<uint8_t>(r.pixels(), r.pixels() + n), r.frameWidth(), r.frameHeight(),
                        true);
    return img;
}

/// Premultiplied RGBA of frame pixel (x, y), x from the left, y from the TOP row.
struct Px {
    int r, g, b, a;
};
inline Px pixelAt(const engine::Renderer& r, int x, int y) {
    const uint8_t* p = r.pixels() + (static_cast<size_t>(y) * r.frameWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline ::testing::AssertionResult compareWithGolden(const std::string& name, const engine::Renderer& r,
                                                    int tolerance = 3, int maxBadPixels = 0) {
    engine::Image actual = frameImage(r);
    const char* update = std::getenv("GLYPHMAZE_UPDATE_GOLDEN");
    const bool updating = update && std::string(update) == "1";
    engine::Image golden;
    if (!std::filesystem::exists(goldenPath(name)) || !golden.initWithImageFile(goldenPath(name))) {
        if (updating) {
            actual.saveToFile(goldenPath(name));
            return ::testing::AssertionSuccess() << "golden written";
        }
        actual.saveToFile(failurePath(name + ".actual.png"));
        return ::testing::AssertionFailure() << "no golden image " << goldenPath(name);
    }
    if (golden.getWidth() != actual.getWidth() || golden.getHeight() != actual.getHeight()) {
        actual.saveToFile(failurePath(name + ".actual.png"));
        return ::testing::AssertionFailure()
               << "size " << actual.getWidth() << "x" << actual.getHeight() << " differs from golden "
               << golden.getWidth() << "x" << golden.getHeight();
    }
    // The golden PNG holds straight alpha; compare in that form.
    std::vector<uint8_t> straight = actual.encodePNG();
    engine::Image actualStraight;
    actualStraight.initWithImageData(straight.data(), straight.size());
    const uint8_t* a = actualStraight.getData();
    const uint8_t* g = golden.getData();
    const size_t n = static_cast<size_t>(golden.getWidth()) * golden.getHeight();
    std::vector<uint8_t> diff(n * 4);
    int bad = 0, worst = 0;
    for (size_t i = 0; i < n; ++i) {
        int d = 0;
        for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(a[i * 4 + c]) - int(g[i * 4 + c])));
        worst = std::max(worst, d);
        if (d > tolerance) {
            ++bad;
            diff[i * 4] = 255, diff[i * 4 + 1] = 0, diff[i * 4 + 2] = 0;
        } else {
            for (int c = 0; c < 3; ++c) diff[i * 4 + c] = static_cast<uint8_t>(a[i * 4 + c] / 4);
        }
        diff[i * 4 + 3] = 255;
    }
    if (bad <= maxBadPixels) return ::testing::AssertionSuccess();
    if (updating) {
        actual.saveToFile(goldenPath(name));
        return ::testing::AssertionSuccess() << "golden rewritten";
    }
    actual.saveToFile(failurePath(name + ".actual.png"));
    engine::Image diffImage;
    diffImage.initWithRawData(std::move(diff), golden.getWidth(), golden.getHeight());
    diffImage.saveToFile(failurePath(name + ".diff.png"));
    return ::testing::AssertionFailure() << bad << " pixels differ from golden " << name << " (worst "
                                         << worst << "); actual and diff written to " << failurePath("");
}

}  // namespace rendertest
