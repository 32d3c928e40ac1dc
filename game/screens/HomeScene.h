#pragma once
// HomeScene: the main menu. The loading scene opens it once, and every go-home action of the game builds
// a new one and replaces the running scene with it (no transition).
//
// Four ways into a game — Play now (the newest unlocked chapter level at once), Levels (the chapter
// list), Match player and Daily challenge — and a bottom row of services: Settings (the settings dialog,
// tag kTagDialogSetting, slid in from the right), Facebook (a link share through the FacebookLayer, tag
// kTagFacebookLayer), Video (a rewarded video whose payment is added to the stored gold and shown as a
// rising "+N" coin) and More games (the maker's page on the store, GameConfig::developerPageUrl()).
// Back closes the top dialog first (each dialog hears it before the screen); on the bare home screen it
// ends the application.
//
// Every button acts when a touch ends on it, after the click sound; a touch that slides off a button is
// cancelled and does nothing. The settings dialog and the Facebook layer, once made, stay children of
// this scene and are reused until the player leaves it. The screen keeps no state of its own.

#include <string>

#include "engine/event/KeyCode.h"
#include "engine/scene/Scene.h"

namespace engine {
class Event;
class Node;
class Ref;
}  // namespace engine
class GMButtonFrame;

class HomeScene : public engine::Scene {
  public:
    static HomeScene* create();
    std::string getTypeName() const override { return "HomeScene"; }

    /// Registers the Back-key listener, switches the banners and builds the screen.
    bool init() override;
    /// false: the stored "level" (default 1) in a chapter game; true: the match screen
    /// (GMCommon::goToScreen(MATCH), which opens the newest chapter level while the build has none).
    void goToGamePlay(bool online);
    /// Back (escape, value 6) ends the application without asking; other keys do nothing. A shown
    /// dialog or video card hears Back first and closes instead.
    void onKeyReleased(engine::KeyCode keyCode, engine::Event* event);

    // The button actions, each run on the touch-ended event of its button after the click sound.
    void onPlayNow();
    void onLevels();
    void onMatchPlayer();
    void onDailyChallenge();
    /// Shows the settings dialog (made once, tag kTagDialogSetting, z 10) and slides it in from the
    /// right edge to the middle of the screen in 0.1 s. Nothing happens when no dialog can be made.
    void onSettings();
    /// Opens the link share through this scene's FacebookLayer (made once, tag kTagFacebookLayer).
    void onFacebook();
    /// Asks for a rewarded video; whatever it pays is added to the stored gold.
    void onVideo();
    /// Opens the maker's developer page on the store in the browser.
    void onMoreGames();

  protected:
    HomeScene() = default;
    ~HomeScene() override;

    /// Hook: makes the settings dialog the Settings button shows (autoreleased), or nullptr when none
    /// can be made. The dialog hides itself when closed.
    virtual engine::Node* createSettingDialog();

  private:
    /// A framed button of the buttons sheet at `position` whose touch-ended event plays the click and
    /// runs `action`; aspect-corrected when `autoScale`. Returns it (null when it could not be made).
    GMButtonFrame* addMenuButton(const char* frame, float x, float y, bool autoScale,
                                 void (HomeScene::*action)());
};
