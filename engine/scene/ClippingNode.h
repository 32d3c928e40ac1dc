#pragma once
// ClippingNode: draws its children only where its stencil node draws (or, inverted, where it does not).
//
// The stencil is a node of its own — not a child, never drawn as a picture — positioned in this node's
// space; the clipping node retains it and lets it enter and exit with itself (so actions on the stencil
// run). With an alpha threshold below 1 only stencil pixels whose alpha exceeds the threshold count; at
// 1 (the default) the stencil's whole shape counts. Without a stencil the children draw unclipped.
// A child with a global z-order different from the clipping node's leaves the clipped area (it is drawn
// at its own place in the frame's order, unclipped).

#include "engine/scene/Node.h"

namespace engine {

class ClippingNode : public Node {
  public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    bool init() override;
    virtual bool init(Node* stencil);

    Node* getStencil() const { return stencil_; }
    /// Replaces the stencil (retained; null clears it).
    void setStencil(Node* stencil);
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    bool isInverted() const { return inverted_; }
    void setInverted(bool inverted) { inverted_ = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

    void visit(Renderer* renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) override;
    std::string getTypeName() const override { return "ClippingNode"; }

  protected:
    ClippingNode() = default;
    ~ClippingNode() override;

  private:
    Node* stencil_ = nullptr;  // retained
    float alphaThreshold_ = 1;
    bool inverted_ = false;
};

}  // namespace engine
