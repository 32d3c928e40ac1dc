/*
 * Reads the word lists, judges each SCOWL word against them and serves those that pass as cached
 * lists, by length and by size class or frequency rank. Loading runs in a fixed order, with
 * sensitive topics, profanity, frequencies and blocklist before the SCOWL words, because add()
 * puts each candidate through refusal(), which sees only what is loaded by then. refusal() leans
 * on blockedBase(), which strips endings to find a listed base. The list queries are const but
 * fill mutable caches on first use, and add() empties those caches.
 */
#include "tools/levels/WordPool.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace levels {
namespace {

bool lowerAz(const std::string& w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool isWord(const std::string& w) {
    return w.size() >= 2 && w.size() <= static_cast<size_t>(WordPool::kMaxLength) && lowerAz(w);
}

// Appends to `out` without clearing it and returns false only when the file cannot be opened.
// Blank lines are kept as empty strings, so callers have to skip them.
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

bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    out = buf.str();
    return true;
}

std::string lowerAll(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Endings that make a form of a word. Inflections apply to any base of three letters or more; the
// derivational endings only to bases of four or more, as short bases would block unrelated words
// ("ass" + "ist"). Two-letter bases get none ("ha" + "s").
const std::vector<std::string> kInflections = {"s", "es", "ed", "ing", "er", "ers", "est", "ies", "ied"};
const std::vector<std::string> kDerivations = {
    "al",   "ally", "ic",   "ics",   "ical", "ically", "ation", "ations", "ness", "ity",  "ities", "ist",
    "ists", "ism",  "isms", "ous",   "ly",   "ful",    "ish",   "less",   "ize",  "izes", "ized",  "izing",
    "ual",  "ings", "ment", "ments", "ee",   "ees",    "ier",   "iest",   "ily",  "y"};
// Endings that replace a final "y": the base of "babies" is "baby", never "babe".
const std::vector<std::string> kFromY = {"ies", "ied", "ier", "iest", "ily"};

}  // namespace

// Goes through blocked forms, spellings and contractions in turn, and adds to the pool only after
// the last. A missing word list returns false before any word is added, though spelled_ and
// blocked_ keep what was read so far.
bool WordPool::loadScowl(const std::string& dir, const std::vector<int>& classes, std::string& error) {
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
                // Only entries written without an apostrophe or a period are blocked here: "cs"
                // is, while "can't" becomes "cant", differs from its own line and is left to the
                // contraction pass below.
                if (isWord(plain) && plain == w) blocked_.insert(plain);
            }
        }
    }
    // Ascending order makes the first emplace into spelled_ the most common class: a word in both
    // 10 and 35 keeps 10, even when the caller passes {35, 10}.
    std::vector<int> sorted = classes;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<std::string, int>> words;
    for (int c : sorted) {
        std::vector<std::string> lines;
        const std::string path = dir + "/english-words." + std::to_string(c);
        if (!readLines(path, lines)) {
            error = "cannot read the word list " + path;
            return false;
        }
        for (const std::string& w : lines) {
            if (lowerAz(w) && spelled_.emplace(w, c).second) words.push_back({w, c});
        }
    }
    // A contraction without its apostrophe reads as the contraction when SCOWL files the contraction as
    // the more common of the two ("can't" in class 10, "cant" in 20; "we'll" in 40, "well" in 10).
    for (int c : {10, 20, 35, 40, 50, 55, 60, 70, 80, 95}) {
        std::vector<std::string> lines;
        readLines(dir + "/english-contractions." + std::to_string(c), lines);
        for (const std::string& contraction : lines) {
            if (contraction.find('\'') == std::string::npos) continue;
            std::string plain;
            for (char ch : lowerAll(contraction)) {
                if (ch != '\'') plain.push_back(ch);
            }
            auto it = spelled_.find(plain);
            // Strictly greater, so a word in the same class as its contraction stays usable.
            if (it != spelled_.end() && it->second > c) contractions_.emplace(plain, contraction);
        }
    }
    // The words wait until now because refusal() needs blocked_, contractions_ and all of
    // spelled_: a base found only in class 35 must be known before a class 10 form of it is
    // judged.
    for (const auto& [w, c] : words) add(w, c);
    return true;
}

bool WordPool::load(const std::string& dir, const std::vector<int>& classes, const std::string& blocklistPath,
                    std::string& error) {
    std::vector<std::string> blockLines;
    if (!readLines(blocklistPath, blockLines)) {
        error = "cannot read the blocklist " + blocklistPath;
        return false;
    }
    for (const std::string& line : blockLines) {
        if (line.empty() || line[0] == '#') continue;
        // Entries are stored as written, so they have to be lower-case to match a candidate.
        blocked_.insert(line);
    }
    return loadScowl(dir, classes, error);
}

bool WordPool::load(const WordSources& sources, std::string& error) {
    // The sensitive list: "[topic]" lines head each topic's words.
    std::vector<std::string> lines;
    if (!readLines(sources.sensitive, lines)) {
        error = "cannot read the sensitive-topics list " + sources.sensitive;
        return false;
    }
    std::string topic = "sensitive";
    for (const std::string& line : lines) {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            topic = line.substr(1, line.size() - 2);
        } else if (!line.empty() && line[0] != '#') {
            sensitive_.emplace(line, topic);
        }
    }
    // The profanity list is a JavaScript module of `word: rating,` lines; a rating of 1 or 2 marks a word
    // that may be profane, 0 one that is not.
    std::string text;
    if (!readText(sources.profanity, text)) {
        error = "cannot read the profanity list " + sources.profanity + " (run scripts/setup)";
        return false;
    }
    std::istringstream profanity(text);
    for (std::string line; std::getline(profanity, line);) {
        // For `  word: 1,` the last colon is at index 6 and the rating at index 8, after one
        // space; lines too short to hold that character are skipped.
        const size_t colon = line.rfind(':');
        if (colon == std::string::npos || colon + 2 >= line.size()) continue;
        std::string word = line.substr(0, colon);
        word.erase(0, word.find_first_not_of(" '"));
        while (!word.empty() && (word.back() == '\'' || word.back() == ' ')) word.pop_back();
        const char rating = line[colon + 2];
        if (lowerAz(word) && (rating == '1' || rating == '2')) profane_.insert(word);
    }
    // The frequency list: a JSON array of {"word": ..., "count": ...}, most used first.
    if (!readText(sources.frequencies, text)) {
        error = "cannot read the frequency list " + sources.frequencies + " (run scripts/setup)";
        return false;
    }
    int rank = 0;
    for (size_t pos = text.find("\"word\""); pos != std::string::npos; pos = text.find("\"word\"", pos)) {
        const size_t open = text.find('"', text.find(':', pos));
        const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos) break;
        // The rank goes up for every entry, repeated or not, and emplace keeps the first: should
        // entry 3 repeat entry 1, that word stays at 1 and entry 4 gets 4.
        rank_.emplace(lowerAll(text.substr(open + 1, close - open - 1)), ++rank);
        // Going on from the closing quote keeps an entry whose value is itself "word" from being
        // read as another key.
        pos = close;
    }
    if (profane_.empty() || rank_.empty()) {
        error = "the profanity or frequency list holds no word";
        return false;
    }
    // Set before the SCOWL words load: with commonWords_ still 0, add() would skip the frequency
    // check and take rare words in.
    commonWords_ = sources.commonWords;
    return load(sources.scowl, sources.classes, sources.blocklist, error);
}

// Tries the word itself, then the word less one ending, then less two, and returns the first
// listed base it meets. With "help" blocked, "helplessness" loses "ness", then "helpless" loses
// "less", and "help" is returned.
std::string WordPool::blockedBase(const std::string& word) const {
    auto listed = [&](const std::string& w) {
        return blocked_.count(w) || sensitive_.count(w) || profane_.count(w);
    };
    if (listed(word)) return word;
    // Only real words have forms: the profanity list also holds slang spellings ("pric") that would
    // otherwise block ordinary words ("prices").
    auto base = [&](const std::string& w, size_t shortest) {
        // An empty spelled_ means no SCOWL list was loaded, and listed bases are then accepted
        // without the spelling test.
        return w.size() >= shortest && listed(w) && (spelled_.empty() || spelled_.count(w));
    };
    // One ending off, the base then as it stands, with a dropped "e" ("suicid-al"), with the "y" that
    // "ies" replaced ("bab-ies") or with a doubled last letter undone ("shagg-ed"); then one ending more
    // ("sexual-ity").
    auto strip = [&](const std::string& w, std::vector<std::string>* rests) -> std::string {
        for (const auto* list : {&kInflections, &kDerivations}) {
            const size_t shortest = list == &kInflections ? 3 : 4;
            for (const std::string& end : *list) {
                // At least three letters must remain, so "skies" does not lose "ies" but does lose
                // "es". The size test comes first because the compare offset would wrap around for
                // a word shorter than the ending.
                if (w.size() <= end.size() + 2 || w.compare(w.size() - end.size(), end.size(), end) != 0)
                    continue;
                const std::string rest = w.substr(0, w.size() - end.size());
                if (end == "s" && rest.back() == 's') continue;  // "brass" is not "bras" + "s"
                // Saved before any base test, since a rest that is no listed base may still be a
                // form of one in the second round.
                if (rests) rests->push_back(rest);
                if (std::find(kFromY.begin(), kFromY.end(), end) != kFromY.end()) {
                    // "ies", "ied", "ier", "iest", "ily" come from a final "y": "babies" is not "babe".
                    if (base(rest + "y", shortest)) return rest + "y";
                    continue;
                }
                // Only before an ending that starts with a vowel are a dropped "e" and a doubled
                // letter tried: "hoping" tests "hop" and then "hope", "helpful" just "help".
                const bool vowel = std::string("aeiou").find(end[0]) != std::string::npos;
                if (base(rest, shortest)) return rest;
                if (vowel && base(rest + "e", 4)) return rest + "e";
                if (vowel && rest.size() >= 2 && rest.back() == rest[rest.size() - 2] &&
                    base(rest.substr(0, rest.size() - 1), shortest))
                    return rest.substr(0, rest.size() - 1);
            }
        }
        return "";
    };
    std::vector<std::string> rests;
    if (std::string found = strip(word, &rests); !found.empty()) return found;
    for (const std::string& rest : rests) {
        if (std::string found = strip(rest, nullptr); !found.empty()) return found;
    }
    return "";
}

bool WordPool::offensiveOrOdd(const std::string& word) const {
    return !blockedBase(word).empty() || contractions_.count(word);
}

// The first failed check gives the reason, and add() takes a word only when this returns an empty
// string. The order also decides what is reported when a word fails several checks.
std::string WordPool::refusal(const std::string& word) const {
    if (!isWord(word)) return "is not a word of 2 to " + std::to_string(kMaxLength) + " letters a-z";
    if (!spelled_.empty() && !spelled_.count(word)) return "is not in the SCOWL word lists read";
    const std::string base = blockedBase(word);
    if (!base.empty()) {
        std::string why = "is blocked";
        if (auto it = sensitive_.find(base); it != sensitive_.end()) {
            why = "touches a sensitive topic (" + it->second + ")";
        } else if (profane_.count(base) && !blocked_.count(base)) {
            why = "may be profane (the profanity list)";
        }
        return base == word ? why : why + " as a form of \"" + base + "\"";
    }
    if (auto it = contractions_.find(word); it != contractions_.end())
        return "reads as the contraction \"" + it->second + "\"";
    if (commonWords_ > 0) {
        const int rank = rankOf(word);
        // Rank 0 needs its own test because it would pass the comparison. With commonWords_ at
        // 20000, rank 20000 is accepted and 20001 refused.
        if (rank == 0 || rank > commonWords_)
            return "is not among the " + std::to_string(commonWords_) + " most used words";
    }
    return "";
}

int WordPool::rankOf(const std::string& word) const {
    auto it = rank_.find(word);
    return it == rank_.end() ? 0 : it->second;
}

// A word already in the pool keeps its first class. `sizeClass` must be above 0, since classOf()
// returns 0 for a word that is absent and listFor() reads 0 as no class.
void WordPool::add(const std::string& word, int sizeClass) {
    if (classOf_.count(word) || !refusal(word).empty()) return;
    classOf_[word] = sizeClass;
    if (std::find(classes_.begin(), classes_.end(), sizeClass) == classes_.end()) {
        // listFor() takes the last class that fits, which is the largest only while classes_ stays
        // sorted.
        classes_.push_back(sizeClass);
        std::sort(classes_.begin(), classes_.end());
    }
    order_.push_back(word);
    // A cached list may now lack the new word. References handed out earlier by byLength(),
    // classesByLength() or byRank() dangle after this.
    lists_.clear();
    rankLists_.clear();
}

// Rounds maxClass down to a class in the pool so that equal lists share one cache entry: with
// classes 10, 20 and 35, a limit of 30 uses the list for 20, and a limit of 5 gives the shared
// empty list.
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
        // std::map does not move its nodes, so references to lists built earlier stay valid while
        // others are added.
        it = lists_.emplace(std::make_pair(length, cls), std::move(list)).first;
    }
    return it->second;
}

// The range leaves out lowRank and takes in highRank, so (0, 1000) and (1000, 2000) share no word,
// and a lowRank of 0 drops words without a rank.
const std::vector<std::string>& WordPool::byRank(int length, int lowRank, int highRank) const {
    auto it = rankLists_.find({length, lowRank, highRank});
    if (it == rankLists_.end()) {
        std::vector<std::pair<int, std::string>> ranked;
        for (const std::string& w : order_) {
            const int rank = rankOf(w);
            if (static_cast<int>(w.size()) == length && rank > lowRank && rank <= highRank)
                ranked.push_back({rank, w});
        }
        std::sort(ranked.begin(), ranked.end());
        std::vector<std::string> words;
        for (auto& [rank, w] : ranked) words.push_back(std::move(w));
        it = rankLists_.emplace(std::make_tuple(length, lowRank, highRank), std::move(words)).first;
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
