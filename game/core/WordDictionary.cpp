/*
 * Turns a sorted word list into one text block with an array of word offsets, and answers
 * membership questions by bisecting those offsets. load() fetches the file and passes it to
 * loadFromText(), which checks every line before installing anything; contains() then reads single
 * words back through wordAt(). The block and the offsets belong together, so they are emptied
 * together and replaced together.
 */
#include "game/core/WordDictionary.h"

#include <algorithm>
#include <limits>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

void WordDictionary::onCreate() {
    load(kFile);
}

void WordDictionary::clear() {
    words_.clear();
    starts_.clear();
}

bool WordDictionary::load(const std::string& file) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files->isFileExist(file)) {
        clear();
        engine::log("WordDictionary: %s not found; no word is known", file.c_str());
        return false;
    }
    return loadFromText(files->getStringFromFile(file), file);
}

bool WordDictionary::loadFromText(std::string text, const std::string& name) {
    clear();
    // Offsets are stored as uint32_t; stopping one short of the limit leaves room for the '\n'
    // that may be appended below.
    if (text.size() >= std::numeric_limits<uint32_t>::max()) {
        engine::log("WordDictionary: %s is too large; no word is known", name.c_str());
        return false;
    }
    size_t pos = 0;
    size_t line = 1;
    // Leading comments.
    while (pos < text.size() && text[pos] == '#') {
        const size_t end = text.find('\n', pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        ++line;
    }
    // Offsets count from the first word, while `line` keeps counting from the top of the file for
    // the log.
    text.erase(0, pos);
    // With a final '\n' guaranteed, the searches for a line end here and in wordAt() always find
    // one. A text without words stays empty and loads successfully.
    if (!text.empty() && text.back() != '\n') text.push_back('\n');
    // Collected locally, so a rejected line leaves the members as clear() left them.
    std::vector<uint32_t> starts;
    std::string_view previous;
    for (size_t start = 0; start < text.size(); ++line) {
        const size_t end = text.find('\n', start);
        const std::string_view word(text.data() + start, end - start);
        const bool letters = !word.empty() && std::all_of(word.begin(), word.end(),
                                                          [](char c) { return c >= 'a' && c <= 'z'; });
        if (!letters || (!starts.empty() && !(previous < word))) {
            engine::log(
                "WordDictionary: %s line %zu is not a lower-case word after the one before; no word is known",
                name.c_str(), line);
            return false;
        }
        starts.push_back(static_cast<uint32_t>(start));
        previous = word;
        start = end + 1;
    }
    // `previous` views into `text` and is not used after this move; the offsets stay valid in the
    // moved block.
    words_ = std::move(text);
    starts_ = std::move(starts);
    return true;
}

// `i` must be below starts_.size(). The view points into words_ and lasts only until the next load
// or clear.
std::string_view WordDictionary::wordAt(size_t i) const {
    const size_t start = starts_[i];
    return std::string_view(words_.data() + start, words_.find('\n', start) - start);
}

bool WordDictionary::contains(std::string_view word) const {
    if (word.empty() || starts_.empty()) return false;
    std::string lower(word);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c < 'a' || c > 'z') return false;
    }
    // Finds the first word not less than `lower`. With ant, bee, cat, "bee" narrows 0–3 to 0–1 and
    // then to 1, a match; "dog" ends at 3, past the last word, hence the size test.
    size_t lo = 0, hi = starts_.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (wordAt(mid) < lower) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo < starts_.size() && wordAt(lo) == lower;
}
