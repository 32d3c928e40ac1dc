// Level data speed: the whole chapter file validated (goal: under 10 s on one core), one 6 x 6 level
// generated (goal: under 50 ms median), and the chapter file decoded and parsed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "game/core/BoardSolver.h"
#include "game/core/LevelCodec.h"
#include "tools/levels/Curve.h"
#include "tools/levels/Generator.h"
#include "tools/levels/LevelFile.h"
#include "tools/levels/WordPool.h"

namespace {

const std::string kOfflineFile = std::string(GLYPHMAZE_SOURCE_DIR) + "/content/levels/_glyphmaze2.txt";

const std::string& offlineContent() {
    static const std::string content = [] {
        std::string text, error;
        if (!levels::LevelFile::read(kOfflineFile, text, error)) std::fprintf(stderr, "%s\n", error.c_str());
        return text;
    }();
    return content;
}

void BM_ValidateOfflineFile(benchmark::State& state) {
    const std::string& content = offlineContent();
    if (content.empty()) {
        state.SkipWithError("no chapter level file");
        return;
    }
    int levels = 0;
    for (auto _ : state) {
        BoardSolver solver;
        const auto problems = levels::LevelFile::validate(content, solver, &levels);
        benchmark::DoNotOptimize(problems.data());
        if (!problems.empty()) state.SkipWithError("the chapter level file has problems");
    }
    state.counters["levels"] = levels;
}
BENCHMARK(BM_ValidateOfflineFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Generate6x6(benchmark::State& state) {
    levels::WordPool pool;
    std::string error;
    if (!pool.load("/usr/share/dict/scowl", {10, 20, 35},
                   std::string(GLYPHMAZE_SOURCE_DIR) + "/content/levels/blocklist.txt", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    levels::Generator generator(pool, 42);
    // A 6 x 6 chapter level as the curve plans one in its middle stretch.
    levels::LevelSpec spec = levels::Curve::offline(560);
    spec.letters = 36;
    spec.words = 7;
    spec.minLength = 3;
    spec.maxLength = 8;
    int made = 0;
    for (auto _ : state) {
        auto level = generator.make(spec, "b");
        made += level.has_value();
        benchmark::DoNotOptimize(level);
    }
    state.counters["made"] = made;
}
BENCHMARK(BM_Generate6x6)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DecodeAndParseOfflineFile(benchmark::State& state) {
    const std::string& content = offlineContent();
    if (content.empty()) {
        state.SkipWithError("no chapter level file");
        return;
    }
    size_t parsed = 0;
    for (auto _ : state) {
        for (const auto& line : LevelCodec::decodeLines(content)) {
            DataLevel level;
            parsed += LevelCodec::parseLine(line, level);
            benchmark::DoNotOptimize(level);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
    state.counters["levels/iter"] = static_cast<double>(parsed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecodeAndParseOfflineFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
