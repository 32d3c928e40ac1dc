#pragma once
// Scene transitions. A transition is a scene that shows the outgoing and the incoming scene while it
// runs; pass it to Director::replaceScene().
//
// Life cycle: when the transition starts, the outgoing scene gets onExitTransitionDidStart() and the
// incoming one onEnter(); both keep running (schedules, actions) but input is dropped. After the duration
// the director swaps in the incoming scene at the next frame boundary: the outgoing scene gets onExit(),
// is cleaned up and released, and the incoming one gets onEnterTransitionDidFinish().

#include "engine/scene/Scene.h"

namespace engine {

class TransitionScene : public Scene {
  public:
    ~TransitionScene() override;
    std::string getTypeName() const override { return "TransitionScene"; }

    Scene* getInScene() const { return inScene_; }
    Scene* getOutScene() const { return outScene_; }
    float getDuration() const { return duration_; }
    /// Whether the transition's time is up (the swap happens at the next frame boundary).
    bool isFinished() const { return finished_; }
    /// Ends the transition: asks the director to swap in the incoming scene.
    void finish();

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    /// Draws the outgoing scene, then the incoming one.
    void visit(Renderer* renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) override;

    /// Called by the director when the transition becomes the running scene; retains `scene`.
    void setOutScene(Scene* scene);

  protected:
    TransitionScene() = default;
    bool initWithDuration(float duration, Scene* scene);
    /// Sets up the transition's actions; called from onEnter() after both scenes entered.
    virtual void startTransition() {}

    Scene* inScene_ = nullptr;   // retained
    Scene* outScene_ = nullptr;  // retained
    float duration_ = 0;
    bool finished_ = false;
};

/// The incoming scene moves in from the right edge to its place over the duration; the outgoing scene
/// stays where it is, underneath.
class TransitionMoveInR : public TransitionScene {
  public:
    /// nullptr (logged) for a null scene or a negative duration.
    static TransitionMoveInR* create(float duration, Scene* scene);
    std::string getTypeName() const override { return "TransitionMoveInR"; }

  protected:
    TransitionMoveInR() = default;
    void startTransition() override;
};

}  // namespace engine
