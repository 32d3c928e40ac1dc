#pragma once
// PlayerView: one player's card in match-player mode — an avatar and an info panel with the name, the
// "Win: %d" and "Lost: %d" counts, and a progress bar with its "%d/%d" count.
//
// A layer (its content size is the screen's), drawn around its own origin: the avatar's centre. With
// Align 2 (the player) the panel lies right of the avatar; with Align 1 (the opponent, the default) it
// lies left and its picture is mirrored (its texts are not).
//
// Children by tag, looked up again on every refresh:
//   1121 avatar background (z 2) with the avatar picture at its centre
//   1120 info panel (z 1): 1 name, 2 "Win: %d", 3 "Lost: %d", 4 progress bar (z 2), 5 count (z 3),
//        and the bar frame (z 1)
//   6    an optional caption under the avatar (setCaption)
// The name and the two counts show at most their first 8 characters.

#include <string>

#include "engine/scene/Layer.h"
#include "game/core/Profile.h"

class PlayerView : public engine::Layer {
  public:
    static constexpr int kAlignOpponent = 1;
    static constexpr int kAlignPlayer = 2;
    static constexpr int kTagName = 1, kTagWin = 2, kTagLost = 3, kTagBar = 4, kTagCount = 5;
    static constexpr int kTagCaption = 6;
    /// Characters of the name and count texts a card shows.
    static constexpr int kTextLength = 8;

    ENGINE_CREATE_FUNC(PlayerView)
    /// The layer, with Align 1; nothing is shown until setInfoPlayer.
    bool init() override;
    std::string getTypeName() const override { return "PlayerView"; }

    virtual int getAlign() const { return align_; }
    virtual void setAlign(int align) { align_ = align; }
    /// The value the bar shows.
    virtual int getEXP() const { return exp_; }
    virtual void setEXP(int exp) { exp_ = exp; }
    /// The bar's full value (a value of 0 or less is taken as 1).
    virtual int getMaxEXP() const { return maxExp_; }
    virtual void setMaxEXP(int maxExp) { maxExp_ = maxExp > 0 ? maxExp : 1; }

    /// Shows `profile`: the first call builds the card, later ones only refresh its texts and bar.
    void setInfoPlayer(const Profile& profile);
    /// Moves the bar and the count to `value` (of MaxEXP) and stores it as EXP.
    void updateEXP(int value);
    /// A small dark caption centred under the avatar (made once, then its text replaced).
    void setCaption(const std::string& text);

    /// The bar's percentage for `value`: (value × 100) / MaxEXP in integers.
    int percentFor(int value) const;

  protected:
    PlayerView() = default;

  private:
    void buildAvatar();
    void buildPanel(const Profile& profile);
    void refreshPanel(const Profile& profile);

    int align_ = kAlignOpponent;
    int exp_ = 0;
    int maxExp_ = 1000;
};
