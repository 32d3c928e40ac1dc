#include "game/core/GMCommon.h"

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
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
    Sprite* background = Sprite::create("tips_bg.png");
    if (!background) {
        log("GMCommon: tips_bg.png missing; tip \"%s\" not shown", text.c_str());
        return;
    }
    if (Label* label = Label::createWithTTF(text, kFontAmerican, 32)) {
        label->setTextColor(Color4B(Color3B::YELLOW));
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
    // The view's own distortion: none under the game's uniform scale, x against y under a stretch.
    const float sx = view->getScaleX(), sy = view->getScaleY();
    if (!(sx > 0) || !(sy > 0)) return 1.f;
    if (sx > sy) {
        node->setScaleX(node->getScaleX() * (sy / sx));
        return sy / sx;
    }
    node->setScaleY(node->getScaleY() * (sx / sy));
    return sx / sy;
}
