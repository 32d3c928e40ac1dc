#pragma once
// The playing field: the level's letters as a grid of WordShow tiles in a framed, clipped board. A swipe
// across neighbouring tiles (diagonals too, back-tracking allowed) builds a word shown in the preview;
// when the touch ends the word is compared with the unsolved answer rows of the game view. A match flies
// the tiles into the row, takes them off the grid and lets the tiles above fall into the gaps; a miss
// clears the selection.
//
// Words swiped while tiles are still moving: every tile of an accepted word has its move finished at once
// (put on its cell) before it flies, so every tile of a found word leaves the grid, the row always fills
// and the game view always counts the word. A row whose letters are on their way is not offered again.
//
// Ownership: created by the game view and owned by it; the tiles are children of the clipping node,
// `tileMap()` and the selection hold non-owning pointers.

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/render/SpriteFrame.h"  // Sprite.h needs it complete
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scale9Sprite.h"
#include "game/board/WordFindWiew.h"
#include "game/board/WordShow.h"

class GameView;
class WordFills;

class WordCrossView : public engine::Layer {
  public:
    ENGINE_CREATE_FUNC(WordCrossView)

    /// Seconds of the fall of the remaining tiles after a word is found.
    static constexpr float kFallSeconds = 0.2f;

    /// Registers the all-at-once touch listener and switches the banners ("top_banner" off, "home" on).
    bool init() override;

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
    /// Applies the selection rules to one tile under the finger.
    void pushWordChoise(WordShow* tile);
    /// Marks or unmarks one tile and updates the current word and the preview.
    void setStageWordChoise(WordShow* tile, bool on);
    /// Matches the current word against the unsolved rows; sets the found row and returns true on a match.
    bool checkWordFounded();
    /// Unmarks and drops the whole selection, last tile first.
    void resetWordShow();
    /// Empty cells below `tile` in its column, within the grid's rows.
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
    GameView* gameView() const;
    void playEffect(const char* name) const;
    void onTileLanded(WordShow* tile, WordFills* fills, int slot);

    std::string letters_;
    int rows_ = 0;
    int cols_ = 0;
    float tileSize_ = 0;
    float marginLeft_ = 0;
    float spacing_ = 1.0f;
    engine::Vec2 firstCellPos_;
    std::map<int, WordShow*> tileMap_;
    std::deque<WordShow*> selection_;
    WordShow* previousTile_ = nullptr;
    std::string currentWord_;
    WordFills* foundFills_ = nullptr;
    // Rows matched whose letters are still flying: not offered to another swipe before they fill.
    std::set<WordFills*> pendingFills_;
    WordFindWiew* wordPreview_ = nullptr;
    engine::Scale9Sprite* boardBackground_ = nullptr;
    engine::ClippingNode* clipper_ = nullptr;
};
