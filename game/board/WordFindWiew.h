#pragma once
// The small box above the board that shows the letters of the selection in progress, in capitals. Letters
// typed that no path on the board spells are marked: drawn in another colour and followed, in the same
// box, by the caption "not on the board".
//
// Ownership: created autoreleased and owned by the board; its background and label are its children.

#include <string>

#include "engine/render/SpriteFrame.h"  // Sprite.h needs it complete
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"

class WordFindWiew : public engine::Sprite {
  public:
    ENGINE_CREATE_FUNC(WordFindWiew)

    /// An empty sprite without a texture and without a background.
    bool init() override;
    /// Creates the background once: a nine-patch from frame `name` of sheet `sheetKey`, or from the image
    /// file `name` when `sheetKey` is empty; later calls with a sheet key change its frame. Then creates
    /// the label (SFUMetaBold kLetterSize, colour (255, 246, 203)).
    void loadTextureBackground(const std::string& sheetKey, const std::string& name);
    /// Colour of the letters, and of marked letters.
    static constexpr engine::Color4B kLetterColor{255, 246, 203, 255};
    static constexpr engine::Color4B kOffBoardColor{255, 168, 140, 255};
    /// The caption of marked letters.
    static constexpr const char* kOffBoardCaption = "not on the board";
    /// The letters' font size, in points.
    static constexpr float kLetterSize = 60;

    /// Draws the capitals of the ASCII letters in `letters` in the box's font ahead, one a step in
    /// `owner`'s idle moments (key "preview letters"): the box lays each letter out with its font at
    /// kLetterSize and draws it from the same font at frame pixels, and in the browser on a slow phone
    /// each of those is milliseconds the first time, too long for a frame in the middle of a swipe.
    static void drawLettersAhead(engine::Node* owner, const std::string& letters);

    /// Shows `text` upper-cased on a box 45 points wide per letter and 70 high. With `onBoard` false the
    /// letters are marked and the box widens for the caption.
    void showWordView(const std::string& text, bool onBoard = true);
    /// Whether the letters shown are marked as not on the board.
    bool isMarkedOffBoard() const { return offBoard_; }
    /// Draws the box at `scale` (1 by default), smaller where it would be wider than `maxWidth` points;
    /// a `maxWidth` of 0 sets no limit. Applied now and at every showWordView.
    void setFit(float scale, float maxWidth);
    /// The box as drawn: its height and its width at the current scale.
    engine::Size getShownSize() const;

    engine::Scale9Sprite* getBackground() const { return background_; }
    engine::Label* getLabel() const { return label_; }
    engine::Label* getCaption() const { return caption_; }

  private:
    void applyFit();

    engine::Scale9Sprite* background_ = nullptr;  // child, z 1
    engine::Label* label_ = nullptr;              // child, z 2
    engine::Label* caption_ = nullptr;            // child, z 2, shown with marked letters
    bool offBoard_ = false;
    float fitScale_ = 1;
    float fitWidth_ = 0;
};
