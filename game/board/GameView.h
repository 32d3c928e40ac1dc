#pragma once
// One level in play: the answer rows in a scrolling panel below the board, the found-words counter and
// the letter board. It counts found words, picks the row for each hint and charges for it, and when the
// last word is found books the win (word gold, progress, the saved rows) in one store transaction and
// hands over to the outcome layer half a second later.
//
// In the newest chapter level the indices of the found rows are saved to "v_int" in the order found, so
// a level interrupted by closing the game resumes with those rows shown and their tiles off the grid.
//
// A board that can no longer be finished (a level from elsewhere may strand the player) says so: in the
// frame after each found word lands, a bounded check (BoardCheck) asks whether the words left can all
// still be found; if not, a tip offers a free Undo that puts the last word's tiles back where they were
// and takes the word back (its row, the counter, "v_int"; no gold moves). A check that runs out of budget
// says nothing. The check runs in slices of board states, one slice a frame: natively one slice is the
// whole budget; in the browser, where a whole check can take longer than a frame, a slice is a tenth of it
// and the tip may come some frames later. A word found or taken back meanwhile starts the check again.
//
// The word preview above the board draws each letter's pictures the first time it shows it, which in the
// browser on a slow phone is milliseconds a letter in the middle of a swipe: the view draws the board's
// letters in the preview's font ahead, in idle moments (WordFindWiew::drawLettersAhead), from half a
// second after the board appears.
//
// Ownership: created by the game scene (tag 1110) and owned by it; the rows are owned by the list view
// (tag 1114), `getWordFills()` holds non-owning pointers; the board is a child.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "game/board/BoardCheck.h"
#include "game/core/DataLevel.h"
#include "game/core/TypeGame.h"

class WordCrossView;
class WordFills;

class GameView : public engine::Layer {
  public:
    ENGINE_CREATE_FUNC(GameView)

    static constexpr int kTag = 1110;
    static constexpr int kTagWordList = 1114;
    static constexpr int kHintPrice = 120;
    /// Seconds between the last word's landing and the outcome layer.
    static constexpr float kHandOverDelay = 0.5f;

    bool init() override;
    virtual TYPEGAME getTypeGame() const { return typeGame_; }
    virtual void setTypeGame(TYPEGAME type) { typeGame_ = type; }

    /// Builds the whole view for `level`: counter, answer rows (restoring saved ones), panel and board.
    void setupData(const DataLevel& level);
    /// Answer rows, the saved rows to restore, and the panel layout.
    void createBoardView();
    /// Creates the board from the level's letters and adds it; then takes the restored words off it.
    void initWordShow();
    /// Lays out the panel, counter and list; sets `getBottomOffset()` whatever `create` says.
    void setPositionWordFills(bool create);
    /// Scrolls the list so that row `i` sits in its middle.
    void jumToItemWordFills(int i);

    /// One hint letter for the next eligible row, 120 gold (the caller checks the player has it); `done`
    /// runs after the gold is taken. A press that finds no eligible row starts a new pass for free.
    void onEventHint(const std::function<void()>& done);
    /// Rows not yet found take hints again unless all their letters are shown.
    void nextRoundHintLetter();
    /// Counts a found word (called when its first letter lands); the last one completes the level.
    void onEventWin(const std::string& word);
    /// Pays `amount` gold for a first win of the newest chapter level and flies coins to the counter.
    /// (The last word of a chapter level books its gold, level and saved rows together instead.)
    void updateGold(const engine::Vec2& pos, int amount, float duration);
    /// Empties the saved rows of the newest chapter level and schedules the hand-over in 0.5 s.
    void onRunActionWin();
    /// Books the day's challenge win (its counters, in one store transaction) for a challenge board;
    /// nothing for the other modes (a chapter level books its win in onEventWin, a match on its outcome
    /// screen).
    void increaseLevel();

    /// Builds the outcome layer for the mode; the default makes a GameWin. Tests and hosts may replace
    /// it; returning nullptr adds nothing.
    using OutcomeFactory = std::function<engine::Node*(TYPEGAME type)>;
    void setOutcomeFactory(OutcomeFactory factory) { outcomeFactory_ = std::move(factory); }
    /// Called with the number of found words after each found word of a match, for the match bar.
    /// The default reports to the scene's match bar (tag 1112) when there is one.
    using MatchReport = std::function<void(int found)>;
    void setMatchReport(MatchReport report) { matchReport_ = std::move(report); }

    const std::vector<WordFills*>& getWordFills() const { return wordFills_; }
    const std::vector<std::string>& getWordsFounded() const { return wordsFounded_; }
    /// Found row indices in the order found (restored ones first).
    const std::vector<int>& getFoundIndices() const { return foundIndices_; }
    const DataLevel& getDataLevel() const { return dataLevel_; }
    engine::Label* getLabelFounded() const { return labelFounded_; }
    WordCrossView* getBoard() const { return board_; }
    /// How far the offline play bar raises its buttons: 0, or 120 / 70 for levels of one / two words.
    float getBottomOffset() const { return bottomOffset_; }
    /// True once the last word is found; later finds are not counted.
    bool isComplete() const { return complete_; }
    /// Ends play without an outcome (a match the opponent has won): the board takes no more swipes and
    /// drops the one in progress, hints do nothing, and words still landing are not counted.
    void stopPlay();

    /// The text of the tip on a board that cannot be finished, and of its button.
    static constexpr const char* kStuckTip = "This board can't be finished now";
    static constexpr const char* kUndoButton = "Undo";
    /// Checks the board now (the game does it in the frame after each found word lands, when no other
    /// word is in flight): on a board proved stuck, shows the stuck tip. Returns the verdict.
    BoardCheck::Verdict checkBoard();
    /// Takes the last found word back: the board as it stood before it, the row empty again (hint
    /// letters stay), the counter, "v_int" in the newest chapter level, and the match bar's count. No
    /// gold moves. False when there is nothing to take back (no word found on this board, a word in
    /// flight, or the level is over).
    bool undoLastWord();
    /// The stuck tip while it is shown, else nullptr.
    engine::Node* getStuckTip() const { return stuckTip_.get(); }
    /// Board states the check may expand (default BoardCheck::kBudget); for tests of a check that gives
    /// up.
    void setCheckBudget(size_t budget) { checkBudget_ = budget; }
    /// Board states the scheduled check may expand in one frame (default kCheckStatesPerFrame).
    void setCheckStatesPerFrame(size_t states) { checkStatesPerFrame_ = states; }
    /// True while a scheduled check is under way (started and not yet decided).
    bool isCheckRunning() const { return check_ != nullptr; }

#ifdef __EMSCRIPTEN__
    // A whole check in wasm on a throttled phone is tens of milliseconds; a tenth fits in a frame.
    static constexpr size_t kCheckStatesPerFrame = BoardCheck::kBudget / 10;
#else
    static constexpr size_t kCheckStatesPerFrame = BoardCheck::kBudget;
#endif

  private:
    bool isNewestOfflineLevel() const;
    void saveFoundRows() const;
    void updateCounter();
    void handOver();
    void reportToMatchBar(int found);
    void flyCoins(const engine::Vec2& pos, int amount, float duration);
    void scheduleCheck();
    void startCheck();
    void stepCheck();
    void dropCheck();
    std::vector<std::string> wordsLeft() const;
    void offerUndoIf(BoardCheck::Verdict verdict);
    void closeStuckTip();
    void drawPreviewLettersAhead();

    std::vector<WordFills*> wordFills_;
    std::vector<std::string> wordsFounded_;
    std::vector<int> foundIndices_;
    std::vector<int> restoreIndices_;
    DataLevel dataLevel_;
    TYPEGAME typeGame_ = TYPEGAME::OFFLINE;
    engine::Label* labelFounded_ = nullptr;
    WordCrossView* board_ = nullptr;
    float bottomOffset_ = 0;
    bool complete_ = false;
    OutcomeFactory outcomeFactory_;
    MatchReport matchReport_;
    engine::RefPtr<engine::Node> stuckTip_;
    size_t checkBudget_ = BoardCheck::kBudget;
    size_t checkStatesPerFrame_ = kCheckStatesPerFrame;
    std::unique_ptr<BoardCheck> check_;  // the scheduled check under way
};
