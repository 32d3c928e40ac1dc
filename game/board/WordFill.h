#pragma once
// One letter slot of an answer row: an empty box until the letter is revealed (by a hint, dimmed, or by
// finding the word), then the tile background with the letter on it, a small pop and a burst of stars.
//
// Ownership: created autoreleased and owned by its row (WordFills); its sprites and particle burst are
// its own children.

#include <string>

#include "engine/render/SpriteFrame.h"  // Sprite.h needs it complete
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"

class WordFill : public engine::Scale9Sprite {
  public:
    ENGINE_CREATE_FUNC(WordFill)

    /// Side of a slot for words of up to 9 letters, and for longer words, in points.
    static constexpr float kSlotSize = 70.0f;
    /// The particle of the star burst a found word's slots play.
    static constexpr const char* kStarPicture = "star_0.png";
    static constexpr float kSmallSlotSize = 55.0f;

    /// Opacity only reaches the revealed pictures; the empty box keeps its own.
    void setOpacity(uint8_t opacity) override;
    /// Plain sprite from "bg_w_show.png" of sheet "word", 70 × 70, letter hidden. False when missing.
    bool init() override;

    /// True once the letter is shown.
    virtual bool getIsFounded() const { return isFounded_; }
    virtual void setIsFounded(bool on) { isFounded_ = on; }

    /// Stores the lower-cased letter; anything but one character logs "Error length Word".
    void setWord(const std::string& letter);
    std::string getWord() const { return word_; }

    /// Reveals the letter over the box; the letter pops from scale 0.2 to 1 in 0.1 s, then the stars burst.
    void showWordTexture();
    /// Hides the letter again (a found word taken back): the empty box shows, the stars go.
    void hideWordTexture();
    /// Replaces the previous star burst with a new one at the slot's centre.
    void runParticale();

    engine::Sprite* getBackSprite() const { return backSprite_; }
    engine::Sprite* getLetterSprite() const { return letterSprite_; }
    engine::ParticleSystemQuad* getParticle() const { return particle_; }

  private:
    std::string word_;
    bool isFounded_ = false;
    engine::Sprite* backSprite_ = nullptr;            // child, created on the first reveal
    engine::Sprite* letterSprite_ = nullptr;          // child, created on the first reveal
    engine::ParticleSystemQuad* particle_ = nullptr;  // child, the latest burst
};
