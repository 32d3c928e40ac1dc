/*
 * Answers whether the remaining words can still all be found by running BoardSolver under a state
 * budget, in one call or in slices; both routes turn the solver's result into a verdict through
 * verdictOf().
 */
#include "game/board/BoardCheck.h"

namespace {

BoardCheck::Verdict verdictOf(BoardSolver::Verdict verdict) {
    switch (verdict) {
        case BoardSolver::Verdict::Solved:
            return BoardCheck::Verdict::CanFinish;
        case BoardSolver::Verdict::Unsolvable:
            return BoardCheck::Verdict::Stuck;
        // Neither result proves anything about the board, so both read as Unknown and not as
        // Stuck.
        case BoardSolver::Verdict::GaveUp:
        case BoardSolver::Verdict::Invalid:
            break;
    }
    return BoardCheck::Verdict::Unknown;
}

}  // namespace

BoardCheck::Verdict BoardCheck::check(const BoardSolver::State& position,
                                      const std::vector<std::string>& words, size_t budget) {
    // Nothing left to find counts as finished, without a search.
    if (words.empty()) return Verdict::CanFinish;
    BoardSolver solver(budget);
    return verdictOf(solver.solve(position, words).verdict);
}

BoardCheck::BoardCheck(const BoardSolver::State& position, const std::vector<std::string>& words,
                       size_t budget)
    : search_(position, words, budget) {}

bool BoardCheck::step(size_t states) {
    return search_.step(states);
}

BoardCheck::Verdict BoardCheck::verdict() const {
    return search_.done() ? verdictOf(search_.verdict()) : Verdict::Unknown;
}
