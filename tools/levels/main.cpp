// glyphmaze-levels: makes, checks and inspects the game's level files and the game's dictionary.
//
//   glyphmaze-levels generate --kind offline|online --count N --seed S --out FILE [--avoid LEVELFILE]
//                             [--first L] [--threads T] [LISTS]
//   glyphmaze-levels validate [LISTS] FILE...    check every line; exit 1 when any is bad
//   glyphmaze-levels dictionary --out FILE [--top N] [LISTS]   the words a player may swipe
//   glyphmaze-levels solve FILE [LEVEL]    print an order and a path for each word of each (or one) level
//   glyphmaze-levels encode PLAIN OUT      plain level lines -> the game's single-line Base64
//   glyphmaze-levels decode FILE OUT       the game's Base64 -> plain level lines
//   glyphmaze-levels stats FILE [--dead-ends] [LISTS]   levels per board shape and per match band
//
// LISTS: --words DIR (SCOWL), --blocklist FILE, --sensitive FILE, --frequencies FILE, --profanity FILE;
// the defaults are the paths from the repository's root (see WordSources).
//
// Exit status: 0 on success, 1 when a file is bad or a step fails, 2 on a bad command line.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/core/BoardSolver.h"
#include "game/core/LevelCodec.h"
#include "tools/levels/Curve.h"
#include "tools/levels/Dictionary.h"
#include "tools/levels/Generator.h"
#include "tools/levels/LevelFile.h"
#include "tools/levels/WordPool.h"

using levels::LevelFile;

namespace {

// Returns the exit status for a bad command line, so a command can end with `return usage();`.
int usage() {
    std::fprintf(
        stderr,
        "usage: glyphmaze-levels generate --kind offline|online --count N --seed S --out FILE\n"
        "                                 [--avoid LEVELFILE] [--first L] [--threads T] [LISTS]\n"
        "       glyphmaze-levels validate [LISTS] FILE...\n"
        "       glyphmaze-levels dictionary --out FILE [--top N] [LISTS]\n"
        "       glyphmaze-levels solve FILE [LEVEL]\n"
        "       glyphmaze-levels encode PLAIN OUT\n"
        "       glyphmaze-levels decode FILE OUT\n"
        "       glyphmaze-levels stats FILE [--dead-ends] [LISTS]\n"
        "LISTS: --words DIR --blocklist FILE --sensitive FILE --frequencies FILE --profanity FILE\n");
    return 2;
}

// Splits "--key value" pairs from the other arguments; flags without a value are named in `flags`.
bool parseOptions(const std::vector<std::string>& args, std::map<std::string, std::string>& opts,
                  std::vector<std::string>& rest, const std::set<std::string>& flags = {}) {
    // The argument after an option is taken as its value whatever it looks like, so "--seed -5"
    // works, and a repeated option keeps the last value. Unknown names are stored too; each
    // command looks up only the keys it knows.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) != 0) {
            rest.push_back(args[i]);
        } else if (flags.count(args[i].substr(2))) {
            opts[args[i].substr(2)] = "1";
        } else if (i + 1 < args.size()) {
            opts[args[i].substr(2)] = args[i + 1];
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// Starts from the defaults of WordSources and replaces just the paths given; the size classes and
// the number of common words cannot be set from the command line. On failure the reason is already
// on stderr, so callers only pick an exit status.
bool loadWords(const std::map<std::string, std::string>& opts, levels::WordPool& pool) {
    levels::WordSources sources;
    auto take = [&](const char* key, std::string& into) {
        if (auto it = opts.find(key); it != opts.end()) into = it->second;
    };
    take("words", sources.scowl);
    take("blocklist", sources.blocklist);
    take("sensitive", sources.sensitive);
    take("frequencies", sources.frequencies);
    take("profanity", sources.profanity);
    std::string error;
    if (pool.load(sources, error)) return true;
    std::fprintf(stderr, "glyphmaze-levels: %s\n", error.c_str());
    return false;
}

// Prints the reason on failure, so callers add no message of their own.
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

// Accepts the text only when strtoll stops at its end, so "12x" fails; an empty text needs the
// separate test because there the start is also the end. `out` is overwritten even on failure, and
// a number out of range comes back as the nearest limit of long long.
bool parseInt(const std::string& text, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}

// Makes the levels one by one in curve order and writes them only when all are done, so a level
// that cannot be made ends the run with status 1 and leaves the output file as it was.
int generate(const std::vector<std::string>& args) {
    std::map<std::string, std::string> opts;
    std::vector<std::string> rest;
    if (!parseOptions(args, opts, rest) || !rest.empty()) return usage();
    for (const char* key : {"kind", "count", "seed", "out"}) {
        if (!opts.count(key)) {
            std::fprintf(stderr, "glyphmaze-levels: generate needs --%s\n", key);
            return 2;
        }
    }
    const std::string kind = opts["kind"];
    long long count = 0, seed = 0, threads = 1;
    if ((kind != "offline" && kind != "online") || !parseInt(opts["count"], count) || count <= 0 ||
        !parseInt(opts["seed"], seed)) {
        return usage();
    }
    if (opts.count("threads") && (!parseInt(opts["threads"], threads) || threads <= 0)) return usage();
    levels::WordPool pool;
    if (!loadWords(opts, pool)) return 1;
    // A negative seed is allowed: the cast wraps it modulo 2^64, so -1 becomes the largest
    // uint64_t.
    levels::Generator generator(pool, static_cast<uint64_t>(seed));
    generator.setThreads(static_cast<int>(threads));
    // The levels to avoid must reach the generator before the first make(), or the early levels
    // would be made without them.
    if (opts.count("avoid")) {
        std::string content;
        if (!readOrSay(opts["avoid"], content)) return 1;
        LevelCodec::forEachLevel(content, [&generator](size_t, const DataLevel& level) {
            if (!level.wordFinds.empty()) generator.remember(level);  // a malformed line has no words
        });
    }
    std::vector<DataLevel> made;
    long long attempts = 0;
    long long first = 1;  // for looking at one stretch of the curve; files always start at 1
    if (opts.count("first") && (!parseInt(opts["first"], first) || first <= 0)) return usage();
    const auto started = std::chrono::steady_clock::now();
    // i counts from 0: the offline curve takes the level number from 1, the online curve the index
    // from 0, and the name is i + 1 in both. With --first 5 --count 3, i runs from 4 to 6, giving
    // offline(5) to offline(7) or online(4) to online(6), and the names "5" to "7".
    for (long long i = first - 1; i < first - 1 + count; ++i) {
        const levels::LevelSpec spec = kind == "offline" ? levels::Curve::offline(static_cast<int>(i + 1))
                                                         : levels::Curve::online(static_cast<int>(i));
        auto level = generator.make(spec, std::to_string(i + 1));
        if (!level) {
            std::fprintf(stderr, "glyphmaze-levels: could not make level %lld (%d letters, %d words)\n",
                         i + 1, spec.letters, spec.words);
            return 1;
        }
        attempts += generator.lastAttempts();
        made.push_back(*level);
        // Any value switches the trace on, even an empty one. The seconds shown run from the start
        // of the loop, not per level.
        if (std::getenv("GLYPHMAZE_LEVELS_TRACE")) {
            std::fprintf(stderr, "%lld %d/%d tries %d positions %zu %.2fs\n", i + 1, spec.letters, spec.words,
                         generator.lastAttempts(), generator.lastPositions(),
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!writeOrSay(opts["out"], LevelFile::encode(made))) return 1;
    // The percentage is levels made per board tried: 50 levels from 2000 boards print 2.50 %. The
    // test on `attempts` avoids a division by zero.
    std::printf("wrote %zu levels to %s in %.1f s (%lld candidate boards tried, %.2f %% accepted)\n",
                made.size(), opts["out"].c_str(), seconds, attempts,
                attempts ? 100.0 * static_cast<double>(made.size()) / static_cast<double>(attempts) : 0.0);
    return 0;
}

// Goes on to the next file after one fails, and returns 1 when any could not be read or has a
// problem. The pool and the solver are built once and serve all files.
int validate(const std::vector<std::string>& args) {
    std::map<std::string, std::string> opts;
    std::vector<std::string> files;
    if (!parseOptions(args, opts, files) || files.empty()) return usage();
    levels::WordPool pool;
    if (!loadWords(opts, pool)) return 1;
    bool allGood = true;
    BoardSolver solver;
    for (const auto& path : files) {
        std::string content;
        if (!readOrSay(path, content)) {
            allGood = false;
            continue;
        }
        int count = 0;
        std::vector<size_t> positions;
        const auto started = std::chrono::steady_clock::now();
        const auto problems = LevelFile::validate(content, solver, &count, &pool, &positions);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        for (const auto& p : problems) {
            if (p.line == 0) {
                std::printf("%s: %s\n", path.c_str(), p.reason.c_str());
            } else {
                std::printf("%s:%d: level %d: %s\n", path.c_str(), p.line, p.level, p.reason.c_str());
            }
        }
        // Positions searched per level, ten levels a line.
        size_t total = 0, most = 0, mostAt = 0;
        for (size_t i = 0; i < positions.size(); ++i) {
            // A new row opens at every tenth index and closes the row before it, except at the
            // first: i = 10 ends row one and starts "positions of levels 11-:". The newline after
            // the loop closes the last row.
            if (i % 10 == 0)
                std::printf("%s%s: positions of levels %zu-:", i ? "\n" : "", path.c_str(), i + 1);
            std::printf(" %zu", positions[i]);
            total += positions[i];
            // Strictly greater, so the first of several equal levels is named; mostAt counts from
            // 1 and stays 0 when nothing was searched.
            if (positions[i] > most) most = positions[i], mostAt = i + 1;
        }
        if (!positions.empty()) std::printf("\n");
        std::printf("%s: %d levels, %zu problem(s), %zu positions searched (most %zu, level %zu) in %.1f s\n",
                    path.c_str(), count, problems.size(), total, most, mostAt, seconds);
        allGood = allGood && problems.empty();
    }
    return allGood ? 0 : 1;
}

// The words a player may swipe that the game knows as real (see Dictionary).
int dictionary(const std::vector<std::string>& args) {
    std::map<std::string, std::string> opts;
    std::vector<std::string> rest;
    if (!parseOptions(args, opts, rest) || !rest.empty() || !opts.count("out")) return usage();
    long long top = levels::Dictionary::kTopWords;
    // The upper bound keeps the later casts to int exact.
    if (opts.count("top") && (!parseInt(opts["top"], top) || top <= 0 || top > 1'000'000)) return usage();
    levels::WordPool pool;
    if (!loadWords(opts, pool)) return 1;
    const std::string text = levels::Dictionary::text(pool, static_cast<int>(top));
    if (!writeOrSay(opts["out"], text)) return 1;
    // words() is called with the same `top` just to get the count for the message.
    std::printf("wrote %zu words (%zu bytes) to %s\n",
                levels::Dictionary::words(pool, static_cast<int>(top)).size(), text.size(),
                opts["out"].c_str());
    return 0;
}

// Solves each level, then replays the moves on a fresh board to turn their keys into cells. A
// malformed or unsolved level does not stop the run but makes the exit status 1.
int solve(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return usage();
    long long only = 0;
    // A value of 0 in `only` means every level, so a level number of 0 must be refused when given.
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
        // Unsolvable is a firm answer; any other verdict but Solved is reported as the search
        // giving up, which leaves open whether the level can be solved.
        if (result.verdict != BoardSolver::Verdict::Solved) {
            std::printf("  not solved (%s)\n",
                        result.verdict == BoardSolver::Verdict::Unsolvable ? "unsolvable" : "search gave up");
            allSolved = false;
            continue;
        }
        // Each move is printed against the board as it stands at that point, and its path is
        // removed only afterwards, so the next keys are looked up on what is left.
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
    // No line matched when the number is past the end, and allSolved is still true; without this
    // check, asking for level 50 of 40 would exit with 0.
    if (only && static_cast<size_t>(only) > lines.size()) {
        std::fprintf(stderr, "glyphmaze-levels: the file has %zu levels\n", lines.size());
        return 1;
    }
    return allSolved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    // With only a command given, argv + 2 equals argv + argc and the list is empty; a call with no
    // command was turned away above.
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "generate") return generate(args);
    if (command == "validate") return validate(args);
    if (command == "solve") return solve(args);
    if (command == "dictionary") return dictionary(args);
    if (command == "stats") {
        std::map<std::string, std::string> opts;
        std::vector<std::string> files;
        // Naming "dead-ends" as a flag keeps parseOptions() from taking a file name after it as
        // its value.
        if (!parseOptions(args, opts, files, {"dead-ends"}) || files.size() != 1) return usage();
        std::string content;
        if (!readOrSay(files[0], content)) return 1;
        levels::WordPool pool;
        // Word lists that cannot be read are no failure here: loadWords() has printed the reason,
        // and the statistics go on with a null pool instead of one that may be half filled.
        const bool haveWords = loadWords(opts, pool);
        std::fputs(LevelFile::stats(content, haveWords ? &pool : nullptr).c_str(), stdout);
        if (opts.count("dead-ends")) {
            BoardSolver solver(2'000'000);
            std::fputs(LevelFile::strandStats(content, solver).c_str(), stdout);
        }
        return 0;
    }
    if (command == "encode" || command == "decode") {
        if (args.size() != 2) return usage();
        std::string content;
        if (!readOrSay(args[0], content)) return 1;
        // Neither direction parses or checks the level lines at this point; validate does that.
        const std::string result =
            command == "encode" ? LevelCodec::base64_encode(content) : LevelCodec::base64_decode(content);
        return writeOrSay(args[1], result) ? 0 : 1;
    }
    std::fprintf(stderr, "glyphmaze-levels: unknown command \"%s\"\n", command.c_str());
    return usage();
}
