/*
 * Turns a released Back key into a call of the owner's function. Both attach functions wrap that
 * function in a handler returning whether the key was used, and listen() stops the key on true. A
 * dialog that is not shown returns false and so lets the key pass to the listeners below it.
 */
#include "game/ui/BackKeyHandler.h"

#include <utility>

#include "engine/director/Director.h"
#include "engine/event/Event.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerKeyboard.h"
#include "engine/scene/Node.h"

namespace {

void listen(engine::Node* owner, std::function<bool()> handle) {
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [handle = std::move(handle)](engine::KeyCode key, engine::Event* event) {
        // The order of the tests matters: the handler runs only for Back, and the key is stopped
        // only after the handler has used it.
        if (key == engine::KeyCode::BACK && handle() && event) event->stopPropagation();
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys,
                                                                                                  owner);
}

}  // namespace

void BackKeyHandler::attach(engine::Node* owner, std::function<void()> action) {
    if (!owner || !action) return;
    listen(owner, [action = std::move(action)] {
        action();
        return true;
    });
}

void BackKeyHandler::attachClose(engine::Node* dialog, std::function<void()> close) {
    if (!dialog || !close) return;
    listen(dialog, [dialog, close = std::move(close)] {
        // Checked at each key press, since a hidden dialog can stay in the scene with its
        // listener.
        if (!isShown(dialog)) return false;
        close();
        return true;
    });
}

bool BackKeyHandler::isShown(const engine::Node* node) {
    if (!node) return false;
    // A node's own flag says nothing about a hidden parent, so the whole chain is walked.
    for (const engine::Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    const engine::Vec2 at = node->convertToWorldSpace(engine::Vec2::ZERO);
    // On the screen, which on a screen of another shape reaches beyond the design area.
    const engine::Rect screen = engine::Director::getInstance()->getVisibleRect();
    // Just the node's (0, 0) point is tested, edges included: with a visible x range of 0 to 720,
    // an origin at 720 is shown and one at 721 is not.
    return at.x >= screen.getMinX() && at.x <= screen.getMaxX() && at.y >= screen.getMinY() &&
           at.y <= screen.getMaxY();
}
