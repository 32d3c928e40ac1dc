#pragma once
// DialogSetting: the settings dialog — switches for sound, music and notifications, the how-to-play
// pages, and buttons for the feedback mail, a Facebook share of the game's link, the game's store page
// and an invitation (the same link share). Drawn around its own origin, which the opener places at the
// centre of the screen (home screen, tag 1116, slid in) or at the pause dialog's origin (tag 1116 of the
// pause dialog). Made once per host and then only hidden (Close) and shown again.
//
// The switches show the store as it is when the dialog is built and change only through their own
// presses: each press writes and flushes the store and shows the value just stored. A press on a switch
// clicks when sound is on before the press (so turning sound on is silent, turning it off clicks).
// The how-to-play arrow makes the tutorial once (a child under tag 1119) and shows it again later.

#include <string>

#include "engine/render/SpriteFrame.h"  // Sprite.h needs it complete
#include "engine/scene/Sprite.h"

class GMImageViewFrame;
class GMButtonFrame;

class DialogSetting : public engine::Sprite {
  public:
    /// The tags of the switches and the arrow among the dialog's children, for tests and scripts.
    static constexpr int kTagSound = 11, kTagMusic = 12, kTagNotify = 13, kTagArrow = 14;
    static constexpr int kTagClose = 10, kTagContact = 15, kTagShare = 16, kTagRate = 17, kTagInvite = 18;
    /// The text the feedback mail starts with.
    static constexpr const char* kFeedbackText = "Feed back Letterfall!";

    ENGINE_CREATE_FUNC(DialogSetting)
    ~DialogSetting() override;
    bool init() override;
    std::string getTypeName() const override { return "DialogSetting"; }

    // The handlers, each run when a touch ends on its widget.
    void onClose();
    void onSound();
    void onMusic();
    void onNotify();
    void onHowToPlay();
    void onContactUs();
    void onShare();
    void onRate();
    void onInvite();

  protected:
    DialogSetting() = default;

  private:
    GMImageViewFrame* addSwitch(int tag, float y, bool on, void (DialogSetting::*handler)());
    GMButtonFrame* addButton(int tag, const char* normal, const char* pressed, const char* title,
                             engine::Vec2 position, void (DialogSetting::*handler)());
};
