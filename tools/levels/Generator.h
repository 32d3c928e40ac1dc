#pragma once
// Makes whole levels: picks words for a plan, builds the board with LevelBuilder, proves it with the
// game's solver and keeps the file varied (no board or word set twice, words spread over the levels).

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
    int letters = 4;       ///< a supported letter count (BoardSolver::isSupportedCount)
    int words = 1;         ///< number of hidden words
    int minLength = 2;     ///< shortest word
    int maxLength = 4;     ///< longest word
    int maxClass = 10;     ///< largest SCOWL size class words may come from
    double rareShare = 0;  ///< share of words drawn from the largest class rather than the classes below it
    PathStyle style;
    /// Most dead ends (moves that strand the rest) the board may have; -1: any. Boards are retried to
    /// meet it, and the best one found is kept when none does.
    int maxDeadEnds = 0;
    /// Boards tried for the dead-end goal before the best one is kept.
    int attempts = 24;
};

class Generator {
  public:
    Generator(const WordPool& pool, uint64_t seed) : pool_(pool), rng_(seed) {}

    /// One level meeting `spec` with the given header, or nothing (the pool cannot meet it).
    std::optional<DataLevel> make(const LevelSpec& spec, const std::string& header);

    /// Marks a level's board and word set as taken, so make() never repeats them (e.g. the other file).
    void remember(const DataLevel& level);

    /// Dead ends of the last level made (-1 when they could not be counted within the budget).
    long lastDeadEnds() const { return lastDeadEnds_; }

    /// How often a word has been used so far.
    int uses(const std::string& word) const;

  private:
    std::optional<std::vector<int>> lengthsFor(const LevelSpec& spec);
    std::optional<std::vector<std::string>> wordsFor(const LevelSpec& spec, const std::vector<int>& lengths);
    bool related(const std::string& a, const std::string& b) const;
    bool familiarForm(const std::string& word) const;
    static std::string signature(const std::vector<std::string>& words);

    const WordPool& pool_;
    Rng rng_;
    std::unordered_map<std::string, int> uses_;
    std::unordered_set<std::string> boards_;
    std::unordered_set<std::string> wordSets_;
    long lastDeadEnds_ = 0;
};

}  // namespace levels
