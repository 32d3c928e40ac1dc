#pragma once
// Whether a board in play can still be finished: the solver's search from the board as it stands, for the
// words still to find, within a budget of board states small enough to run between two frames (a few
// milliseconds on an 8 x 8 board; bench/board_check_bench measures it). A search that runs out of budget
// proves nothing either way.
//
// Where a whole check costs more than a frame can spare (the browser build on a slow phone), a BoardCheck
// object runs it in slices of a few states a frame: the same states in the same order, so the same
// verdict within the same budget, only some frames later.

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

    /// A check of `position` for `words` within `budget` board states in all, run by step().
    BoardCheck(const BoardSolver::State& position, const std::vector<std::string>& words,
               size_t budget = kBudget);

    /// Expands at most `states` more board states (at least one); true once the verdict is known.
    bool step(size_t states);
    bool done() const { return search_.done(); }
    /// The verdict once done(): the one check() gives for the same position, words and budget. Unknown
    /// before.
    Verdict verdict() const;
    /// Board states expanded so far.
    size_t statesVisited() const { return search_.statesVisited(); }

  private:
    BoardSolver::SlicedSolve search_;
};
