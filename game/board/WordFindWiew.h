#pragma once
// The small box above the board that shows the letters of the swipe in progress, in capitals.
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
    /// the label (SFUMetaBold 60, colour (255, 246, 203)).
    void loadTextureBackground(const std::string& sheetKey, const std::string& name);
    /// Shows `text` upper-cased on a box 45 points wide per letter and 70 high.
    void showWordView(const std::string& text);

    engine::Scale9Sprite* getBackground() const { return background_; }
    engine::Label* getLabel() const { return label_; }

  private:
    engine::Scale9Sprite* background_ = nullptr;  // child, z 1
    engine::Label* label_ = nullptr;              // child, z 2
};
