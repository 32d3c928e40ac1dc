/*
 * Moves level files between disk, Base64 text and DataLevel, and reports on their content.
 * validate walks the decoded text line by line itself, so that it can name lines and levels the
 * codec's parser would not point out, and runs the costly solver only on levels whose letters and
 * words passed the basic checks. stats and strandStats take the levels as the codec delivers them
 * and add them up into text, the first from the words alone, the second from a full survey of each
 * level in its size groups.
 */
#include "tools/levels/LevelFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/base/Log.h"
#include "game/core/LevelCodec.h"
#include "tools/levels/Generator.h"

namespace levels {
namespace {

// True for an empty string as well, so callers must check the length separately.
bool lowerAz(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string supportedList() {
    std::string list;
    for (int n : BoardSolver::supportedCounts()) list += (list.empty() ? "" : ", ") + std::to_string(n);
    return list;
}

// The match mode's size bands: letters accepted for a range of experience.
struct Band {
    const char* name;
    int low;
    int high;
};
// The bands overlap, so a level can count in several of them: 16 letters fall into the second,
// third and fourth. The counts in stats therefore need not add up to the number of levels.
constexpr Band kBands[] = {
    {"exp <= 2   (4-9 letters)", 4, 9},     {"exp 3-49   (4-16 letters)", 4, 16},
    {"exp 50-99  (16-25 letters)", 16, 25}, {"exp 100-199 (16-36 letters)", 16, 36},
    {"exp >= 200 (25-64 letters)", 25, 64},
};

}  // namespace

bool LevelFile::read(const std::string& path, std::string& content, std::string& error) {
    // Binary mode keeps the bytes as they are on every platform, so the byte positions validate
    // reports match the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream buf;
    // An empty file inserts nothing and sets the fail bit of buf, which is harmless here: str()
    // still gives an empty string and the read succeeds. validate then reports that the file holds
    // no level.
    buf << in.rdbuf();
    content = buf.str();
    return true;
}

bool LevelFile::write(const std::string& path, const std::string& content, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Output is buffered, so a failure such as a full disk may show only when it is flushed;
    // without the flush here it would go unnoticed until the destructor, which cannot report it.
    if (!out || !(out << content) || !out.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string LevelFile::encode(const std::vector<DataLevel>& levels) {
    std::string text;
    // The last level gets a line break too; validate does not count the empty rest after it as a
    // line with a level.
    for (const auto& level : levels) text += LevelCodec::formatLine(level) + "\n";
    return LevelCodec::base64_encode(text);
}

// Collects problems instead of stopping at the first one. Entries are appended to `positions`
// without clearing it, so the caller should pass an empty vector if the indexes are to match the
// level numbers.
std::vector<Problem> LevelFile::validate(const std::string& content, BoardSolver& solver, int* levelCount,
                                         const WordPool* words, std::vector<size_t>* positions) {
    std::vector<Problem> problems;
    engine::QuietLog quiet;  // every problem is reported once, here, not also by the codec's log
    // Transport: the game's decoder stops at the first character outside the alphabet; anything but
    // padding and trailing whitespace after that point would be silently lost.
    size_t stop = 0;
    while (stop < content.size() && LevelCodec::is_base64(static_cast<unsigned char>(content[stop]))) ++stop;
    // Skips at most two padding signs, then whitespace, and must arrive at the end. In
    // "QUJD\nQUJD" the alphabet ends at byte 4 and the line break is skipped, but byte 5 is a
    // letter again, so the text is reported as stopping at byte 4 of 9. What was decoded up to
    // there is still checked.
    size_t tail = stop;
    while (tail < content.size() && content[tail] == '=' && tail < stop + 2) ++tail;
    while (tail < content.size() && LevelCodec::trim(std::string(1, content[tail])).empty()) ++tail;
    if (tail != content.size()) {
        problems.push_back({0, 0,
                            "the Base64 text stops at byte " + std::to_string(stop) + " of " +
                                std::to_string(content.size()) + ": the game ignores everything after it"});
    }
    const std::string text = LevelCodec::base64_decode(content);

    std::unordered_map<std::string, int> boards;
    std::map<std::vector<std::string>, int> wordSets;
    int line = 0;
    int level = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++line;
        if (raw.empty()) {
            if (end == text.size()) break;
            continue;
        }
        ++level;
        // Added before any check can skip the level, so that the vector keeps one entry for each
        // level; the survey overwrites the 0 later.
        if (positions) positions->push_back(0);
        auto report = [&](const std::string& reason) { problems.push_back({line, level, reason}); };
        const auto fields = LevelCodec::getVectorString(raw, ';');
        DataLevel data;
        // The field count is tested before parsing so that the two failures get different
        // messages.
        if (fields.size() < 3) {
            report("has " + std::to_string(fields.size()) + " field(s), needs 3");
            continue;
        }
        if (!LevelCodec::parseLine(raw, data)) {
            report("has an empty word list");
            continue;
        }
        // Cleared by faults that would make a search of the board meaningless. Repeated boards or
        // word sets, refused words and anagrams are reported too, but leave it set, so such a
        // level is still solved and surveyed.
        bool sound = true;
        const int n = static_cast<int>(data.letters.size());
        if (!BoardSolver::isSupportedCount(n)) {
            report(std::to_string(n) + " letters is not a board size (" + supportedList() + ")");
            sound = false;
        }
        if (!lowerAz(data.letters)) {
            report("letters \"" + engine::printable(data.letters) + "\" are not all lower-case a-z");
            sound = false;
        }
        // Board letters count up and word letters count down, so a complete level ends at zero
        // everywhere. Board "abca" with the words "ab" and "cb" leaves a at 1 (extra) and b at -1
        // (missing). All 256 byte values are covered because characters outside a-z are reported
        // above but still counted here.
        std::array<int, 256> balance{};
        for (unsigned char c : data.letters) ++balance[c];
        std::set<std::string> seen;
        for (const auto& w : data.wordFinds) {
            if (!lowerAz(w)) {
                report("word \"" + engine::printable(w) + "\" is not lower-case a-z");
                sound = false;
            }
            // Also catches the empty word, which passes the a-z test.
            if (w.size() < 2) {
                report("word \"" + engine::printable(w) + "\" is shorter than 2 letters");
                sound = false;
            }
            if (!seen.insert(w).second) {
                report("word \"" + engine::printable(w) + "\" appears twice");
                sound = false;
            }
            for (unsigned char c : w) --balance[c];
        }
        std::string extra, missing;
        for (int c = 0; c < 256; ++c) {
            for (int i = 0; i < balance[static_cast<size_t>(c)]; ++i) extra.push_back(static_cast<char>(c));
            for (int i = 0; i < -balance[static_cast<size_t>(c)]; ++i)
                missing.push_back(static_cast<char>(c));
        }
        if (!extra.empty() || !missing.empty()) {
            report("the words' letters do not add up to the board's (board has more \"" +
                   engine::printable(extra) + "\", words need more \"" + engine::printable(missing) + "\")");
            sound = false;
        }
        // emplace keeps the first entry, so every repeat names the first level with that board: if
        // levels 3, 7 and 9 are equal, both 7 and 9 point to 3.
        if (auto [it, fresh] = boards.emplace(data.letters, level); !fresh) {
            report("same board as level " + std::to_string(it->second));
        }
        // Sorting a copy makes the comparison independent of the words' order. The level's own
        // list must keep its order, since the survey also rates play in list order.
        std::vector<std::string> sorted = data.wordFinds;
        std::sort(sorted.begin(), sorted.end());
        if (auto [it, fresh] = wordSets.emplace(sorted, level); !fresh) {
            report("same words as level " + std::to_string(it->second));
        }
        if (words) {
            for (size_t i = 0; i < data.wordFinds.size(); ++i) {
                const std::string& w = data.wordFinds[i];
                // An empty reason means that the pool accepts the word.
                if (const std::string why = words->refusal(w); !why.empty())
                    report("word \"" + engine::printable(w) + "\" " + why);
                // Starting at i + 1 reports each pair once and never compares a word with itself.
                for (size_t j = i + 1; j < data.wordFinds.size(); ++j) {
                    if (Generator::anagrams(w, data.wordFinds[j]))
                        report("words \"" + engine::printable(w) + "\" and \"" +
                               engine::printable(data.wordFinds[j]) + "\" are anagrams");
                }
            }
        }
        if (!sound) continue;
        // Solving comes first and acts as a gate: a board without a solution, or one on which the
        // solver gave up, gets that single message, and the survey of all positions is spent only
        // on boards proved solvable.
        const auto result = solver.solve(data);
        if (result.verdict == BoardSolver::Verdict::Unsolvable) {
            report("unsolvable: no order of the words clears the board");
            continue;
        }
        if (result.verdict != BoardSolver::Verdict::Solved) {
            report("not proved solvable: the solver gave up after " + std::to_string(result.statesVisited) +
                   " board states");
            continue;
        }
        const BoardSolver::Survey survey = solver.survey(data);
        // Stored before the completeness test, so an unfinished search leaves the number of
        // positions it did reach.
        if (positions) positions->back() = survey.positions;
        // An unfinished search may have missed dead positions, so it counts as a problem even if
        // none turned up so far.
        if (!survey.complete) {
            report("not proved free of dead positions: the search ran out of its budget after " +
                   std::to_string(survey.positions) + " positions");
        } else if (survey.deadPositions > 0) {
            report(std::to_string(survey.deadPositions) + " of " + std::to_string(survey.positions) +
                   " reachable positions are dead (" + std::to_string(survey.deadFirstMoves) + " of " +
                   std::to_string(survey.firstMoves) + " first moves strand the board)");
        }
    }
    if (level == 0) problems.push_back({0, 0, "holds no level"});
    if (levelCount) *levelCount = level;
    return problems;
}

// Summarises without judging: nothing here checks the levels. Without `words` the rank columns and
// the list of rarest answers are left out.
std::string LevelFile::stats(const std::string& content, const WordPool* words) {
    std::ostringstream out;
    const std::vector<DataLevel> levels = LevelCodec::parseFile(content);
    out << levels.size() << " levels\n\nper board shape:\n";
    struct Acc {
        // The minimum starts at a huge value so that the first level always replaces it. An entry
        // is created only when a level is added to it, so that start value never gets printed.
        int levels = 0, words = 0, minWords = 1 << 30, maxWords = 0, letters = 0;
    };
    // Ordered maps, so sizes and lengths are printed in rising order.
    std::map<int, Acc> byShape;
    std::map<size_t, int> byLength;
    for (const auto& d : levels) {
        Acc& a = byShape[static_cast<int>(d.letters.size())];
        const int k = static_cast<int>(d.wordFinds.size());
        ++a.levels;
        a.words += k;
        a.minWords = std::min(a.minWords, k);
        a.maxWords = std::max(a.maxWords, k);
        for (const auto& w : d.wordFinds) {
            // Sums word lengths, the numerator of the average length; the board's own letter count
            // is the map's key.
            a.letters += static_cast<int>(w.size());
            ++byLength[w.size()];
        }
    }
    char buf[200];
    for (const auto& [n, a] : byShape) {
        const auto s = BoardSolver::shapeFor(n);
        std::snprintf(
            buf, sizeof buf, "  %2d letters  %d x %d  %5d levels  words %d-%d (avg %.1f, avg length %.1f)\n",
            n, s.rows, s.cols, a.levels, a.minWords, a.maxWords, a.levels ? double(a.words) / a.levels : 0.0,
            a.words ? double(a.letters) / a.words : 0.0);
        out << buf;
    }
    out << "\nper match band (levels whose letters lie in the band):\n";
    for (const auto& band : kBands) {
        int count = 0;
        for (const auto& d : levels) {
            const int n = static_cast<int>(d.letters.size());
            count += n >= band.low && n <= band.high;
        }
        std::snprintf(buf, sizeof buf, "  %-28s %5d\n", band.name, count);
        out << buf;
    }
    out << "\nword lengths:";
    for (const auto& [len, count] : byLength) out << " " << len << ":" << count;
    out << "\n\nboard letters by runs of 100 levels (min/avg/max, avg words";
    out << (words ? "; word ranks in the frequency list: median, 90th percentile, rarest, levels' most "
                    "rare words)\n"
                  : ")\n");
    // The last run may be shorter, and cnt holds its real size: with 250 levels the third run
    // prints 201-250 and averages over 50.
    for (size_t start = 0; start < levels.size(); start += 100) {
        int lo = 1 << 30, hi = 0, sum = 0, wordCount = 0, cnt = 0, mostRare = 0;
        std::vector<int> ranks;
        for (size_t i = start; i < std::min(levels.size(), start + 100); ++i) {
            const int n = static_cast<int>(levels[i].letters.size());
            lo = std::min(lo, n);
            hi = std::max(hi, n);
            sum += n;
            wordCount += static_cast<int>(levels[i].wordFinds.size());
            ++cnt;
            int rare = 0;
            for (const auto& w : levels[i].wordFinds) {
                const int rank = words ? words->rankOf(w) : 0;
                // Rank 0 stands for a word without a rank; moving it to 1 << 30 sorts it behind
                // every ranked word instead of in front.
                ranks.push_back(rank == 0 ? 1 << 30 : rank);
                rare += rank == 0 || rank > 10000;
            }
            // Rare words are counted per level, and the run shows the highest count of any one
            // level, not a total.
            mostRare = std::max(mostRare, rare);
        }
        std::snprintf(buf, sizeof buf, "  %4zu-%-4zu %2d/%4.1f/%2d  %4.1f", start + 1, start + cnt, lo,
                      double(sum) / cnt, hi, double(wordCount) / cnt);
        out << buf;
        if (words && !ranks.empty()) {
            std::sort(ranks.begin(), ranks.end());
            // The ranks are picked by index after sorting: with 10 of them the median is the sixth
            // smallest and the 90th percentile is the last.
            std::snprintf(buf, sizeof buf, "  %6d %6d %6d  %d past 10,000", ranks[ranks.size() / 2],
                          ranks[ranks.size() * 9 / 10], ranks.back(), mostRare);
            out << buf;
        }
        out << "\n";
    }
    if (words) {
        // Keyed by rank, so a word used in several levels is listed once.
        std::map<int, std::string> rarest;  // rank -> word
        for (const auto& d : levels) {
            for (const auto& w : d.wordFinds)
                rarest.emplace(words->rankOf(w) == 0 ? 1 << 30 : words->rankOf(w), w);
        }
        out << "\nrarest answers (rank):";
        int shown = 0;
        // Walks from the highest rank down, rarest first, and stops after 20 entries or at the end
        // of the map.
        for (auto it = rarest.rbegin(); it != rarest.rend() && shown < 20; ++it, ++shown)
            out << " " << it->second << " ("
                << (it->first == 1 << 30 ? std::string("-") : std::to_string(it->first)) << ")";
        out << "\n";
    }
    return out.str();
}

std::string LevelFile::strandStats(const std::string& content, BoardSolver& solver) {
    // Sums over the levels of one size range. firstMoves, positions and their dead counterparts
    // pool moves and positions, the withDead fields count levels, and strandList and strandAny add
    // up one chance per level.
    struct Group {
        const char* name;
        int low, high;
        int levels = 0, uncounted = 0, withDeadFirstMove = 0, withDeadPosition = 0;
        size_t firstMoves = 0, deadFirstMoves = 0, positions = 0, deadPositions = 0;
        double strandList = 0, strandAny = 0;
    };
    // The ranges do not overlap, so a level is surveyed at most once.
    std::vector<Group> groups = {{"<= 30 letters", 0, 30}, {"31-64 letters", 31, 64}};
    engine::QuietLog quiet;
    LevelCodec::forEachLevel(content, [&](size_t, const DataLevel& level) {
        const int n = static_cast<int>(level.letters.size());
        for (Group& g : groups) {
            if (n < g.low || n > g.high) continue;
            ++g.levels;
            const BoardSolver::Survey survey = solver.survey(level);
            // A partial survey would distort the rates, so the level counts only as not searched
            // and adds nothing to the sums.
            if (!survey.complete) {
                ++g.uncounted;
                continue;
            }
            g.firstMoves += survey.firstMoves;
            g.deadFirstMoves += survey.deadFirstMoves;
            g.withDeadFirstMove += survey.deadFirstMoves > 0;
            g.withDeadPosition += survey.deadPositions > 0;
            g.positions += survey.positions;
            g.deadPositions += survey.deadPositions;
            g.strandList += survey.strandListOrder;
            g.strandAny += survey.strandAnyMove;
        }
    });
    std::ostringstream out;
    char buf[400];
    out << "\nstranding (every reachable position searched):\n";
    for (const Group& g : groups) {
        // Figures per level are divided by the levels fully searched, not by all levels of the
        // group.
        const int counted = g.levels - g.uncounted;
        if (g.levels == 0) continue;
        // Gives 0 instead of dividing by zero when no level of the group could be searched.
        auto pct = [](double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
        // First moves and positions are pooled while the other rates are per level: a level with 1
        // dead of 2 first moves and one with 0 of 8 give 10 % dead first moves, but 50 % of levels
        // with such a move. The two chances are averages over levels: 0.25 and 0.75 print as 50 %.
        std::snprintf(buf, sizeof buf,
                      "  %s: %d levels (%d not searched within the budget)\n"
                      "    first moves into a dead position     %6.1f %% (%zu of %zu)\n"
                      "    levels with such a first move        %6.1f %%\n"
                      "    levels with any dead position        %6.1f %% (%zu dead of %zu positions)\n"
                      "    chance to strand, listed order        %6.1f %%\n"
                      "    chance to strand, any word and path   %6.1f %%\n",
                      g.name, g.levels, g.uncounted, pct(g.deadFirstMoves, g.firstMoves), g.deadFirstMoves,
                      g.firstMoves, pct(g.withDeadFirstMove, counted), pct(g.withDeadPosition, counted),
                      g.deadPositions, g.positions, pct(g.strandList, counted), pct(g.strandAny, counted));
        out << buf;
    }
    return out.str();
}

}  // namespace levels
