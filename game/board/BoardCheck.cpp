#include "game/board/BoardCheck.h"

BoardCheck::Verdict BoardCheck::check(const BoardSolver::State& position,
                                      const std::vector<std::string>& words, size_t budget) {
    if (words.empty()) return Verdict::CanFinish;
    BoardSolver solver(budget);
    switch (solver.solve(position, words).verdict) {
        case BoardSolver::Verdict::Solved:
            return Verdict::CanFinish;
        case BoardSolver::Verdict::Unsolvable:
            return Verdict::Stuck;
        case BoardSolver::Verdict::GaveUp:
        case BoardSolver::Verdict::Invalid:
            break;
    }
    return Verdict::Unknown;
}
