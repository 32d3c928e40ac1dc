#include "game/core/BoardSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <utility>

#include "engine/base/Log.h"

namespace {

constexpr int kMaxCells = 64;
constexpr size_t kMaxWords = 64;
// Tiles one walk for a word may step onto. Real boards need a few hundred; a board of one repeated
// letter and a long word that cannot be finished would otherwise walk exponentially many paths.
constexpr size_t kMaxWalkSteps = 200'000;

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string lowerAll(std::string text) {
    for (char& c : text) c = lower(c);
    return text;
}

// A value per search position (tiles left, words left). Open addressing over a power-of-two table of
// plain entries: searches look positions up at every step, and a node per entry (as std::unordered_map
// keeps them) cost an allocation each and a cache miss more per look-up.
template <typename Value>
class PositionTable {
  public:
    /// The position's value, or nullptr when it has none.
    const Value* find(uint64_t tiles, uint64_t words) const {
        if (slots_.empty()) return nullptr;
        const Slot& slot = slots_[slotOf(tiles, words)];
        return slot.used ? &slot.value : nullptr;
    }

    /// The position's value, value-initialised when it had none. Valid until the next call.
    Value& at(uint64_t tiles, uint64_t words) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        Slot& slot = slots_[slotOf(tiles, words)];
        if (!slot.used) {
            ++count_;
            slot = Slot{tiles, words, true, Value{}};
        }
        return slot.value;
    }

  private:
    struct Slot {
        uint64_t tiles = 0;
        uint64_t words = 0;
        bool used = false;
        Value value{};
    };

    // The slot holding the position, or the free slot where it would go.
    size_t slotOf(uint64_t tiles, uint64_t words) const {
        uint64_t h = tiles * 0x9E3779B97F4A7C15ull;
        h ^= (words + 0x632BE59BD9B4E019ull) + (h << 6) + (h >> 2);
        h ^= h >> 31;
        const size_t mask = slots_.size() - 1;
        for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (!slot.used || (slot.tiles == tiles && slot.words == words)) return i;
        }
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
        count_ = 0;
        for (const Slot& slot : old) {
            if (slot.used) at(slot.tiles, slot.words) = slot.value;
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// A mark per search position, 0 for a position never marked.
class PositionMarks {
  public:
    uint8_t get(uint64_t tiles, uint64_t words) const {
        const uint8_t* mark = table_.find(tiles, words);
        return mark ? *mark : 0;
    }

    /// Sets the mark (not 0) of a position.
    void set(uint64_t tiles, uint64_t words, uint8_t mark) { table_.at(tiles, words) = mark; }

  private:
    PositionTable<uint8_t> table_;
};

// The eight neighbours of every cell of a rows x cols grid (rows * cols <= 64), as cell bit masks.
using NeighbourMasks = std::array<uint64_t, kMaxCells>;

NeighbourMasks neighbourMasks(int rows, int cols) {
    NeighbourMasks masks{};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            uint64_t m = 0;
            for (int dr = -1; dr <= 1; ++dr) {
                for (int dc = -1; dc <= 1; ++dc) {
                    const int nr = r + dr;
                    const int nc = c + dc;
                    if ((dr != 0 || dc != 0) && nr >= 0 && nr < rows && nc >= 0 && nc < cols)
                        m |= uint64_t{1} << (nr * cols + nc);
                }
            }
            masks[static_cast<size_t>(r * cols + c)] = m;
        }
    }
    return masks;
}

// The cell sets of the paths one walk has completed. Open addressing over a power-of-two table;
// 0 marks a free slot (a completed path covers at least one cell). Kept by its owner across walks so
// that a walk allocates nothing once the table has grown; clear() costs the entries, not the table.
class CellSetTable {
  public:
    // True when `cells` was not in the set yet (it is then added).
    bool insert(uint64_t cells) {
        if ((filled_.size() + 1) * 2 > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash(cells) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == cells) return false;
            if (slots_[i] == 0) {
                slots_[i] = cells;
                filled_.push_back(i);
                return true;
            }
        }
    }

    void clear() {
        for (size_t i : filled_) slots_[i] = 0;
        filled_.clear();
    }

  private:
    static size_t hash(uint64_t x) {
        x *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(x ^ (x >> 29));
    }

    void grow() {
        std::vector<uint64_t> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
        filled_.clear();
        for (uint64_t cells : old) {
            if (cells != 0) insert(cells);
        }
    }

    std::vector<uint64_t> slots_;
    std::vector<size_t> filled_;
};

// Depth-first walk over every path of `length` cells whose cell at depth d is one of `want[d]` (the
// occupied cells holding the word's d-th letter), each cell a neighbour of the one before and none used
// twice. Cells are tried in ascending order: row by row, each row left to right. `visit(cells, cellMask)`
// is called for each set of cells the first time it is reached, with the path's `length` cells in order;
// it returns false to stop the walk. Returns false when the walk was cut off after kMaxWalkSteps (some
// paths may then be missing), true otherwise.
//
// Iterative with one candidate mask per depth: this is the innermost loop of every search.
template <typename Visit>
bool walkCells(const NeighbourMasks& neighbours, const uint64_t* want, size_t length, CellSetTable& seen,
               Visit&& visit) {
    seen.clear();
    if (length == 0) return true;
    // A path holds distinct cells, so depths stay below kMaxCells whatever the word's length.
    std::array<uint64_t, kMaxCells + 1> candidates;
    std::array<uint8_t, kMaxCells> cells;
    size_t steps = 0;
    size_t depth = 0;
    uint64_t used = 0;
    candidates[0] = want[0];
    for (;;) {
        if (candidates[depth] == 0) {
            if (depth == 0) break;
            --depth;
            used &= ~(uint64_t{1} << cells[depth]);
            continue;
        }
        if (++steps > kMaxWalkSteps) return false;
        const int cell = std::countr_zero(candidates[depth]);
        candidates[depth] &= candidates[depth] - 1;
        cells[depth] = static_cast<uint8_t>(cell);
        const uint64_t with = used | uint64_t{1} << cell;
        if (depth + 1 == length) {
            if (seen.insert(with) && !visit(cells.data(), with)) break;
            continue;
        }
        used = with;
        ++depth;
        candidates[depth] = neighbours[static_cast<size_t>(cell)] & want[depth] & ~used;
    }
    return true;
}

// The same walk on a board position, for `word` in lower case.
template <typename Visit>
bool walkPaths(const BoardSolver::State& state, const std::string& word, Visit&& visit) {
    const int rows = state.rows();
    const int cols = state.cols();
    if (word.empty() || rows == 0) return true;
    const NeighbourMasks neighbours = neighbourMasks(rows, cols);
    std::array<int, kMaxCells> keyAt{};
    std::vector<uint64_t> want(word.size(), 0);
    for (int cell = 0; cell < rows * cols; ++cell) {
        const int key = state.keyAt(cell / cols, cell % cols);
        keyAt[static_cast<size_t>(cell)] = key;
        if (key < 0) continue;
        const char letter = state.letterOf(key);
        for (size_t d = 0; d < word.size(); ++d) {
            if (word[d] == letter) want[d] |= uint64_t{1} << cell;
        }
    }
    CellSetTable seen;
    std::vector<int> path;
    path.reserve(word.size());
    return walkCells(neighbours, want.data(), word.size(), seen, [&](const uint8_t* cells, uint64_t mask) {
        path.clear();
        for (size_t d = 0; d < word.size(); ++d) path.push_back(keyAt[cells[d]]);
        return visit(path, mask);
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Shapes

BoardSolver::Shape BoardSolver::shapeFor(int letterCount) {
    Shape shape;
    shape.tiles = std::max(letterCount, 0);
    switch (letterCount) {
        case 6:
            shape.rows = 3, shape.cols = 2;
            break;
        case 12:
            shape.rows = 4, shape.cols = 3;
            break;
        case 20:
            shape.rows = 5, shape.cols = 4;
            break;
        case 30:
            shape.rows = 6, shape.cols = 5;
            break;
        case 42:
            shape.rows = 7, shape.cols = 6;
            break;
        case 56:
            shape.rows = 8, shape.cols = 7;
            break;
        default: {
            int side = letterCount > 0 ? static_cast<int>(std::sqrt(static_cast<double>(letterCount))) : 0;
            // Guard the floating-point root against rounding at perfect squares.
            while ((side + 1) * (side + 1) <= letterCount) ++side;
            while (side > 0 && side * side > letterCount) --side;
            shape.rows = side;
            shape.cols = side;
        }
    }
    return shape;
}

const std::vector<int>& BoardSolver::supportedCounts() {
    static const std::vector<int> kCounts = {4, 6, 9, 12, 16, 20, 25, 30, 36, 42, 49, 56, 64};
    return kCounts;
}

bool BoardSolver::isSupportedCount(int letterCount) {
    const auto& counts = supportedCounts();
    return std::binary_search(counts.begin(), counts.end(), letterCount);
}

// ---------------------------------------------------------------------------------------------------------
// State

BoardSolver::State BoardSolver::State::fromLetters(const std::string& letters) {
    std::vector<TilePlace> tiles;
    const Shape shape = shapeFor(static_cast<int>(letters.size()));
    tiles.reserve(letters.size());
    for (int i = 0; i < static_cast<int>(letters.size()); ++i) {
        tiles.push_back({i, shape.cols > 0 ? i / shape.cols : 0, shape.cols > 0 ? i % shape.cols : 0});
    }
    return fromTiles(letters, tiles);
}

BoardSolver::State BoardSolver::State::fromTiles(const std::string& letters,
                                                 const std::vector<TilePlace>& tiles) {
    const Shape shape = shapeFor(static_cast<int>(letters.size()));
    if (shape.rows * shape.cols > kMaxCells) {
        engine::log("BoardSolver: a %d x %d grid is larger than the %d cells the solver handles", shape.rows,
                    shape.cols, kMaxCells);
        return {};
    }
    State state;
    state.letters_ = lowerAll(letters);
    state.rows_ = shape.rows;
    state.cols_ = shape.cols;
    state.cells_.assign(static_cast<size_t>(shape.rows * shape.cols), -1);
    std::vector<bool> placed(letters.size(), false);
    for (const TilePlace& t : tiles) {
        if (t.key < 0 || t.key >= static_cast<int>(letters.size()) || placed[static_cast<size_t>(t.key)] ||
            t.col < 0 || t.col >= shape.cols || t.row < 0) {
            engine::log("BoardSolver: tile %d at row %d, column %d does not fit a board of %zu letters",
                        t.key, t.row, t.col, letters.size());
            return {};
        }
        placed[static_cast<size_t>(t.key)] = true;
        if (t.row >= shape.rows) continue;  // hidden below the frame: never moves, never spelled with
        int& cell = state.cells_[static_cast<size_t>(t.row * shape.cols + t.col)];
        if (cell >= 0) {
            engine::log("BoardSolver: tiles %d and %d share row %d, column %d", cell, t.key, t.row, t.col);
            return {};
        }
        cell = t.key;
    }
    return state;
}

int BoardSolver::State::keyAt(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return -1;
    return cells_[static_cast<size_t>(row * cols_ + col)];
}

bool BoardSolver::State::cellOf(int key, int& row, int& col) const {
    for (size_t i = 0; i < cells_.size(); ++i) {
        if (cells_[i] == key && key >= 0) {
            row = static_cast<int>(i) / cols_;
            col = static_cast<int>(i) % cols_;
            return true;
        }
    }
    return false;
}

char BoardSolver::State::letterOf(int key) const {
    if (key < 0 || key >= static_cast<int>(letters_.size())) return '\0';
    return letters_[static_cast<size_t>(key)];
}

int BoardSolver::State::tileCount() const {
    return static_cast<int>(std::count_if(cells_.begin(), cells_.end(), [](int k) { return k >= 0; }));
}

std::vector<BoardSolver::TilePlace> BoardSolver::State::tiles() const {
    std::vector<TilePlace> out;
    for (size_t i = 0; i < cells_.size(); ++i) {
        if (cells_[i] >= 0)
            out.push_back({cells_[i], static_cast<int>(i) / cols_, static_cast<int>(i) % cols_});
    }
    std::sort(out.begin(), out.end(), [](const TilePlace& a, const TilePlace& b) { return a.key < b.key; });
    return out;
}

std::string BoardSolver::State::toText() const {
    std::string text;
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < cols_; ++c) {
            const int key = keyAt(r, c);
            text.push_back(key >= 0 ? letterOf(key) : '.');
        }
        text.push_back('\n');
    }
    return text;
}

void BoardSolver::State::remove(const std::vector<int>& keys) {
    for (int& cell : cells_) {
        if (cell >= 0 && std::find(keys.begin(), keys.end(), cell) != keys.end()) cell = -1;
    }
    // Each tile falls by the number of empty cells below it: the column keeps its order, packed down.
    for (int c = 0; c < cols_; ++c) {
        int write = rows_ - 1;
        for (int r = rows_ - 1; r >= 0; --r) {
            const int key = cells_[static_cast<size_t>(r * cols_ + c)];
            if (key < 0) continue;
            cells_[static_cast<size_t>(r * cols_ + c)] = -1;
            cells_[static_cast<size_t>(write * cols_ + c)] = key;
            --write;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Paths

std::vector<std::vector<int>> BoardSolver::findPaths(const State& state, const std::string& word,
                                                     size_t limit) {
    std::vector<std::vector<int>> paths;
    if (limit == 0) return paths;
    const bool complete = walkPaths(state, lowerAll(word), [&](const std::vector<int>& path, uint64_t) {
        paths.push_back(path);
        return paths.size() < limit;
    });
    if (!complete)
        engine::log("BoardSolver: the paths for \"%.40s\" were cut off after %zu steps", word.c_str(),
                    kMaxWalkSteps);
    return paths;
}

std::optional<std::vector<int>> BoardSolver::findPath(const State& state, const std::string& word) {
    auto paths = findPaths(state, word, 1);
    if (paths.empty()) return std::nullopt;
    return std::move(paths.front());
}

// ---------------------------------------------------------------------------------------------------------
// Search over the positions reachable from one start position. A position is the set of tiles left (as
// bits of the start's tiles) and the set of words left; gravity makes the tiles' cells a function of the
// start and the tiles left, so the pair identifies the position.

class BoardSolver::Search {
  public:
    Search(const State& start, const std::vector<std::string>& words, size_t budget) : budget_(budget) {
        if (words.size() > kMaxWords) {
            engine::log("BoardSolver: %zu words are more than the %zu the solver handles", words.size(),
                        kMaxWords);
            return;
        }
        for (const std::string& w : words) {
            if (w.empty()) {
                engine::log("BoardSolver: cannot search for an empty word");
                return;
            }
            words_.push_back(lowerAll(w));
        }
        rows_ = start.rows_;
        cols_ = start.cols_;
        neighbours_ = neighbourMasks(rows_, cols_);
        // Tile bits run column by column, bottom-up within each column: gravity never reorders a
        // column, so ascending bits of a position visit each column's tiles from the bottom.
        std::array<int, 256> letterIndex;
        letterIndex.fill(-1);
        for (int c = 0; c < cols_; ++c) {
            for (int r = rows_ - 1; r >= 0; --r) {
                const int key = start.keyAt(r, c);
                if (key < 0) continue;
                int& letter = letterIndex[static_cast<unsigned char>(start.letterOf(key))];
                if (letter < 0) letter = letterCount_++;
                const size_t b = keyOfBit_.size();
                keyOfBit_.push_back(key);
                tilesInColumn_[static_cast<size_t>(c)] |= uint64_t{1} << b;
                letterOfBit_[b] = static_cast<uint8_t>(letter);
                tilesWithLetter_[static_cast<size_t>(letter)] |= uint64_t{1} << b;
            }
        }
        // Letters no tile has share one more index, whose tiles and cells are always none.
        const int nowhere = letterCount_++;
        for (const std::string& w : words_) {
            std::vector<uint8_t> letters;
            std::vector<std::pair<int, int>> needs;  // (letter, count)
            for (char ch : w) {
                const int found = letterIndex[static_cast<unsigned char>(ch)];
                const int letter = found < 0 ? nowhere : found;
                letters.push_back(static_cast<uint8_t>(letter));
                auto it = std::find_if(needs.begin(), needs.end(),
                                       [&](const auto& n) { return n.first == letter; });
                if (it == needs.end()) {
                    needs.push_back({letter, 1});
                } else {
                    ++it->second;
                }
            }
            wordLetters_.push_back(std::move(letters));
            wordNeeds_.push_back(std::move(needs));
        }
        allTiles_ = keyOfBit_.size() == 64 ? ~uint64_t{0} : (uint64_t{1} << keyOfBit_.size()) - 1;
        allWords_ = words_.size() == 64 ? ~uint64_t{0} : (uint64_t{1} << words_.size()) - 1;
        valid_ = rows_ > 0 || words_.empty();
        if (!valid_) engine::log("BoardSolver: the board has no grid");
        // A move takes off exactly the letters of the word it finds, so every position a search reaches
        // from the start has the start's surplus of each letter: the bound holds everywhere or nowhere.
        lettersSuffice_ = lettersSuffice(allTiles_, allWords_);
    }

    bool valid() const { return valid_; }
    bool gaveUp() const { return gaveUp_; }
    size_t visited() const { return visited_; }
    uint64_t allTiles() const { return allTiles_; }
    uint64_t allWords() const { return allWords_; }
    const std::string& word(size_t i) const { return words_[i]; }

    // A position laid out as the game shows it: each column's tiles left, packed to the bottom. Made once
    // for each position a search step expands and shared by the walks for all its words.
    class Layout {
      public:
        Layout(const Search& search, uint64_t tiles) : tiles_(tiles) {
            std::fill_n(cellsWithLetter_.begin(), search.letterCount_, 0);
            for (int c = 0; c < search.cols_; ++c) {
                int cell = (search.rows_ - 1) * search.cols_ + c;  // the column's bottom cell
                for (uint64_t m = tiles & search.tilesInColumn_[static_cast<size_t>(c)]; m != 0; m &= m - 1) {
                    const int b = std::countr_zero(m);
                    bitAt_[static_cast<size_t>(cell)] = static_cast<uint8_t>(b);
                    cellsWithLetter_[search.letterOfBit_[static_cast<size_t>(b)]] |= uint64_t{1} << cell;
                    cell -= search.cols_;
                }
            }
        }

      private:
        friend class Search;
        uint64_t tiles_;
        std::array<uint8_t, kMaxCells> bitAt_;                 // per occupied cell: its tile's bit
        std::array<uint64_t, kMaxCells + 1> cellsWithLetter_;  // per letter index (letterCount_ used)
    };

    // The distinct ways to find word `w` from a position. A walk cut off short ends the search as given
    // up: a missing path must not let it claim that no order works.
    //
    // Every search step lists options, so they live on one stack shared by the whole search instead of
    // a fresh vector each: an Options ends before the one that was current when it began (the order of
    // the recursion), taking its entries off, and once the stack has grown nothing is allocated.
    class Options {
      public:
        Options(Search& search, const Layout& layout, size_t w)
            : search_(search), begin_(search.options_.size()), pathsBegin_(search.paths_.size()) {
            search.pushOptions(layout, w);
            end_ = search.options_.size();
        }
        ~Options() {
            search_.options_.resize(begin_);
            search_.paths_.resize(pathsBegin_);
        }
        Options(const Options&) = delete;
        Options& operator=(const Options&) = delete;

        size_t size() const { return end_ - begin_; }
        uint64_t tilesAfter(size_t i) const { return search_.options_[begin_ + i].tilesAfter; }
        std::vector<int> path(size_t i) const {
            const Entry& e = search_.options_[begin_ + i];
            const auto first = search_.paths_.begin() + static_cast<std::ptrdiff_t>(e.pathBegin);
            return std::vector<int>(first, first + static_cast<std::ptrdiff_t>(e.pathLength));
        }

      private:
        Search& search_;
        size_t begin_;
        size_t pathsBegin_;
        size_t end_ = 0;
    };

    // Whether every word of `words` can be found from `tiles`; fills `moves` (in order) when asked.
    // Returns false also when the budget runs out: check gaveUp().
    bool solve(uint64_t tiles, uint64_t words, std::vector<Move>* moves) {
        if (words == 0) return true;
        if (gaveUp_) return false;
        const uint8_t known = solved_.get(tiles, words);
        if (known == kUnsolvable) return false;
        if (known == 0 && !lettersSuffice_) {
            solved_.set(tiles, words, kUnsolvable);
            return false;
        }
        if (++visited_ > budget_) {
            gaveUp_ = true;
            return false;
        }
        const Layout layout(*this, tiles);
        for (size_t w = 0; w < words_.size(); ++w) {
            if (!(words & (uint64_t{1} << w))) continue;
            const Options options(*this, layout, w);
            for (size_t i = 0; i < options.size(); ++i) {
                if (solve(options.tilesAfter(i), words & ~(uint64_t{1} << w), moves)) {
                    if (moves) moves->insert(moves->begin(), Move{w, words_[w], options.path(i)});
                    solved_.set(tiles, words, kSolvable);
                    return true;
                }
                if (gaveUp_) return false;
            }
        }
        solved_.set(tiles, words, kUnsolvable);
        return false;
    }

    // solve(allTiles(), allWords(), nullptr) with its recursion on a stack of its own, so that it can
    // stop before expanding a state once `visited()` reaches `pauseAt` and go on in a later call. Every
    // step mirrors solve(): the same checks in the same order, the same marks, the same count. Returns
    // true once the answer is known (then `answer` holds it).
    bool solveSliced(size_t pauseAt, bool& answer) {
        if (!slicing_) {
            slicing_ = true;
            callTiles_ = allTiles_;
            callWords_ = allWords_;
            calling_ = true;
        }
        std::optional<bool> value;  // a call's return, to hand to the frame below
        for (;;) {
            if (calling_) {
                const uint64_t tiles = callTiles_;
                const uint64_t words = callWords_;
                if (words == 0) {
                    value = true;
                } else if (gaveUp_) {
                    value = false;
                } else if (const uint8_t known = solved_.get(tiles, words); known == kUnsolvable) {
                    value = false;
                } else if (known == 0 && !lettersSuffice_) {
                    solved_.set(tiles, words, kUnsolvable);
                    value = false;
                } else if (visited_ >= pauseAt && visited_ < budget_) {
                    return false;  // the call is made again on the next slice
                } else if (++visited_ > budget_) {
                    gaveUp_ = true;
                    value = false;
                } else {
                    frames_.push_back(Frame{tiles, words, Layout(*this, tiles)});
                }
                calling_ = false;
            }
            if (value) {
                if (frames_.empty()) {
                    answer = *value;
                    return true;
                }
                Frame& f = frames_.back();
                if (*value) {
                    solved_.set(f.tiles, f.words, kSolvable);
                    popFrame();
                    continue;
                }
                if (gaveUp_) {
                    popFrame();
                    continue;
                }
                ++f.option;
                value.reset();
            }
            // The frame on top goes on to its next option, or its next word, or ends.
            Frame& f = frames_.back();
            if (f.option < f.optionsEnd - f.optionsBegin) {
                callTiles_ = options_[f.optionsBegin + f.option].tilesAfter;
                callWords_ = f.words & ~(uint64_t{1} << f.word);
                calling_ = true;
                continue;
            }
            if (f.started) {
                options_.resize(f.optionsBegin);
                paths_.resize(f.pathsBegin);
            }
            size_t w = f.started ? f.word + 1 : 0;
            while (w < words_.size() && !(f.words & (uint64_t{1} << w))) ++w;
            if (w == words_.size()) {
                solved_.set(f.tiles, f.words, kUnsolvable);
                popFrame();
                value = false;
                continue;
            }
            f.started = true;
            f.word = w;
            f.option = 0;
            f.optionsBegin = options_.size();
            f.pathsBegin = paths_.size();
            pushOptions(f.layout, w);
            f.optionsEnd = options_.size();
        }
    }

    // Finds the words of `first` before any other, in some order, so that the words of `rest` can still
    // all be found afterwards.
    bool restore(uint64_t tiles, uint64_t first, uint64_t rest, std::vector<Move>& moves) {
        if (first == 0) return solve(tiles, rest, nullptr);
        if (gaveUp_ || restoreFailed_.get(tiles, first) != 0) return false;
        if (++visited_ > budget_) {
            gaveUp_ = true;
            return false;
        }
        const Layout layout(*this, tiles);
        for (size_t w = 0; w < words_.size(); ++w) {
            if (!(first & (uint64_t{1} << w))) continue;
            const Options options(*this, layout, w);
            for (size_t i = 0; i < options.size(); ++i) {
                if (restore(options.tilesAfter(i), first & ~(uint64_t{1} << w), rest, moves)) {
                    moves.insert(moves.begin(), Move{w, words_[w], options.path(i)});
                    return true;
                }
                if (gaveUp_) return false;
            }
        }
        restoreFailed_.set(tiles, first, 1);
        return false;
    }

    // Walks every solvable position reachable from (tiles, words), counting moves into dead ends.
    void countDeadEnds(uint64_t tiles, uint64_t words, size_t& deadEnds) {
        if (words == 0 || gaveUp_ || explored_.get(tiles, words) != 0) return;
        explored_.set(tiles, words, 1);
        if (++visited_ > budget_) {
            gaveUp_ = true;
            return;
        }
        const Layout layout(*this, tiles);
        for (size_t w = 0; w < words_.size(); ++w) {
            if (!(words & (uint64_t{1} << w))) continue;
            const uint64_t left = words & ~(uint64_t{1} << w);
            const Options options(*this, layout, w);
            for (size_t i = 0; i < options.size(); ++i) {
                if (solve(options.tilesAfter(i), left, nullptr)) {
                    countDeadEnds(options.tilesAfter(i), left, deadEnds);
                } else if (gaveUp_) {
                    return;
                } else {
                    ++deadEnds;
                }
            }
        }
    }

    // What survey() learns of one position.
    struct Outcome {
        bool solvable = false;
        double strandAny = 1;   // chance to reach a dead position, any word and path alike
        double strandList = 1;  // the same, first swipeable listed word, any path
    };

    // Walks every position reachable from (tiles, words) once, children first. Returns nothing when
    // the walk ended early (budget, a cut-off walk, or the first dead position with `stopAtDead`).
    std::optional<Outcome> survey(uint64_t tiles, uint64_t words, bool stopAtDead, BoardSolver::Survey& out) {
        if (words == 0) return Outcome{true, 0, 0};
        if (const Outcome* known = surveyed_.find(tiles, words)) return *known;
        if (gaveUp_) return std::nullopt;
        if (++visited_ > budget_) {
            gaveUp_ = true;
            return std::nullopt;
        }
        ++out.positions;
        const Layout layout(*this, tiles);
        Outcome outcome;
        double anySum = 0;
        size_t choices = 0;
        bool listed = false;
        for (size_t w = 0; w < words_.size(); ++w) {
            if (!(words & (uint64_t{1} << w))) continue;
            const uint64_t left = words & ~(uint64_t{1} << w);
            const Options options(*this, layout, w);
            if (gaveUp_) return std::nullopt;
            double listSum = 0;
            for (size_t i = 0; i < options.size(); ++i) {
                const auto child = survey(options.tilesAfter(i), left, stopAtDead, out);
                if (!child) return std::nullopt;
                ++out.moves;
                ++choices;
                outcome.solvable = outcome.solvable || child->solvable;
                if (!child->solvable) ++out.deadMoves;
                anySum += child->strandAny;
                listSum += child->strandList;
            }
            if (!listed && options.size() > 0) {
                listed = true;
                outcome.strandList = listSum / static_cast<double>(options.size());
            }
        }
        if (outcome.solvable) {
            outcome.strandAny = anySum / static_cast<double>(choices);
        } else {
            // Stranded already, whatever comes next; moves out of here are not counted as dead.
            out.deadMoves -= choices;
            outcome.strandAny = outcome.strandList = 1;
            ++out.deadPositions;
            if (stopAtDead) return std::nullopt;
        }
        surveyed_.at(tiles, words) = outcome;
        return outcome;
    }

    const Outcome* surveyed(uint64_t tiles, uint64_t words) const { return surveyed_.find(tiles, words); }

  private:
    struct Entry {
        uint64_t tilesAfter;
        size_t pathBegin;  // into paths_
        size_t pathLength;
    };

    // One position of solveSliced() under expansion: the word it is at and that word's options.
    struct Frame {
        uint64_t tiles;
        uint64_t words;
        Layout layout;
        bool started = false;  // `word` holds the word under way
        size_t word = 0;
        size_t option = 0;
        size_t optionsBegin = 0;
        size_t optionsEnd = 0;
        size_t pathsBegin = 0;
    };

    // A frame's return: its options leave the stack with it.
    void popFrame() {
        const Frame& f = frames_.back();
        if (f.started) {
            options_.resize(f.optionsBegin);
            paths_.resize(f.pathsBegin);
        }
        frames_.pop_back();
    }

    // Appends the options of word `w` at a position to the option stack (see Options).
    void pushOptions(const Layout& layout, size_t w) {
        const std::vector<uint8_t>& letters = wordLetters_[w];
        want_.resize(letters.size());
        for (size_t d = 0; d < letters.size(); ++d) want_[d] = layout.cellsWithLetter_[letters[d]];
        const size_t begin = options_.size();
        const size_t pathsBegin = paths_.size();
        const size_t length = letters.size();
        const bool complete =
            walkCells(neighbours_, want_.data(), length, seen_, [&](const uint8_t* cells, uint64_t) {
                uint64_t removed = 0;
                options_.push_back({0, paths_.size(), length});
                for (size_t d = 0; d < length; ++d) {
                    const uint8_t b = layout.bitAt_[cells[d]];
                    removed |= uint64_t{1} << b;
                    paths_.push_back(keyOfBit_[b]);
                }
                options_.back().tilesAfter = layout.tiles_ & ~removed;
                return true;
            });
        if (!complete && !gaveUp_) {
            engine::log("BoardSolver: the paths for \"%.40s\" were cut off after %zu steps; giving up",
                        words_[w].c_str(), kMaxWalkSteps);
            gaveUp_ = true;
            options_.resize(begin);
            paths_.resize(pathsBegin);
        }
    }

    // Cheap bound: the tiles left must hold at least the letters the words left need.
    bool lettersSuffice(uint64_t tiles, uint64_t words) const {
        std::array<int, kMaxCells + 1> need{};
        for (size_t w = 0; w < words_.size(); ++w) {
            if (!(words & (uint64_t{1} << w))) continue;
            for (const auto& [letter, count] : wordNeeds_[w]) need[static_cast<size_t>(letter)] += count;
        }
        for (size_t letter = 0; letter < static_cast<size_t>(letterCount_); ++letter) {
            if (need[letter] > std::popcount(tiles & tilesWithLetter_[letter])) return false;
        }
        return true;
    }

    size_t budget_;
    int rows_ = 0;
    int cols_ = 0;
    NeighbourMasks neighbours_{};
    std::vector<std::string> words_;
    // Letters by compact index: one per distinct letter of the board's tiles, then one for any other.
    int letterCount_ = 0;
    std::vector<std::vector<uint8_t>> wordLetters_;            // per word: letter index of each char
    std::vector<std::vector<std::pair<int, int>>> wordNeeds_;  // per word: (letter index, count)
    std::array<uint64_t, kMaxCells + 1> tilesWithLetter_{};    // per letter index: the start's tile bits
    std::vector<int> keyOfBit_;
    std::array<uint64_t, kMaxCells> tilesInColumn_{};  // per column: the start's tile bits
    std::array<uint8_t, kMaxCells> letterOfBit_{};
    uint64_t allTiles_ = 0;
    uint64_t allWords_ = 0;
    bool valid_ = false;
    bool lettersSuffice_ = false;  // the tiles hold the letters the words need (see the constructor)
    bool gaveUp_ = false;
    size_t visited_ = 0;
    static constexpr uint8_t kSolvable = 1;
    static constexpr uint8_t kUnsolvable = 2;
    PositionMarks solved_;         // kSolvable / kUnsolvable once known
    PositionMarks restoreFailed_;  // (tiles, words still to restore first): 1 once known to fail
    PositionMarks explored_;       // 1 once countDeadEnds has walked the position
    PositionTable<Outcome> surveyed_;

    // solveSliced(): the positions under expansion, and the call it makes next.
    std::vector<Frame> frames_;
    bool slicing_ = false;
    bool calling_ = false;
    uint64_t callTiles_ = 0;
    uint64_t callWords_ = 0;

    // Scratch of the walks, reused so that a search step allocates nothing.
    std::vector<uint64_t> want_;
    CellSetTable seen_;
    std::vector<Entry> options_;
    std::vector<int> paths_;
};

// ---------------------------------------------------------------------------------------------------------
// Public searches

BoardSolver::Result BoardSolver::solve(const DataLevel& level) {
    return solve(State::fromLetters(level.letters), level.wordFinds);
}

BoardSolver::Result BoardSolver::solve(const State& state, const std::vector<std::string>& words) {
    Result result;
    Search search(state, words, budget_);
    if (!search.valid()) return result;
    const bool solved = search.solve(search.allTiles(), search.allWords(), &result.moves);
    result.statesVisited = search.visited();
    if (solved) {
        result.verdict = Verdict::Solved;
    } else {
        result.moves.clear();
        result.verdict = search.gaveUp() ? Verdict::GaveUp : Verdict::Unsolvable;
        if (search.gaveUp()) engine::log("BoardSolver: gave up after %zu board states", search.visited());
    }
    return result;
}

BoardSolver::SlicedSolve::SlicedSolve(const State& state, const std::vector<std::string>& words,
                                      size_t budget)
    : search_(std::make_unique<Search>(state, words, budget)) {
    if (!search_->valid()) {
        done_ = true;
        verdict_ = Verdict::Invalid;
    }
}

BoardSolver::SlicedSolve::~SlicedSolve() = default;

bool BoardSolver::SlicedSolve::step(size_t states) {
    if (done_) return true;
    bool solved = false;
    if (!search_->solveSliced(search_->visited() + std::max<size_t>(states, 1), solved)) return false;
    done_ = true;
    if (solved) {
        verdict_ = Verdict::Solved;
    } else {
        verdict_ = search_->gaveUp() ? Verdict::GaveUp : Verdict::Unsolvable;
        if (search_->gaveUp()) engine::log("BoardSolver: gave up after %zu board states", search_->visited());
    }
    return true;
}

size_t BoardSolver::SlicedSolve::statesVisited() const {
    return search_->visited();
}

std::optional<BoardSolver::Move> BoardSolver::nextMove(const State& state,
                                                       const std::vector<std::string>& unsolved) {
    Result result = solve(state, unsolved);
    if (result.verdict != Verdict::Solved || result.moves.empty()) return std::nullopt;
    return std::move(result.moves.front());
}

std::optional<BoardSolver::Move> BoardSolver::moveFor(const State& state,
                                                      const std::vector<std::string>& unsolved,
                                                      size_t index) {
    if (index >= unsolved.size()) {
        engine::log("BoardSolver: word %zu asked for, only %zu words left", index, unsolved.size());
        return std::nullopt;
    }
    Search search(state, unsolved, budget_);
    if (!search.valid()) return std::nullopt;
    const uint64_t rest = search.allWords() & ~(uint64_t{1} << index);
    const Search::Layout layout(search, search.allTiles());
    const Search::Options options(search, layout, index);
    for (size_t i = 0; i < options.size(); ++i) {
        if (search.solve(options.tilesAfter(i), rest, nullptr))
            return Move{index, search.word(index), options.path(i)};
        if (search.gaveUp()) {
            engine::log("BoardSolver: gave up after %zu board states", search.visited());
            break;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<BoardSolver::Move>> BoardSolver::planRestore(const DataLevel& level,
                                                                       const std::vector<int>& found) {
    Search search(State::fromLetters(level.letters), level.wordFinds, budget_);
    if (!search.valid()) return std::nullopt;
    uint64_t first = 0;
    for (int index : found) {
        if (index < 0 || static_cast<size_t>(index) >= level.wordFinds.size() ||
            (first & (uint64_t{1} << index))) {
            engine::log("BoardSolver: found word %d does not fit a level of %zu words", index,
                        level.wordFinds.size());
            return std::nullopt;
        }
        first |= uint64_t{1} << index;
    }
    std::vector<Move> moves;
    if (!search.restore(search.allTiles(), first, search.allWords() & ~first, moves)) {
        if (search.gaveUp()) engine::log("BoardSolver: gave up after %zu board states", search.visited());
        return std::nullopt;
    }
    return moves;
}

std::optional<size_t> BoardSolver::countDeadEnds(const DataLevel& level) {
    Search search(State::fromLetters(level.letters), level.wordFinds, budget_);
    if (!search.valid() || !search.solve(search.allTiles(), search.allWords(), nullptr)) return std::nullopt;
    size_t deadEnds = 0;
    search.countDeadEnds(search.allTiles(), search.allWords(), deadEnds);
    if (search.gaveUp()) return std::nullopt;
    return deadEnds;
}

std::optional<size_t> BoardSolver::countListOrderDeadEnds(const DataLevel& level) {
    Search search(State::fromLetters(level.letters), level.wordFinds, budget_);
    if (!search.valid()) return std::nullopt;
    size_t deadEnds = 0;
    uint64_t tiles = search.allTiles();
    uint64_t words = search.allWords();
    for (size_t w = 0; w < level.wordFinds.size(); ++w) {
        const uint64_t left = words & ~(uint64_t{1} << w);
        std::optional<uint64_t> next;
        const Search::Layout layout(search, tiles);
        const Search::Options options(search, layout, w);
        for (size_t i = 0; i < options.size(); ++i) {
            if (search.solve(options.tilesAfter(i), left, nullptr)) {
                if (!next) next = options.tilesAfter(i);
            } else if (search.gaveUp()) {
                return std::nullopt;
            } else {
                ++deadEnds;
            }
        }
        if (!next) return std::nullopt;  // the list order itself does not solve the board
        tiles = *next;
        words = left;
    }
    return deadEnds;
}

BoardSolver::Survey BoardSolver::survey(const DataLevel& level, bool stopAtDead) {
    return survey(State::fromLetters(level.letters), level.wordFinds, stopAtDead);
}

BoardSolver::Survey BoardSolver::survey(const State& state, const std::vector<std::string>& words,
                                        bool stopAtDead) {
    Survey out;
    Search search(state, words, budget_);
    if (!search.valid()) return out;
    const auto start = search.survey(search.allTiles(), search.allWords(), stopAtDead, out);
    if (!start) return out;
    out.complete = true;
    out.strandAnyMove = start->strandAny;
    out.strandListOrder = start->strandList;
    // The first moves' positions are all known now.
    const Search::Layout layout(search, search.allTiles());
    for (size_t w = 0; w < words.size(); ++w) {
        const Search::Options options(search, layout, w);
        for (size_t i = 0; i < options.size(); ++i) {
            const uint64_t left = search.allWords() & ~(uint64_t{1} << w);
            const Search::Outcome* child = search.surveyed(options.tilesAfter(i), left);
            ++out.firstMoves;
            if (left != 0 && child && !child->solvable) ++out.deadFirstMoves;
        }
    }
    return out;
}
