#include "game/core/GMCommon.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/scene/Node.h"
#include "game/core/GMConstants.h"

using namespace engine;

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
