#pragma once
// The playing field: the level's letters as a grid of WordShow tiles in a framed, clipped board. The player
// selects neighbouring tiles (diagonals too) to spell a word, shown in the preview above the board and
// joined by the path line; the word is then compared with the unsolved answer rows of the game view. A
// match flies the tiles into the row, takes them off the grid and lets the tiles above fall into the gaps;
// a miss clears the selection.
//
// A word that matches no answer is a miss; one the dictionary knows gets its own sound and tip.
//
// Three ways to select, freely mixed:
// - Swipe: a touch across tiles selects each neighbour it enters; moving back onto the tile before the
//   last takes the last one back; lifting the finger checks the word.
// - Tap: a touch that goes down and up on one tile without moving off it. On a neighbour of the last
//   selected tile (or with nothing selected) it adds the tile; on the last tile it checks the word; on the
//   tile before the last it takes the last letter back; on any other tile it starts a new selection from
//   it. A tap outside the board clears the selection. A swipe that begins on the selection's last tile or
//   a neighbour of it continues the selection.
// - Keys (desktop and browser): a letter selects the first path in reading order that spells what was
//   typed, keeping the current path where it still fits; Tab moves to the next path spelling the same
//   letters; Backspace takes the last letter back; Enter checks the word. Letters no path spells stay in
//   the preview, marked as not on the board. Escape clears the selection; only an Escape with nothing
//   selected goes on to the screens as Back (the two are one key).
//
// State: the board is its columns of letters (`keyAt`, `gridState()`); the tiles follow it. Found tiles
// leave their column at once and the tiles above take the freed cells; each tile then moves to its cell.
//
// Words selected while tiles are still moving: every tile of an accepted word has its move finished at
// once (put on its cell) before it flies, so every tile of a found word leaves the grid, the row always
// fills and the game view always counts the word. A row whose letters are on their way is not offered
// again.
//
// Ownership: created by the game view and owned by it; the tiles are children of the clipping node,
// `tileMap()` and the selection hold non-owning pointers.

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/event/KeyCode.h"
#include "engine/render/SpriteFrame.h"  // Sprite.h needs it complete
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scale9Sprite.h"
#include "game/board/WordFindWiew.h"
#include "game/board/WordShow.h"
#include "game/core/BoardSolver.h"
#include "game/core/GMConstants.h"

namespace engine {
class EventListenerKeyboard;
}
class GameView;
class WordFills;

class WordCrossView : public engine::Layer {
  public:
    ENGINE_CREATE_FUNC(WordCrossView)

    /// Seconds of the fall of the remaining tiles after a word is found.
    static constexpr float kFallSeconds = 0.2f;
    /// A selected word that is no answer of the level but a word of the dictionary (WordDictionary) is not
    /// a typo: it gets this sound and, for 1.2 s, this tip instead of the error sound. Nothing else
    /// happens. Answers of the level, found or not, never count as such.
    static constexpr const char* kRealWordSound = kSoundRealWord;
    static constexpr const char* kRealWordTip = "A word, but not in this puzzle";

    /// Priority of the board's keyboard listener: ahead of every scene-graph listener, so that the board
    /// hears Escape before the screens' Back handlers do.
    static constexpr int kKeyPriority = -10;

    /// Registers the all-at-once touch listener and switches the banners ("top_banner" off, "home" on).
    bool init() override;
    /// The keyboard listener lives while the board is in the running scene.
    void onEnter() override;
    void onExit() override;

    /// Builds the grid, frame and preview from `letters` (one tile per byte, row-major from the top-left).
    /// `header` travels with the level and is not interpreted. Every tile drops in over 0.3 s.
    /// An empty string builds an empty frame without tiles.
    void setUp(const std::string& letters, const std::string& header);

    /// Takes already-found words off the grid at once, in the order given: each along a path that keeps
    /// the words of `remaining` solvable; the tiles above settle without animation and drop in onto their
    /// new cells. Returns how many words, from the front, could be taken off (the rest stay on the grid).
    int restoreFoundWords(const std::vector<std::string>& found, const std::vector<std::string>& remaining);

    /// Centre of a grid cell in board (and world) coordinates.
    engine::Vec2 getPosition(int row, int col) const;
    using engine::Layer::getPosition;

    /// Offers the tile under `point` (the nearest one when moving tiles overlap) to pushWordChoise.
    void containWord(const engine::Vec2& point);
    /// The tile whose hit box holds `point` (the nearest one when moving tiles overlap), or nullptr.
    WordShow* tileAt(const engine::Vec2& point) const;
    /// Applies the selection rules to one tile under the finger.
    void pushWordChoise(WordShow* tile);
    /// Marks or unmarks one tile and updates the current word and the preview.
    void setStageWordChoise(WordShow* tile, bool on);
    /// Matches the current word against the unsolved rows; sets the found row and returns true on a match.
    bool checkWordFounded();
    /// Unmarks and drops the whole selection, last tile first.
    void resetWordShow();
    /// Empty cells below `tile` in its column, within the grid's rows: the rows it falls to reach its cell.
    int numberWordShowGravity(WordShow* tile) const;
    /// Stores the empty-cell count in every tile (all counts are taken before any tile moves).
    void setGravityForWord();
    /// Moves every tile down by its count, each in a 0.2 s move (also when the count is 0).
    void applyGravityWord();

    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    /// A cancelled touch (the system took it) drops the selection silently.
    void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

    // Keys. Each returns whether the board used the key.
    /// A letter a-z (either case): the selection grows to spell the typed letters (see the header).
    bool typeLetter(char letter);
    /// Takes the last typed or selected letter back.
    bool typeBackspace();
    /// The next path in reading order that spells the selected letters (after the last, the first).
    bool typeTab();
    /// Checks the word as lifting the finger does; letters not on the board are a miss.
    bool typeEnter();
    /// Clears the selection; false (the key is Back) when nothing was selected or typed.
    bool typeEscape();
    /// Whether the board takes keys now: its level is in play and no dialog is shown over it.
    bool takesKeys() const;
    /// Letters typed after the selection that no path spells; shown in the preview, marked.
    const std::string& getTypedOffBoard() const { return typedOffBoard_; }

    /// Seconds the tiles take to go back to their cells on an undo.
    static constexpr float kUndoSeconds = 0.3f;
    /// Whether the tiles of some found word are still flying to its row.
    bool hasWordsInFlight() const { return !pendingFills_.empty(); }
    /// Whether undoWord() has a word to put back: one found on this board (words restored at set-up are
    /// not kept) whose tiles have landed, while no other word is in flight.
    bool canUndoWord() const { return !foundWords_.empty() && pendingFills_.empty(); }
    /// Puts the board back as it stood before the last found word: that word's tiles come back from its
    /// row onto their cells and every other tile returns to where it stood (in 0.3 s). Clears the
    /// selection. Returns the word's row, for the game view to reset, or nullptr when there is nothing
    /// to undo.
    WordFills* undoWord();

    /// Key of the tile on a cell of the grid, or -1 (empty cell, or outside the grid).
    int keyAt(int row, int col) const;
    /// The board position for the solver: the tiles on the grid and their cells.
    BoardSolver::State gridState() const;

    // Read-outs for the game view, the solver script and tests.
    int getRows() const { return rows_; }
    int getCols() const { return cols_; }
    float getTileSize() const { return tileSize_; }
    float getMarginLeft() const { return marginLeft_; }
    engine::Vec2 getFirstCellPos() const { return firstCellPos_; }
    const std::string& getLetters() const { return letters_; }
    const std::map<int, WordShow*>& tileMap() const { return tileMap_; }
    const std::deque<WordShow*>& selection() const { return selection_; }
    const std::string& getCurrentWord() const { return currentWord_; }
    WordFills* getFoundFills() const { return foundFills_; }
    WordFindWiew* getWordPreview() const { return wordPreview_; }
    engine::Scale9Sprite* getBoardBackground() const { return boardBackground_; }
    engine::ClippingNode* getClipper() const { return clipper_; }
    /// Grid shape for a number of letters: rows ≥ cols.
    static void gridShape(int letters, int& rows, int& cols);

  private:
    // What one touch has done so far, for telling a tap from a swipe.
    struct TouchTrack {
        int first = -1;               // key of the first tile it met
        bool firstWasLast = false;    // that tile was the selection's last when the touch met it
        bool movedOff = false;        // it left its first tile (or met tiles only after moving)
        bool startedOutside = false;  // it went down outside the board's frame
        engine::Vec2 start;
    };

    GameView* gameView() const;
    void playEffect(const char* name) const;
    void onTileLanded(WordShow* tile, WordFills* fills, int slot);
    void offerTouch(TouchTrack& track, const engine::Vec2& point);
    /// True when `tile` continues the selection: it is its last or the one before, or a free neighbour.
    bool continuesSelection(WordShow* tile) const;
    /// Checks the selected word: the work of a lifted finger, Enter or a tap on the last tile.
    void finishSelection();
    /// Clears the selection, the typed letters and the preview without a sound.
    void clearSelection();
    /// Whether `word` is a real word that is no answer of the level.
    bool isRealWordNotAnswer(const std::string& word) const;
    /// Replaces the selection by the tiles of `keys`, in order.
    void selectPath(const std::vector<int>& keys);
    /// Shows the selection in the preview and along the path line.
    void showSelection();
    void onKey(engine::KeyCode key, bool pressed, engine::Event* event);
    /// Takes `keys` off their columns (the tiles above take the freed cells).
    void takeOffColumns(const std::vector<int>& keys);
    /// Row of a tile in its column, or -1 when it is on no column.
    int rowOf(int key) const;
    /// A new tile for letter `key` in the clipping node and the tile map, on the cell its key starts on.
    WordShow* makeTile(int key);

    std::string letters_;
    int rows_ = 0;
    int cols_ = 0;
    float tileSize_ = 0;
    float marginLeft_ = 0;
    float spacing_ = 1.0f;
    engine::Vec2 firstCellPos_;
    std::map<int, WordShow*> tileMap_;
    // The grid, column by column, top to bottom: the keys of the tiles on it. Tiles below the grid (a
    // letter count that does not fill it) are in no column.
    std::vector<std::vector<int>> columns_;
    std::deque<WordShow*> selection_;
    WordShow* previousTile_ = nullptr;
    std::string currentWord_;
    std::string typedOffBoard_;
    WordFills* foundFills_ = nullptr;
    // The words found on this board, in order, with the columns as they stood before each: what an undo
    // puts back.
    struct FoundWord {
        std::vector<std::vector<int>> columnsBefore;
        std::vector<int> keys;  // first letter first
        WordFills* fills = nullptr;
    };
    std::vector<FoundWord> foundWords_;
    // Rows matched whose letters are still flying: not offered to another swipe before they fill.
    std::set<WordFills*> pendingFills_;
    std::map<uint64_t, TouchTrack> touches_;  // by touch serial
    bool escapeTaken_ = false;                // the board used an Escape press: its release is ours too
    engine::EventListenerKeyboard* keys_ = nullptr;  // retained while registered
    WordFindWiew* wordPreview_ = nullptr;
    engine::Scale9Sprite* boardBackground_ = nullptr;  // null when its picture is missing
    engine::Rect frameRect_;  // where the frame stands, in this view's coordinates, picture or not
    engine::ClippingNode* clipper_ = nullptr;
};
