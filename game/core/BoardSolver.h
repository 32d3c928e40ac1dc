#pragma once
// Plays the letter board in the abstract: the grid shape a letter string gets, the falling of tiles after a
// found word, the paths a word can be swiped along, and a search that finds an order of the hidden words
// (with a path for each) that clears them all.
//
// The rules are the board's own:
// - Tile i of a level's letter string starts on row i / cols, column i % cols (row 0 is the top row).
//   Letter counts that do not fill the grid leave tiles on rows >= rows: the clipping hides them, they
//   never fall and nothing can be spelled with them, so the solver never uses them.
// - A word is swiped along distinct tiles, each one of the eight neighbours of the one before.
// - When a word is found its tiles leave; every tile above an emptied cell falls down its column by the
//   number of empty cells below it. Columns never change and no tiles enter.
//
// Letters are compared in lower case. Boards of up to 64 playable tiles and up to 64 words are handled;
// larger ones are refused with a log line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/DataLevel.h"

class BoardSolver {
    class Search;  // the search behind every public one

  public:
    /// The grid a letter count is laid out on.
    struct Shape {
        int rows = 0;
        int cols = 0;
        int tiles = 0;  ///< letters in the level; tiles beyond rows * cols are hidden
        int playable() const { return tiles < rows * cols ? tiles : rows * cols; }
        int hidden() const { return tiles - playable(); }
        bool operator==(const Shape&) const = default;
    };

    /// One tile's place as the board holds it: its key (letter index) and its grid cell.
    struct TilePlace {
        int key = 0;
        int row = 0;
        int col = 0;
    };

    /// A board position: which tiles are left and where they stand. A value; cheap to copy.
    class State {
      public:
        /// An empty 0 x 0 board.
        State() = default;
        /// The board as set up from a level's letters: every tile on its starting cell.
        static State fromLetters(const std::string& letters);
        /// The board as the game holds it: the level's letters and the tiles still in play with their
        /// cells. Tiles on rows >= the shape's rows are kept but hidden. Returns an empty board and logs
        /// when a key or cell is out of range or two tiles share a cell.
        static State fromTiles(const std::string& letters, const std::vector<TilePlace>& tiles);

        int rows() const { return rows_; }
        int cols() const { return cols_; }
        /// Key of the tile on a cell, or -1 for an empty cell or one outside the grid.
        int keyAt(int row, int col) const;
        /// Cell of a tile still in play and not hidden; false when it is gone or hidden.
        bool cellOf(int key, int& row, int& col) const;
        /// The tile's letter in lower case ('\0' for a key outside the letters).
        char letterOf(int key) const;
        /// Number of tiles still in play on the grid (hidden tiles not counted).
        int tileCount() const;
        /// The tiles still on the grid, by ascending key.
        std::vector<TilePlace> tiles() const;
        /// The letters still on the grid as rows of text, '.' for an empty cell (for logs and tools).
        std::string toText() const;

        /// Takes the given tiles off the grid and lets the tiles above fall. Unknown keys are ignored.
        void remove(const std::vector<int>& keys);

      private:
        friend class BoardSolver;
        std::string letters_;  // lower case, by key
        int rows_ = 0;
        int cols_ = 0;
        std::vector<int> cells_;  // rows_ * cols_, row-major, tile key or -1
    };

    /// One found word: which word (an index into the word list the call was given), and the tile keys it
    /// is swiped along, first letter first.
    struct Move {
        size_t wordIndex = 0;
        std::string word;
        std::vector<int> path;
    };

    enum class Verdict {
        Solved,      ///< every word can be found; `moves` holds one order that does it
        Unsolvable,  ///< proved: no order and no choice of paths finds every word
        GaveUp,      ///< the search budget ran out first; nothing is proved
        Invalid,     ///< the board or the words cannot be searched (too large, empty word, ...)
    };

    struct Result {
        Verdict verdict = Verdict::Invalid;
        std::vector<Move> moves;
        size_t statesVisited = 0;
    };

    /// `budget` caps the number of board states one search may expand.
    explicit BoardSolver(size_t budget = 4'000'000) : budget_(budget) {}

    /// The grid for a letter count: 6, 12, 20, 30, 42 and 56 letters give n rows of n - 1 columns (3 x 2,
    /// 4 x 3, ... 8 x 7); any other count gives floor(sqrt(n)) rows and columns.
    static Shape shapeFor(int letterCount);

    /// True for the counts level files may use, the ones that fill their grid exactly: n x n for
    /// n = 2 ... 8 and the six n x (n - 1) grids.
    static bool isSupportedCount(int letterCount);

    /// The sizes accepted by isSupportedCount, ascending.
    static const std::vector<int>& supportedCounts();

    /// Every way to swipe `word` on the board, one path per distinct set of tiles (paths that use the
    /// same tiles leave the same board). Stops after `limit` sets.
    static std::vector<std::vector<int>> findPaths(const State& state, const std::string& word,
                                                   size_t limit = 4096);

    /// One path that spells `word`, or nothing.
    static std::optional<std::vector<int>> findPath(const State& state, const std::string& word);

    /// Finds an order of all the level's words, with a path for each, that clears them from the board
    /// as set up. Words are tried in list order first, so the list order is found when it works.
    Result solve(const DataLevel& level);

    /// The same from any position: `words` are the words still to find.
    Result solve(const State& state, const std::vector<std::string>& words);

    /// solve() from a position spread over calls, for a search that must share its frames with drawing:
    /// each step() expands at most a given number of board states and the next one goes on where it
    /// stopped. It expands the same states in the same order as solve() with the same budget, so it ends
    /// with the same verdict after the same number of states. It finds no moves.
    class SlicedSolve {
      public:
        /// A search from `state` for `words` within `budget` board states in all; none expanded yet.
        SlicedSolve(const State& state, const std::vector<std::string>& words, size_t budget);
        ~SlicedSolve();
        SlicedSolve(const SlicedSolve&) = delete;
        SlicedSolve& operator=(const SlicedSolve&) = delete;

        /// Expands at most `states` more board states (at least one); true once the verdict is known.
        bool step(size_t states);
        bool done() const { return done_; }
        /// Solved, Unsolvable, GaveUp or Invalid once done; GaveUp before.
        Verdict verdict() const { return done_ ? verdict_ : Verdict::GaveUp; }
        size_t statesVisited() const;

      private:
        std::unique_ptr<Search> search_;
        bool done_ = false;
        Verdict verdict_ = Verdict::GaveUp;
    };

    /// The next word to swipe and its path such that the other words can still all be found; the
    /// earliest word of `unsolved` that allows it. Nothing when no word keeps the board solvable (or the
    /// budget ran out).
    std::optional<Move> nextMove(const State& state, const std::vector<std::string>& unsolved);

    /// A path for word `index` of `unsolved` after which the other words can still all be found.
    std::optional<Move> moveFor(const State& state, const std::vector<std::string>& unsolved, size_t index);

    /// Replays already found words: an order and paths for the words of `found` (indices into
    /// `level.wordFinds`) after which the level's other words can still all be found. Nothing when the
    /// indices are out of range, repeated, or no such replay exists.
    std::optional<std::vector<Move>> planRestore(const DataLevel& level, const std::vector<int>& found);

    /// How forgiving a level is: over every position reachable by finding words along any paths, the
    /// number of (position, word, path) choices that are still solvable before the move and unsolvable
    /// after it. 0 means the player can never swipe the board into a dead end. Nothing when the board is
    /// unsolvable, invalid or the budget ran out.
    std::optional<size_t> countDeadEnds(const DataLevel& level);

    /// The same, counted only along the list order (cheaper on big boards): at each word of the list, the
    /// paths for it that leave the later words unsolvable, advancing along a path that does not.
    std::optional<size_t> countListOrderDeadEnds(const DataLevel& level);

    /// What a walk over every position reachable from a level's start found. A position is the tiles
    /// left and the words left; a dead one still has words to find but no order of them finishes.
    struct Survey {
        bool complete = false;      ///< every reachable position was searched within the budget
        size_t positions = 0;       ///< distinct reachable positions with words left, the start included
        size_t deadPositions = 0;   ///< of them, the ones that can no longer be finished
        size_t moves = 0;           ///< (position, word, path) choices over all searched positions
        size_t deadMoves = 0;       ///< of them, the ones from a live position into a dead one
        size_t firstMoves = 0;      ///< choices at the start
        size_t deadFirstMoves = 0;  ///< of them, the ones into a dead position
        /// Chance that a player who swipes any word along any path, each choice as likely, strands.
        double strandAnyMove = 0;
        /// The same for a player who swipes the first listed word that can be swiped, along any path.
        double strandListOrder = 0;
    };

    /// Searches every position reachable from the level's start, along every word and every path, in any
    /// order. `stopAtDead` ends the search at the first dead position found (the survey is then not
    /// complete and counts at least one dead position). A survey that runs out of the budget is not
    /// complete and proves nothing.
    Survey survey(const DataLevel& level, bool stopAtDead = false);

    /// The same from any position (tiles packed to the bottom of their columns, as the game keeps
    /// them): `words` are the words still to find.
    Survey survey(const State& state, const std::vector<std::string>& words, bool stopAtDead = false);

  private:
    size_t budget_;
};
