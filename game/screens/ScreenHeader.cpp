/*
 * Adds a common top to a screen and gives it two ways home, the button and the Back key, which
 * share goHome(). Positions are first set in design coordinates, and ScreenEdges then fits the
 * strip and the button to the real screen. The strip, its title and the button are each skipped if
 * they cannot be made, while the Back key is attached in any case.
 */
#include "game/screens/ScreenHeader.h"

#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/SoundGame.h"
#include "game/screens/HomeScene.h"
#include "game/ui/BackKeyHandler.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

namespace {

// The present screen stays when no home scene can be made.
void goHome() {
    if (HomeScene* scene = HomeScene::create()) Director::getInstance()->replaceScene(scene);
}

}  // namespace

float ScreenHeader::addTo(Node* screen, const std::string& title) {
    GMCommon* common = GMCommon::getInstance();
    const Size design = Director::getInstance()->getWinSize();
    float bottom = design.height;
    if (Sprite* header = Sprite::create("TOPa.png")) {
        // Taken from the design height, before pinTop() runs: a strip 100 high on a 1280 design
        // returns 1180. Without the strip the full height is returned.
        bottom -= header->getContentSize().height;
        header->setAnchorPoint(Vec2(0.5f, 1));
        header->setPosition(Vec2(design.width * 0.5f, design.height));
        screen->addChild(header);
        ScreenEdges::pinTop(header);
        ScreenEdges::spanWidth(header);  // its title board is a child: it stays in the middle
        if (Label* label = Label::createWithBMFont(kFontBitmap_Helvetica, title)) {
            const Size size = header->getContentSize();
            // The title is a child of the strip, so its position is in the strip's own coordinates
            // and it moves along with it.
            label->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
            label->setScale(1.2f);
            header->addChild(label);
            common->autoScaleNode(label);
        }
    }
    if (GMButtonFrame* home = GMButtonFrame::create()) {
        home->loadFrameTextureNormal(kKey_Button, "home.png");
        home->loadFrameTexturePressed(kKey_Button, "home_0.png");
        home->setAnchorPoint(Vec2(0, 1));
        home->setPosition(Vec2(10, design.height - 5));
        // The handler captures nothing, so it does not depend on the screen it is about to
        // replace.
        home->addTouchEventListener([](Ref*, ui::Widget::TouchEventType type) {
            if (type != ui::Widget::TouchEventType::ENDED) return;
            SoundGame* sound = SoundGame::getInstance();
            if (sound->getSoundOn()) sound->playEffect(kSoundButton);
            goHome();
        });
        // Added to the screen and not to the strip, so the button is there even when the strip's
        // picture is missing.
        screen->addChild(home);
        common->autoScaleNode(home);
        ScreenEdges::pinTop(home);
    }
    BackKeyHandler::attach(screen, goHome);
    return bottom;
}
