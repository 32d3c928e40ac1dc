/*
 * Plays the tutorial dialog as a user would: it is opened from the arrow in the settings dialog,
 * its eight pages are turned by swipes and its button closes it. The fixture puts the settings on
 * the running scene; open() taps the arrow and finds the tutorial among the settings' children, so
 * it has to come before the other steps. The checks compare the page view's index, the tutorial's
 * own page number and the row of dots, which have to agree. Closing hides the tutorial without
 * removing it, so the page is kept until the next opening.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/PageView.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/UserData.h"
#include "game/screens/DialogSetting.h"
#include "game/screens/DialogTutorial.h"
#include "game/screens/ItemViewTutorial.h"
#include "game/ui/GMButtonFrame.h"
#include "tests/game/DialogTestSupport.h"
#include "tests/game/ScreenTestWorld.h"

using namespace dialogtest;

namespace {

class TutorialTest : public ScreenTestWorld {
  protected:
    TutorialTest() {
        // The start-up search path of the texts; read them again through it.
        engine::FileUtils::getInstance()->addSearchPath("tutorial");
        GMCommon::getInstance()->onCreate();
        settings = DialogSetting::create();
        // The centre of the 720 x 1280 design.
        settings->setPosition(360, 640);
        scene()->addChild(settings, 10, kTagDialogSetting);
        harness->step();
    }

    // Gives null when no tutorial is found, so the tests assert on the result before they use it.
    // It also reopens a closed tutorial, and then the same object comes back.
    DialogTutorial* open() {
        tapOn(*harness, settings->getChildByTag(DialogSetting::kTagArrow));
        return dynamic_cast<DialogTutorial*>(settings->getChildByTag(kTagDialogTutorial));
    }

    /// One swipe across the page view, right to left (next page) or left to right; then it settles.
    void swipe(bool toNext) {
        const float from = toNext ? 580 : 140, to = toNext ? 140 : 580;
        harness->drag(from, 640, to, 640, 0.3f);
        // Runs a little past the turn's duration, so that the index and the dots are read at rest
        // and the next swipe does not start in the middle of a turn.
        harness->advance(engine::ui::PageView::kTurnDuration + 0.1f);
    }

    /// Which dots show the lit picture, as a string of '1' and '0' for dots 0 to 7.
    static std::string dots(DialogTutorial* t) {
        std::string lit;
        for (int i = 0; i < DialogTutorial::kPageCount; ++i) {
            const std::string image = t->getChildByTag(i)->getDumpImage();
            EXPECT_TRUE(endsWith(image, "page.png") || endsWith(image, "page1.png")) << image;
            // Asking for the slash or the bare name keeps a file such as otherpage.png from
            // counting as lit; page1.png is the unlit picture.
            lit += endsWith(image, "/page.png") || image == "page.png" ? '1' : '0';
        }
        return lit;
    }

    DialogSetting* settings = nullptr;
};

TEST_F(TutorialTest, OpensOnTheFirstPageWithTheFirstDotLit) {
    DialogTutorial* t = open();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->getPageView()->getPageCount(), 8u);
    EXPECT_EQ(t->getPageView()->getCurrentPageIndex(), 0);
    EXPECT_EQ(t->getCurrentPage(), 0);
    EXPECT_EQ(dots(t), "10000000");
}

TEST_F(TutorialTest, EachPageShowsItsPictureTitleAndText) {
    DialogTutorial* t = open();
    ASSERT_NE(t, nullptr);
    GMCommon* common = GMCommon::getInstance();
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        // Items count from 0, pictures and text keys from 1: item 0 shows tu1.png and
        // tutorial_title_1.
        auto* page = dynamic_cast<ItemViewTutorial*>(t->getPageView()->getItem(n - 1));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->getContentSize(), engine::Size(540, 600));
        std::string picture, title, text;
        // The two labels are told apart by their order alone: the first one with text is taken as
        // the title and the next as the text, so a page has to add its title first.
        for (engine::Node* child : page->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                (title.empty() ? title : text) = label->getString();
            } else if (dynamic_cast<engine::Sprite*>(child)) {
                picture = child->getDumpImage();
            }
        }
        EXPECT_TRUE(endsWith(picture, "tu" + std::to_string(n) + ".png")) << picture;
        EXPECT_EQ(title, common->getStringTutorialforKey("tutorial_title_" + std::to_string(n)));
        EXPECT_EQ(text, common->getStringTutorialforKey("tutorial_content_" + std::to_string(n)));
        EXPECT_FALSE(title.empty());
        EXPECT_FALSE(text.empty());
    }
}

TEST_F(TutorialTest, SwipingMovesTheLitDot) {
    DialogTutorial* t = open();
    ASSERT_NE(t, nullptr);
    swipe(true);
    swipe(true);
    EXPECT_EQ(t->getPageView()->getCurrentPageIndex(), 2);
    EXPECT_EQ(t->getCurrentPage(), 2);
    EXPECT_EQ(dots(t), "00100000");
    swipe(false);
    swipe(false);
    EXPECT_EQ(t->getCurrentPage(), 0);
    EXPECT_EQ(dots(t), "10000000");
    swipe(false);  // past the first page: snaps back, nothing turns
    EXPECT_EQ(dots(t), "10000000");
}

TEST_F(TutorialTest, ClosingOnAPageAndReopeningShowsThatPage) {
    DialogTutorial* t = open();
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 4; ++i) swipe(true);
    ASSERT_EQ(t->getCurrentPage(), 4);
    tapOn(*harness, t->getCloseButton());
    EXPECT_FALSE(t->isVisible());
    EXPECT_TRUE(settings->isVisible()) << "closing the tutorial leaves the settings open";
    // The hidden dialog is shown again and not rebuilt, so t is still valid here.
    EXPECT_EQ(open(), t);
    EXPECT_EQ(t->getPageView()->getCurrentPageIndex(), 4);
    EXPECT_EQ(dots(t), "00001000");
}

// Touches on the tutorial's panel never reach the settings dialog below it.
TEST_F(TutorialTest, TheSettingsBelowTakeNoTouches) {
    DialogTutorial* t = open();
    ASSERT_NE(t, nullptr);
    // A tap that got through to the switch below would change this stored setting, so comparing it
    // before and after reveals the leak.
    const bool soundBefore = UserData::getInstance()->getSound();
    tapOn(*harness, settings->getChildByTag(DialogSetting::kTagSound));
    EXPECT_EQ(UserData::getInstance()->getSound(), soundBefore);
    tapOn(*harness, settings->getChildByTag(DialogSetting::kTagContact));
    tapOn(*harness, settings->getChildByTag(DialogSetting::kTagClose));
    EXPECT_FALSE(t->isVisible()) << "the tutorial's own close button lies over the settings' one";
    EXPECT_TRUE(settings->isVisible());
}

TEST_F(TutorialTest, DrawsAPageWithItsTexts) {
    // Has to be on before savePng(), which does nothing without a renderer. The picture is written
    // for looking at; the test does not compare it with anything.
    harness->enableRendering();
    DialogTutorial* t = open();
    ASSERT_NE(t, nullptr);
    swipe(true);
    harness->step();
    savePng("tutorial_page2");
}

}  // namespace
