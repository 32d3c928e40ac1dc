#include "tools/levels/WordPool.h"

#include <algorithm>
#include <fstream>

namespace levels {
namespace {

bool isWord(const std::string& w) {
    if (w.size() < 2 || w.size() > static_cast<size_t>(WordPool::kMaxLength)) return false;
    return std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool readLines(const std::string& path, std::vector<std::string>& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        out.push_back(line);
    }
    return true;
}

}  // namespace

bool WordPool::load(const std::string& dir, const std::vector<int>& classes, const std::string& blocklistPath,
                    std::string& error) {
    std::vector<std::string> blockLines;
    if (!readLines(blocklistPath, blockLines)) {
        error = "cannot read the blocklist " + blocklistPath;
        return false;
    }
    for (const std::string& line : blockLines) {
        if (line.empty() || line[0] == '#') continue;
        blocked_.insert(line);
    }
    // Forms the lists also give as abbreviations or contractions ("cs", "hes") are not puzzle words.
    for (int c : classes) {
        for (const char* kind : {"abbreviations", "contractions"}) {
            std::vector<std::string> lines;
            readLines(dir + "/english-" + kind + "." + std::to_string(c), lines);  // not every class has one
            for (const std::string& w : lines) {
                std::string plain;
                for (char ch : w) {
                    if (ch != '\'' && ch != '.') plain.push_back(ch);
                }
                if (isWord(plain) && plain == w) blocked_.insert(plain);
            }
        }
    }
    std::vector<int> sorted = classes;
    std::sort(sorted.begin(), sorted.end());
    for (int c : sorted) {
        std::vector<std::string> lines;
        const std::string path = dir + "/english-words." + std::to_string(c);
        if (!readLines(path, lines)) {
            error = "cannot read the word list " + path;
            return false;
        }
        for (const std::string& w : lines) add(w, c);
    }
    return true;
}

void WordPool::add(const std::string& word, int sizeClass) {
    if (!isWord(word) || blocked_.count(word) || classOf_.count(word)) return;
    classOf_[word] = sizeClass;
    if (std::find(classes_.begin(), classes_.end(), sizeClass) == classes_.end()) {
        classes_.push_back(sizeClass);
        std::sort(classes_.begin(), classes_.end());
    }
    order_.push_back(word);
    lists_.clear();
}

const WordPool::List& WordPool::listFor(int length, int maxClass) const {
    static const List kNone;
    // Largest known class not above maxClass.
    int cls = 0;
    for (int c : classes_) {
        if (c <= maxClass) cls = c;
    }
    if (cls == 0) return kNone;
    auto it = lists_.find({length, cls});
    if (it == lists_.end()) {
        List list;
        for (const std::string& w : order_) {
            if (static_cast<int>(w.size()) != length) continue;
            const int c = classOf(w);
            if (c <= cls) {
                list.words.push_back(w);
                list.classes.push_back(c);
            }
        }
        it = lists_.emplace(std::make_pair(length, cls), std::move(list)).first;
    }
    return it->second;
}

const std::vector<std::string>& WordPool::byLength(int length, int maxClass) const {
    return listFor(length, maxClass).words;
}

const std::vector<int>& WordPool::classesByLength(int length, int maxClass) const {
    return listFor(length, maxClass).classes;
}

int WordPool::classOf(const std::string& word) const {
    auto it = classOf_.find(word);
    return it == classOf_.end() ? 0 : it->second;
}

}  // namespace levels
