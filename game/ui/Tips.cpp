/*
 * Builds tips as small node trees and hands them to the running scene, which then owns them; no
 * state is kept here between calls. Both ways of showing a tip make the text through tipLabel,
 * size the picture around it and attach the parts. They differ in how the tip ends: a timed action
 * removes the plain one, while the other stays until its button's callback or its owner removes
 * it.
 */
#include "game/ui/Tips.h"

#include <algorithm>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/SoundGame.h"
#include "game/ui/GMButtonFrame.h"

using namespace engine;

namespace {

constexpr float kTipButtonGap = 24;  // between the tip's edge, its text and its button
constexpr float kTipButtonHeight = 60;

// May return null, and the callers differ: show() then puts up a bare pill, showWithButton() gives
// up.
Label* tipLabel(const std::string& text) {
    Label* label = Label::createWithTTF(text, kFontAmerican, 32, Size::ZERO, TextHAlignment::CENTER,
                                        TextVAlignment::CENTER);
    if (label) label->setTextColor(Color4B(Color3B::YELLOW));
    return label;
}

}  // namespace

void Tips::show(const std::string& text, float duration, Vec2 position) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) {
        log("Tips: no running scene for the tip \"%s\"", text.c_str());
        return;
    }
    Scale9Sprite* pill = Scale9Sprite::create("tips_bg.png");
    if (!pill) {
        log("Tips: tips_bg.png missing; tip \"%s\" not shown", text.c_str());
        return;
    }
    // The pill grows to the text, up to the design's width less a margin; a longer text wraps.
    const Size design = Director::getInstance()->getWinSize();
    const Size picture = pill->getContentSize();
    // kMargin lies outside the pill and kPadding inside it, each on both sides. A design width of
    // 720 gives 720 - 20 - 80 = 620, so the widest wrapped pill measures 700.
    const float maxText = design.width - 2 * kMargin - 2 * kPadding;
    Label* label = tipLabel(text);
    Size pillSize = picture;
    if (label) {
        if (label->getContentSize().width > maxText) label->setDimensions(maxText, 0);
        const Size textSize = label->getContentSize();
        pillSize.width = std::max(picture.width, textSize.width + 2 * kPadding);
        pillSize.height = std::max(picture.height, textSize.height + kPadding);
        label->setPosition(Vec2(pillSize.width / 2, pillSize.height / 2));
        pill->addChild(label);
    }
    pill->setContentSize(pillSize);
    pill->setName(kName);
    pill->setPosition(position);
    scene->addChild(pill);
    GMCommon::getInstance()->autoScaleNode(pill);
    pill->runAction(Sequence::create({DelayTime::create(duration), RemoveSelf::create()}));
}

Node* Tips::showWithButton(const std::string& text, const std::string& button, std::function<void()> action,
                           Vec2 position) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) {
        log("Tips: no running scene for the tip \"%s\"", text.c_str());
        return nullptr;
    }
    Scale9Sprite* background = Scale9Sprite::create("tips_bg.png");
    Label* label = tipLabel(text);
    GMButtonFrame* press = GMButtonFrame::create();
    // All three parts are checked before any is attached, so a null return leaves nothing in the
    // scene.
    if (!background || !label || !press) {
        log("Tips: tips_bg.png missing; tip \"%s\" not shown", text.c_str());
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
    // The title is measured after its font and text are set, as its width depends on them. A title
    // 60 wide gives 100 and is raised to 120; one 140 wide gives 180.
    const Size pressSize(std::max(120.f, title ? title->getContentSize().width + 40 : 0.f), kTipButtonHeight);
    press->setContentSize(pressSize);
    const Size original = background->getContentSize();
    // Three gaps: before the text, between text and button, and after the button. Text 300 and
    // button 120 give 492: the text ends at 324 and the button starts at 348.
    const Size size(textSize.width + pressSize.width + 3 * kTipButtonGap,
                    std::max(original.height, pressSize.height + 16));
    background->setContentSize(size);
    label->setPosition(Vec2(kTipButtonGap + textSize.width / 2, size.height / 2));
    background->addChild(label);
    press->setPosition(Vec2(size.width - kTipButtonGap - pressSize.width / 2, size.height / 2));
    // Not a RefPtr: the tip owns the button that owns this callback.
    Node* tip = background;
    // Called for other touch phases too, but only a finished press acts. The tip owns this
    // closure, so `keep` also holds the captured action alive while it runs; without it, an action
    // that removes the tip could leave `tip` dangling for the last line.
    press->addTouchEventListener([tip, action = std::move(action)](Ref*, ui::Widget::TouchEventType type) {
        if (type != ui::Widget::TouchEventType::ENDED) return;
        RefPtr<Node> keep(tip);  // the action may remove the tip itself
        SoundGame* sound = SoundGame::getInstance();
        if (sound->getSoundOn()) sound->playEffect(kSoundButton);
        if (action) action();
        tip->removeFromParent();
    });
    background->addChild(press);
    background->setName(kName);
    background->setPosition(position);
    scene->addChild(background);
    GMCommon::getInstance()->autoScaleNode(background);
    return background;
}
