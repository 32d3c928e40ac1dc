#pragma once
// One puzzle as read from a level file. A plain value: copies are independent, and a default-constructed
// record has empty strings and no words.

#include <string>
#include <vector>

struct DataLevel {
    /// First field of the level line; carried to the board set-up, never interpreted.
    std::string header;
    /// The grid, row by row from the top row, left to right; one byte per tile. Its length fixes the
    /// grid's shape (see BoardSolver::shapeFor).
    std::string letters;
    /// The hidden words in the order of the file; one answer slot per word.
    std::vector<std::string> wordFinds;

    bool operator==(const DataLevel&) const = default;
};
