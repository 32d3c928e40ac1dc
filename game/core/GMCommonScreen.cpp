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
#include "game/core/GMConstants.h"

using namespace engine;

void GMCommon::showTips(const std::string& text, float duration, Vec2 position) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) {
        log("GMCommon: no running scene for the tip \"%s\"", text.c_str());
        return;
    }
    Scale9Sprite* pill = Scale9Sprite::create("tips_bg.png");
    if (!pill) {
        log("GMCommon: tips_bg.png missing; tip \"%s\" not shown", text.c_str());
        return;
    }
    // The pill grows to the text, up to the screen's width less a margin; a longer text wraps.
    const Size visible = Director::getInstance()->getVisibleSize();
    const Size picture = pill->getContentSize();
    const float maxText = visible.width - 2 * kTipMargin - 2 * kTipPadding;
    Label* label = Label::createWithTTF(text, kFontAmerican, 32, Size::ZERO, TextHAlignment::CENTER,
                                        TextVAlignment::CENTER);
    Size pillSize = picture;
    if (label) {
        label->setTextColor(Color4B(Color3B::YELLOW));
        if (label->getContentSize().width > maxText) label->setDimensions(maxText, 0);
        const Size textSize = label->getContentSize();
        pillSize.width = std::max(picture.width, textSize.width + 2 * kTipPadding);
        pillSize.height = std::max(picture.height, textSize.height + kTipPadding);
        label->setPosition(Vec2(pillSize.width / 2, pillSize.height / 2));
        pill->addChild(label);
    }
    pill->setContentSize(pillSize);
    pill->setName(kTipName);
    pill->setPosition(position);
    scene->addChild(pill);
    autoScaleNode(pill);
    pill->runAction(Sequence::create({DelayTime::create(duration), RemoveSelf::create()}));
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
