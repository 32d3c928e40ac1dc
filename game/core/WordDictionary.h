#pragma once
// WordDictionary: the common words of the game's language, for telling a real word that is not one of a
// puzzle's answers from a typo.
//
// The file, "lang/words.txt" in the resource folder, is UTF-8 text: optional leading lines starting with
// '#' (comments), then one word per line, lower-case a-z only, sorted ascending in byte order, without
// duplicates, each line ended by '\n' (a missing '\n' after the last word is accepted). Anything else
// (an empty line, a capital, a letter outside a-z, a '\r', a word out of order or repeated, a comment
// after the first word) makes the file malformed.
//
// Memory: the words are kept as the file holds them, in one block, with the offset of each; a look-up is
// a binary search over the offsets. A missing or malformed file leaves one tagged log line and a
// dictionary that knows no word, so the game behaves as if it had none.
//
// The game asks the shared instance (getInstance() loads the file on first use); tests load their own
// fixtures into plain instances. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/Singleton.h"

class WordDictionary : public Singleton<WordDictionary> {
  public:
    /// The dictionary's file in the resource folder.
    static constexpr const char* kFile = "lang/words.txt";

    /// A dictionary that knows no word.
    WordDictionary() = default;

    /// Loads kFile (run once by getInstance()).
    void onCreate() override;

    /// Reads `file` through the engine's file utilities and replaces what the dictionary knew. False,
    /// with one log line, when the file is missing or malformed; the dictionary then knows no word.
    bool load(const std::string& file);
    /// The same from the file's content; `name` is only for the log line.
    bool loadFromText(std::string text, const std::string& name);

    /// Whether `word` (either case) is one of the dictionary's words.
    bool contains(std::string_view word) const;
    /// Number of words known.
    size_t size() const { return starts_.size(); }

  private:
    void clear();
    std::string_view wordAt(size_t i) const;

    std::string words_;             // the word lines, each followed by '\n'
    std::vector<uint32_t> starts_;  // offset of each word in words_, ascending
};
