#include "game/core/BoardSolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/LogCapture.h"
#include "game/board/BoardCheck.h"

namespace {

using Shape = BoardSolver::Shape;
using State = BoardSolver::State;
using Verdict = BoardSolver::Verdict;
using Keys = std::vector<int>;

std::string lettersOf(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s;
}

TEST(BoardSolverShape, LetterCountsToGrids) {
    struct Case {
        int letters;
        int rows, cols, hidden;
    };
    const Case cases[] = {
        {0, 0, 0, 0},  {1, 1, 1, 0},   {3, 1, 1, 2},  {4, 2, 2, 0},  {5, 2, 2, 1},  {6, 3, 2, 0},
        {9, 3, 3, 0},  {10, 3, 3, 1},  {12, 4, 3, 0}, {15, 3, 3, 6}, {16, 4, 4, 0}, {20, 5, 4, 0},
        {24, 4, 4, 8}, {25, 5, 5, 0},  {30, 6, 5, 0}, {36, 6, 6, 0}, {42, 7, 6, 0}, {49, 7, 7, 0},
        {56, 8, 7, 0}, {63, 7, 7, 14}, {64, 8, 8, 0},
    };
    for (const auto& c : cases) {
        const Shape s = BoardSolver::shapeFor(c.letters);
        EXPECT_EQ(s.rows, c.rows) << c.letters;
        EXPECT_EQ(s.cols, c.cols) << c.letters;
        EXPECT_EQ(s.hidden(), c.hidden) << c.letters;
        EXPECT_EQ(BoardSolver::isSupportedCount(c.letters), c.hidden == 0 && c.rows >= 2 && c.rows <= 8)
            << c.letters;
    }
}

TEST(BoardSolverShape, TilesStartRowByRow) {
    const State s = State::fromLetters("abcdef");  // 3 rows of 2
    EXPECT_EQ(s.toText(), "ab\ncd\nef\n");
    int row = -1, col = -1;
    ASSERT_TRUE(s.cellOf(5, row, col));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 1);
}

TEST(BoardSolverShape, TenthTileOfTenIsHiddenAndNeverUsed) {
    State s = State::fromLetters("abcdefghij");
    EXPECT_EQ(s.rows(), 3);
    EXPECT_EQ(s.cols(), 3);
    EXPECT_EQ(s.tileCount(), 9);
    int row = 0, col = 0;
    EXPECT_FALSE(s.cellOf(9, row, col));
    EXPECT_FALSE(BoardSolver::findPath(s, "gj").has_value());  // j sits below g, but out of play
    s.remove({0, 3, 6});                                       // empty column 0: nothing rises from row 3
    EXPECT_EQ(s.toText(), ".bc\n.ef\n.hi\n");
}

TEST(BoardSolverGravity, TilesAboveEmptiedCellsFallByTheEmptyCellsBelow) {
    State s = State::fromLetters("abcdefghijklmnop");  // 4 x 4
    s.remove({9, 13, 14});                             // j, n, o: two cells of column 1, one of column 2
    EXPECT_EQ(s.toText(),
              "a..d\n"
              "e.ch\n"
              "ibgl\n"
              "mfkp\n");
    int row = 0, col = 0;
    ASSERT_TRUE(s.cellOf(1, row, col));  // b fell two rows
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 1);
    s.remove({42, -1});  // unknown keys change nothing
    EXPECT_EQ(s.tileCount(), 13);
}

TEST(BoardSolverGravity, FromTilesMatchesTheBoardsOwnPlaces) {
    State played = State::fromLetters("abcdefghi");
    played.remove({4});
    const State rebuilt = State::fromTiles("abcdefghi", played.tiles());
    EXPECT_EQ(rebuilt.toText(), played.toText());
    EXPECT_EQ(rebuilt.toText(), "a.c\ndbf\nghi\n");
}

TEST(BoardSolverGravity, FromTilesRefusesImpossiblePlacesWithALogLine) {
    const std::vector<std::vector<BoardSolver::TilePlace>> bad = {
        {{0, 0, 0}, {1, 0, 0}},  // two tiles on one cell
        {{0, 0, 0}, {0, 1, 0}},  // one key twice
        {{7, 0, 0}},             // key outside the letters
        {{0, 0, 2}},             // column outside the grid
        {{0, -1, 0}},            // row above the grid
    };
    for (const auto& tiles : bad) {
        engine::LogCapture log;
        const State s = State::fromTiles("abcd", tiles);
        EXPECT_EQ(s.rows(), 0);
        EXPECT_EQ(log.count("BoardSolver: "), 1);
    }
}

TEST(BoardSolverPaths, EightNeighboursNoReuseAnyBend) {
    const State s = State::fromLetters("catxoyrzd");              // c a t / x o y / r z d
    EXPECT_EQ(BoardSolver::findPath(s, "cod"), (Keys{0, 4, 8}));  // two diagonal steps
    EXPECT_EQ(BoardSolver::findPath(s, "CAT"), (Keys{0, 1, 2}));  // case does not matter
    EXPECT_EQ(BoardSolver::findPath(s, "toad"), std::nullopt);    // a and d are not neighbours
    EXPECT_EQ(BoardSolver::findPath(s, "aca"), std::nullopt);     // one tile cannot serve twice
    EXPECT_EQ(BoardSolver::findPath(s, "ct"), std::nullopt);      // two cells apart
    EXPECT_EQ(BoardSolver::findPath(s, "xoy"), (Keys{3, 4, 5}));
    EXPECT_EQ(BoardSolver::findPath(s, ""), std::nullopt);
}

TEST(BoardSolverPaths, OnePathPerDistinctTileSet) {
    const State s = State::fromLetters("aaaa");
    // 2 x 2 all neighbours: "aa" has 12 ordered paths over 6 tile pairs.
    EXPECT_EQ(BoardSolver::findPaths(s, "aa").size(), 6u);
    EXPECT_EQ(BoardSolver::findPaths(s, "aaaa").size(), 1u);
    EXPECT_EQ(BoardSolver::findPaths(s, "aa", 2).size(), 2u);
}

// a b c        after "mmm": . . .
// m m m                     a b c
// x y z                     x y z   and only then do a and x touch.
TEST(BoardSolverSearch, BoardSolvableInOneOrderOnly) {
    BoardSolver solver;
    const DataLevel level{"", "abcmmmxyz", {"axybcz", "mmm"}};
    const auto result = solver.solve(level);
    ASSERT_EQ(result.verdict, Verdict::Solved);
    ASSERT_EQ(result.moves.size(), 2u);
    EXPECT_EQ(result.moves[0].wordIndex, 1u);
    EXPECT_EQ(result.moves[0].word, "mmm");
    EXPECT_EQ(result.moves[1].wordIndex, 0u);
    EXPECT_EQ(result.moves[1].path, (Keys{0, 6, 7, 1, 2, 8}));
    // The first word cannot be swiped at the start at all.
    EXPECT_FALSE(BoardSolver::findPath(State::fromLetters(level.letters), "axybcz").has_value());
}

TEST(BoardSolverSearch, UnsolvableBoardsAreProved) {
    BoardSolver solver;
    const std::vector<DataLevel> levels = {
        {"", "abcdefghi", {"ai", "bcfedgh"}},  // a and i never touch, whatever falls first
        {"", "abcd", {"abcde"}},               // a letter the board lacks
        {"", "abcd", {"ab", "ab"}},            // the second copy has no tiles left
    };
    for (const auto& level : levels) {
        const auto result = solver.solve(level);
        EXPECT_EQ(result.verdict, Verdict::Unsolvable) << level.letters;
        EXPECT_TRUE(result.moves.empty());
    }
}

// a c     "ab" along the bottom row lets a, b fall beside c, d;
// b d     the two other ways to take "ab" strand the last a.
// a b
const DataLevel kTrap{"", "acbdab", {"ab", "acbd"}};

TEST(BoardSolverSearch, NextMoveAvoidsThePathIntoADeadEnd) {
    BoardSolver solver;
    const State start = State::fromLetters(kTrap.letters);
    EXPECT_EQ(BoardSolver::findPaths(start, "ab").size(), 3u);
    const auto move = solver.nextMove(start, kTrap.wordFinds);
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->wordIndex, 0u);
    EXPECT_EQ(move->path, (Keys{4, 5}));

    State after = start;
    after.remove(move->path);
    const auto last = solver.nextMove(after, {"acbd"});
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->path.size(), 4u);

    EXPECT_EQ(solver.countDeadEnds(kTrap), 2u);
    EXPECT_EQ(solver.countDeadEnds({"", "abcd", {"ab", "cd"}}), 0u);
    EXPECT_EQ(solver.countListOrderDeadEnds(kTrap), 2u);
    // The list order must itself work for the count along it to mean anything.
    EXPECT_FALSE(solver.countListOrderDeadEnds({"", "abcmmmxyz", {"axybcz", "mmm"}}).has_value());
}

TEST(BoardSolverSearch, NextMoveFromAStrandedBoardIsNothing) {
    BoardSolver solver;
    State stranded = State::fromLetters(kTrap.letters);
    stranded.remove({0, 2});  // "ab" down the left column
    EXPECT_FALSE(solver.nextMove(stranded, {"acbd"}).has_value());
    EXPECT_FALSE(solver.moveFor(stranded, {"acbd"}, 0).has_value());
}

TEST(BoardSolverSearch, MoveForAGivenWord) {
    BoardSolver solver;
    const State start = State::fromLetters(kTrap.letters);
    const auto move = solver.moveFor(start, kTrap.wordFinds, 1);
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->word, "acbd");
    State after = start;
    after.remove(move->path);
    EXPECT_TRUE(BoardSolver::findPath(after, "ab").has_value());

    engine::LogCapture log;
    EXPECT_FALSE(solver.moveFor(start, kTrap.wordFinds, 2).has_value());
    EXPECT_TRUE(log.contains("BoardSolver: "));
}

TEST(BoardSolverSearch, PlanRestoreReplaysFoundWordsKeepingTheRestSolvable) {
    BoardSolver solver;
    const auto one = solver.planRestore(kTrap, {0});
    ASSERT_TRUE(one.has_value());
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].path, (Keys{4, 5}));

    const auto both = solver.planRestore(kTrap, {1, 0});
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->size(), 2u);

    EXPECT_TRUE(solver.planRestore(kTrap, {})->empty());

    for (const std::vector<int>& bad : {std::vector<int>{2}, {-1}, {0, 0}}) {
        engine::LogCapture log;
        EXPECT_FALSE(solver.planRestore(kTrap, bad).has_value());
        EXPECT_EQ(log.count("BoardSolver: "), 1);
    }
}

TEST(BoardSolverSearch, RefusesWhatItCannotSearch) {
    BoardSolver solver;
    {
        engine::LogCapture log;
        EXPECT_EQ(solver.solve(DataLevel{"", lettersOf(81), {"ab"}}).verdict, Verdict::Invalid);
        EXPECT_TRUE(log.contains("BoardSolver: "));
    }
    {
        engine::LogCapture log;
        EXPECT_EQ(solver.solve(DataLevel{"", "abcd", {"ab", ""}}).verdict, Verdict::Invalid);
        EXPECT_TRUE(log.contains("BoardSolver: "));
    }
    {
        engine::LogCapture log;
        EXPECT_EQ(solver.solve(DataLevel{"", "", {"ab"}}).verdict, Verdict::Invalid);
    }
    EXPECT_EQ(solver.solve(DataLevel{"", "abcd", {}}).verdict, Verdict::Solved);
}

TEST(BoardSolverSearch, BudgetExhaustionIsNotAProof) {
    BoardSolver tiny(1);
    engine::LogCapture log;
    const auto result = tiny.solve(DataLevel{"", "abcmmmxyz", {"axybcz", "mmm"}});
    EXPECT_EQ(result.verdict, Verdict::GaveUp);
    EXPECT_TRUE(log.contains("gave up"));
}

// Found by fuzzing: one repeated letter and a long word that cannot be finished made the path walk try
// exponentially many paths, so a hint or a search on such a board never returned.
TEST(BoardSolverSearch, AWalkThatCannotFinishIsCutOffAndNothingIsClaimed) {
    // 5 x 5: 'z' in two opposite corners, 'a' everywhere else. 22 a's then "zz" needs two adjacent z's.
    std::string letters(25, 'a');
    letters[0] = letters[24] = 'z';
    const std::string word = std::string(22, 'a') + "zz";
    engine::LogCapture log;
    EXPECT_TRUE(BoardSolver::findPaths(State::fromLetters(letters), word).empty());
    EXPECT_TRUE(log.contains("were cut off"));

    BoardSolver solver;
    BoardSolver::Result r = solver.solve(DataLevel{"h", letters, {word}});
    EXPECT_EQ(r.verdict, Verdict::GaveUp);  // not proved unsolvable: some paths were never tried
    EXPECT_FALSE(solver.nextMove(State::fromLetters(letters), {word}).has_value());
}

TEST(BoardSolverSearch, EveryWordOfAFullBoardClearsIt) {
    // 8 x 8 with eight column words: any order works, and the search stays small.
    std::string letters;
    for (int r = 0; r < 8; ++r) letters += "abcdefgh";
    std::vector<std::string> words(8, "");
    for (int c = 0; c < 8; ++c) words[static_cast<size_t>(c)] = std::string(8, static_cast<char>('a' + c));
    BoardSolver solver;
    const auto result = solver.solve(DataLevel{"", letters, words});
    ASSERT_EQ(result.verdict, Verdict::Solved);
    EXPECT_EQ(result.moves.size(), 8u);
    EXPECT_LT(result.statesVisited, 100u);
}

// ---- the same search in slices ------------------------------------------------------------------------

struct SliceCase {
    const char* name;
    State start;
    std::vector<std::string> words;
    size_t budget;
};

State strandedTrap() {
    State s = State::fromLetters(kTrap.letters);
    s.remove({0, 2});  // "ab" down the left column
    return s;
}

std::vector<SliceCase> sliceCases() {
    std::string cutOff(25, 'a');
    cutOff[0] = cutOff[24] = 'z';
    std::vector<SliceCase> cases = {
        {"one order only", State::fromLetters("abcmmmxyz"), {"axybcz", "mmm"}, 4'000'000},
        {"one order only, out of budget", State::fromLetters("abcmmmxyz"), {"axybcz", "mmm"}, 1},
        {"trap", State::fromLetters(kTrap.letters), kTrap.wordFinds, 4'000'000},
        {"stranded trap", strandedTrap(), {"acbd"}, 4'000'000},
        {"never touch", State::fromLetters("abcdefghi"), {"ai", "bcfedgh"}, 4'000'000},
        {"no second copy", State::fromLetters("abcd"), {"ab", "ab"}, 4'000'000},
        {"walk cut off", State::fromLetters(cutOff), {std::string(22, 'a') + "zz"}, 4'000'000},
        {"nothing left", State::fromLetters("abcd"), {}, 4'000'000},
        {"empty word", State::fromLetters("abcd"), {"ab", ""}, 4'000'000},
    };
    // x and y stand in columns that never touch, so "xy" is never found, but only a walk through every
    // order and path of the other words proves it: long searches, proved or out of budget.
    const std::string apart = "xaaaaaaaaaaaaaay";
    for (size_t pairs : {size_t{3}, size_t{4}, size_t{7}}) {
        std::vector<std::string> words(pairs, "aa");
        words.push_back("xy");
        cases.push_back({"x and y apart", State::fromLetters(apart), words, BoardCheck::kBudget});
    }
    return cases;
}

TEST(BoardSolverSlicedSolve, SameVerdictAfterTheSameStatesWhateverTheSlice) {
    const std::vector<SliceCase> cases = sliceCases();
    size_t largest = 0;
    bool someGaveUp = false, someProved = false;
    for (const SliceCase& c : cases) {
        engine::LogCapture quiet;
        BoardSolver whole(c.budget);
        const BoardSolver::Result expected = whole.solve(c.start, c.words);
        largest = std::max(largest, expected.statesVisited);
        someGaveUp |= expected.verdict == Verdict::GaveUp && c.budget == BoardCheck::kBudget;
        someProved |= expected.verdict == Verdict::Unsolvable && c.budget == BoardCheck::kBudget;
        for (size_t slice : {size_t{1}, size_t{2}, size_t{37}, c.budget}) {
            BoardSolver::SlicedSolve sliced(c.start, c.words, c.budget);
            size_t steps = 0;
            size_t before = 0;
            while (!sliced.done()) {
                EXPECT_EQ(sliced.verdict(), Verdict::GaveUp) << c.name << ": no verdict before the end";
                sliced.step(slice);
                ++steps;
                // The count that runs past the budget (and gives up) expands nothing.
                const bool ranOut = sliced.done() && sliced.verdict() == Verdict::GaveUp;
                ASSERT_LE(sliced.statesVisited() - before, slice + (ranOut ? 1 : 0))
                    << c.name << " slice " << slice;
                before = sliced.statesVisited();
                ASSERT_LE(steps, c.budget + 2) << c.name;
            }
            EXPECT_EQ(sliced.verdict(), expected.verdict) << c.name << " slice " << slice;
            EXPECT_EQ(sliced.statesVisited(), expected.statesVisited) << c.name << " slice " << slice;
            EXPECT_TRUE(sliced.step(slice)) << "a finished search stays finished";
        }
    }
    EXPECT_GT(largest, 500u) << "the fixtures include a long search";
    EXPECT_TRUE(someGaveUp);
    EXPECT_TRUE(someProved);
}

TEST(BoardSolverSlicedSolve, RefusesWhatItCannotSearchAtOnce) {
    engine::LogCapture log;
    BoardSolver::SlicedSolve tooLarge(State::fromLetters(lettersOf(81)), {"ab"}, 100);
    EXPECT_TRUE(tooLarge.done());
    EXPECT_EQ(tooLarge.verdict(), Verdict::Invalid);
    EXPECT_EQ(tooLarge.statesVisited(), 0u);
    EXPECT_TRUE(log.contains("BoardSolver: "));
}

}  // namespace
