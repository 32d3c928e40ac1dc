// glyphmaze-levels: makes, checks and inspects the game's level files.
//
//   glyphmaze-levels generate --kind offline|online --count N --seed S --words DIR --blocklist FILE
//                             --out FILE [--avoid LEVELFILE]
//   glyphmaze-levels validate FILE...      check every line; exit 1 when any is bad
//   glyphmaze-levels solve FILE [LEVEL]    print an order and a path for each word of each (or one) level
//   glyphmaze-levels encode PLAIN OUT      plain level lines -> the game's single-line Base64
//   glyphmaze-levels decode FILE OUT       the game's Base64 -> plain level lines
//   glyphmaze-levels stats FILE            levels per board shape and per match band
//
// Exit status: 0 on success, 1 when a file is bad or a step fails, 2 on a bad command line.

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

using levels::LevelFile;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: glyphmaze-levels generate --kind offline|online --count N --seed S --words DIR\n"
                 "                                 --blocklist FILE --out FILE [--avoid LEVELFILE]\n"
                 "       glyphmaze-levels validate FILE...\n"
                 "       glyphmaze-levels solve FILE [LEVEL]\n"
                 "       glyphmaze-levels encode PLAIN OUT\n"
                 "       glyphmaze-levels decode FILE OUT\n"
                 "       glyphmaze-levels stats FILE [--dead-ends]\n");
    return 2;
}

bool readOrSay(const std::string& path, std::string& content) {
    std::string error;
    if (LevelFile::read(path, content, error)) return true;
    std::fprintf(stderr, "glyphmaze-levels: %s\n", error.c_str());
    return false;
}

bool writeOrSay(const std::string& path, const std::string& content) {
    std::string error;
    if (LevelFile::write(path, content, error)) return true;
    std::fprintf(stderr, "glyphmaze-levels: %s\n", error.c_str());
    return false;
}

bool parseInt(const std::string& text, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}

int generate(const std::vector<std::string>& args) {
    std::map<std::string, std::string> opts;
    for (size_t i = 0; i < args.size(); i += 2) {
        if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size()) return usage();
        opts[args[i].substr(2)] = args[i + 1];
    }
    for (const char* key : {"kind", "count", "seed", "words", "blocklist", "out"}) {
        if (!opts.count(key)) {
            std::fprintf(stderr, "glyphmaze-levels: generate needs --%s\n", key);
            return 2;
        }
    }
    const std::string kind = opts["kind"];
    long long count = 0, seed = 0;
    if ((kind != "offline" && kind != "online") || !parseInt(opts["count"], count) || count <= 0 ||
        !parseInt(opts["seed"], seed)) {
        return usage();
    }
    levels::WordPool pool;
    std::string error;
    if (!pool.load(opts["words"], {10, 20, 35}, opts["blocklist"], error)) {
        std::fprintf(stderr, "glyphmaze-levels: %s\n", error.c_str());
        return 1;
    }
    levels::Generator generator(pool, static_cast<uint64_t>(seed));
    if (opts.count("avoid")) {
        std::string content;
        if (!readOrSay(opts["avoid"], content)) return 1;
        LevelCodec::forEachLevel(content, [&generator](size_t, const DataLevel& level) {
            if (!level.wordFinds.empty()) generator.remember(level);  // a malformed line has no words
        });
    }
    std::vector<DataLevel> made;
    long deadEndLevels = 0;
    long long first = 1;  // for looking at one stretch of the curve; files always start at 1
    if (opts.count("first") && (!parseInt(opts["first"], first) || first <= 0)) return usage();
    const auto started = std::chrono::steady_clock::now();
    for (long long i = first - 1; i < first - 1 + count; ++i) {
        const levels::LevelSpec spec = kind == "offline" ? levels::Curve::offline(static_cast<int>(i + 1))
                                                         : levels::Curve::online(static_cast<int>(i));
        auto level = generator.make(spec, std::to_string(i + 1));
        if (!level) {
            std::fprintf(stderr, "glyphmaze-levels: could not make level %lld (%d letters, %d words)\n",
                         i + 1, spec.letters, spec.words);
            return 1;
        }
        if (generator.lastDeadEnds() != 0) ++deadEndLevels;
        made.push_back(*level);
        if (std::getenv("GLYPHMAZE_LEVELS_TRACE")) {
            std::fprintf(stderr, "%lld %d/%d dead %ld %.2fs\n", i + 1, spec.letters, spec.words,
                         generator.lastDeadEnds(),
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!writeOrSay(opts["out"], LevelFile::encode(made))) return 1;
    std::printf("wrote %zu levels to %s in %.1f s (%ld with dead ends or uncounted)\n", made.size(),
                opts["out"].c_str(), seconds, deadEndLevels);
    return 0;
}

int validate(const std::vector<std::string>& files) {
    if (files.empty()) return usage();
    bool allGood = true;
    BoardSolver solver;
    for (const auto& path : files) {
        std::string content;
        if (!readOrSay(path, content)) {
            allGood = false;
            continue;
        }
        int count = 0;
        const auto problems = LevelFile::validate(content, solver, &count);
        for (const auto& p : problems) {
            if (p.line == 0) {
                std::printf("%s: %s\n", path.c_str(), p.reason.c_str());
            } else {
                std::printf("%s:%d: level %d: %s\n", path.c_str(), p.line, p.level, p.reason.c_str());
            }
        }
        std::printf("%s: %d levels, %zu problem(s)\n", path.c_str(), count, problems.size());
        allGood = allGood && problems.empty();
    }
    return allGood ? 0 : 1;
}

int solve(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return usage();
    long long only = 0;
    if (args.size() == 2 && (!parseInt(args[1], only) || only <= 0)) return usage();
    std::string content;
    if (!readOrSay(args[0], content)) return 1;
    const auto lines = LevelCodec::decodeLines(content);
    BoardSolver solver;
    bool allSolved = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (only && static_cast<long long>(i + 1) != only) continue;
        DataLevel level;
        if (!LevelCodec::parseLine(lines[i], level)) {
            std::printf("level %zu: malformed line\n", i + 1);
            allSolved = false;
            continue;
        }
        const auto result = solver.solve(level);
        std::printf("level %zu: %s\n", i + 1, level.letters.c_str());
        if (result.verdict != BoardSolver::Verdict::Solved) {
            std::printf("  not solved (%s)\n",
                        result.verdict == BoardSolver::Verdict::Unsolvable ? "unsolvable" : "search gave up");
            allSolved = false;
            continue;
        }
        BoardSolver::State state = BoardSolver::State::fromLetters(level.letters);
        for (const auto& move : result.moves) {
            std::printf("  %-10s", move.word.c_str());
            for (int key : move.path) {
                int row = 0, col = 0;
                state.cellOf(key, row, col);
                std::printf(" (%d,%d)", row, col);
            }
            std::printf("\n");
            state.remove(move.path);
        }
    }
    if (only && static_cast<size_t>(only) > lines.size()) {
        std::fprintf(stderr, "glyphmaze-levels: the file has %zu levels\n", lines.size());
        return 1;
    }
    return allSolved ? 0 : 1;
}

// How forgiving the boards are: levels by number of moves that strand the rest.
std::string deadEndStats(const std::string& content) {
    BoardSolver solver(300'000);
    std::map<long, int> histogram;
    std::string worst;
    const auto lines = LevelCodec::decodeLines(content);
    for (size_t i = 0; i < lines.size(); ++i) {
        DataLevel level;
        if (!LevelCodec::parseLine(lines[i], level)) continue;
        const auto count = solver.countDeadEnds(level);
        const long n = count ? static_cast<long>(*count) : -1;
        ++histogram[n];
        if (n != 0 && worst.size() < 400) {
            char buf[48];
            std::snprintf(buf, sizeof buf, " %zu:%ld", i + 1, n);
            worst += buf;
        }
    }
    std::string out = "\nlevels by dead-end moves (-1: not counted within the budget):\n";
    for (const auto& [n, levels] : histogram) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "  %ld: %d\n", n, levels);
        out += buf;
    }
    out += "first levels with dead ends (level:moves):";
    out += worst;
    out += "\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "generate") return generate(args);
    if (command == "validate") return validate(args);
    if (command == "solve") return solve(args);
    if (command == "stats") {
        const bool deadEnds = args.size() == 2 && args[1] == "--dead-ends";
        if (args.size() != 1 && !deadEnds) return usage();
        std::string content;
        if (!readOrSay(args[0], content)) return 1;
        std::fputs(LevelFile::stats(content).c_str(), stdout);
        if (deadEnds) std::fputs(deadEndStats(content).c_str(), stdout);
        return 0;
    }
    if (command == "encode" || command == "decode") {
        if (args.size() != 2) return usage();
        std::string content;
        if (!readOrSay(args[0], content)) return 1;
        const std::string result =
            command == "encode" ? LevelCodec::base64_encode(content) : LevelCodec::base64_decode(content);
        return writeOrSay(args[1], result) ? 0 : 1;
    }
    std::fprintf(stderr, "glyphmaze-levels: unknown command \"%s\"\n", command.c_str());
    return usage();
}
