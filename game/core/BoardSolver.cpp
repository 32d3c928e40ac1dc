#include "game/core/BoardSolver.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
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

struct MaskPair {
    uint64_t tiles;
    uint64_t words;
    bool operator==(const MaskPair&) const = default;
};

struct MaskPairHash {
    size_t operator()(const MaskPair& k) const {
        uint64_t h = k.tiles * 0x9E3779B97F4A7C15ull;
        h ^= (k.words + 0x632BE59BD9B4E019ull) + (h << 6) + (h >> 2);
        return static_cast<size_t>(h ^ (h >> 31));
    }
};

// Depth-first walk over every path that spells `word`, calling `visit(path, cellMask)` for each set of
// cells the first time it is reached. `visit` returns false to stop the walk. Returns false when the walk
// was cut off after kMaxWalkSteps (some paths may then be missing), true otherwise.
template <typename Visit>
bool walkPaths(const BoardSolver::State& state, const std::string& word, Visit&& visit) {
    const int rows = state.rows();
    const int cols = state.cols();
    if (word.empty() || rows == 0) return true;
    std::unordered_set<uint64_t> seen;
    std::vector<int> path;
    path.reserve(word.size());
    uint64_t used = 0;
    bool stop = false;
    size_t steps = 0;

    auto step = [&](auto&& self, int row, int col, size_t depth) -> void {
        if (++steps > kMaxWalkSteps) {
            stop = true;
            return;
        }
        const int cell = row * cols + col;
        const int key = state.keyAt(row, col);
        path.push_back(key);
        used |= uint64_t{1} << cell;
        if (depth + 1 == word.size()) {
            if (seen.insert(used).second && !visit(path, used)) stop = true;
        } else {
            for (int dr = -1; dr <= 1 && !stop; ++dr) {
                for (int dc = -1; dc <= 1 && !stop; ++dc) {
                    if (dr == 0 && dc == 0) continue;
                    const int r = row + dr;
                    const int c = col + dc;
                    if (r < 0 || r >= rows || c < 0 || c >= cols) continue;
                    if (used & (uint64_t{1} << (r * cols + c))) continue;
                    const int next = state.keyAt(r, c);
                    if (next < 0 || state.letterOf(next) != word[depth + 1]) continue;
                    self(self, r, c, depth + 1);
                }
            }
        }
        used &= ~(uint64_t{1} << cell);
        path.pop_back();
    };

    for (int row = 0; row < rows && !stop; ++row) {
        for (int col = 0; col < cols && !stop; ++col) {
            const int key = state.keyAt(row, col);
            if (key >= 0 && state.letterOf(key) == word[0]) step(step, row, col, 0);
        }
    }
    return steps <= kMaxWalkSteps;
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
    Search(const State& start, const std::vector<std::string>& words, size_t budget)
        : start_(start), budget_(budget) {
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
        bitOfKey_.assign(start.letters_.size(), -1);
        columns_.resize(static_cast<size_t>(start.cols_));
        // Bottom-up order of each column's tiles at the start; gravity never reorders them.
        for (int c = 0; c < start.cols_; ++c) {
            for (int r = start.rows_ - 1; r >= 0; --r) {
                const int key = start.keyAt(r, c);
                if (key < 0) continue;
                bitOfKey_[static_cast<size_t>(key)] = static_cast<int>(keyOfBit_.size());
                keyOfBit_.push_back(key);
                columns_[static_cast<size_t>(c)].push_back(key);
            }
        }
        allTiles_ = keyOfBit_.size() == 64 ? ~uint64_t{0} : (uint64_t{1} << keyOfBit_.size()) - 1;
        allWords_ = words_.size() == 64 ? ~uint64_t{0} : (uint64_t{1} << words_.size()) - 1;
        valid_ = start.rows_ > 0 || words_.empty();
        if (!valid_) engine::log("BoardSolver: the board has no grid");
    }

    bool valid() const { return valid_; }
    bool gaveUp() const { return gaveUp_; }
    size_t visited() const { return visited_; }
    uint64_t allTiles() const { return allTiles_; }
    uint64_t allWords() const { return allWords_; }
    const std::string& word(size_t i) const { return words_[i]; }

    State stateFor(uint64_t tiles) const {
        State s;
        s.letters_ = start_.letters_;
        s.rows_ = start_.rows_;
        s.cols_ = start_.cols_;
        s.cells_.assign(start_.cells_.size(), -1);
        for (size_t c = 0; c < columns_.size(); ++c) {
            int row = s.rows_ - 1;
            for (int key : columns_[c]) {
                if (!(tiles & bit(key))) continue;
                s.cells_[static_cast<size_t>(row * s.cols_) + c] = key;
                --row;
            }
        }
        return s;
    }

    struct Option {
        uint64_t tilesAfter;
        std::vector<int> path;
    };

    // The distinct ways to find word `w` from position `tiles`. A walk cut off short ends the search
    // as given up: a missing path must not let it claim that no order works.
    std::vector<Option> options(uint64_t tiles, size_t w) {
        std::vector<Option> out;
        const State s = stateFor(tiles);
        const bool complete = walkPaths(s, words_[w], [&](const std::vector<int>& path, uint64_t) {
            uint64_t removed = 0;
            for (int key : path) removed |= bit(key);
            out.push_back({tiles & ~removed, path});
            return true;
        });
        if (!complete && !gaveUp_) {
            engine::log("BoardSolver: the paths for \"%.40s\" were cut off after %zu steps; giving up",
                        words_[w].c_str(), kMaxWalkSteps);
            gaveUp_ = true;
            out.clear();
        }
        return out;
    }

    // Whether every word of `words` can be found from `tiles`; fills `moves` (in order) when asked.
    // Returns false also when the budget runs out: check gaveUp().
    bool solve(uint64_t tiles, uint64_t words, std::vector<Move>* moves) {
        if (words == 0) return true;
        if (gaveUp_) return false;
        auto known = memo_.find({tiles, words});
        if (known != memo_.end() && !known->second) return false;
        if (known == memo_.end() && !lettersSuffice(tiles, words)) {
            memo_[{tiles, words}] = false;
            return false;
        }
        if (++visited_ > budget_) {
            gaveUp_ = true;
            return false;
        }
        for (size_t w = 0; w < words_.size(); ++w) {
            if (!(words & (uint64_t{1} << w))) continue;
            for (Option& opt : options(tiles, w)) {
                if (solve(opt.tilesAfter, words & ~(uint64_t{1} << w), moves)) {
                    if (moves) moves->insert(moves->begin(), Move{w, words_[w], std::move(opt.path)});
                    memo_[{tiles, words}] = true;
                    return true;
                }
                if (gaveUp_) return false;
            }
        }
        memo_[{tiles, words}] = false;
        return false;
    }

    // Finds the words of `first` before any other, in some order, so that the words of `rest` can still
    // all be found afterwards.
    bool restore(uint64_t tiles, uint64_t first, uint64_t rest, std::vector<Move>& moves) {
        if (first == 0) return solve(tiles, rest, nullptr);
        if (gaveUp_ || restoreFailed_.count({tiles, first})) return false;
        if (++visited_ > budget_) {
            gaveUp_ = true;
            return false;
        }
        for (size_t w = 0; w < words_.size(); ++w) {
            if (!(first & (uint64_t{1} << w))) continue;
            for (Option& opt : options(tiles, w)) {
                if (restore(opt.tilesAfter, first & ~(uint64_t{1} << w), rest, moves)) {
                    moves.insert(moves.begin(), Move{w, words_[w], std::move(opt.path)});
                    return true;
                }
                if (gaveUp_) return false;
            }
        }
        restoreFailed_.insert({tiles, first});
        return false;
    }

    // Walks every solvable position reachable from (tiles, words), counting moves into dead ends.
    void countDeadEnds(uint64_t tiles, uint64_t words, size_t& deadEnds) {
        if (words == 0 || gaveUp_ || !explored_.insert({tiles, words}).second) return;
        if (++visited_ > budget_) {
            gaveUp_ = true;
            return;
        }
        for (size_t w = 0; w < words_.size(); ++w) {
            if (!(words & (uint64_t{1} << w))) continue;
            const uint64_t left = words & ~(uint64_t{1} << w);
            for (const Option& opt : options(tiles, w)) {
                if (solve(opt.tilesAfter, left, nullptr)) {
                    countDeadEnds(opt.tilesAfter, left, deadEnds);
                } else if (gaveUp_) {
                    return;
                } else {
                    ++deadEnds;
                }
            }
        }
    }

    uint64_t bit(int key) const {
        const int b =
            key >= 0 && key < static_cast<int>(bitOfKey_.size()) ? bitOfKey_[static_cast<size_t>(key)] : -1;
        return b < 0 ? 0 : uint64_t{1} << b;
    }

  private:
    // Cheap bound: the tiles left must hold at least the letters the words left need.
    bool lettersSuffice(uint64_t tiles, uint64_t words) const {
        std::array<int, 256> have{};
        for (size_t b = 0; b < keyOfBit_.size(); ++b) {
            if (tiles & (uint64_t{1} << b)) ++have[static_cast<unsigned char>(start_.letterOf(keyOfBit_[b]))];
        }
        for (size_t w = 0; w < words_.size(); ++w) {
            if (!(words & (uint64_t{1} << w))) continue;
            for (char ch : words_[w]) {
                if (--have[static_cast<unsigned char>(ch)] < 0) return false;
            }
        }
        return true;
    }

    State start_;
    size_t budget_;
    std::vector<std::string> words_;
    std::vector<int> bitOfKey_;
    std::vector<int> keyOfBit_;
    std::vector<std::vector<int>> columns_;
    uint64_t allTiles_ = 0;
    uint64_t allWords_ = 0;
    bool valid_ = false;
    bool gaveUp_ = false;
    size_t visited_ = 0;
    std::unordered_map<MaskPair, bool, MaskPairHash> memo_;
    std::unordered_set<MaskPair, MaskPairHash> restoreFailed_;
    std::unordered_set<MaskPair, MaskPairHash> explored_;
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
    for (auto& opt : search.options(search.allTiles(), index)) {
        if (search.solve(opt.tilesAfter, rest, nullptr))
            return Move{index, search.word(index), std::move(opt.path)};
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
        for (const auto& opt : search.options(tiles, w)) {
            if (search.solve(opt.tilesAfter, left, nullptr)) {
                if (!next) next = opt.tilesAfter;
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
