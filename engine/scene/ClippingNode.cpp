/*
 * Clips by splitting one visit into two passes in the renderer: the stencil is visited between
 * beginClip and beginClipContent, this node's own drawing and children between beginClipContent
 * and endClip. The stencil is held outside the child list, so Node's life-cycle walks do not reach
 * it and each hook here forwards to it by hand. setStencil keeps its reference count and running
 * state in step when the stencil is swapped.
 */
#include "engine/scene/ClippingNode.h"

#include "engine/render/Renderer.h"

namespace engine {

ClippingNode* ClippingNode::create() {
    return create(nullptr);
}

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* p = new (std::nothrow) ClippingNode();
    if (p && p->init(stencil)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

ClippingNode::~ClippingNode() {
    if (stencil_) {
        if (stencil_->isRunning()) stencil_->onExit();
        stencil_->release();
    }
}

bool ClippingNode::init() {
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil) {
    if (!Node::init()) return false;
    setStencil(stencil);
    return true;
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_) return;
    // The new stencil is retained before the old one is released: if the old one held the last
    // reference to it, releasing first would destroy it.
    if (stencil) stencil->retain();
    if (stencil_) {
        if (stencil_->isRunning()) stencil_->onExit();
        stencil_->release();
    }
    stencil_ = stencil;
    // A stencil set on a running node has missed the node's onEnter, so it enters here; otherwise
    // it waits for that call.
    if (stencil_ && isRunning()) {
        stencil_->onEnter();
        stencil_->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_) stencil_->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (stencil_) stencil_->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (stencil_) stencil_->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (stencil_) stencil_->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(Renderer* renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) {
    if (!isVisible() || !renderer) return;
    if (!stencil_) {
        Node::visit(renderer, parentToWorld, parentFlags);
        return;
    }
    const AffineTransform toWorld = parentToWorld * getNodeToParentTransform();
    renderer->beginClip(alphaThreshold_, inverted_, getGlobalZOrder());
    stencil_->visit(renderer, toWorld, parentFlags);
    renderer->beginClipContent();
    sortAllChildren();
    const auto& children = getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        children[i]->visit(renderer, toWorld, parentFlags);
    draw(renderer, toWorld, parentFlags);
    for (; i < children.size(); ++i) children[i]->visit(renderer, toWorld, parentFlags);
    renderer->endClip();
}

}  // namespace engine
