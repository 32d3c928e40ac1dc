#pragma once
// UserData: the player's progress and settings in the engine's persistent key-value store.
//
// UserData holds no state of its own, so a read always reflects the last write. Every accessor reads or
// writes one key and then flushes the store; a missing key reads as its default, and the game never
// tells a missing key from a stored default.
//
//   key                     type    default  range                meaning
//   "gold"                  int     500      ±kMaxCount           the player's gold (may go below zero)
//   "level"                 int     1        1 … kMaxCount        newest unlocked chapter level (1-based)
//   "exp"                   int     0        0 … kMaxCount        experience from won matches
//   "win" / "lost"          int     0        0 … kMaxCount        matches won / lost
//   "music" "sound" "notify" bool   true                          the settings switches
//   "indexchallenge"        int     1        1 … kMaxCount        running number of the next challenge
//   "level_ch_Y_M_D"        int     1        1 … 5                that day's next challenge puzzle (5: done)
//   "star_Y_M_D"            int     0        0 … 3                that day's stars
//   "v_int"                 string  ""                            found answer slots of the newest chapter
//                                                                 level, "0,2,3"
//
// Dates in keys are the 4-digit year, month 1–12 and day 1–31, in decimal without leading zeros.
//
// Ranges: every number is kept in its range. A write beyond it stores the nearest limit, a stored value
// beyond it (an old or edited store) reads as the nearest limit, and increments saturate. The limits
// leave room below INT_MAX, so a caller adding a small amount to a value it read cannot overflow.
//
// The book...() helpers apply the store changes of one game event (a win, a match result) together,
// inside one store transaction: either every key of the event is written or none is.

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/Singleton.h"

class UserData : public Singleton<UserData> {
  public:
    /// The largest count kept (nine digits, what a label shows): gold, level, experience, wins, losses,
    /// the challenge counter. Gold's lower limit is −kMaxCount.
    static constexpr int kMaxCount = 999'999'999;
    static constexpr int kMaxStars = 3;
    static constexpr int kDefaultGold = 500;
    static constexpr int kGoldPerWord = 10;      ///< paid per word of a chapter level won first
    static constexpr int kChallengeBonus = 20;   ///< paid per won challenge puzzle
    static constexpr int kMatchStake = 20;       ///< won or lost per match
    static constexpr int kChallengesPerDay = 4;  ///< "level_ch" reaches 5 after the fourth win

    virtual int getGold();
    virtual void setGold(int gold);
    virtual int getLevel();
    virtual void setLevel(int level);
    virtual int getExp();
    virtual void setExp(int exp);
    virtual int getWin();
    virtual void setWin(int win);
    virtual int getLost();
    virtual void setLost(int lost);
    virtual int getIndexChallenge();
    virtual void setIndexChallenge(int index);

    virtual bool getSound();
    virtual void setSound(bool on);
    virtual bool getMusic();
    virtual void setMusic(bool on);
    virtual bool getNotify();
    virtual void setNotify(bool on);

    /// "level_ch_%d_%d_%d": that day's next challenge puzzle, default 1.
    virtual int getLevelChallenge(int year, int month, int day);
    virtual void setLevelChallenge(int year, int month, int day, int value);
    /// "star_%d_%d_%d": that day's stars, default 0.
    virtual int getStar(int year, int month, int day);
    virtual void setStar(int year, int month, int day, int stars);

    /// "v_int" split at "," (empty pieces dropped), each piece read as a decimal number from its leading
    /// digits (a piece without digits reads as 0), in order.
    virtual std::vector<int> getVectorIntWordFills();
    virtual void setVectorIntWordFills(const std::string& value);
    /// Writes `slots` as comma-separated decimal indices ("" for none).
    void setVectorIntWordFills(const std::vector<int>& slots);

    /// Adds `delta` to "gold" (read-modify-write, saturating at ±kMaxCount); returns the new value.
    int addGold(int delta);

    /// What bookOfflineWin changed.
    struct OfflineWin {
        int goldPaid = 0;  ///< kGoldPerWord × words, or 0 for a replay of an older level
        bool levelRaised = false;
    };
    /// A chapter level was won. When `levelPlayed` >= the stored "level", pays kGoldPerWord × `wordCount`;
    /// when it equals it, also empties "v_int" and raises "level" by one. A replay changes nothing.
    OfflineWin bookOfflineWin(int levelPlayed, int wordCount);

    /// A challenge puzzle was won on the given day: raises that day's "level_ch" and "indexchallenge" by
    /// one each. Returns the day's new "level_ch" value (2 after the day's first win).
    int bookChallengeWin(int year, int month, int day);

    /// The outcome of a won challenge puzzle: sets the day's stars from its "level_ch" value `dayNumber`
    /// (2 → 1 star, 3 → 2 stars, 5 → 3 stars, otherwise unchanged) and pays kChallengeBonus.
    void bookChallengeBonus(int year, int month, int day, int dayNumber);

    /// A finished match: won → "exp" + 1, "win" + 1, gold + kMatchStake; lost → "lost" + 1,
    /// gold − kMatchStake. Returns the gold change (+20 or −20).
    int bookMatchResult(bool won);

    /// A match left early: "lost" + 1 and gold − kMatchStake.
    void bookMatchAbandoned();

  private:
    friend class Singleton<UserData>;
    UserData() = default;

    /// The stored value clamped to [lo, hi] (`def` when missing).
    int readInt(const char* key, int def, int lo, int hi);
    /// Stores `value` clamped to [lo, hi].
    void writeInt(const char* key, int64_t value, int lo, int hi);
    bool readBool(const char* key, bool def);
    void writeBool(const char* key, bool value);
};
