#include "game/core/UserData.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"
#include "game/core/LevelCodec.h"

namespace {

constexpr const char* kKeyGold = "gold";
constexpr const char* kKeyLevel = "level";
constexpr const char* kKeyExp = "exp";
constexpr const char* kKeyWin = "win";
constexpr const char* kKeyLost = "lost";
constexpr const char* kKeyMusic = "music";
constexpr const char* kKeySound = "sound";
constexpr const char* kKeyNotify = "notify";
constexpr const char* kKeyIndexChallenge = "indexchallenge";
constexpr const char* kKeyWordFills = "v_int";

engine::UserDefault* store() {
    return engine::UserDefault::getInstance();
}

std::string dayKey(const char* prefix, int year, int month, int day) {
    char key[64];
    std::snprintf(key, sizeof key, "%s_%d_%d_%d", prefix, year, month, day);
    return key;
}

// The decimal number at the start of `piece` (leading blanks and one sign allowed, like atoi), 0 when
// there are no digits; saturates instead of overflowing.
int leadingInt(const std::string& piece) {
    size_t i = 0;
    while (i < piece.size() && std::isspace(static_cast<unsigned char>(piece[i]))) ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) negative = piece[i++] == '-';
    long long value = 0;
    for (; i < piece.size() && std::isdigit(static_cast<unsigned char>(piece[i])); ++i) {
        value = value * 10 + (piece[i] - '0');
        if (value > 2147483647LL) value = 2147483647LL;
    }
    return static_cast<int>(negative ? -value : value);
}

// Commits one event's writes; on failure they are all rolled back (the old values stay) and one line is
// logged.
bool commitEvent(engine::UserDefault::Transaction& transaction, const char* event) {
    if (transaction.commit()) return true;
    engine::log("UserData: the %s could not be stored; progress is unchanged", event);
    return false;
}

}  // namespace

int UserData::readInt(const char* key, int def) {
    int value = store()->getIntegerForKey(key, def);
    store()->flush();
    return value;
}

void UserData::writeInt(const char* key, int value) {
    store()->setIntegerForKey(key, value);
    store()->flush();
}

bool UserData::readBool(const char* key, bool def) {
    bool value = store()->getBoolForKey(key, def);
    store()->flush();
    return value;
}

void UserData::writeBool(const char* key, bool value) {
    store()->setBoolForKey(key, value);
    store()->flush();
}

int UserData::getGold() {
    return readInt(kKeyGold, kDefaultGold);
}
void UserData::setGold(int gold) {
    writeInt(kKeyGold, gold);
}
int UserData::getLevel() {
    return readInt(kKeyLevel, 1);
}
void UserData::setLevel(int level) {
    writeInt(kKeyLevel, level);
}
int UserData::getExp() {
    return readInt(kKeyExp, 0);
}
void UserData::setExp(int exp) {
    writeInt(kKeyExp, exp);
}
int UserData::getWin() {
    return readInt(kKeyWin, 0);
}
void UserData::setWin(int win) {
    writeInt(kKeyWin, win);
}
int UserData::getLost() {
    return readInt(kKeyLost, 0);
}
void UserData::setLost(int lost) {
    writeInt(kKeyLost, lost);
}
int UserData::getIndexChallenge() {
    return readInt(kKeyIndexChallenge, 1);
}
void UserData::setIndexChallenge(int index) {
    writeInt(kKeyIndexChallenge, index);
}

bool UserData::getSound() {
    return readBool(kKeySound, true);
}
void UserData::setSound(bool on) {
    writeBool(kKeySound, on);
}
bool UserData::getMusic() {
    return readBool(kKeyMusic, true);
}
void UserData::setMusic(bool on) {
    writeBool(kKeyMusic, on);
}
bool UserData::getNotify() {
    return readBool(kKeyNotify, true);
}
void UserData::setNotify(bool on) {
    writeBool(kKeyNotify, on);
}

int UserData::getLevelChallenge(int year, int month, int day) {
    return readInt(dayKey("level_ch", year, month, day).c_str(), 1);
}

void UserData::setLevelChallenge(int year, int month, int day, int value) {
    writeInt(dayKey("level_ch", year, month, day).c_str(), value);
}

int UserData::getStar(int year, int month, int day) {
    return readInt(dayKey("star", year, month, day).c_str(), 0);
}

void UserData::setStar(int year, int month, int day, int stars) {
    writeInt(dayKey("star", year, month, day).c_str(), stars);
}

std::vector<int> UserData::getVectorIntWordFills() {
    std::string text = store()->getStringForKey(kKeyWordFills, "");
    store()->flush();
    std::vector<int> slots;
    for (const std::string& piece : LevelCodec::getVectorString(text, ','))
        slots.push_back(leadingInt(piece));
    return slots;
}

void UserData::setVectorIntWordFills(const std::string& value) {
    store()->setStringForKey(kKeyWordFills, value);
    store()->flush();
}

void UserData::setVectorIntWordFills(const std::vector<int>& slots) {
    std::string text;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i > 0) text += ",";
        text += std::to_string(slots[i]);
    }
    setVectorIntWordFills(text);
}

int UserData::addGold(int delta) {
    int gold = getGold() + delta;
    setGold(gold);
    return gold;
}

UserData::OfflineWin UserData::bookOfflineWin(int levelPlayed, int wordCount) {
    engine::UserDefault::Transaction transaction;
    OfflineWin result;
    int level = getLevel();
    if (levelPlayed >= level && wordCount > 0) {
        result.goldPaid = kGoldPerWord * wordCount;
        addGold(result.goldPaid);
    }
    if (levelPlayed == level) {
        setVectorIntWordFills(std::string());
        setLevel(level + 1);
        result.levelRaised = true;
    }
    if (!commitEvent(transaction, "chapter win")) return {};
    return result;
}

int UserData::bookChallengeWin(int year, int month, int day) {
    engine::UserDefault::Transaction transaction;
    int dayNumber = getLevelChallenge(year, month, day) + 1;
    setLevelChallenge(year, month, day, dayNumber);
    setIndexChallenge(getIndexChallenge() + 1);
    if (!commitEvent(transaction, "challenge win")) return dayNumber - 1;
    return dayNumber;
}

void UserData::bookChallengeBonus(int year, int month, int day, int dayNumber) {
    engine::UserDefault::Transaction transaction;
    if (dayNumber == 2) setStar(year, month, day, 1);
    if (dayNumber == 3) setStar(year, month, day, 2);
    if (dayNumber == kChallengesPerDay + 1) setStar(year, month, day, 3);
    addGold(kChallengeBonus);
    commitEvent(transaction, "challenge bonus");
}

int UserData::bookMatchResult(bool won) {
    engine::UserDefault::Transaction transaction;
    if (won) {
        setExp(getExp() + 1);
        setWin(getWin() + 1);
    } else {
        setLost(getLost() + 1);
    }
    int change = won ? kMatchStake : -kMatchStake;
    addGold(change);
    if (!commitEvent(transaction, "match result")) return 0;
    return change;
}

void UserData::bookMatchAbandoned() {
    engine::UserDefault::Transaction transaction;
    addGold(-kMatchStake);
    setLost(getLost() + 1);
    commitEvent(transaction, "abandoned match");
}
