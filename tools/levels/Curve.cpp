#include "tools/levels/Curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace levels {
namespace {

double lerpTable(const std::vector<std::pair<double, double>>& table, double x) {
    if (x <= table.front().first) return table.front().second;
    for (size_t i = 1; i < table.size(); ++i) {
        if (x <= table[i].first) {
            const auto& [x0, y0] = table[i - 1];
            const auto& [x1, y1] = table[i];
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
    }
    return table.back().second;
}

int sizeAt(int index) {
    const auto& counts = BoardSolver::supportedCounts();
    return counts[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(counts.size()) - 1))];
}

// Fills in word count and lengths for a board of `letters` whose words average about `averageLength`.
void shapeWords(LevelSpec& spec, double averageLength, int wordOffset, int maxLength) {
    const int n = spec.letters;
    spec.minLength = n <= 4 ? 2 : 3;
    spec.maxLength = std::min(n, maxLength);
    const int fewest = (n + spec.maxLength - 1) / spec.maxLength;
    const int most = n / spec.minLength;
    const int words = static_cast<int>(std::lround(n / averageLength)) + wordOffset;
    spec.words = std::clamp(words, fewest, most);
}

}  // namespace

double Curve::offlineBase(int level) {
    // Size index by level: 0 = 2 x 2 ... 12 = 8 x 8.
    static const std::vector<std::pair<double, double>> kBase = {
        {1, 0.0},   {6, 1.2},   {20, 2.0},   {50, 2.8},   {100, 3.6},   {200, 4.6},   {350, 5.6},
        {550, 6.6}, {800, 7.6}, {1100, 8.6}, {1500, 9.6}, {2000, 10.4}, {3000, 11.6},
    };
    return lerpTable(kBase, level);
}

LevelSpec Curve::offline(int level) {
    LevelSpec spec;
    // The first chapter teaches the swipe on the smallest boards.
    static const int kFirstChapter[5][2] = {{4, 1}, {4, 2}, {6, 2}, {4, 1}, {6, 2}};
    const double progress = std::clamp((level - 1) / 400.0, 0.0, 1.0);
    spec.style.straight = 0.9 - 0.6 * progress;
    spec.style.reading = 0.9 - 0.9 * progress;
    spec.maxClass = level <= 150 ? 10 : level <= 600 ? 20 : 35;
    // Words grow rarer all the way: the common band widens from the 2,000 most used words to 12,000, and
    // from level 600 on a share of each level comes from the band after it, up to the 20,000th.
    spec.commonRank = static_cast<int>(
        std::lround(lerpTable({{1, 2000}, {300, 4000}, {1000, 8000}, {3000, 12000}}, level)));
    spec.maxRank = level <= 600 ? spec.commonRank : 20000;
    if (level >= 1 && level <= 5) {
        spec.letters = kFirstChapter[level - 1][0];
        spec.words = kFirstChapter[level - 1][1];
        spec.minLength = spec.letters / spec.words;
        spec.maxLength = spec.minLength;
        return spec;
    }
    // Ten-level runs climb to a peak and end on a breather; every fiftieth level is a small one.
    static const double kRun[10] = {-0.6, -0.2, 0.2, 0.5, 0.1, 0.6, 0.9, 1.2, 1.5, -1.6};
    static const int kRunWords[10] = {0, 0, 0, 1, 0, 0, 1, 1, 1, -1};
    const int inRun = (level - 1) % 10;
    double index = offlineBase(level) + kRun[inRun];
    if (level % 50 == 0) index -= 3.0;
    const int top = static_cast<int>(BoardSolver::supportedCounts().size()) - 1;
    spec.letters = sizeAt(std::clamp(static_cast<int>(std::lround(index)), 0, top));
    const double averageLength =
        lerpTable({{1, 3.0}, {30, 3.6}, {100, 4.2}, {300, 4.9}, {700, 5.4}, {1500, 5.8}, {3000, 6.0}}, level);
    const int maxLength = level < 100 ? 6 : level < 300 ? 7 : level < 1000 ? 8 : 9;
    shapeWords(spec, averageLength, kRunWords[inRun], maxLength);
    if (level > 600) {
        const double share = lerpTable({{600, 0.05}, {3000, 0.25}}, level);
        spec.rareWords = static_cast<int>(std::floor(share * spec.words + 0.5));
    }
    return spec;
}

LevelSpec Curve::online(int index) {
    LevelSpec spec;
    const int day = index / 4;
    const int slot = index % 4;
    spec.style.straight = 0.4;
    spec.style.reading = 0.2;
    spec.maxClass = 20;
    spec.commonRank = 6000;
    spec.maxRank = 6000;
    // A day: small, medium, larger, big; the big board grows over the first months.
    static const std::vector<std::vector<int>> kSlots = {
        {4, 6, 6, 9, 9, 9, 12},
        {12, 16, 16, 20, 20},
        {20, 25, 25, 30},
        {30, 36, 42, 49, 56, 64},
    };
    std::vector<int> sizes = kSlots[static_cast<size_t>(slot)];
    if (slot == 3) {
        const size_t open = day < 15 ? 2 : day < 45 ? 4 : sizes.size();
        sizes.resize(open);
    }
    // Deterministic per puzzle, so changing one plan does not reshuffle the others.
    Rng pick(0x0D1E5EEDull + static_cast<uint64_t>(index) * 7919u);
    spec.letters = sizes[static_cast<size_t>(pick.below(static_cast<int>(sizes.size())))];
    const double averageLength = spec.letters <= 9 ? 3.2 : spec.letters <= 25 ? 4.3 : 5.2;
    shapeWords(spec, averageLength, pick.range(-1, 1), spec.letters <= 16 ? 6 : 8);
    if (spec.letters >= 36) {
        spec.maxClass = 35;
        spec.maxRank = 20000;
        spec.rareWords = 1;
    }
    return spec;
}

}  // namespace levels
