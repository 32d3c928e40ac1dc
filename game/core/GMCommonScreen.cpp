// GMCommon's on-screen services: the tips (Tips) and the proportion correction.
#include "game/core/GMCommon.h"

#include <utility>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/scene/Node.h"
#include "game/ui/Tips.h"

using namespace engine;

void GMCommon::showTips(const std::string& text, float duration, Vec2 position) {
    Tips::show(text, duration, position);
}

Node* GMCommon::showTipsWithButton(const std::string& text, const std::string& button,
                                   std::function<void()> action, Vec2 position) {
    return Tips::showWithButton(text, button, std::move(action), position);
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
