#pragma once
// The game's dictionary: the real, common words a player may swipe, so that a word that is not one of the
// puzzle's answers is told apart from a typo. Built from the same lists as the answers (WordPool).
//
// Format of "content/lang/words.txt" (the game reads it as "lang/words.txt"): UTF-8 text; leading lines
// starting with '#' are comments (where the words come from, the command that made the file); then one
// word a line, lower-case a-z only, sorted ascending in byte order, no duplicates, '\n' line ends and a
// final newline.

#include <string>
#include <vector>

#include "tools/levels/WordPool.h"

namespace levels {

class Dictionary {
  public:
    /// The committed file's rank limit: the same as the answers'.
    static constexpr int kTopWords = 20000;
    /// Longest word a board can hold.
    static constexpr size_t kMaxLength = 64;

    /// The words: among the `top` most used of the frequency list, spelled by SCOWL, 2 to kMaxLength
    /// letters, and neither blocked, sensitive, profane nor contraction-like (WordPool::offensiveOrOdd).
    /// Sorted, without duplicates.
    static std::vector<std::string> words(const WordPool& pool, int top);

    /// The whole file for words(pool, top).
    static std::string text(const WordPool& pool, int top);

    /// Why `text` breaks the format above ("" when it keeps it), naming the first bad line.
    static std::string formatProblem(const std::string& text);
};

}  // namespace levels
