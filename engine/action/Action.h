#pragma once
// Actions: changes of a node over time, stepped by the ActionManager once per frame.
//
// Timing. An interval action of duration d accumulates the frame times it is stepped with; it completes
// (update(1)) on the frame where the accumulated time reaches d, with a tolerance of kActionTimeEpsilon so
// float frame steps do not cost an extra frame (0.88 s at 60 fps completes on frame 53). An action run
// outside the action manager's update is first stepped in the next update (within the same frame when
// run from input handlers or scene entry); one run from another action's callback starts on the next
// frame. Zero-length actions complete on their first step.
//
// Writing an action. Derive from ActionInterval (or ActionInstant), override startWithTarget() to read
// the start state (call the base first) and update(t) to apply progress t in [0, 1] (eases may pass
// values slightly outside). Actions are Refs made by static create() functions, autoreleased.

#include <string>

#include "engine/base/Ref.h"

namespace engine {

class Node;

/// Tolerance, in seconds, when deciding that an accumulated time has reached a duration.
inline constexpr double kActionTimeEpsilon = 1e-4;

class Action : public Ref {
  public:
    static constexpr int kInvalidTag = -1;
    ~Action() override;

    /// Binds the action to its target and resets its progress. The action manager calls it on runAction.
    virtual void startWithTarget(Node* target);
    /// Called once when the action is done or removed; clears the target.
    virtual void stop();
    /// Advances by `dt` seconds.
    virtual void step(float dt);
    /// Applies progress `t` (0 at the start, 1 at the end).
    virtual void update(float t);
    virtual bool isDone() const;

    Node* getTarget() const { return target_; }
    /// The node the action was started on (kept after stop(); not retained).
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

  protected:
    Action() = default;
    Node* target_ = nullptr;  // not retained: the action manager retains the target
    Node* originalTarget_ = nullptr;

  private:
    friend class ActionManager;
    int tag_ = kInvalidTag;
    uint64_t startedAtUpdate_ = 0;  // ActionManager bookkeeping
};

/// An action with a known duration (seconds).
class FiniteTimeAction : public Action {
  public:
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }

  protected:
    float duration_ = 0;
};

/// An action that lasts `duration` seconds and maps elapsed time to update(t).
class ActionInterval : public FiniteTimeAction {
  public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    /// Seconds stepped so far (may exceed the duration by the rest of the last frame).
    double getElapsed() const { return elapsed_; }

  protected:
    bool initWithDuration(float duration);
    double elapsed_ = 0;
    bool firstStep_ = true;
};

/// An action that happens at once (duration 0): update(1) on its first step.
class ActionInstant : public FiniteTimeAction {
  public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }

  protected:
    bool done_ = false;
};

}  // namespace engine
