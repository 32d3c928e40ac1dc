#pragma once
// The part of the selection's path line that lies on one tile: a joint at the tile's centre and the two
// half-segments toward the tiles before and after it in the selection. Together the pieces of the selected
// tiles join their centres in order, so the order of a word shows without relying on the tiles' colour.
//
// Each tile draws its own piece between its selection overlay and its letter, so the line runs over the
// tile pictures and under every letter. A half-segment ends on the tile's edge (or corner, for a diagonal
// step), where the neighbour's half begins. A ring around the first tile's centre shows where the word
// starts.
//
// The piece is drawn by the renderer as solid quads in the tile's own space; it draws nothing while it
// has no links, nor for a tile selected alone. Ownership: created autoreleased and owned by its tile.

#include "engine/base/Math.h"
#include "engine/scene/Node.h"

class WordPathPiece : public engine::Node {
  public:
    ENGINE_CREATE_FUNC(WordPathPiece)
    std::string getTypeName() const override { return "WordPathPiece"; }

    /// Colour of the line (opaque).
    static constexpr engine::Color4B kColor{255, 244, 214, 255};
    /// Width of the line as a share of the tile's side.
    static constexpr float kWidthShare = 0.12f;

    /// Shows the piece of a selected tile. `toPrevious` and `toNext` are grid steps to the neighbours in
    /// the selection (x: columns to the right, y: rows up, each -1, 0 or 1); (0, 0) for none. `first`
    /// marks the selection's first tile.
    void setLinks(engine::Vec2 toPrevious, engine::Vec2 toNext, bool first);
    /// Draws nothing again.
    void clearLinks();
    /// Whether the piece is shown (the tile is selected).
    bool hasLinks() const { return shown_; }
    engine::Vec2 getToPrevious() const { return toPrevious_; }
    engine::Vec2 getToNext() const { return toNext_; }
    bool isFirst() const { return first_; }

    void draw(engine::Renderer* renderer, const engine::AffineTransform& nodeToWorld,
              uint32_t flags) override;

  protected:
    WordPathPiece() = default;

  private:
    bool shown_ = false;
    bool first_ = false;
    engine::Vec2 toPrevious_;
    engine::Vec2 toNext_;
};
