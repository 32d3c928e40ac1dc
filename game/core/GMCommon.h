#pragma once
// GMCommon: the shared services that screens reach through one singleton — the two puzzle lists, the
// record of the game in play, the start-up date, the texts of "tutorial.xml", on-screen tips, the
// proportion correction for screens shaped unlike the design, and name shortening.
//
// Puzzle lists. "_glyphmaze2.txt" holds the chapter levels (`levelsOffline`: entry i is line i of the
// file, level i + 1), "_glyphmazeonline2.txt" the challenge and match puzzles (`levelsOnline`). Start-up
// (GameApplication) calls loadLevelsOffline() and readDataChallenge(); from then on each game asks
// getDataLevel() for its puzzle and receives its own copy.
//
// Bad level data never reaches a board:
//  - a missing or unreadable file logs one line and leaves its list empty;
//  - a malformed line (fewer than three fields, or no words) keeps its place as an empty entry, so the
//    levels after it keep their numbers;
//  - asking for an empty entry plays the nearest well-formed puzzle of the same list (the following
//    line first, then the preceding one, and so on outwards), with a log line naming both;
//  - a level out of range logs "Error get Level %d" and plays a random puzzle of the list, as above when
//    that draw lands on an empty entry;
//  - a list without any well-formed puzzle yields kFallbackLevel (a small built-in 3 × 3 puzzle), with a
//    log line. No operation divides or takes a modulo by a list's length when it is empty.
//
// The date, the tips and the text helpers live in their own units (GameDate, Tips, StringUtils); the
// operations here forward to them, so screens keep reaching them through this one singleton.
//
// Everything here runs on the main thread.

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Value.h"
#include "game/core/DataLevel.h"
#include "game/core/GameDate.h"
#include "game/core/Profile.h"
#include "game/core/Singleton.h"
#include "game/core/StringUtils.h"
#include "game/core/TypeGame.h"
#include "game/ui/Tips.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

class GMCommon : public Singleton<GMCommon> {
  public:
    /// Start-up loads the chapter levels up to this many lines beyond the stored level's line.
    static constexpr int kPreloadAhead = 30;
    /// An on-demand extension loads up to this many lines beyond the stored level's line.
    static constexpr int kExtendAhead = 10;
    /// getLevelOnlineExp() accepts the draw with this number (counted from 0) whatever its size.
    static constexpr int kLastOnlineDraw = 1001;
    /// The name of a tip's pill in the running scene, and its margins (design points): Tips' own.
    static constexpr const char* kTipName = Tips::kName;
    static constexpr float kTipMargin = Tips::kMargin, kTipPadding = Tips::kPadding;

    /// Reads "tutorial.xml" into the text map (run once by getInstance()).
    void onCreate() override;

    // The game in play (set by the scene switches).
    virtual int getLevelIsPlay() const { return levelIsPlay_; }
    virtual void setLevelIsPlay(int level) { levelIsPlay_ = level; }
    /// The mode of the game last started; 0 before any game.
    virtual TYPEGAME getTypeGame() const { return typeGame_; }
    virtual void setTypeGame(TYPEGAME type) { typeGame_ = type; }
    // Scene switches: each records the game, builds a GameScene for it and replaces the running scene.
    /// Chapter level `level` (1-based); at once, without a transition. The only setter of levelIsPlay.
    void goToGameOffLine(int level);
    /// Challenge puzzle `counter` (the stored "indexchallenge"); slides in from the right in 0.5 s.
    void goToGameChallenge(int counter);
    /// A match on a puzzle sized for the stored experience; slides in from the right in 0.5 s.
    void goToGameOnline();

    /// Screens a finished game leads to that live outside the play modes.
    enum class Screen { CALENDAR, MATCH };
    using SceneFactory = std::function<engine::Scene*()>;
    /// Replaces how `screen` is built (an empty factory restores the built-in one). The built-in
    /// factories make a scene holding the DailyView / MatchPlayerView when the build has them, else
    /// they lead to the newest chapter level.
    void setSceneFactory(Screen screen, SceneFactory factory);
    /// Replaces the running scene with `screen`, without a transition.
    void goToScreen(Screen screen);

    /// The opponent drawn on the match screen for the next match (a copy).
    virtual Profile getProfilePlayerF() const { return profilePlayerF_; }
    virtual void setProfilePlayerF(Profile profile) { profilePlayerF_ = std::move(profile); }

    // Level files.
    /// The whole content of a file found through the engine's search paths, byte for byte; "" (and one
    /// log line) when it is missing or empty.
    std::string readFromFile(const std::string& fileName);
    /// True for an ASCII letter, a digit, '+' or '/'.
    static bool is_base64(unsigned char c);
    /// Standard Base64; stops at the first '=' or character outside the alphabet.
    static std::string base64_decode(const std::string& encoded);
    /// Splits at `separator`, dropping empty pieces.
    static std::vector<std::string> getVectorString(const std::string& text, char separator);
    /// readFromFile, base64_decode, then the non-empty lines.
    std::vector<std::string> getVectorStringLine(const std::string& fileName);
    /// Parses one decoded line and appends it to levelsOffline (an empty entry when malformed).
    void pushDataLevel(const std::string& line);
    /// Start-up loading of the chapter levels: lines 0 to stored level + 29, or to the file's last line.
    void loadLevelsOffline();
    /// Appends every line of "_glyphmazeonline2.txt" to levelsOnline.
    void readDataChallenge();

    /// The puzzle for a game (a copy):
    ///  - OFFLINE: level `level` of the chapter list, extending the list first when it is too short
    ///    (lines after the last loaded one, up to stored level + 10);
    ///  - CHALLENGE: entry `level` of the online list (the caller passes "indexchallenge");
    ///  - ONLINE: a random online puzzle sized for the stored experience (`level` is ignored).
    /// Out of range and malformed entries fall back as the header comment says; never an empty board.
    DataLevel getDataLevel(int level, TYPEGAME type);
    /// A random 0-based index into levelsOnline whose letters count suits the stored "exp"; after
    /// kLastOnlineDraw rejected draws the next draw is accepted whatever its size. 0 for an empty list.
    int getLevelOnlineExp();

    /// Grid sides allowed for an experience value: [minSide, maxSide], letters minSide² to maxSide².
    struct SideBand {
        int minSide, maxSide;
    };
    static SideBand sideBandForExp(int exp);

    const std::vector<DataLevel>& getLevelsOffline() const { return levelsOffline_; }
    const std::vector<DataLevel>& getLevelsOnline() const { return levelsOnline_; }

    /// A tiny puzzle that is always playable; handed out when a list holds no well-formed puzzle.
    static DataLevel fallbackLevel();

    // Date of the run.
    /// The local time taken when GMCommon was created (or set by the host); the same for the whole run.
    /// As in the C library: tm_year is years since 1900, tm_mon 0–11, tm_mday 1–31.
    const std::tm& getDateTime() const { return dateTime_.dateTime(); }
    /// Replaces the run's date (the host's --today, tests). Month 1–12, day 1–31; the time is noon.
    void setDate(int year, int month, int day) { dateTime_.set(year, month, day); }
    /// The run's date as written in store keys: 4-digit year, month 1–12, day 1–31.
    int getDateYear() const { return dateTime_.year(); }
    int getDateMonth() const { return dateTime_.month(); }
    int getDateDay() const { return dateTime_.day(); }

    // Texts, tips and layout helpers.
    /// The text under `key` in "tutorial.xml"; "" for a missing key (which is then added, empty).
    std::string getStringTutorialforKey(const std::string& key);
    /// Tips::show: `text` on a pill at `position` of the running scene for `duration` seconds.
    void showTips(const std::string& text, float duration, engine::Vec2 position);
    /// Tips::showWithButton: `text` and a button that runs `action`; the tip stays until pressed.
    engine::Node* showTipsWithButton(const std::string& text, const std::string& button,
                                     std::function<void()> action, engine::Vec2 position);
    /// Corrects a node's proportions for the view's distortion: with the view stretched wider than tall
    /// (scale x > scale y) multiplies the horizontal scale by scale y / scale x, else the vertical scale
    /// by scale x / scale y. The game scales its design uniformly, so this is 1 on every screen; under
    /// a stretching view (exact fit) a = 720 / 1280 against c = frame width / height gives a / c or
    /// c / a. Returns the factor applied (1 also without a node or GL view). Apply once, after setting
    /// the node's own scale.
    float autoScaleNode(engine::Node* node);
    /// StringUtils::cutToBytes: at most the first `n` bytes of `text`, never half a UTF-8 character.
    static std::string getString(const std::string& text, int n) { return StringUtils::cutToBytes(text, n); }

  private:
    friend class Singleton<GMCommon>;
    GMCommon();

    /// Appends lines after the last loaded one up to stored level + kExtendAhead.
    void extendLevelsOffline();
    /// Parses `line` into a list entry: an empty entry, with one log line, when it is malformed or its
    /// words can never all be found on its board, in any order (a letter the board lacks, or two letters
    /// of a word on tiles that can never be neighbours).
    static DataLevel parseEntry(const std::string& line);
    /// Entry `index` of `list` if well-formed, else the nearest well-formed one, else fallbackLevel().
    DataLevel pickPlayable(const std::vector<DataLevel>& list, int index, const char* listName);
    /// The line index stored level L + `offset` (L read as at least 1), without overflow.
    int lastLineFor(int offset);

    std::vector<DataLevel> levelsOffline_;
    std::vector<DataLevel> levelsOnline_;
    int levelIsPlay_ = 0;
    TYPEGAME typeGame_ = static_cast<TYPEGAME>(0);
    GameDate dateTime_;  // taken when GMCommon is made, at start-up
    engine::ValueMap tutorialTexts_;
    Profile profilePlayerF_;
    std::map<Screen, SceneFactory> sceneFactories_;
};
