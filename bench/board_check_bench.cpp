// The check the game runs after each found word (BoardCheck: can the board still be finished?), on the
// largest boards, 8 x 8, of the chapter file. Goal: every check under 5 ms on one core.
//
// The positions are those a player reaches with one more word found: along a solving order of each level,
// every path of every word left is taken once, and the position it leaves is kept, sorted by what a search
// without a budget says of it: still finishable (Arg 0) or stranded (Arg 1). Each iteration checks every
// position of its kind; `mean_ms` and `max_ms` are per check, `unknown` counts the checks that ran out
// of budget (they say nothing to the player).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/board/BoardCheck.h"
#include "game/core/BoardSolver.h"
#include "game/core/LevelCodec.h"

namespace {

constexpr size_t kLevels = 60;        // 8 x 8 levels taken, from the first
constexpr size_t kPathsPerWord = 16;  // paths of each word tried at each step
constexpr int kSteps = 4;             // words found along the solving order before the last position

struct Position {
    BoardSolver::State state;
    std::vector<std::string> words;
};

struct Positions {
    std::vector<Position> finishable, stranded;
};

const Positions& positions() {
    static const Positions all = [] {
        Positions out;
        std::ifstream in(std::string(GLYPHMAZE_SOURCE_DIR) + "/content/levels/_glyphmaze2.txt");
        std::stringstream text;
        text << in.rdbuf();
        size_t taken = 0;
        for (const DataLevel& level : LevelCodec::parseFile(text.str())) {
            if (level.letters.size() != 64 || taken++ >= kLevels) continue;
            BoardSolver full;
            BoardSolver::State state = BoardSolver::State::fromLetters(level.letters);
            std::vector<std::string> words = level.wordFinds;
            for (int step = 0; step < kSteps && words.size() > 1; ++step) {
                for (size_t w = 0; w < words.size(); ++w) {
                    std::vector<std::string> rest = words;
                    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(w));
                    for (const std::vector<int>& path :
                         BoardSolver::findPaths(state, words[w], kPathsPerWord)) {
                        Position p{state, rest};
                        p.state.remove(path);
                        const BoardSolver::Verdict v = full.solve(p.state, p.words).verdict;
                        if (v == BoardSolver::Verdict::Solved) out.finishable.push_back(std::move(p));
                        if (v == BoardSolver::Verdict::Unsolvable) out.stranded.push_back(std::move(p));
                    }
                }
                std::optional<BoardSolver::Move> move = full.nextMove(state, words);
                if (!move) break;
                state.remove(move->path);
                words.erase(words.begin() + static_cast<std::ptrdiff_t>(move->wordIndex));
            }
        }
        return out;
    }();
    return all;
}

void BM_CheckAfterAWord8x8(benchmark::State& state) {
    const std::vector<Position>& set = state.range(0) == 0 ? positions().finishable : positions().stranded;
    if (set.empty()) {
        state.SkipWithError("no 8 x 8 positions (no chapter file?)");
        return;
    }
    const BoardCheck::Verdict expected =
        state.range(0) == 0 ? BoardCheck::Verdict::CanFinish : BoardCheck::Verdict::Stuck;
    double maxMs = 0, totalMs = 0;
    size_t checks = 0, unknown = 0, wrong = 0;
    for (auto _ : state) {
        for (const Position& p : set) {
            const auto start = std::chrono::steady_clock::now();
            const BoardCheck::Verdict v = BoardCheck::check(p.state, p.words);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize(v);
            maxMs = std::max(maxMs, ms);
            totalMs += ms;
            ++checks;
            unknown += v == BoardCheck::Verdict::Unknown;
            wrong += v != expected && v != BoardCheck::Verdict::Unknown;
        }
    }
    if (wrong > 0) state.SkipWithError("a check contradicted the search without a budget");
    state.SetItemsProcessed(static_cast<int64_t>(checks));
    state.counters["positions"] = static_cast<double>(set.size());
    state.counters["mean_ms"] = totalMs / static_cast<double>(checks);
    state.counters["max_ms"] = maxMs;
    state.counters["unknown"] = static_cast<double>(unknown) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CheckAfterAWord8x8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
