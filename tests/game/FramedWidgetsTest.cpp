/*
 * Drives the picture-based widgets on a running scene: a button and an image view that take their
 * pictures from sprite sheets by name, and a custom button put together from background, side
 * pictures and title. Widgets are loaded, placed in the scene and then touched through the harness
 * in scene coordinates. The tests check sizes, child positions, visible states and the number of
 * callbacks. Missing pictures are expected to leave a log line and a usable widget.
 */
#include <gtest/gtest.h>

#include "engine/render/SpriteFrame.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "game/core/GMConstants.h"
#include "game/ui/ButtonCustom.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/GMImageManager.h"
#include "game/ui/GMImageViewFrame.h"
#include "tests/game/ScreenTestWorld.h"

using engine::Scale9Sprite;
using engine::Vec2;

namespace {

class FramedWidgetsTest : public ScreenTestWorld {
  protected:
    // Makes a new sprite on each call, because the normal and the pressed background are separate
    // children and a node can have only one parent.
    Scale9Sprite* money(float w, float h) {
        Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(
            GMImageManager::getInstance()->spriteFrame(kKey_Button, "img_money.png"));
        s->setContentSize({w, h});
        return s;
    }
    // A 200 × 45 counter at (300, 600) with a coin on its left and a title.
    ButtonCustom* counter() {
        ButtonCustom* b = ButtonCustom::create();
        // Only the backgrounds are loaded here; tests that need side pictures or a title add them.
        // Centred on (300, 600), the button covers x 200 to 400 and y 577.5 to 622.5, which the
        // touch points below rely on.
        b->loadTextures(money(200, 45), money(200, 45));
        b->setPosition(300, 600);
        scene()->addChild(b);
        return b;
    }
};

TEST_F(FramedWidgetsTest, AFramedButtonShowsItsSheetFramesAndActsOnRelease) {
    GMButtonFrame* b = GMButtonFrame::create();
    b->loadFrameTextureNormal(kKey_Button, "hint.png");
    b->loadFrameTexturePressed(kKey_Button, "hint.png");
    b->loadFrameTextureDisabled(kKey_Button, "no-such.png");
    EXPECT_TRUE(harness->logs().contains("GMButtonFrame: no frame buttons::no-such.png"));
    // A missing picture for one state leaves that state unset and does not disturb the normal
    // picture, whose size the button keeps.
    EXPECT_FALSE(b->hasDisabledTexture());
    EXPECT_EQ(b->getContentSize(),
              GMImageManager::getInstance()->spriteFrame(kKey_Button, "hint.png")->getOriginalSize());
    b->setPosition({200, 300});
    int clicks = 0;
    b->addClickEventListener([&](engine::Ref*) { ++clicks; });
    scene()->addChild(b);
    harness->tap(200, 300);
    EXPECT_EQ(clicks, 1);
    // A full width to the right of the centre is half a width beyond the edge, so this tap misses
    // and the count stays at 1.
    harness->tap(200 + b->getContentSize().width, 300);
    EXPECT_EQ(clicks, 1);
}

// A button whose normal picture is missing is still a button: a plain face of a finger's size, titled with
// the picture's name, that acts on release; its dump names the picture it stands for.
TEST_F(FramedWidgetsTest, AFramedButtonWithoutItsPictureIsAPlainStandIn) {
    GMButtonFrame* b = GMButtonFrame::create();
    b->loadFrameTextureNormal(kKey_Button, "no-such.png");
    EXPECT_EQ(harness->logs().count("GMButtonFrame: no frame buttons::no-such.png"), 1);
    EXPECT_EQ(b->getContentSize(), engine::Size(170, 80));
    EXPECT_EQ(b->getTitleText(), "no-such");
    EXPECT_EQ(b->getDumpImage(), "buttons::no-such.png");
    b->setPosition({300, 500});
    int clicks = 0;
    b->addClickEventListener([&](engine::Ref*) { ++clicks; });
    scene()->addChild(b);
    harness->tap(300 + 80, 500 + 35);
    EXPECT_EQ(clicks, 1);
    // The real picture, once it comes, replaces the stand-in.
    b->loadFrameTextureNormal(kKey_Button, "hint.png");
    EXPECT_NE(b->getDumpImage().find("hint.png"), std::string::npos) << b->getDumpImage();
}

TEST_F(FramedWidgetsTest, AFramedImageViewShowsItsFrame) {
    GMImageViewFrame* v = GMImageViewFrame::create();
    v->loadFrameTexture(kKey_Button, "open.png");
    EXPECT_EQ(v->getContentSize(),
              GMImageManager::getInstance()->spriteFrame(kKey_Button, "open.png")->getOriginalSize());
    v->loadFrameTexture(kKey_Button, "gone.png");
    EXPECT_TRUE(harness->logs().contains("GMImageViewFrame: no frame buttons::gone.png"));
}

TEST_F(FramedWidgetsTest, TheCustomButtonLaysOutAroundItsOrigin) {
    ButtonCustom* b = counter();
    EXPECT_EQ(b->getContentSize(), engine::Size(200, 45));
    EXPECT_FALSE(b->getChildByTag(ButtonCustom::kTagPressed)->isVisible());

    engine::Sprite* coin = GMImageManager::getInstance()->sprite(kKey_Button, "JINQIAN.png");
    const float cw = coin->getContentSize().width;
    b->loadTextureLeft(coin);
    // Children are placed relative to the button's centre, so the left edge is at -100. The coin's
    // centre sits 0.4 of its width inside that edge and a tenth of it sticks out: a coin 50 wide
    // would be at -80 and span -105 to -55.
    EXPECT_FLOAT_EQ(coin->getPositionX(), cw * 0.4f - 100);

    // The offset is not remembered either: the picture loaded next lands on its plain resting
    // place, without the -20.
    b->setPositionTextureRight({-20, 0});  // no right picture yet: nothing
    engine::Sprite* gear = GMImageManager::getInstance()->sprite(kKey_Button, "btn_setting_top.png");
    const float gw = gear->getContentSize().width;
    b->loadTextureRight(gear);
    EXPECT_EQ(b->getChildByTag(ButtonCustom::kTagRight), gear);
    EXPECT_FLOAT_EQ(gear->getPositionX(), 100 - gw * 0.4f);
    // A y unlike both 0 and the 5 passed next shows that the call leaves y alone. The x offset
    // counts from the resting place: for a picture 50 wide, 100 - 20 = 80 becomes 60.
    gear->setPositionY(7);
    b->setPositionTextureRight({-20, 5});
    EXPECT_FLOAT_EQ(gear->getPositionX(), 100 - gw * 0.4f - 20);
    EXPECT_FLOAT_EQ(gear->getPositionY(), 7) << "y stays";
}

TEST_F(FramedWidgetsTest, TheTitleIsCreatedOnceAndThenOnlyChangesItsText) {
    ButtonCustom* b = counter();
    b->setPositionTitleTextBitmapFont({3, 3});  // no title yet: nothing
    b->setTitleTextBitmapFont("500", kFontBitmap_Helvetica);
    auto* title = dynamic_cast<engine::Label*>(b->getChildByTag(ButtonCustom::kTagTitle));
    ASSERT_NE(title, nullptr);
    // The earlier {3, 3} has left no trace: a new title starts at its own default place and scale.
    EXPECT_EQ(title->getPosition(), Vec2(-5, 0));
    EXPECT_FLOAT_EQ(title->getScale(), 0.9f);
    const size_t children = b->getChildrenCount();
    b->setTitleTextBitmapFont("620", kFontBitmap_Helvetica);
    EXPECT_EQ(b->getChildrenCount(), children);
    EXPECT_EQ(b->getChildByTag(ButtonCustom::kTagTitle), title);
    EXPECT_EQ(b->getTitleText(), "620");
    // Unlike the right picture's offset, this is an absolute position: the title goes from -5 to
    // -10, not to -15.
    b->setPositionTitleTextBitmapFont({-10, 0});
    EXPECT_EQ(title->getPosition(), Vec2(-10, 0));
}

TEST_F(FramedWidgetsTest, APressShowsThePressedLookAndAReleaseInsideCallsBack) {
    ButtonCustom* b = counter();
    int calls = 0;
    b->addTouchEventListener([&] { ++calls; });
    // The listener lands in the same slot that the getter reads, so it can be set through either
    // name.
    EXPECT_TRUE(static_cast<bool>(b->getCallBackTouchEvent()));
    engine::Node* normal = b->getChildByTag(ButtonCustom::kTagNormal);
    engine::Node* pressed = b->getChildByTag(ButtonCustom::kTagPressed);

    // Ten units inside the right edge at 400, to show that the background's full width takes
    // touches, not just its middle.
    harness->touchDown(390, 610);  // on the background's right end
    EXPECT_FALSE(normal->isVisible());
    // The normal background is dimmed as well as hidden, so the release has to restore both its
    // visibility and its opacity.
    EXPECT_EQ(normal->getOpacity(), 200);
    EXPECT_TRUE(pressed->isVisible());
    EXPECT_EQ(calls, 0);
    harness->touchUp(390, 610);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_EQ(normal->getOpacity(), 255);
    EXPECT_FALSE(pressed->isVisible());
    EXPECT_EQ(calls, 1);
}

TEST_F(FramedWidgetsTest, AReleaseOutsideRestoresTheLookWithoutCallingBack) {
    ButtonCustom* b = counter();
    int calls = 0;
    b->setCallBackTouchEvent([&] { ++calls; });
    harness->touchDown(300, 600);
    // Well above the top edge at 622.5, so the release counts as outside: the look comes back but
    // the action is dropped.
    harness->touchMove(300, 800);
    harness->touchUp(300, 800);
    EXPECT_FALSE(b->isPressed());
    EXPECT_TRUE(b->getChildByTag(ButtonCustom::kTagNormal)->isVisible());
    EXPECT_EQ(calls, 0);
    // A touch that began elsewhere and ends on the button is not a press of it.
    harness->touchDown(300, 900);
    harness->touchMove(300, 600);
    harness->touchUp(300, 600);
    EXPECT_EQ(calls, 0);
}

TEST_F(FramedWidgetsTest, WithoutACallbackAReleaseOnlyRestoresTheLook) {
    ButtonCustom* b = counter();
    // No callback was set, so the release must test for an empty one before calling it.
    harness->tap(300, 600);
    EXPECT_FALSE(b->isPressed());
    EXPECT_TRUE(b->getChildByTag(ButtonCustom::kTagNormal)->isVisible());
    EXPECT_FALSE(b->getChildByTag(ButtonCustom::kTagPressed)->isVisible());
}

}  // namespace
