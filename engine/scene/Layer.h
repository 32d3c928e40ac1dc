#pragma once
// Layer: a plain full-screen container (content size = the design resolution at init(), anchor in the
// middle, positioned by its bottom-left corner).
//
// A layer does not listen to touches or keys by itself. The virtual handlers below are empty hooks that
// subclasses override and bind to a listener they register, for example:
//
//     auto* l = EventListenerTouchAllAtOnce::create();
//     l->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
//     getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, this);

#include <vector>

#include "engine/event/KeyCode.h"
#include "engine/scene/Node.h"

namespace engine {

class Event;
class Touch;

class Layer : public Node {
  public:
    ENGINE_CREATE_FUNC(Layer)
    bool init() override;
    std::string getTypeName() const override { return "Layer"; }

    // Hooks for subclasses (empty; see the header comment).
    virtual bool onTouchBegan(Touch* /*touch*/, Event* /*event*/) { return false; }
    virtual void onTouchMoved(Touch* /*touch*/, Event* /*event*/) {}
    virtual void onTouchEnded(Touch* /*touch*/, Event* /*event*/) {}
    virtual void onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {}
    virtual void onTouchesBegan(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
    virtual void onTouchesMoved(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
    virtual void onTouchesEnded(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
    virtual void onTouchesCancelled(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
    virtual void onKeyPressed(KeyCode /*key*/, Event* /*event*/) {}
    virtual void onKeyReleased(KeyCode /*key*/, Event* /*event*/) {}

  protected:
    Layer() = default;
};

}  // namespace engine
