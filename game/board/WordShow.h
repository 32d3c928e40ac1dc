#pragma once
// One square letter tile of the board's grid.
//
// A tile is its background frame ("bg_word_on_board.png"), a selection overlay drawn while the tile is
// selected, its piece of the selection's path line, and the picture of its letter on top; the pictures
// come from the "word" sheet. The tile
// knows nothing about words or neighbours: it keeps its grid coordinates and a few flags that the board
// reads and writes, and offers the board's three animations (drop-in, fall, fly-away).
//
// Ownership: created autoreleased by the board and owned by the board's clipping node; the board's tile
// map holds non-owning pointers.

#include <functional>
#include <string>

#include "engine/base/Math.h"
#include "engine/render/SpriteFrame.h"  // Sprite.h needs it complete
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "game/board/WordPathPiece.h"

namespace engine {
class Label;
}

class WordShow : public engine::Scale9Sprite {
  public:
    ENGINE_CREATE_FUNC(WordShow)

    /// Duration of the drop-in of a new tile, seconds.
    static constexpr float kDropInSeconds = 0.3f;
    /// Tag of every move that carries the tile to a grid cell (drop-in and fall).
    static constexpr int kTagMove = 7301;

    /// Plain sprite from "bg_word_on_board.png" of sheet "word", with the hidden overlay and the
    /// placeholder letter "a.png" as children. A missing frame is logged once by the manager and the tile
    /// is made and plays the same, with a plain stand-in for that picture: a light square for the
    /// background, a tint for the overlay, the letter in the game's font for a letter picture.
    bool init() override;

    virtual bool getIsSelect() const { return isSelect_; }
    virtual void setIsSelect(bool on) { isSelect_ = on; }
    /// The letter's index in the level's letter string; the tile's key in the board's map.
    virtual int getKey() const { return key_; }
    virtual void setKey(int key) { key_ = key; }
    /// Grid row, 0 = top; grows as the tile falls.
    virtual int getRow() const { return row_; }
    virtual void setRow(int row) { row_ = row; }
    /// Grid column, 0 = left; fixed after set-up.
    virtual int getCol() const { return col_; }
    virtual void setCol(int col) { col_ = col; }
    /// Scratch value of the board: empty cells below the tile just before a fall.
    virtual int getGravity() const { return gravity_; }
    virtual void setGravity(int gravity) { gravity_ = gravity; }

    /// Stores the lower-cased letter and shows its frame "%s.png". Anything but one character logs
    /// "Error length Word" and changes nothing. A missing frame is logged (once per run); the letter is
    /// still stored (the tile stays playable) and shown in the game's font instead of its picture.
    void setWordTexture(const std::string& letter);
    /// The stored letter (empty until a valid setWordTexture).
    std::string getWord() const { return word_; }

    /// Same content size on the tile, the overlay and the letter, so all three cover the cell.
    void setSize(const engine::Size& size);

    /// Shows or hides the selection overlay.
    void setTextureSelected(bool on);
    /// Unselects the tile and hides the overlay and its piece of the path line.
    void resetWord();

    /// Drop-in: puts the tile at (target.x, visible height) and moves it to `target` in 0.3 s.
    void setPositionG(const engine::Vec2& target);
    /// Moves the tile to `target` (parent coordinates) in `seconds`; running actions keep running.
    void runActionGravity(float seconds, const engine::Vec2& target);
    /// Finishes any move in progress at once by putting the tile on `cell` (parent coordinates), at full
    /// size. Used before a fly-away so a word swiped across a moving tile still leaves the grid.
    void snapTo(const engine::Vec2& cell);
    /// The way back of a fly-away (an undo): the tile appears small at `from` and grows while it moves to
    /// `cell` in `seconds`, drawn above everything on the way as a flying tile is.
    void runActionReturn(const engine::Vec2& from, const engine::Vec2& cell, float seconds);

    /// Fly-away into an answer slot: pop (0.08 s), then spin, shrink and move to `target` (world and
    /// parent coordinates coincide for the board) over 0.8 s, then `done`: 0.88 s in all. Draws above
    /// everything while flying. A tile with a running action does nothing and never calls `done`.
    void runActionFounded(const engine::Vec2& target, std::function<void()> done);

    /// Hit rectangle in the parent's coordinates: the tile shrunk by a fifth of its height on each side.
    engine::Rect getBox() const;

    engine::Sprite* getSelectedSprite() const { return selectedSprite_; }
    engine::Sprite* getLetterSprite() const { return letterSprite_; }
    /// The tile's piece of the selection's path line (drawn between the overlay and the letter).
    WordPathPiece* getPathPiece() const { return pathPiece_; }

    /// The letter drawn in a font when its picture is missing (null while the picture shows).
    engine::Label* getPlainLetter() const { return plainLetter_; }

  private:
    /// Draws the tile above everything (it leaves the board's clipped area), or back in its place.
    void setDrawnAbove(bool above);
    void showPlainLetter();

    std::string word_;
    int key_ = 0;
    int row_ = 0;
    int col_ = 0;
    int gravity_ = 0;
    bool isSelect_ = false;
    engine::Sprite* selectedSprite_ = nullptr;  // child
    WordPathPiece* pathPiece_ = nullptr;        // child
    engine::Sprite* letterSprite_ = nullptr;    // child
    // Stand-ins for missing pictures, children when made.
    engine::Node* plainBack_ = nullptr;
    engine::Node* plainSelect_ = nullptr;
    engine::Label* plainLetter_ = nullptr;
};
