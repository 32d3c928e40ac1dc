#pragma once
// The words levels are made of: common English words from the SCOWL lists, by size class (10 holds the
// most common words, 20 the next, 35 the next ...), lower-case a-z only, at least two letters, minus a
// blocklist and minus anything the lists also file as an abbreviation or contraction.

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace levels {

class WordPool {
  public:
    static constexpr int kMaxLength = 10;

    /// Reads "<dir>/english-words.<class>" for each class (and the abbreviation and contraction lists of
    /// the same classes, to leave those out) and the blocklist file (one word a line, '#' comments).
    /// Returns false and sets `error` when a word list or the blocklist cannot be read.
    bool load(const std::string& dir, const std::vector<int>& classes, const std::string& blocklistPath,
              std::string& error);

    /// Adds one word by hand (tests); ignored when it is not a-z, too short/long or blocked.
    void add(const std::string& word, int sizeClass);
    void block(const std::string& word) { blocked_.insert(word); }

    /// Words of a length whose size class is at most `maxClass`, in list order.
    const std::vector<std::string>& byLength(int length, int maxClass) const;

    /// The size class of each word of byLength(length, maxClass), in the same order (saves a look-up
    /// per word where words are drawn from the list).
    const std::vector<int>& classesByLength(int length, int maxClass) const;

    /// The size class a word came from, 0 if it is not in the pool.
    int classOf(const std::string& word) const;

    bool contains(const std::string& word) const { return classOf(word) != 0; }
    size_t size() const { return classOf_.size(); }
    const std::vector<int>& classes() const { return classes_; }

  private:
    std::unordered_map<std::string, int> classOf_;
    std::unordered_set<std::string> blocked_;
    std::vector<int> classes_;
    std::vector<std::string> order_;  // every word in the order it was added
    struct List {
        std::vector<std::string> words;
        std::vector<int> classes;  // per word
    };
    const List& listFor(int length, int maxClass) const;
    // (length, max class) -> words, built on first use and dropped when a word is added.
    mutable std::map<std::pair<int, int>, List> lists_;
};

}  // namespace levels
