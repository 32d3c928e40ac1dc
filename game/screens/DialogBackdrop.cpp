/*
 * Builds a black layer that swallows the touches starting on it. Both factories go through
 * initBackdrop, which registers a listener that puts each new touch to blocks(). The answer
 * decides whether the touch stops here or travels on to what lies below.
 */
#include "game/screens/DialogBackdrop.h"

#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/event/Touch.h"

using namespace engine;

DialogBackdrop* DialogBackdrop::create(uint8_t opacity, float width, float height) {
    auto* backdrop = new DialogBackdrop();
    if (backdrop->initBackdrop(opacity, width, height)) {
        backdrop->autorelease();
        return backdrop;
    }
    delete backdrop;
    return nullptr;
}

DialogBackdrop* DialogBackdrop::createCovering(uint8_t opacity) {
    // Twice the screen around the origin: from any origin on the screen it reaches every edge.
    const Size visible = Director::getInstance()->getVisibleSize();
    // With a visible width of 720 the layer runs from -720 to 720 around the dialog, so a dialog
    // at x 360 is dimmed from -360 to 1080.
    DialogBackdrop* backdrop = create(opacity, visible.width * 2, visible.height * 2);
    if (backdrop) backdrop->setPosition(Vec2(-visible.width, -visible.height));
    return backdrop;
}

bool DialogBackdrop::initBackdrop(uint8_t opacity, float width, float height) {
    if (!LayerColor::initWithColor(Color4B(0, 0, 0, opacity), width, height)) return false;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event*) { return blocks(touch->getLocation()); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

bool DialogBackdrop::blocks(const Vec2& location) const {
    // isVisible() reports only a node's own flag, so the ancestors are checked as well; a hidden
    // dialog lets touches through.
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    const Size size = getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(convertToNodeSpace(location));
}
