#include "game/core/GMCommon.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "game/core/BoardSolver.h"
#include "game/core/GMConstants.h"
#include "game/core/LevelCodec.h"
#include "game/core/Random.h"
#include "game/core/UserData.h"

using namespace engine;

namespace {

bool isPlayable(const DataLevel& level) {
    return !level.letters.empty() && !level.wordFinds.empty();
}

// The widest board: 8 x 8, for the most letters a level line may have.
constexpr int kMaxColumns = 8;

unsigned char lower(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

// Why the level's words can never all be found on its board, or "" when nothing rules it out. Only what
// no order of play can change is checked, so a winnable level is never refused: a word may need others
// found first (their tiles leave, the tiles above fall), but tiles never leave their column, each tile
// serves one word, and hidden tiles (beyond the grid) serve none. So every letter the words need must be
// on a playable tile, and each two letters that follow each other in a word must sit on two tiles in the
// same or neighbouring columns.
std::string whyUnwinnable(const DataLevel& level) {
    if (level.letters.find('\0') != std::string::npos) return "its letters hold a NUL byte";
    const BoardSolver::Shape shape = BoardSolver::shapeFor(static_cast<int>(level.letters.size()));
    const int cols = std::clamp(shape.cols, 1, kMaxColumns);  // at most 64 letters: at most 8 columns
    // Playable tiles of each letter, per column.
    std::array<std::array<int, 256>, kMaxColumns + 2> inColumn{};
    std::array<int, 256> onBoard{};
    for (int i = 0; i < shape.playable(); ++i) {
        const unsigned char c = lower(level.letters[static_cast<size_t>(i)]);
        ++inColumn[static_cast<size_t>(i % cols) + 1][c];  // columns 1 … cols, with an empty one each side
        ++onBoard[c];
    }
    std::array<int, 256> needed{};
    for (const std::string& word : level.wordFinds) {
        for (size_t i = 0; i < word.size(); ++i) {
            const unsigned char c = lower(word[i]);
            if (++needed[c] > onBoard[c])
                return "\"" + word.substr(0, 40) + "\" cannot be spelled on its board";
            if (i == 0) continue;
            const unsigned char before = lower(word[i - 1]);
            bool neighbours = false;
            for (int col = 1; col <= cols && !neighbours; ++col) {
                if (inColumn[static_cast<size_t>(col)][before] == 0) continue;
                const int same = inColumn[static_cast<size_t>(col)][c] - (c == before ? 1 : 0);
                neighbours = same > 0 || inColumn[static_cast<size_t>(col) - 1][c] > 0 ||
                             inColumn[static_cast<size_t>(col) + 1][c] > 0;
            }
            if (!neighbours) return "\"" + word.substr(0, 40) + "\" cannot be spelled on its board";
        }
    }
    return {};
}

}  // namespace

GMCommon::GMCommon() = default;

void GMCommon::onCreate() {
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(kFileTutorial)) {
        log("GMCommon: %s not found; tutorial and tip texts are empty", kFileTutorial);
        tutorialTexts_.clear();
        return;
    }
    tutorialTexts_ = files->getValueMapFromFile(kFileTutorial);
}

// ---- level files ---------------------------------------------------------------------------------

std::string GMCommon::readFromFile(const std::string& fileName) {
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(fileName);
    if (path.empty() || !files->isFileExist(path)) {
        log("GMCommon: level file %s not found", fileName.c_str());
        return {};
    }
    std::string content = files->getStringFromFile(path);
    if (content.empty()) log("GMCommon: level file %s is empty or unreadable", fileName.c_str());
    return content;
}

bool GMCommon::is_base64(unsigned char c) {
    return LevelCodec::is_base64(c);
}

std::string GMCommon::base64_decode(const std::string& encoded) {
    return LevelCodec::base64_decode(encoded);
}

std::vector<std::string> GMCommon::getVectorString(const std::string& text, char separator) {
    return LevelCodec::getVectorString(text, separator);
}

std::vector<std::string> GMCommon::getVectorStringLine(const std::string& fileName) {
    return LevelCodec::decodeLines(readFromFile(fileName));
}

DataLevel GMCommon::parseEntry(const std::string& line) {
    DataLevel level;
    if (!LevelCodec::parseLine(line, level)) return level;  // logged; `level` is empty
    // A level the player could never finish would leave them stuck on it: refuse it here, where the line
    // is read, so the level plays its nearest whole neighbour instead.
    std::string why = whyUnwinnable(level);
    if (why.empty()) return level;
    log("GMCommon: level line refused, %s: \"%.*s\"", why.c_str(),
        static_cast<int>(std::min<size_t>(line.size(), 60)), line.c_str());
    return DataLevel{};
}

void GMCommon::pushDataLevel(const std::string& line) {
    levelsOffline_.push_back(parseEntry(line));
}

int GMCommon::lastLineFor(int offset) {
    // A corrupt stored level (0, negative, huge) must neither skip the first levels nor overflow.
    int64_t level = std::max(1, UserData::getInstance()->getLevel());
    return static_cast<int>(std::min<int64_t>(level + offset, INT32_MAX));
}

void GMCommon::loadLevelsOffline() {
    std::vector<std::string> lines = getVectorStringLine(kFileLevelsOffline);
    int last = lastLineFor(kPreloadAhead - 1);  // lines 0 to L + 29
    for (size_t n = levelsOffline_.size(); n < lines.size() && static_cast<int64_t>(n) <= last; ++n) {
        pushDataLevel(lines[n]);
    }
    if (levelsOffline_.empty()) log("GMCommon: no chapter levels loaded from %s", kFileLevelsOffline);
}

void GMCommon::extendLevelsOffline() {
    std::vector<std::string> lines = getVectorStringLine(kFileLevelsOffline);
    int last = lastLineFor(kExtendAhead);  // up to and including line L + 10
    for (size_t n = levelsOffline_.size(); n < lines.size() && static_cast<int64_t>(n) <= last; ++n) {
        pushDataLevel(lines[n]);
    }
}

void GMCommon::readDataChallenge() {
    std::vector<std::string> lines = getVectorStringLine(kFileLevelsOnline);
    for (const std::string& line : lines) levelsOnline_.push_back(parseEntry(line));
    if (std::none_of(levelsOnline_.begin(), levelsOnline_.end(), isPlayable)) {
        log("GMCommon: no playable puzzle in %s", kFileLevelsOnline);
    }
}

// ---- choosing a puzzle ---------------------------------------------------------------------------

DataLevel GMCommon::fallbackLevel() {
    DataLevel level;
    level.header = "0";
    level.letters = "catdogsun";  // rows "cat", "dog", "sun": each word is a whole row
    level.wordFinds = {"cat", "dog", "sun"};
    return level;
}

DataLevel GMCommon::pickPlayable(const std::vector<DataLevel>& list, int index, const char* listName) {
    const int size = static_cast<int>(list.size());
    if (index >= 0 && index < size && isPlayable(list[index])) return list[index];
    for (int d = 1; d < size; ++d) {
        for (int candidate : {index + d, index - d}) {
            if (candidate >= 0 && candidate < size && isPlayable(list[candidate])) {
                log("GMCommon: %s level %d is malformed; playing level %d instead", listName, index + 1,
                    candidate + 1);
                return list[candidate];
            }
        }
    }
    log("GMCommon: no playable %s level; playing the built-in puzzle", listName);
    return fallbackLevel();
}

DataLevel GMCommon::getDataLevel(int level, TYPEGAME type) {
    const std::vector<DataLevel>* list = &levelsOffline_;
    const char* listName = "chapter";
    switch (type) {
        case OFFLINE:
            if (level > static_cast<int>(levelsOffline_.size())) extendLevelsOffline();
            break;
        case CHALLENGE:
            list = &levelsOnline_;
            listName = "challenge";
            break;
        case ONLINE:
            list = &levelsOnline_;
            listName = "match";
            level = getLevelOnlineExp() + 1;
            break;
        default:
            log("GMCommon: unknown game type %d; using the chapter levels", static_cast<int>(type));
            break;
    }
    const int size = static_cast<int>(list->size());
    if (level >= 1 && level <= size) return pickPlayable(*list, level - 1, listName);

    log("Error get Level %d", level);
    if (size == 0) return pickPlayable(*list, 0, listName);
    return pickPlayable(*list, Random::getInstance()->nextBelow(size), listName);
}

GMCommon::SideBand GMCommon::sideBandForExp(int exp) {
    if (exp <= 2) return {2, 3};
    if (exp < 50) return {2, 4};
    if (exp < 100) return {4, 5};
    if (exp < 200) return {4, 6};
    return {5, 8};
}

int GMCommon::getLevelOnlineExp() {
    const int size = static_cast<int>(levelsOnline_.size());
    if (size == 0) {
        log("GMCommon: no match puzzles loaded");
        return 0;
    }
    SideBand band = sideBandForExp(UserData::getInstance()->getExp());
    const size_t minLetters = static_cast<size_t>(band.minSide * band.minSide);
    const size_t maxLetters = static_cast<size_t>(band.maxSide * band.maxSide);
    Random* random = Random::getInstance();
    for (int draw = 0;; ++draw) {
        int index = random->nextBelow(size);
        size_t letters = levelsOnline_[index].letters.size();
        if (draw >= kLastOnlineDraw || (letters >= minLetters && letters <= maxLetters)) return index;
    }
}

// ---- texts -------------------------------------------------------------------------------------

std::string GMCommon::getStringTutorialforKey(const std::string& key) {
    auto it = tutorialTexts_.find(key);
    if (it == tutorialTexts_.end()) {
        tutorialTexts_.emplace(key, Value(std::string()));
        return {};
    }
    return it->second.asString();
}
