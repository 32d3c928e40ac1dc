#pragma once
// Instant actions: happen on their first step, take no time inside a Sequence.

#include <functional>

#include "engine/action/Action.h"
#include "engine/base/Math.h"

namespace engine {

/// Calls a function once.
class CallFunc : public ActionInstant {
  public:
    static CallFunc* create(std::function<void()> func);
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    std::function<void()> func_;
    bool called_ = false;
};

/// Removes the target from its parent with cleanup (which frees it unless someone else holds it).
class RemoveSelf : public ActionInstant {
  public:
    static RemoveSelf* create();
    void update(float t) override;
};

class Show : public ActionInstant {
  public:
    static Show* create();
    void update(float t) override;
};

class Hide : public ActionInstant {
  public:
    static Hide* create();
    void update(float t) override;
};

/// Sets the target's position.
class Place : public ActionInstant {
  public:
    static Place* create(const Vec2& position);
    void update(float t) override;

  protected:
    Vec2 position_;
};

}  // namespace engine
