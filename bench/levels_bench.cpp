// Level data speed: the whole chapter file validated with every reachable position searched (goal: under
// 10 s on one core), the 8 x 8 boards searched alone, one 6 x 6 level generated (goal: under 50 ms
// median), and the chapter file decoded and parsed.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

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

// The word lists as the tool reads them, from the repository's root.
bool loadPool(levels::WordPool& pool, std::string& error) {
    const std::string root = std::string(GLYPHMAZE_SOURCE_DIR) + "/";
    levels::WordSources sources;
    for (std::string* path :
         {&sources.blocklist, &sources.sensitive, &sources.frequencies, &sources.profanity})
        *path = root + *path;
    return pool.load(sources, error);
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
    if (!loadPool(pool, error)) {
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

// 100 levels of every board shape, each planned as the chapter curve plans the levels of that shape
// (the curve's first 100 plans of the shape, repeated when it has fewer). One pass; counters give the
// milliseconds per shape ("ms_<letters>") and the levels made.
void BM_Generate100PerShape(benchmark::State& state) {
    levels::WordPool pool;
    std::string error;
    if (!loadPool(pool, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::map<int, std::vector<levels::LevelSpec>> byShape;
    for (int level = 1; level <= 3000; ++level) {
        levels::LevelSpec spec = levels::Curve::offline(level);
        if (byShape[spec.letters].size() < 100) byShape[spec.letters].push_back(spec);
    }
    for (auto _ : state) {
        int made = 0;
        for (auto& [letters, specs] : byShape) {
            levels::Generator generator(pool, 42);
            const auto t0 = std::chrono::steady_clock::now();
            int shapeMade = 0;
            for (int i = 0; i < 100; ++i)
                shapeMade += generator.make(specs[static_cast<size_t>(i) % specs.size()], "b").has_value();
            state.counters["ms_" + std::to_string(letters)] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            state.counters["made_" + std::to_string(letters)] = shapeMade;
            made += shapeMade;
        }
        state.counters["made"] = made;
    }
}
BENCHMARK(BM_Generate100PerShape)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every reachable position of each 8 x 8 chapter level searched, as validate does (the check that no
// position is dead). Counters: levels searched and positions per level.
void BM_SurveyLargestBoards(benchmark::State& state) {
    const std::string& content = offlineContent();
    std::vector<DataLevel> largest;
    LevelCodec::forEachLevel(content, [&](size_t, const DataLevel& level) {
        if (level.letters.size() == 64) largest.push_back(level);
    });
    if (largest.empty()) {
        state.SkipWithError("no 8 x 8 chapter level");
        return;
    }
    size_t positions = 0;
    for (auto _ : state) {
        positions = 0;
        BoardSolver solver;
        for (const DataLevel& level : largest) {
            const auto survey = solver.survey(level);
            if (!survey.complete || survey.deadPositions) state.SkipWithError("a board has dead positions");
            positions += survey.positions;
        }
    }
    state.counters["levels"] = static_cast<double>(largest.size());
    state.counters["positions/level"] = static_cast<double>(positions) / static_cast<double>(largest.size());
}
BENCHMARK(BM_SurveyLargestBoards)->Unit(benchmark::kMillisecond);

// What the game does at start-up with stored level 1: the whole chapter file decoded into lines, then
// only lines 0 to 30 parsed (the later ones are parsed when play reaches them).
void BM_StartupLines(benchmark::State& state) {
    const std::string& content = offlineContent();
    for (auto _ : state) {
        const std::vector<std::string> lines = LevelCodec::decodeLines(content);
        for (size_t n = 0; n < lines.size() && n <= 30; ++n) {
            DataLevel level;
            LevelCodec::parseLine(lines[n], level);
            benchmark::DoNotOptimize(level);
        }
    }
}
BENCHMARK(BM_StartupLines)->Unit(benchmark::kMillisecond);

// The same work against coreutils' `base64 -d` in the same run. The chapter file is small enough for
// process start to dominate a subprocess, so both sides also run on the file's decoded text repeated
// 64 times and encoded again (about 25 MB): there the subprocess time is mostly decoding.
const std::string& bigContent() {
    static const std::string big = [] {
        const std::string text = LevelCodec::base64_decode(offlineContent());
        std::string repeated;
        for (int i = 0; i < 64; ++i) repeated += text;
        return LevelCodec::base64_encode(repeated);
    }();
    return big;
}

std::string writeTemp(const std::string& content) {
    char path[] = "/tmp/glyphmaze-levels-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    std::FILE* f = fdopen(fd, "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return path;
}

void BM_DecodeAndParse(benchmark::State& state) {
    const std::string& content = state.range(0) ? bigContent() : offlineContent();
    size_t parsed = 0;
    for (auto _ : state) {
        for (const auto& line : LevelCodec::decodeLines(content)) {
            DataLevel level;
            parsed += LevelCodec::parseLine(line, level);
            benchmark::DoNotOptimize(level);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
}
BENCHMARK(BM_DecodeAndParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same records in one pass (LevelCodec::parseFile): no line list, the records built straight from
// the decoded text. The records' destruction is part of each iteration, as above.
void BM_ParseFile(benchmark::State& state) {
    const std::string& content = state.range(0) ? bigContent() : offlineContent();
    size_t parsed = 0;
    for (auto _ : state) {
        const std::vector<DataLevel> levels = LevelCodec::parseFile(content);
        for (const DataLevel& level : levels) parsed += !level.wordFinds.empty();
        benchmark::DoNotOptimize(levels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
    state.counters["levels/iter"] = static_cast<double>(parsed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParseFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same records visited one after another (LevelCodec::forEachLevel): one record parsed into again and
// again, as the old line-by-line loop above dropped each record after parsing it.
void BM_ForEachLevel(benchmark::State& state) {
    const std::string& content = state.range(0) ? bigContent() : offlineContent();
    size_t parsed = 0;
    for (auto _ : state) {
        LevelCodec::forEachLevel(content, [&parsed](size_t, const DataLevel& level) {
            benchmark::DoNotOptimize(&level);
            parsed += !level.wordFinds.empty();
        });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
    state.counters["levels/iter"] = static_cast<double>(parsed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ForEachLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeOnly(benchmark::State& state) {
    const std::string& content = state.range(0) ? bigContent() : offlineContent();
    for (auto _ : state) benchmark::DoNotOptimize(LevelCodec::base64_decode(content));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
}
BENCHMARK(BM_DecodeOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoreutilsBase64(benchmark::State& state) {
    const std::string& content = state.range(0) ? bigContent() : offlineContent();
    const std::string path = writeTemp(content);
    const std::string command = "base64 -d " + path + " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("base64 -d failed");
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
}
// std::system adds a shell; BM_ShellOnly measures that overhead alone for subtraction.
BENCHMARK(BM_CoreutilsBase64)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShellOnly(benchmark::State& state) {
    for (auto _ : state) {
        if (std::system("true") != 0) state.SkipWithError("sh failed");
    }
}
BENCHMARK(BM_ShellOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
