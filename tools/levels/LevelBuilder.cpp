/*
 * Fills a letter grid by working from the last word back to the first. Each try in build starts
 * with empty columns, has PathPlacer search by backtracking for a random path for one word, and
 * lets insert push the letters in there, lifting the tiles above. Columns are strings from the
 * bottom up, so a tile's index is its height. An optional check may reject a result before it
 * replaces the columns. Every draw comes from the caller's Rng, so changing the number or order of
 * draws changes the boards.
 */
#include "tools/levels/LevelBuilder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace levels {
namespace {

struct Cell {
    int col;
    int y;  // height from the bottom row, 0 = bottom
};

// Keeps a reference to the columns and reads their sizes during the search, so they must outlive
// it and stay unchanged until place returns. The path's own tiles are counted apart, in added_.
class PathPlacer {
  public:
    PathPlacer(const std::vector<std::string>& columns, int rows, int cols, const PathStyle& style, Rng& rng)
        : columns_(columns),
          rows_(rows),
          cols_(cols),
          style_(style),
          rng_(rng),
          added_(static_cast<size_t>(cols), 0) {}

    // A path of `length` cells in the board before the word is found; `fill` asks that the board ends full.
    bool place(int length, bool fill, std::vector<Cell>& path) {
        length_ = length;
        fill_ = fill;
        // Shared by the whole recursion: each step that still needs a cell costs one, so a
        // hopeless search ends after 3000 of them instead of trying every path.
        budget_ = 3000;
        path_.clear();
        used_ = 0;
        std::fill(added_.begin(), added_.end(), 0);
        if (!step()) return false;
        path = path_;
        return true;
    }

  private:
    // Counts the path's cells too: a column of 2 tiles with one new cell has height 3, so the next
    // cell there may sit at y 0 to 3 if the rows allow it.
    int height(int c) const {
        return static_cast<int>(columns_[static_cast<size_t>(c)].size()) + added_[static_cast<size_t>(c)];
    }
    // Numbers the cells row by row from the bottom: with 4 columns, column 1 at y 2 is bit 9. This
    // needs a grid of at most 64 cells, which build ensures.
    uint64_t bit(const Cell& cell) const { return uint64_t{1} << (cell.y * cols_ + cell.col); }

    bool step() {
        if (static_cast<int>(path_.size()) == length_) {
            if (!fill_) return true;
            for (int c = 0; c < cols_; ++c) {
                if (height(c) != rows_) return false;
            }
            return true;
        }
        if (--budget_ < 0) return false;
        // At most every cell on the first step, eight neighbours after it. On the stack: this is the
        // builder's innermost loop, and a pair of vectors per step cost more than the rest of it.
        std::array<Cell, 64> options;
        std::array<double, 64> weights;
        size_t count = 0;
        auto consider = [&](int c, int y) {
            if (c < 0 || c >= cols_ || y < 0 || y >= rows_) return;
            const int h = height(c);
            // A new cell can sit anywhere up to the top of its column as it stands with this word's cells.
            if (h >= rows_ || y > h) return;
            const Cell cell{c, y};
            if (used_ & bit(cell)) return;
            const double room = rows_ - h;
            // Low columns attract cells so that the board grows evenly: with 5 rows, a column of 2
            // weighs 9 and one of 4 weighs 1. The filling word has to take whatever room is left,
            // so there every column weighs the same.
            double w = fill_ ? 1.0 : room * room;
            if (!path_.empty()) {
                const Cell& last = path_.back();
                const int dc = c - last.col;
                const int dy = y - last.y;
                if (path_.size() >= 2) {
                    const Cell& before = path_[path_.size() - 2];
                    // Same direction as the previous move; straight = 0.3 multiplies the weight by
                    // 3.4. It needs two cells on the path to have a direction to compare.
                    if (dc == last.col - before.col && dy == last.y - before.y)
                        w *= 1.0 + style_.straight * 8.0;
                }
                // Right, down, or diagonally down to the right. Since y counts upwards, dy == -1
                // is a move down.
                const bool reads = (dc == 1 && dy == 0) || (dc == 0 && dy == -1) || (dc == 1 && dy == -1);
                if (reads) w *= 1.0 + style_.reading * 8.0;
            }
            options[count] = cell;
            weights[count] = w;
            ++count;
        };
        if (path_.empty()) {
            for (int c = 0; c < cols_; ++c) {
                for (int y = 0; y <= height(c) && y < rows_; ++y) consider(c, y);
            }
        } else {
            const Cell last = path_.back();
            for (int dc = -1; dc <= 1; ++dc) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (dc != 0 || dy != 0) consider(last.col + dc, last.y + dy);
                }
            }
        }
        while (count > 0) {
            const int pick = rng_.weighted(weights.data(), count);
            if (pick < 0) break;
            // Copied now, because the shift below overwrites its slot.
            const Cell cell = options[static_cast<size_t>(pick)];
            // Keep the others in order, as the draws depend on it.
            std::copy(options.begin() + pick + 1, options.begin() + static_cast<std::ptrdiff_t>(count),
                      options.begin() + pick);
            std::copy(weights.begin() + pick + 1, weights.begin() + static_cast<std::ptrdiff_t>(count),
                      weights.begin() + pick);
            --count;
            // The path, the used bits and the added heights describe the same cells, so they are
            // changed together here and undone together when the rest of the word finds no way on.
            path_.push_back(cell);
            used_ |= bit(cell);
            ++added_[static_cast<size_t>(cell.col)];
            if (step()) return true;
            --added_[static_cast<size_t>(cell.col)];
            used_ &= ~bit(cell);
            path_.pop_back();
            // With the budget spent, the remaining options would fail at once; returning here
            // unwinds the recursion quickly.
            if (budget_ < 0) return false;
        }
        return false;
    }

    const std::vector<std::string>& columns_;
    int rows_;
    int cols_;
    PathStyle style_;
    Rng& rng_;
    std::vector<int> added_;
    std::vector<Cell> path_;
    uint64_t used_ = 0;
    int length_ = 0;
    bool fill_ = false;
    int budget_ = 0;
};

// Inserts the word's letters at the path's cells; the column's other tiles keep their order around them.
void insert(std::vector<std::string>& columns, const std::vector<Cell>& path, const std::string& word) {
    for (size_t c = 0; c < columns.size(); ++c) {
        std::vector<std::pair<int, char>> fresh;
        for (size_t j = 0; j < path.size(); ++j) {
            if (path[j].col == static_cast<int>(c)) fresh.push_back({path[j].y, word[j]});
        }
        if (fresh.empty()) continue;
        // The merge below takes new letters by rising height, while the path may have visited them
        // in any order.
        std::sort(fresh.begin(), fresh.end());
        const std::string old = columns[c];
        std::string column;
        size_t next = 0;
        size_t f = 0;
        const size_t height = old.size() + fresh.size();
        // New letters take their exact heights and old tiles fill the gaps: old "ab" with c at 0
        // and d at 2 becomes "cadb". Path heights are distinct and below the new height, so the
        // old tiles run out exactly at the end.
        for (size_t y = 0; y < height; ++y) {
            if (f < fresh.size() && fresh[f].first == static_cast<int>(y)) {
                column.push_back(fresh[f++].second);
            } else {
                column.push_back(old[next++]);
            }
        }
        columns[c] = column;
    }
}

}  // namespace

std::optional<std::string> LevelBuilder::build(const std::vector<std::string>& words, int rows, int cols,
                                               const PathStyle& style, Rng& rng, int attempts,
                                               const Check& check, int placements) {
    size_t total = 0;
    for (const auto& w : words) total += w.size();
    if (words.empty() || rows <= 0 || cols <= 0 || rows * cols > 64 ||
        total != static_cast<size_t>(rows * cols)) {
        return std::nullopt;
    }
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::vector<std::string> columns(static_cast<size_t>(cols));
        bool ok = true;
        // The test reads ok after i has been lowered, so a word without an accepted placement ends
        // the try and the next one starts from an empty board.
        for (size_t i = words.size(); i-- > 0 && ok;) {
            ok = false;
            // Without a check the first path found is taken, so one round is enough.
            for (int placement = 0; placement < (check ? placements : 1) && !ok; ++placement) {
                PathPlacer placer(columns, rows, cols, style, rng);
                std::vector<Cell> path;
                // No path was found in these columns, so the whole try is dropped instead of
                // drawing another placement.
                if (!placer.place(static_cast<int>(words[i].size()), i == 0, path)) break;
                // Works on a copy, so a rejected placement leaves the columns as they were for the
                // next round.
                std::vector<std::string> next = columns;
                insert(next, path, words[i]);
                if (!check || check(next, i)) {
                    columns = std::move(next);
                    ok = true;
                }
            }
        }
        if (!ok) continue;
        std::string letters;
        for (int r = 0; r < rows; ++r) {
            // Output runs from the top row while columns run from the bottom: with 3 rows, r = 0
            // reads index 2.
            for (int c = 0; c < cols; ++c)
                letters.push_back(columns[static_cast<size_t>(c)][static_cast<size_t>(rows - 1 - r)]);
        }
        return letters;
    }
    return std::nullopt;
}

}  // namespace levels
