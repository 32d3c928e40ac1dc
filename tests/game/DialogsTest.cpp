/*
 * Drives the settings, pause, confirm and tutorial dialogs with taps and checks what each press
 * leaves in the stored settings, the sound switches, the recorded audio and the node tree. The
 * open helpers add a dialog to the running scene, step a frame and then clear the recorded audio,
 * so click counts start from zero. Settings are read from the store when the dialog is built, so
 * tests write them first. Closing differs by dialog: some hide and are used again, the pause
 * dialog's close button slides it off screen, and the confirm dialog's No removes it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/scene/Label.h"
#include "engine/testing/RecordingAudioBackend.h"
#include "engine/ui/Button.h"
#include "game/core/GMConstants.h"
#include "game/core/GameConfig.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "game/platform/FacebookLayer.h"
#include "game/screens/DialogConfirm.h"
#include "game/screens/DialogHome.h"
#include "game/screens/DialogSetting.h"
#include "game/screens/DialogTutorial.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/GMImageViewFrame.h"
#include "tests/game/DialogTestSupport.h"
#include "tests/game/ScreenTestWorld.h"

using engine::RecordingAudioBackend;
using engine::Vec2;
using namespace dialogtest;

namespace {

// An application with nothing to start up; the fixture holds one for the length of each test.
struct TestApplication : engine::Application {
    bool applicationDidFinishLaunching() override { return true; }
};

class DialogsTest : public ScreenTestWorld {
  protected:
    // The URL recorder is static and its function captures this fixture, so it is taken out before
    // `urls` is destroyed; left in place, a later call would write to a dead object.
    ~DialogsTest() override { engine::Application::setOpenURLRecorder({}); }

    void recordURLs() {
        engine::Application::setOpenURLRecorder([this](const std::string& url) { urls.push_back(url); });
    }

    /// The settings dialog as the home screen shows it: at the centre of the screen.
    DialogSetting* openSettings() {
        DialogSetting* d = DialogSetting::create();
        d->setPosition(360, 640);
        // Order 10 puts the dialog above children added with order 0, the pause dialog among them.
        // The tag is what nodes are looked up by elsewhere in these tests.
        scene()->addChild(d, 10, kTagDialogSetting);
        harness->step();
        env.audio()->clear();
        return d;
    }

    /// The pause dialog where the play bar slides it: the centre of the screen, 50 points up.
    DialogHome* openPause() {
        DialogHome* d = DialogHome::create();
        d->setPosition(360, 690);
        scene()->addChild(d, 0, kTagDialogPause);
        harness->step();
        env.audio()->clear();
        return d;
    }

    // The image shown by the switch with this tag. Tests compare the end of the name, so a folder
    // in front does not matter, and neither "open.png" nor "open_0.png" is a tail of the other.
    static std::string picture(DialogSetting* d, int tag) { return d->getChildByTag(tag)->getDumpImage(); }

    // Button clicks since the recorded audio was last cleared.
    int clicks() const { return effectCount(env.audio(), kSoundButton); }

    TestApplication app;
    std::vector<std::string> urls;
};

// The Sound switch clicks only while sound is on before the press, so turning sound off clicks and
// turning it on is silent; the store, the game's switch and the picture agree after every press.
TEST_F(DialogsTest, TheSoundSwitchClicksOnlyWhileSoundIsOn) {
    struct Case {
        bool before;
        int clicks;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.before ? "sound on" : "sound off");
        // The store and the game's switch are set alike before the dialog is built, so each round
        // starts with both in agreement and can check that the press flips both.
        UserData::getInstance()->setSound(c.before);
        SoundGame::getInstance()->setSoundOn(c.before);
        DialogSetting* d = openSettings();
        EXPECT_TRUE(endsWith(picture(d, DialogSetting::kTagSound), c.before ? "open.png" : "open_0.png"));

        tapOn(*harness, d->getChildByTag(DialogSetting::kTagSound));
        EXPECT_EQ(clicks(), c.clicks);
        EXPECT_EQ(UserData::getInstance()->getSound(), !c.before);
        EXPECT_EQ(SoundGame::getInstance()->getSoundOn(), !c.before);
        EXPECT_TRUE(endsWith(picture(d, DialogSetting::kTagSound), !c.before ? "open.png" : "open_0.png"));
        // Removed so that the next round's dialog has the scene to itself; two would stand at the
        // same point with the same tag.
        d->removeFromParent();
    }
}

TEST_F(DialogsTest, MusicOffStopsTheMusicAtOnceAndOnRestartsItLooping) {
    // The music starts before the dialog opens. Clearing the recorded audio in openSettings()
    // drops the records but does not stop the music, which the assertion after it confirms.
    SoundGame::getInstance()->playMusic(true);
    DialogSetting* d = openSettings();
    ASSERT_TRUE(env.audio()->isBackgroundMusicPlaying());

    tapOn(*harness, d->getChildByTag(DialogSetting::kTagMusic));
    EXPECT_FALSE(env.audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(env.audio()->recordsOf(RecordingAudioBackend::Op::StopMusic).size(), 1u);
    EXPECT_FALSE(UserData::getInstance()->getMusic());
    EXPECT_FALSE(SoundGame::getInstance()->getMusicOn());
    EXPECT_TRUE(endsWith(picture(d, DialogSetting::kTagMusic), "open_0.png"));

    // Drops the click and the stop of the first press, so the single start and the single click
    // counted below belong to the second press.
    env.audio()->clear();
    tapOn(*harness, d->getChildByTag(DialogSetting::kTagMusic));
    const auto played = env.audio()->recordsOf(RecordingAudioBackend::Op::PlayMusic);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].name, kSoundBackground);
    EXPECT_TRUE(played[0].loop);
    EXPECT_TRUE(UserData::getInstance()->getMusic());
    EXPECT_TRUE(endsWith(picture(d, DialogSetting::kTagMusic), "open.png"));
    EXPECT_EQ(clicks(), 1) << "sound is on: the switch clicks";
}

TEST_F(DialogsTest, TheNotificationSwitchOnlyTogglesTheStoreAndItsPicture) {
    DialogSetting* d = openSettings();
    // The first press is expected to turn notifications off, so the test relies on their being on
    // at the start. Three presses cover both directions and a repeat.
    for (bool expected : {false, true, false}) {
        tapOn(*harness, d->getChildByTag(DialogSetting::kTagNotify));
        EXPECT_EQ(UserData::getInstance()->getNotify(), expected);
        EXPECT_TRUE(endsWith(picture(d, DialogSetting::kTagNotify), expected ? "open.png" : "open_0.png"));
    }
    EXPECT_TRUE(env.audio()->recordsOf(RecordingAudioBackend::Op::PlayMusic).empty());
}

TEST_F(DialogsTest, ASettingsDialogBuiltLaterShowsTheStore) {
    // Mixed values, so a dialog that drew the same picture for all its switches would fail.
    UserData::getInstance()->setSound(false);
    UserData::getInstance()->setMusic(true);
    UserData::getInstance()->setNotify(false);
    DialogSetting* d = openSettings();
    EXPECT_TRUE(endsWith(picture(d, DialogSetting::kTagSound), "open_0.png"));
    EXPECT_TRUE(endsWith(picture(d, DialogSetting::kTagMusic), "open.png"));
    EXPECT_TRUE(endsWith(picture(d, DialogSetting::kTagNotify), "open_0.png"));
}

TEST_F(DialogsTest, SettingsFromThePauseDialogTwiceReusesOneDialog) {
    DialogHome* pause = openPause();
    tapOn(*harness, pause->getChildByTag(DialogHome::kTagSettings));
    auto* settings = dynamic_cast<DialogSetting*>(pause->getChildByTag(kTagDialogSetting));
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    // The settings dialog is a child of the pause dialog and its position is relative to it, so
    // zero puts it at the same point of the screen.
    EXPECT_EQ(settings->getPosition(), Vec2::ZERO) << "it covers the pause dialog";
    EXPECT_EQ(clicks(), 0) << "the pause dialog's buttons do not click";

    // Close only hides the dialog. The next press on Settings must find it by its tag and show it
    // again: same pointer, and still one child with that tag.
    tapOn(*harness, settings->getChildByTag(DialogSetting::kTagClose));
    EXPECT_FALSE(settings->isVisible());
    EXPECT_EQ(clicks(), 1) << "the settings' close clicks";

    tapOn(*harness, pause->getChildByTag(DialogHome::kTagSettings));
    EXPECT_EQ(pause->getChildByTag(kTagDialogSetting), settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(childrenWithTag(pause, kTagDialogSetting), 1);
}

TEST_F(DialogsTest, TheTutorialTwiceReusesOneDialog) {
    DialogSetting* d = openSettings();
    tapOn(*harness, d->getChildByTag(DialogSetting::kTagArrow));
    auto* tutorial = dynamic_cast<DialogTutorial*>(d->getChildByTag(kTagDialogTutorial));
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(clicks(), 0) << "the arrow does not click";

    // As with the settings above, closing hides the tutorial and leaves it a child of the settings
    // dialog, ready for the next press on the arrow.
    tapOn(*harness, tutorial->getCloseButton());
    EXPECT_FALSE(tutorial->isVisible());
    tapOn(*harness, d->getChildByTag(DialogSetting::kTagArrow));
    EXPECT_EQ(d->getChildByTag(kTagDialogTutorial), tutorial);
    EXPECT_TRUE(tutorial->isVisible());
    EXPECT_EQ(childrenWithTag(d, kTagDialogTutorial), 1);
}

TEST_F(DialogsTest, ContactUsOnTheDesktopCallsNoHostAndLogsNothing) {
    DialogSetting* d = openSettings();
    // Start from an empty log, so that a line found afterwards can only come from the press.
    harness->logs().clear();
    tapOn(*harness, d->getChildByTag(DialogSetting::kTagContact));
    EXPECT_FALSE(harness->logs().contains("AndroidHelper"));
    EXPECT_EQ(clicks(), 1);
    EXPECT_TRUE(d->isVisible());
}

// Share and Invite both share the game's link through one Facebook layer on the running scene.
TEST_F(DialogsTest, ShareAndInviteShareTheGamesLinkThroughOneLayer) {
    DialogSetting* d = openSettings();
    tapOn(*harness, d->getChildByTag(DialogSetting::kTagShare));
    tapOn(*harness, d->getChildByTag(DialogSetting::kTagInvite));
    ASSERT_EQ(fb->dialogs().size(), 2u);
    for (const auto& share : fb->dialogs()) EXPECT_EQ(share.link, FacebookLayer::linkShareInfo().link);
    // Both presses must find the layer by its tag; a second layer would make this count 2.
    EXPECT_EQ(childrenWithTag(scene(), kTagFacebookLayer), 1);
}

TEST_F(DialogsTest, RateOpensTheStorePageAndThePromotionOurOwnCalendar) {
    recordURLs();
    DialogSetting* settings = openSettings();
    tapOn(*harness, settings->getChildByTag(DialogSetting::kTagRate));
    // The settings dialog has the higher order and would take the tap meant for the pause dialog,
    // so it is hidden first.
    settings->setVisible(false);
    DialogHome* pause = openPause();
    bool calendarOpened = false;
    // Stands in for the real calendar with an empty scene and notes that it was asked for, so the
    // test needs none of the calendar's own set-up.
    GMCommon::getInstance()->setSceneFactory(GMCommon::Screen::CALENDAR, [&calendarOpened] {
        calendarOpened = true;
        return engine::Scene::create();
    });
    tapOn(*harness, pause->getChildByTag(DialogHome::kTagPromotion));
    // One address for the two presses: Rate opened the store page and the promotion added nothing
    // to the list.
    EXPECT_EQ(urls, std::vector<std::string>{GameConfig::detailsPageUrl(GameConfig::kPackageName)})
        << "the promotion leads to no other product";
    EXPECT_TRUE(calendarOpened);
    // The factory captures a local variable by reference and is kept by a shared object that
    // outlives this test, so it has to be cleared before the test returns.
    GMCommon::getInstance()->setSceneFactory(GMCommon::Screen::CALENDAR, nullptr);
}

TEST_F(DialogsTest, PauseCloseSlidesOffTheRightEdgeAndResumeHides) {
    DialogHome* pause = openPause();
    tapOn(*harness, pause->getChildByTag(DialogHome::kTagClose));
    harness->advance(0.1f);
    // 720 * 1.5 is 1080, one full screen width to the right of the centre at 360; the height stays
    // the same.
    EXPECT_FLOAT_EQ(pause->getPositionX(), 720 * 1.5f);
    EXPECT_FLOAT_EQ(pause->getPositionY(), 690);
    EXPECT_TRUE(pause->isVisible()) << "it stays visible off screen";

    // Brought back by hand, since the close left it off screen. It needs no setVisible(true),
    // because sliding does not hide it.
    pause->setPosition(360, 690);
    tapOn(*harness, pause->getChildByTag(DialogHome::kTagResume));
    EXPECT_FALSE(pause->isVisible());
}

// A dialog is modal: a touch on its backdrop never reaches what lies beneath; once it is hidden or
// off screen, the screen below takes touches again.
TEST_F(DialogsTest, TheBackdropKeepsTouchesFromTheScreenBelow) {
    // The count goes 0 with the settings open, 1 once they are hidden, still 1 under the pause
    // dialog, and 2 when that dialog is off screen though visible. Hiding and moving away must
    // each let touches through.
    int presses = 0;
    engine::ui::Button* below = engine::ui::Button::create("dialog.png");
    below->setPosition(Vec2(100, 150));
    below->addClickEventListener([&](engine::Ref*) { ++presses; });
    scene()->addChild(below);
    DialogSetting* d = openSettings();
    harness->tap(100, 150);
    EXPECT_EQ(presses, 0);
    d->setVisible(false);
    harness->tap(100, 150);
    EXPECT_EQ(presses, 1);

    DialogHome* pause = openPause();
    harness->tap(100, 150);
    EXPECT_EQ(presses, 1);
    pause->setPosition(720 * 1.5f, 690);
    harness->tap(100, 150);
    EXPECT_EQ(presses, 2);
}

TEST_F(DialogsTest, ConfirmYesRunsTheActionAndNoRemovesTheDialog) {
    DialogConfirm* d = DialogConfirm::create();
    // A new confirm dialog carries this message until initDialog() replaces it.
    EXPECT_EQ(d->getMessageLabel()->getString(), "Ok");
    d->initDialog("Leave?");
    EXPECT_EQ(d->getMessageLabel()->getString(), "Leave?");
    d->setPosition(360, 640);
    scene()->addChild(d);
    harness->step();

    tapOn(*harness, d->getYesButton());  // no action yet: nothing happens
    EXPECT_EQ(d->getParent(), scene());
    EXPECT_EQ(clicks(), 0);

    int yes = 0;
    d->setCallBackYes([&] { ++yes; });
    tapOn(*harness, d->getYesButton());
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(d->getParent(), scene()) << "the dialog leaves it to the action to remove it";

    // Here the action removes the dialog while the press on its own button is still being handled.
    // The dialog is captured by value, as a pointer, and the counter by reference.
    d->setCallBackYes([&yes, d] {
        ++yes;
        d->removeFromParent();
    });
    tapOn(*harness, d->getYesButton());
    EXPECT_EQ(yes, 2);
    // The confirm dialog was added without a tag, so counting the untagged children shows that it
    // is gone.
    EXPECT_EQ(childrenWithTag(scene(), engine::Node::kInvalidTag), 0);

    DialogConfirm* no = DialogConfirm::create();
    no->setPosition(360, 640);
    scene()->addChild(no);
    harness->step();
    // No needs no action set: it removes the dialog by itself. Nothing cleared the audio in this
    // test, so the zero clicks below cover all the presses above.
    tapOn(*harness, no->getNoButton());
    EXPECT_TRUE(scene()->getChildren().empty());
    EXPECT_EQ(clicks(), 0);
}

// Each dialog is drawn where it stands (its position lies in the part of the frame it changed), and
// closing it leaves the frame as it was: the frames the renderer reuses must keep nothing of a dialog
// that is gone. (scripts/screens draws these dialogs in the running game for review.)
TEST_F(DialogsTest, EachDialogDrawsWhereItStandsAndLeavesNoTraceWhenClosed) {
    harness->enableRendering();
    harness->step();
    // The picture of the bare scene, which each closed dialog is compared with at the end of its
    // round.
    const std::vector<uint8_t> empty = frame();
    DialogSetting* settings = nullptr;
    struct Case {
        const char* name;
        std::function<void()> under;          // what is open beneath the dialog
        std::function<engine::Node*()> open;  // opens the dialog and returns it
    };
    // The tutorial opens from within the settings dialog, so its case first puts that up and keeps
    // the pointer. `settings` is captured by reference because it is still null when the table is
    // built and gets its value when `under` runs.
    const Case cases[] = {
        {"settings", {}, [this] { return openSettings(); }},
        {"pause", {}, [this] { return openPause(); }},
        {"confirm",
         {},
         [this]() -> engine::Node* {
             DialogConfirm* confirm = DialogConfirm::create();
             confirm->initDialog("Do you want exit game? You will be lost.");
             confirm->setPosition(360, 640);
             scene()->addChild(confirm);
             harness->step(2);
             return confirm;
         }},
        {"tutorial", [&] { settings = openSettings(); },
         [&]() -> engine::Node* {
             tapOn(*harness, settings->getChildByTag(DialogSetting::kTagArrow));
             harness->step();
             return settings->getChildByTag(kTagDialogTutorial);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.under) c.under();
        harness->step();
        // Taken after the dialog beneath has been drawn, so that the changed area holds just what
        // the tested dialog adds.
        const std::vector<uint8_t> before = frame();
        engine::Node* dialog = c.open();
        ASSERT_NE(dialog, nullptr);
        harness->step();
        const engine::Rect drawn = changedArea(before, frame());
        // A position is given in the parent's space, so the parent converts it; for the tutorial
        // the parent is the settings dialog, not the scene.
        EXPECT_TRUE(drawn.containsPoint(dialog->getParent()->convertToWorldSpace(dialog->getPosition())))
            << "drawn in " << describe(drawn);
        scene()->removeAllChildren();
        harness->step();
        // Compared with the empty scene rather than with `before`, which in the tutorial's case
        // still shows the settings dialog that has just been removed as well.
        const engine::Rect trace = changedArea(empty, frame());
        EXPECT_EQ(trace, engine::Rect::ZERO) << "closed, it left pixels in " << describe(trace);
    }
}

}  // namespace
