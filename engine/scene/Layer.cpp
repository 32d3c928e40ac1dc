/*
 * Gives a new layer its geometry once the base init succeeds.
 */
#include "engine/scene/Layer.h"

#include "engine/director/Director.h"

namespace engine {

bool Layer::init() {
    if (!Node::init()) return false;
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Copied once; Layer itself does not follow later size changes.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace engine
