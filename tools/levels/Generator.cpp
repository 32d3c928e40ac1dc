#include "tools/levels/Generator.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/base/Log.h"

namespace levels {
namespace {

// Candidates handed out to the threads at a time: big enough to keep them busy, small enough not to
// try many more than the level needs.
constexpr int kBatch = 32;
// Boards the builder starts for one candidate, and new places it tries for each word.
constexpr int kBuilds = 4;
constexpr int kPlacements = 12;

uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    return x ^ (x >> 33);
}

}  // namespace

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
bool Generator::related(const std::string& a, const std::string& b) {
    const std::string& s = a.size() <= b.size() ? a : b;
    const std::string& l = a.size() <= b.size() ? b : a;
    if (l.compare(0, s.size(), s) == 0) return true;
    // "bake"/"baked", "try"/"tried": compare all but the last letter of the shorter word.
    return s.size() >= 4 && l.compare(0, s.size() - 1, s, 0, s.size() - 1) == 0 && l.size() <= s.size() + 2;
}

bool Generator::anagrams(const std::string& a, const std::string& b) {
    if (a == b || a.size() != b.size()) return false;
    std::string x = a, y = b;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

// The largest SCOWL list holds many words few players know ("daubs", "hobnob") and odd comparatives
// ("apter"); of it, take only plain inflections of a common word: "bunnies", "tossed", "zooming".
// Doubled-consonant forms are left out: they bring in rarities like "scumming". Only for pools without
// a frequency list, which judges that better.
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

std::optional<std::vector<int>> Generator::lengthsFor(const LevelSpec& spec, Rng& rng) const {
    const int n = spec.letters;
    const int k = spec.words;
    if (k <= 0 || k * spec.minLength > n || k * spec.maxLength < n) return std::nullopt;
    std::vector<int> lengths(static_cast<size_t>(k), spec.minLength);
    int rest = n - k * spec.minLength;
    while (rest > 0) {
        const int i = rng.below(k);
        if (lengths[static_cast<size_t>(i)] < spec.maxLength) {
            ++lengths[static_cast<size_t>(i)];
            --rest;
        }
    }
    return lengths;
}

std::optional<std::vector<std::string>> Generator::wordsFor(const LevelSpec& spec,
                                                            const std::vector<int>& lengths, Rng& rng) const {
    std::vector<std::string> words;
    const bool ranked = spec.maxRank > 0;
    const int commonClass = [&] {
        int best = 0;
        for (int c : pool_.classes()) {
            if (c < spec.maxClass) best = c;
        }
        return best;
    }();
    // Exactly `rareWords` words come from the rarer band, so levels of one stretch are alike.
    std::vector<char> rare(lengths.size(), 0);
    for (int i = 0; i < std::min<int>(spec.rareWords, static_cast<int>(lengths.size())); ++i)
        rare[static_cast<size_t>(i)] = 1;
    rng.shuffle(rare);
    for (size_t n = 0; n < lengths.size(); ++n) {
        const int length = lengths[n];
        const std::vector<std::string>* list = nullptr;
        const std::vector<int>* classes = nullptr;
        if (ranked) {
            list = &pool_.byRank(length, rare[n] ? spec.commonRank : 0,
                                 rare[n] ? spec.maxRank : spec.commonRank);
            if (list->empty()) list = &pool_.byRank(length, 0, spec.maxRank);
        } else {
            list = &pool_.byLength(length, spec.maxClass);
            classes = &pool_.classesByLength(length, spec.maxClass);
        }
        if (list->empty()) return std::nullopt;
        // Of a handful of random candidates take the least used, so words spread over the file.
        std::string best;
        int bestUses = 0;
        for (int tries = 0; tries < 40; ++tries) {
            const size_t pick = static_cast<size_t>(rng.below(static_cast<int>(list->size())));
            const std::string& w = (*list)[pick];
            if (classes && (*classes)[pick] > 20 && commonClass > 0 && !familiarForm(w)) continue;
            bool clash = false;
            for (const auto& other : words) clash = clash || related(w, other) || anagrams(w, other);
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

std::optional<Generator::Candidate> Generator::attempt(const LevelSpec& spec, const std::string& header,
                                                       uint64_t key) const {
    Rng rng(key);
    auto lengths = lengthsFor(spec, rng);
    if (!lengths) return std::nullopt;
    auto words = wordsFor(spec, *lengths, rng);
    if (!words || wordSets_.count(signature(*words))) return std::nullopt;
    const BoardSolver::Shape shape = BoardSolver::shapeFor(spec.letters);
    // Every reachable position must be live; the first dead one found rejects the board. Each word's
    // placement is judged at once, on the board as it stands when the earlier words are found: a dead
    // position there is one of the whole level's, and a new place for one word is cheaper than a new
    // board.
    BoardSolver solver(spec.maxPositions);
    const std::string filler(static_cast<size_t>(shape.rows * shape.cols), 'a');
    const LevelBuilder::Check live = [&](const std::vector<std::string>& columns, size_t firstWord) {
        std::string letters = filler;
        std::vector<BoardSolver::TilePlace> tiles;
        for (size_t c = 0; c < columns.size(); ++c) {
            for (size_t y = 0; y < columns[c].size(); ++y) {
                const int key = static_cast<int>(tiles.size());
                letters[static_cast<size_t>(key)] = columns[c][y];
                tiles.push_back({key, shape.rows - 1 - static_cast<int>(y), static_cast<int>(c)});
            }
        }
        const std::vector<std::string> left(words->begin() + static_cast<std::ptrdiff_t>(firstWord),
                                            words->end());
        const BoardSolver::Survey survey =
            solver.survey(BoardSolver::State::fromTiles(letters, tiles), left, true);
        return survey.complete && survey.deadPositions == 0;
    };
    auto letters =
        LevelBuilder::build(*words, shape.rows, shape.cols, spec.style, rng, kBuilds, live, kPlacements);
    if (!letters || boards_.count(*letters)) return std::nullopt;
    DataLevel level{header, *letters, *words};
    const BoardSolver::Survey survey = solver.survey(level, true);
    if (!survey.complete || survey.deadPositions != 0) return std::nullopt;
    return Candidate{std::move(level), survey.positions};
}

std::optional<DataLevel> Generator::make(const LevelSpec& spec, const std::string& header) {
    const uint64_t place = made_++;
    lastAttempts_ = 0;
    lastPositions_ = 0;
    if (!BoardSolver::isSupportedCount(spec.letters)) return std::nullopt;
    engine::QuietLog quiet;  // a walk cut off on a candidate is a rejection here, not a fault
    // The pool builds its lists on first use; build the ones this level draws from before the threads
    // share the pool.
    for (int length = spec.minLength; length <= spec.maxLength; ++length) {
        pool_.byRank(length, 0, spec.commonRank);
        pool_.byRank(length, spec.commonRank, spec.maxRank);
        pool_.byRank(length, 0, spec.maxRank);
        pool_.classesByLength(length, spec.maxClass);
    }
    for (int first = 0; first < spec.attempts; first += kBatch) {
        const int count = std::min(kBatch, spec.attempts - first);
        std::vector<std::optional<Candidate>> results(static_cast<size_t>(count));
        std::atomic<int> next{0};
        std::atomic<int> found{count};  // smallest passing index so far
        auto work = [&] {
            for (int i = next++; i < count; i = next++) {
                if (i > found.load()) break;  // a smaller one already passed
                const uint64_t key =
                    mix(seed_ ^ mix(place * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(first + i)));
                results[static_cast<size_t>(i)] = attempt(spec, header, key);
                if (results[static_cast<size_t>(i)]) {
                    int seen = found.load();
                    while (i < seen && !found.compare_exchange_weak(seen, i)) {
                    }
                }
            }
        };
        const int threads = std::min(threads_, count);
        if (threads <= 1) {
            work();
        } else {
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t) pool.emplace_back(work);
            for (auto& t : pool) t.join();
        }
        for (int i = 0; i < count; ++i) {
            if (!results[static_cast<size_t>(i)]) continue;
            lastAttempts_ = first + i + 1;
            lastPositions_ = results[static_cast<size_t>(i)]->positions;
            remember(results[static_cast<size_t>(i)]->level);
            return std::move(results[static_cast<size_t>(i)]->level);
        }
    }
    lastAttempts_ = spec.attempts;
    return std::nullopt;
}

}  // namespace levels
