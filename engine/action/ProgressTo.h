#pragma once
// Actions that move a ProgressTimer's percentage over time.

#include "engine/action/ActionInterval.h"

namespace engine {

/// From the timer's percentage at the start to `percent` (0…100) over `duration` seconds.
class ProgressTo : public ActionInterval {
  public:
    static ProgressTo* create(float duration, float percent);
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    float from_ = 0, to_ = 0;
};

/// From `fromPercent` to `toPercent` over `duration` seconds.
class ProgressFromTo : public ActionInterval {
  public:
    static ProgressFromTo* create(float duration, float fromPercent, float toPercent);
    void update(float t) override;

  protected:
    float from_ = 0, to_ = 0;
};

}  // namespace engine
