#pragma once
// Eases: wrap an interval action and reshape its progress curve. The duration is the inner action's.

#include "engine/action/Action.h"

namespace engine {

class ActionEase : public ActionInterval {
  public:
    ~ActionEase() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return inner_; }

  protected:
    bool initWithAction(ActionInterval* action);
    /// Maps linear progress to eased progress.
    virtual float ease(float t) const = 0;
    ActionInterval* inner_ = nullptr;  // retained
};

#define ENGINE_DECLARE_EASE(Name)                    \
    class Name : public ActionEase {                 \
      public:                                        \
        static Name* create(ActionInterval* action); \
                                                     \
      protected:                                     \
        float ease(float t) const override;          \
    };

ENGINE_DECLARE_EASE(EaseSineIn)
ENGINE_DECLARE_EASE(EaseSineOut)
ENGINE_DECLARE_EASE(EaseSineInOut)
/// Overshoots slightly past the end, then settles.
ENGINE_DECLARE_EASE(EaseBackOut)
/// Pulls back slightly before moving.
ENGINE_DECLARE_EASE(EaseBackIn)
ENGINE_DECLARE_EASE(EaseQuadOut)
ENGINE_DECLARE_EASE(EaseBounceOut)

#undef ENGINE_DECLARE_EASE

/// t^rate (EaseIn), 1 − (1 − t)^rate (EaseOut), and the symmetric EaseInOut.
class EaseRateAction : public ActionEase {
  protected:
    float rate_ = 2;
};

class EaseIn : public EaseRateAction {
  public:
    static EaseIn* create(ActionInterval* action, float rate);

  protected:
    float ease(float t) const override;
};

class EaseOut : public EaseRateAction {
  public:
    static EaseOut* create(ActionInterval* action, float rate);

  protected:
    float ease(float t) const override;
};

class EaseInOut : public EaseRateAction {
  public:
    static EaseInOut* create(ActionInterval* action, float rate);

  protected:
    float ease(float t) const override;
};

}  // namespace engine
