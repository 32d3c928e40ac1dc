/*
 * Keeps the player's progress in the key-value store, with separate keys per day for the daily
 * challenge. Getters and setters go through four small helpers, which flush after each access and
 * clamp numbers both when reading and when writing. The booking methods open a Transaction first,
 * call those same setters, and end in commitEvent, so one game event is stored as a whole or not
 * at all. Nothing is cached here: each getter asks the store again.
 */
#include "game/core/UserData.h"

#include <algorithm>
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

// The numbers are not padded, and the underscores keep them apart: "star" with 1, 2, 3 gives
// "star_1_2_3". Progress already stored is found only while this format stays the same.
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
    // Either sign is stepped over, but only '-' sets the flag. A second sign ends the number, so
    // "+-5" gives 0.
    if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) negative = piece[i++] == '-';
    long long value = 0;
    for (; i < piece.size() && std::isdigit(static_cast<unsigned char>(piece[i])); ++i) {
        value = value * 10 + (piece[i] - '0');
        // Capping after each digit keeps the next value * 10 + 9 far inside long long, however
        // long the digit run is. The negative side therefore stops at -2147483647.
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

int UserData::readInt(const char* key, int def, int lo, int hi) {
    // A stored value outside the range is corrected for the caller only; the store keeps it until
    // the next write.
    int value = std::clamp(store()->getIntegerForKey(key, def), lo, hi);
    store()->flush();
    return value;
}

void UserData::writeInt(const char* key, int64_t value, int lo, int hi) {
    // Clamping happens in 64 bits before the cast, so a value too large for int lands on the bound
    // instead of wrapping.
    store()->setIntegerForKey(key, static_cast<int>(std::clamp<int64_t>(value, lo, hi)));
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
    // Gold is the one count here that may go below zero: a lost or abandoned match takes its stake
    // whatever the balance.
    return readInt(kKeyGold, kDefaultGold, -kMaxCount, kMaxCount);
}
void UserData::setGold(int gold) {
    writeInt(kKeyGold, gold, -kMaxCount, kMaxCount);
}
int UserData::getLevel() {
    return readInt(kKeyLevel, 1, 1, kMaxCount);
}
void UserData::setLevel(int level) {
    writeInt(kKeyLevel, level, 1, kMaxCount);
}
int UserData::getExp() {
    return readInt(kKeyExp, 0, 0, kMaxCount);
}
void UserData::setExp(int exp) {
    writeInt(kKeyExp, exp, 0, kMaxCount);
}
int UserData::getWin() {
    return readInt(kKeyWin, 0, 0, kMaxCount);
}
void UserData::setWin(int win) {
    writeInt(kKeyWin, win, 0, kMaxCount);
}
int UserData::getLost() {
    return readInt(kKeyLost, 0, 0, kMaxCount);
}
void UserData::setLost(int lost) {
    writeInt(kKeyLost, lost, 0, kMaxCount);
}
int UserData::getIndexChallenge() {
    return readInt(kKeyIndexChallenge, 1, 1, kMaxCount);
}
void UserData::setIndexChallenge(int index) {
    writeInt(kKeyIndexChallenge, index, 1, kMaxCount);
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
    // Holds one more than the day's wins: 1 before the first win, 2 after it, and
    // kChallengesPerDay + 1 once all are won.
    return readInt(dayKey("level_ch", year, month, day).c_str(), 1, 1, kChallengesPerDay + 1);
}

void UserData::setLevelChallenge(int year, int month, int day, int value) {
    writeInt(dayKey("level_ch", year, month, day).c_str(), value, 1, kChallengesPerDay + 1);
}

int UserData::getStar(int year, int month, int day) {
    return readInt(dayKey("star", year, month, day).c_str(), 0, 0, kMaxStars);
}

void UserData::setStar(int year, int month, int day, int stars) {
    writeInt(dayKey("star", year, month, day).c_str(), stars, 0, kMaxStars);
}

std::vector<int> UserData::getVectorIntWordFills() {
    std::string text = store()->getStringForKey(kKeyWordFills, "");
    store()->flush();
    std::vector<int> slots;
    // Empty pieces vanish and text without leading digits becomes 0, so "3,,x" gives 3, 0. An
    // empty string gives an empty list.
    for (const std::string& piece : LevelCodec::getVectorString(text, ','))
        slots.push_back(leadingInt(piece));
    return slots;
}

void UserData::setVectorIntWordFills(const std::string& value) {
    store()->setStringForKey(kKeyWordFills, value);
    store()->flush();
}

// Joins the slots with commas, so 3, 0, 5 is stored as "3,0,5", which getVectorIntWordFills reads
// back unchanged.
void UserData::setVectorIntWordFills(const std::vector<int>& slots) {
    std::string text;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i > 0) text += ",";
        text += std::to_string(slots[i]);
    }
    setVectorIntWordFills(text);
}

int UserData::addGold(int delta) {
    // The sum is taken in 64 bits so that it cannot overflow int, and clamped here so that the
    // returned total is the one setGold writes.
    const int gold = static_cast<int>(std::clamp<int64_t>(int64_t{getGold()} + delta, -kMaxCount, kMaxCount));
    setGold(gold);
    return gold;
}

UserData::OfflineWin UserData::bookOfflineWin(int levelPlayed, int wordCount) {
    // Gold, cleared word fills and the new level must be stored together: if only the gold were
    // kept, winning the same level again would pay twice.
    engine::UserDefault::Transaction transaction;
    OfflineWin result;
    int level = getLevel();
    // With level 5 stored, winning level 4 pays nothing and winning level 5 pays kGoldPerWord for
    // each word.
    if (levelPlayed >= level && wordCount > 0) {
        result.goldPaid = kGoldPerWord * wordCount;
        addGold(result.goldPaid);
    }
    // Only a win on the stored level moves progress on. The word fills are emptied in the same
    // step, or they would carry over into the next level.
    if (levelPlayed == level) {
        setVectorIntWordFills(std::string());
        setLevel(level + 1);
        // At kMaxCount the setter clamps level + 1 back, so no raise is reported.
        result.levelRaised = level < kMaxCount;
    }
    // An empty result keeps the caller from announcing gold or a level that was rolled back.
    if (!commitEvent(transaction, "chapter win")) return {};
    return result;
}

int UserData::bookChallengeWin(int year, int month, int day) {
    engine::UserDefault::Transaction transaction;
    const int before = getLevelChallenge(year, month, day);
    // The day's number stops at kChallengesPerDay + 1, while the overall challenge index below
    // still moves on with a further win.
    const int dayNumber = std::min(before + 1, kChallengesPerDay + 1);
    setLevelChallenge(year, month, day, dayNumber);
    setIndexChallenge(getIndexChallenge() + 1);
    if (!commitEvent(transaction, "challenge win")) return before;
    return dayNumber;
}

void UserData::bookChallengeBonus(int year, int month, int day, int dayNumber) {
    engine::UserDefault::Transaction transaction;
    // dayNumber is the value after the win, as bookChallengeWin returns it, so 2 means one
    // challenge won and earns the first star.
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
    // Returning 0 tells the caller that the gold did not change, since the stake was rolled back
    // with the counters.
    if (!commitEvent(transaction, "match result")) return 0;
    return change;
}

void UserData::bookMatchAbandoned() {
    engine::UserDefault::Transaction transaction;
    // Books the same loss as bookMatchResult(false), but reports no change to the caller.
    addGold(-kMatchStake);
    setLost(getLost() + 1);
    commitEvent(transaction, "abandoned match");
}
