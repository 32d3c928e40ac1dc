#pragma once
// Node: the element of the scene graph.
//
// Ownership. Nodes are reference counted (engine/base/Ref.h). `create()` returns an autoreleased node; a
// parent retains each child and releases it when the child is removed or the parent dies. Pointers
// returned by getChildren(), getParent(), getChildByTag() ... are non-owning.
//
// Geometry. A node has a position in its parent's space, an anchor point (normalised 0..1 within the
// content size, default (0, 0)), a content size in points, scale x/y and a rotation in degrees, clockwise.
// The node-to-parent transform maps the node's own space (origin at its bottom-left corner, y up) into
// the parent's: translate(position) · rotate · scale · translate(−anchor in points). A node that ignores
// the anchor point for its position (Scene, Layer) is placed by its bottom-left corner instead; it still
// scales and rotates about the anchor.
//
// Drawing order. Children are kept sorted by local z-order; equal z keeps the order of arrival (the order in
// which they were added or last re-ordered). visit() draws children with z < 0, then the node, then the
// rest. The renderer sorts the submitted commands by global z-order (stable), so global z only matters
// between nodes that set it.
//
// Opacity and colour. Each node has its own ("real") opacity and colour; the displayed value multiplies
// in the parent's displayed value when the parent cascades. Cascading is ON by default for every node, so
// fading a layer fades everything in it; switch it off per parent with setCascadeOpacityEnabled(false).
//
// Running state. A node is running while it belongs to the running scene (between onEnter and onExit).
// Actions, schedules and event listeners of a node that is not running are paused: they may be set up
// in init() and start once the node enters. cleanup() stops them for good (removeChild does it by default).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace engine {

class Action;
class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;

class Node : public Ref {
  public:
    /// Default tag of every node.
    static constexpr int kInvalidTag = -1;

    ENGINE_CREATE_FUNC(Node)
    ~Node() override;

    /// Second construction phase; subclasses call the parent's init() first. Returns false on failure.
    virtual bool init();

    // ---- identity -------------------------------------------------------------------------------------
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    /// Opaque pointer for the owner's use; never dereferenced or freed by the node.
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }

    // ---- z-order ----------------------------------------------------------------------------------------
    /// Order among siblings (lower draws first). Changing it counts as a new arrival among equals.
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }
    /// Tie-breaker among equal local z (larger = arrived later).
    uint64_t getOrderOfArrival() const { return orderOfArrival_; }
    /// Order of this node's own draw commands across the whole frame (default 0).
    virtual void setGlobalZOrder(float z) { globalZ_ = z; }
    float getGlobalZOrder() const { return globalZ_; }

    // ---- geometry ---------------------------------------------------------------------------------------
    virtual void setPosition(const Vec2& position) { position_ = position; }
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    void setPositionX(float x) { setPosition(Vec2{x, position_.y}); }
    void setPositionY(float y) { setPosition(Vec2{position_.x, y}); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    /// Normalised anchor (0..1 of the content size); default (0, 0) for Node.
    virtual void setAnchorPoint(const Vec2& anchor) { anchor_ = anchor; }
    const Vec2& getAnchorPoint() const { return anchor_; }
    /// The anchor in points of the node's own space.
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }
    /// When true the position places the bottom-left corner (Scene and Layer do this).
    void setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchorForPosition_ = ignore; }
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorForPosition_; }

    /// Content size in points (untransformed).
    virtual void setContentSize(const Size& size) { size_ = size; }
    const Size& getContentSize() const { return size_; }

    virtual void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) { setScaleX(sx), setScaleY(sy); }
    virtual void setScaleX(float sx) { scaleX_ = sx; }
    virtual void setScaleY(float sy) { scaleY_ = sy; }
    /// The x scale (use getScaleX/getScaleY when they differ).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    /// Degrees, clockwise positive.
    virtual void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }

    // ---- visibility, opacity, colour ------------------------------------------------------------------
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }

    virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    uint8_t getOpacity() const { return opacity_; }
    /// Own opacity times the parent's displayed opacity when the parent cascades.
    uint8_t getDisplayedOpacity() const;
    virtual void setColor(const Color3B& color) { color_ = color; }
    const Color3B& getColor() const { return color_; }
    /// Own colour times the parent's displayed colour (per channel) when the parent cascades.
    Color3B getDisplayedColor() const;
    /// Whether this node's opacity/colour reaches its children (default true).
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // ---- children ---------------------------------------------------------------------------------------
    /// Retains `child`; a child that already has a parent, a null child or the node itself is refused
    /// with a log line. If this node is running, the child enters at once.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZ);
    virtual void addChild(Node* child, int localZ, int tag);
    virtual void addChild(Node* child, int localZ, const std::string& name);

    /// Detaches `child` (exiting it if running) and releases it. With `cleanup` its actions, schedules and
    /// listeners (and those of its subtree) are stopped first. Not a child: nothing happens.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    /// Removes this node from its parent with cleanup. Careful: may free the node.
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);

    /// First direct child with the tag / name, or nullptr.
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    /// Direct children; in visit order once the node has been visited (sortAllChildren()).
    const std::vector<Node*>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    /// Sets a child's local z (a new arrival among equals).
    virtual void reorderChild(Node* child, int localZ);
    /// Sorts the children into visit order (by local z, then order of arrival). visit() calls it.
    virtual void sortAllChildren();
    /// The scene this node belongs to (walking up the parents), or nullptr.
    Scene* getScene() const;

    // ---- life cycle -------------------------------------------------------------------------------------
    bool isRunning() const { return running_; }
    /// Called when the node enters the running scene; resumes its actions, schedules and listeners and
    /// enters the children. Overrides must call the base.
    virtual void onEnter();
    /// Called when a transition into the node's scene has finished (at once without a transition).
    virtual void onEnterTransitionDidFinish();
    /// Called when a transition away from the node's scene starts (at once without a transition).
    virtual void onExitTransitionDidStart();
    /// Called when the node leaves the running scene; pauses its actions, schedules and listeners.
    virtual void onExit();
    /// Stops the actions, schedules and event listeners of this node and its subtree for good.
    virtual void cleanup();

    // ---- transforms -------------------------------------------------------------------------------------
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverted(); }
    /// Through every ancestor (the root's parent space is the world / design space).
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }
    /// Node space (origin bottom-left) ↔ world space.
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    /// The same with the node-space origin at the anchor point.
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    /// The content rectangle transformed into the parent's space (axis-aligned bounds).
    virtual Rect getBoundingBox() const;

    // ---- actions ----------------------------------------------------------------------------------------
    /// Starts `action` on this node (the action manager retains it and the node until it is done).
    /// Returns the action, or nullptr for a null action.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    /// Stops the first running action with the tag.
    void stopActionByTag(int tag);
    /// Stops every running action with the tag.
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // ---- schedules --------------------------------------------------------------------------------------
    /// Calls update(dt) every frame (priority 0; lower priorities run first).
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    /// Per-frame hook for scheduleUpdate(); dt in seconds.
    virtual void update(float dt);
    /// Calls `callback` every `interval` seconds (0 = every frame) until unscheduled; `key` names it for
    /// this node (scheduling an existing key replaces it).
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    /// Every frame.
    void schedule(const std::function<void(float)>& callback, const std::string& key) {
        schedule(callback, 0, key);
    }
    /// First call after `delay` seconds, then `repeat` more calls `interval` apart
    /// (repeat = kRepeatForever: until unscheduled).
    void schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    /// One call after `delay` seconds.
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    /// Calls `step()` in idle moments (see Scheduler), one call a moment, until it returns false: for
    /// work done ahead that no frame should wait for.
    void scheduleIdle(const std::function<bool()>& step, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    /// Unschedules every callback and the update of this node.
    void unscheduleAllCallbacks();
    /// Pauses / resumes this node's actions, schedules and event listeners (not the children's).
    virtual void pause();
    virtual void resume();

    static constexpr unsigned kRepeatForever = 0xffffffffu - 1;

    // ---- services ---------------------------------------------------------------------------------------
    /// The director's services (the same for every node).
    EventDispatcher* getEventDispatcher() const;
    Scheduler* getScheduler() const;
    ActionManager* getActionManager() const;

    // ---- drawing ----------------------------------------------------------------------------------------
    /// Draws the subtree: skips invisible nodes, sorts the children, visits children with z < 0, calls
    /// draw() with this node's node-to-world transform, then visits the other children. The flags are
    /// reserved (the director passes 0): overrides hand them on unchanged.
    virtual void visit(Renderer* renderer, const AffineTransform& parentToWorld, uint32_t parentFlags);
    /// Submits this node's own draw commands; empty in Node.
    virtual void draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t flags);

    // ---- tree dump (engine/scene/NodeDump.h) --------------------------------------------------------------
    /// The class name ("Node"); every subclass returns its own.
    virtual std::string getTypeName() const { return "Node"; }
    /// Text shown by the node (labels); empty otherwise.
    virtual std::string getDumpText() const { return {}; }
    /// Picture shown by the node ("sheet-key::frame" or a file name); empty otherwise.
    virtual std::string getDumpImage() const { return {}; }

  protected:
    Node() = default;

    /// True between onEnterTransitionDidFinish() and onExitTransitionDidStart().
    bool isTransitionFinished() const { return transitionFinished_; }

  private:
    void insertChild(Node* child, int localZ);
    void detachChild(Node* child, size_t index, bool cleanup);

    Node* parent_ = nullptr;
    std::vector<Node*> children_;  // retained
    int tag_ = kInvalidTag;
    std::string name_;
    void* userData_ = nullptr;

    int localZ_ = 0;
    uint64_t orderOfArrival_ = 0;
    float globalZ_ = 0;
    bool reorderDirty_ = false;

    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchorForPosition_ = false;

    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_ = Color3B::WHITE;
    bool cascadeOpacity_ = true;
    bool cascadeColor_ = true;

    bool running_ = false;
    bool transitionFinished_ = false;
};

}  // namespace engine
