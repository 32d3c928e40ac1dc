#pragma once
// DialogHome: the pause dialog of a game — Resume, Home, Chapter and Settings, and a promotion card for
// the game's own daily challenge that opens the calendar. Drawn around its own origin; the offline play
// bar makes it once (tag 1117), slides it in to the centre of the screen and slides it in again on the
// next pause. None of its buttons clicks.
//
//  - Close moves it off the right edge in 0.1 s (it stays visible there); Resume hides it.
//  - Home, Chapter and the promotion card leave the game (a new home screen / chapter list / calendar, no
//    transition).
//  - Back, while the dialog is shown, resumes (a settings dialog over it hears Back first).
//  - Settings shows the settings dialog, made once as this dialog's child under tag 1116, at (0, 0).
//
// The dialog does not pause the game; that is the opener's business.

#include <string>

#include "engine/render/SpriteFrame.h"  // Sprite.h needs it complete
#include "engine/scene/Sprite.h"

class DialogHome : public engine::Sprite {
  public:
    static constexpr int kTagClose = 10, kTagHome = 11, kTagChapter = 12, kTagResume = 13, kTagSettings = 14;
    static constexpr int kTagPromotion = 15;

    ENGINE_CREATE_FUNC(DialogHome)
    ~DialogHome() override;
    bool init() override;
    std::string getTypeName() const override { return "DialogHome"; }

    // The handlers, each run when a touch ends on its widget.
    void onClose();
    void onResume();
    void onHome();
    void onChapter();
    void onSettings();
    void onPromotion();

  protected:
    DialogHome() = default;

  private:
    /// A framed button with its caption below it; returns the caption's y.
    float addButton(int tag, const char* normal, const char* pressed, const char* caption, float x, float y,
                    void (DialogHome::*handler)());
};
