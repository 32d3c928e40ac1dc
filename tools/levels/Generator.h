#pragma once
// Makes whole levels: picks words for a plan, builds the board with LevelBuilder, proves with the game's
// solver that no position reachable from the start is dead (whatever word the player finds, along
// whichever path, in whichever order, the board can still be finished) and keeps the file varied (no
// board or word set twice, words spread over the levels).
//
// Each level tries candidate boards until one passes. Candidate j of a level draws from its own random
// sequence, seeded by the generator's seed, the level's place in the run and j, and reads the
// generator's state only as the previous levels left it; the level takes the passing candidate with
// the smallest j. So several threads can try candidates at once and the output is the same whatever
// their number.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/core/BoardSolver.h"
#include "game/core/DataLevel.h"
#include "tools/levels/LevelBuilder.h"
#include "tools/levels/Rng.h"
#include "tools/levels/WordPool.h"

namespace levels {

/// What one level should look like.
struct LevelSpec {
    int letters = 4;    ///< a supported letter count (BoardSolver::isSupportedCount)
    int words = 1;      ///< number of hidden words
    int minLength = 2;  ///< shortest word
    int maxLength = 4;  ///< longest word
    int maxClass = 10;  ///< largest SCOWL size class words may come from (when no ranks are given)
    /// Words come from the `commonRank` most used words of the frequency list, except `rareWords` of
    /// them, which come from the ranks after it up to `maxRank`. 0: by size class only (no list loaded).
    int commonRank = 0;
    int maxRank = 0;
    int rareWords = 0;
    PathStyle style;
    /// Candidate boards tried before the level is given up.
    int attempts = 20000;
    /// Largest number of positions a board may have; bigger boards are refused so that checking the
    /// file stays quick.
    size_t maxPositions = 60'000;
};

class Generator {
  public:
    Generator(const WordPool& pool, uint64_t seed) : pool_(pool), seed_(seed) {}

    /// Threads that try candidates at once (1 by default). Changes only the speed.
    void setThreads(int threads) { threads_ = threads < 1 ? 1 : threads; }

    /// One level meeting `spec` with the given header, or nothing (the pool cannot meet it, or no
    /// candidate passed within spec.attempts).
    std::optional<DataLevel> make(const LevelSpec& spec, const std::string& header);

    /// Marks a level's board and word set as taken, so make() never repeats them (e.g. the other file).
    void remember(const DataLevel& level);

    /// Candidates the last make() tried, the passing one included.
    int lastAttempts() const { return lastAttempts_; }
    /// Positions of the last level made (every position reachable from its start).
    size_t lastPositions() const { return lastPositions_; }

    /// How often a word has been used so far.
    int uses(const std::string& word) const;

    /// True when two words read as one family in a level ("play", "played", "try", "tried").
    static bool related(const std::string& a, const std::string& b);
    /// True when two different words have the same letters ("team", "mate").
    static bool anagrams(const std::string& a, const std::string& b);

  private:
    struct Candidate {
        DataLevel level;
        size_t positions = 0;
    };
    std::optional<Candidate> attempt(const LevelSpec& spec, const std::string& header, uint64_t key) const;
    std::optional<std::vector<int>> lengthsFor(const LevelSpec& spec, Rng& rng) const;
    std::optional<std::vector<std::string>> wordsFor(const LevelSpec& spec, const std::vector<int>& lengths,
                                                     Rng& rng) const;
    bool familiarForm(const std::string& word) const;
    static std::string signature(const std::vector<std::string>& words);

    const WordPool& pool_;
    uint64_t seed_;
    int threads_ = 1;
    uint64_t made_ = 0;  // make() calls so far: the level's place in the run
    std::unordered_map<std::string, int> uses_;
    std::unordered_set<std::string> boards_;
    std::unordered_set<std::string> wordSets_;
    int lastAttempts_ = 0;
    size_t lastPositions_ = 0;
};

}  // namespace levels
