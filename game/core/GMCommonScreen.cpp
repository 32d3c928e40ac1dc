#include "game/core/GMCommon.h"

#include <algorithm>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"
#include "game/core/GMConstants.h"
#include "game/core/SoundGame.h"
#include "game/ui/GMButtonFrame.h"

using namespace engine;

namespace {

constexpr float kTipMargin = 24;  // between the tip's edge, its text and its button
constexpr float kTipButtonHeight = 60;

Label* tipLabel(const std::string& text) {
    Label* label = Label::createWithTTF(text, kFontAmerican, 32);
    if (label) label->setTextColor(Color4B(Color3B::YELLOW));
    return label;
}

}  // namespace

void GMCommon::showTips(const std::string& text, float duration, Vec2 position) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) {
        log("GMCommon: no running scene for the tip \"%s\"", text.c_str());
        return;
    }
    Sprite* background = Sprite::create("tips_bg.png");
    if (!background) {
        log("GMCommon: tips_bg.png missing; tip \"%s\" not shown", text.c_str());
        return;
    }
    if (Label* label = tipLabel(text)) {
        Size size = background->getContentSize();
        label->setPosition(Vec2(size.width / 2, size.height / 2));
        background->addChild(label);
    }
    background->setPosition(position);
    scene->addChild(background);
    autoScaleNode(background);
    background->runAction(Sequence::create({DelayTime::create(duration), RemoveSelf::create()}));
}

float GMCommon::autoScaleNode(Node* node) {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!node || !view) return 1.f;
    Size frame = view->getFrameSize();
    if (frame.width <= 0 || frame.height <= 0) return 1.f;
    const float a = kDesignWidth / kDesignHeight;
    const float c = frame.width / frame.height;
    if (c > a) {
        node->setScaleX(node->getScaleX() * (a / c));
        return a / c;
    }
    node->setScaleY(node->getScaleY() * (c / a));
    return c / a;
}

Node* GMCommon::showTipsWithButton(const std::string& text, const std::string& button,
                                   std::function<void()> action, Vec2 position) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) {
        log("GMCommon: no running scene for the tip \"%s\"", text.c_str());
        return nullptr;
    }
    Scale9Sprite* background = Scale9Sprite::create("tips_bg.png");
    Label* label = tipLabel(text);
    GMButtonFrame* press = GMButtonFrame::create();
    if (!background || !label || !press) {
        log("GMCommon: tips_bg.png missing; tip \"%s\" not shown", text.c_str());
        return nullptr;
    }
    press->loadFrameTextureNormal(kKey_Button, "B_green.png");
    press->loadFrameTexturePressed(kKey_Button, "B_green_0.png");
    press->setScale9Enabled(true);
    press->setTitleFontName(kFontAmerican);
    press->setTitleFontSize(30);
    press->setTitleColor(Color3B::WHITE);
    press->setTitleText(button);
    const Size textSize = label->getContentSize();
    const Label* title = press->getTitleRenderer();
    const Size pressSize(std::max(120.f, title ? title->getContentSize().width + 40 : 0.f), kTipButtonHeight);
    press->setContentSize(pressSize);
    const Size original = background->getContentSize();
    const Size size(textSize.width + pressSize.width + 3 * kTipMargin,
                    std::max(original.height, pressSize.height + 16));
    background->setContentSize(size);
    label->setPosition(Vec2(kTipMargin + textSize.width / 2, size.height / 2));
    background->addChild(label);
    press->setPosition(Vec2(size.width - kTipMargin - pressSize.width / 2, size.height / 2));
    // Not a RefPtr: the tip owns the button that owns this callback.
    Node* tip = background;
    press->addTouchEventListener([tip, action = std::move(action)](Ref*, ui::Widget::TouchEventType type) {
        if (type != ui::Widget::TouchEventType::ENDED) return;
        RefPtr<Node> keep(tip);  // the action may remove the tip itself
        SoundGame* sound = SoundGame::getInstance();
        if (sound->getSoundOn()) sound->playEffect("button.mp3");
        if (action) action();
        tip->removeFromParent();
    });
    background->addChild(press);
    background->setPosition(position);
    scene->addChild(background);
    autoScaleNode(background);
    return background;
}
