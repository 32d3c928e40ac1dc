#include "game/ui/BackKeyHandler.h"

#include <utility>

#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerKeyboard.h"
#include "engine/scene/Node.h"

void BackKeyHandler::attach(engine::Node* owner, std::function<void()> action) {
    if (!owner || !action) return;
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [action = std::move(action)](engine::KeyCode key, engine::Event*) {
        if (key == engine::KeyCode::BACK) action();
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys,
                                                                                                  owner);
}
