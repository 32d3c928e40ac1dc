#pragma once
// Builds a full letter board for a list of words so that the words can be found one after another in
// list order, each along a path of neighbouring tiles, with the tiles above falling after each word.
//
// The board is built backwards: starting from an empty grid, the last word to be found is placed first,
// then each earlier word is inserted into the columns below, between or above the tiles already there
// (in the board before that word is found, those tiles sit higher by the word's cells below them). The
// first word fills the grid. Removing a word's tiles and letting the rest fall undoes exactly one
// insertion, so the list order is a solution by construction.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/levels/Rng.h"

namespace levels {

struct PathStyle {
    /// 0 ... 1: how strongly a path keeps its direction (1: mostly straight lines).
    double straight = 0.3;
    /// 0 ... 1: how strongly a path reads left to right and top to bottom.
    double reading = 0.0;
};

class LevelBuilder {
  public:
    /// Judges a board under construction: `columns` holds each column's letters from the bottom up, and
    /// the words from `firstWord` on are on it (the position after the earlier words are found in list
    /// order). False rejects the last word's placement.
    using Check = std::function<bool(const std::vector<std::string>& columns, size_t firstWord)>;

    /// The board's letters (row by row from the top) for `words` in the order they are to be found, on a
    /// grid of rows x cols whose cells the words' letters fill exactly. Nothing when no board was found
    /// within `attempts` tries (or the letters do not fill the grid). With a `check`, each word's
    /// placement must pass it; a word is placed anew up to `placements` times before the try is given up.
    static std::optional<std::string> build(const std::vector<std::string>& words, int rows, int cols,
                                            const PathStyle& style, Rng& rng, int attempts = 60,
                                            const Check& check = nullptr, int placements = 8);
};

}  // namespace levels
