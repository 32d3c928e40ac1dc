#include "tools/levels/Generator.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace levels {

int Generator::uses(const std::string& word) const {
    auto it = uses_.find(word);
    return it == uses_.end() ? 0 : it->second;
}

std::string Generator::signature(const std::vector<std::string>& words) {
    std::vector<std::string> sorted = words;
    std::sort(sorted.begin(), sorted.end());
    std::string sig;
    for (const auto& w : sorted) sig += w + ",";
    return sig;
}

void Generator::remember(const DataLevel& level) {
    boards_.insert(level.letters);
    wordSets_.insert(signature(level.wordFinds));
    for (const auto& w : level.wordFinds) ++uses_[w];
}

// Words of one family in one level read as a repeat ("play", "played"): neither may start the other.
bool Generator::related(const std::string& a, const std::string& b) const {
    const std::string& s = a.size() <= b.size() ? a : b;
    const std::string& l = a.size() <= b.size() ? b : a;
    if (l.compare(0, s.size(), s) == 0) return true;
    // "bake"/"baked", "try"/"tried": compare all but the last letter of the shorter word.
    return s.size() >= 4 && l.compare(0, s.size() - 1, s, 0, s.size() - 1) == 0 && l.size() <= s.size() + 2;
}

// The largest list holds many words few players know ("daubs", "hobnob") and odd comparatives
// ("apter"); of it, take only plain inflections of a common word: "bunnies", "tossed", "zooming".
// Doubled-consonant forms are left out: they bring in rarities like "scumming".
bool Generator::familiarForm(const std::string& w) const {
    auto common = [&](const std::string& base) {
        const int c = pool_.classOf(base);
        return c > 0 && c <= 20;
    };
    auto endsWith = [&](const std::string& e) {
        return w.size() > e.size() + 1 && w.compare(w.size() - e.size(), e.size(), e) == 0;
    };
    auto stem = [&](size_t cut) { return w.substr(0, w.size() - cut); };
    if (endsWith("ies") || endsWith("ied")) return common(stem(3) + "y");
    if (endsWith("ing")) {
        const std::string b = stem(3);
        return common(b) || common(b + "e");
    }
    if (endsWith("ed")) {
        const std::string b = stem(2);
        return common(b) || common(stem(1));
    }
    if (endsWith("es") && common(stem(2))) return true;
    if (endsWith("s")) return common(stem(1));
    return false;
}

std::optional<std::vector<int>> Generator::lengthsFor(const LevelSpec& spec) {
    const int n = spec.letters;
    const int k = spec.words;
    if (k <= 0 || k * spec.minLength > n || k * spec.maxLength < n) return std::nullopt;
    std::vector<int> lengths(static_cast<size_t>(k), spec.minLength);
    int rest = n - k * spec.minLength;
    while (rest > 0) {
        const int i = rng_.below(k);
        if (lengths[static_cast<size_t>(i)] < spec.maxLength) {
            ++lengths[static_cast<size_t>(i)];
            --rest;
        }
    }
    return lengths;
}

std::optional<std::vector<std::string>> Generator::wordsFor(const LevelSpec& spec,
                                                            const std::vector<int>& lengths) {
    std::vector<std::string> words;
    const int commonClass = [&] {
        int best = 0;
        for (int c : pool_.classes()) {
            if (c < spec.maxClass) best = c;
        }
        return best;
    }();
    for (int length : lengths) {
        // With a rare share, most words come from the classes below the largest one.
        const bool mixed = spec.rareShare > 0 && commonClass > 0;
        const bool rare = mixed && rng_.chance(spec.rareShare);
        const int listClass = mixed && !rare ? commonClass : spec.maxClass;
        const auto& list = pool_.byLength(length, listClass);
        const auto& classes = pool_.classesByLength(length, listClass);
        if (list.empty()) return std::nullopt;
        // Of a handful of random candidates take the least used, so words spread over the file.
        std::string best;
        int bestUses = 0;
        for (int tries = 0; tries < 40; ++tries) {
            const size_t pick = static_cast<size_t>(rng_.below(static_cast<int>(list.size())));
            const std::string& w = list[pick];
            const int wordClass = classes[pick];
            if (rare && wordClass < spec.maxClass && tries < 30) continue;
            if (wordClass > 20 && !familiarForm(w)) continue;
            bool clash = false;
            for (const auto& other : words) clash = clash || related(w, other);
            if (clash) continue;
            const int u = uses(w);
            if (best.empty() || u < bestUses) {
                best = w;
                bestUses = u;
            }
            if (tries >= 12 && !best.empty()) break;
        }
        if (best.empty()) return std::nullopt;
        words.push_back(best);
    }
    return words;
}

std::optional<DataLevel> Generator::make(const LevelSpec& spec, const std::string& header) {
    if (!BoardSolver::isSupportedCount(spec.letters)) return std::nullopt;
    engine::LogCapture quiet;  // a count that runs out of budget is an answer here, not a fault
    const BoardSolver::Shape shape = BoardSolver::shapeFor(spec.letters);
    // Counting dead ends over every reachable position is cheap on small boards only; big boards are
    // judged along the list order, which is the order the game nudges the player to follow.
    const bool everywhere = spec.letters <= 30;
    BoardSolver solver(everywhere ? 200'000 : 40'000);
    std::optional<DataLevel> best;
    long bestDeadEnds = -1;
    for (int attempt = 0; attempt < std::max(1, spec.attempts); ++attempt) {
        auto lengths = lengthsFor(spec);
        if (!lengths) return std::nullopt;
        auto words = wordsFor(spec, *lengths);
        if (!words) continue;
        const std::string sig = signature(*words);
        if (wordSets_.count(sig)) continue;
        auto letters = LevelBuilder::build(*words, shape.rows, shape.cols, spec.style, rng_);
        if (!letters || boards_.count(*letters)) continue;
        DataLevel level{header, *letters, *words};
        // Built to be solvable in list order; the game's own solver must agree.
        if (solver.solve(level).verdict != BoardSolver::Verdict::Solved) continue;
        long deadEnds = -1;
        if (spec.maxDeadEnds >= 0) {
            auto counted = everywhere ? solver.countDeadEnds(level) : solver.countListOrderDeadEnds(level);
            deadEnds = counted ? static_cast<long>(*counted) : -1;
        }
        const bool better = !best || (deadEnds >= 0 && (bestDeadEnds < 0 || deadEnds < bestDeadEnds));
        if (better) {
            best = level;
            bestDeadEnds = deadEnds;
        }
        if (spec.maxDeadEnds < 0 || (deadEnds >= 0 && deadEnds <= spec.maxDeadEnds)) break;
    }
    if (!best) return std::nullopt;
    lastDeadEnds_ = bestDeadEnds;
    remember(*best);
    return best;
}

}  // namespace levels
