/*
 * Initialises a scene as a node sized to the director's window size at that moment.
 */
#include "engine/scene/Scene.h"

#include "engine/director/Director.h"

namespace engine {

bool Scene::init() {
    if (!Node::init()) return false;
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace engine
