#pragma once
// Whether a board in play can still be finished: the solver's search from the board as it stands, for the
// words still to find, within a budget of board states small enough to run between two frames (a few
// milliseconds on an 8 x 8 board; bench/board_check_bench measures it). A search that runs out of budget
// proves nothing either way.

#include <cstddef>
#include <string>
#include <vector>

#include "game/core/BoardSolver.h"

class BoardCheck {
  public:
    /// Board states one check may expand.
    static constexpr size_t kBudget = 5000;

    enum class Verdict {
        CanFinish,  ///< some order and paths find every word
        Stuck,      ///< proved: the words can no longer all be found
        Unknown,    ///< the budget ran out, or the board cannot be searched
    };

    /// Checks `position` for `words` within `budget` board states.
    static Verdict check(const BoardSolver::State& position, const std::vector<std::string>& words,
                         size_t budget = kBudget);
};
