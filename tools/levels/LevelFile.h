#pragma once
// Reading, writing, checking and summarising whole level files, always through the game's own codec.

#include <string>
#include <vector>

#include "game/core/BoardSolver.h"
#include "game/core/DataLevel.h"
#include "tools/levels/WordPool.h"

namespace levels {

struct Problem {
    int line = 0;   ///< 1-based line of the decoded text (blank lines counted); 0 for the file as a whole
    int level = 0;  ///< 1-based level number the game gives the line; 0 for the file as a whole
    std::string reason;
};

class LevelFile {
  public:
    static bool read(const std::string& path, std::string& content, std::string& error);
    static bool write(const std::string& path, const std::string& content, std::string& error);

    /// The file content for levels: one line each, Base64 without line breaks.
    static std::string encode(const std::vector<DataLevel>& levels);

    /// Every problem of a file's content: transport, fields, board size, letters, words, letter counts,
    /// repeats of a board or word set, solvability and dead positions (every position reachable from the
    /// start is searched; a search that runs out of the solver's budget is a problem too). With `words`,
    /// also every answer the pool refuses (WordPool::refusal) and answers that are anagrams of each
    /// other. `levelCount` receives the number of levels, `positions` the positions searched per level
    /// (0 for a level not searched).
    static std::vector<Problem> validate(const std::string& content, BoardSolver& solver,
                                         int* levelCount = nullptr, const WordPool* words = nullptr,
                                         std::vector<size_t>* positions = nullptr);

    /// A readable summary: levels per board shape and per match band, word counts and lengths, and the
    /// run of board sizes over the file.
    static std::string stats(const std::string& content, const WordPool* words = nullptr);

    /// How often players strand on a file's levels, by group of board sizes: first moves into a dead
    /// position, levels with such a move, levels with any dead position, and the chance to strand of a
    /// player who follows the list order or picks any word and path (see BoardSolver::Survey).
    static std::string strandStats(const std::string& content, BoardSolver& solver);
};

}  // namespace levels
