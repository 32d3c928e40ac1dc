#pragma once
// ActionManager: steps every running action once per frame. Owned by the Director, which registers it
// with the scheduler so actions run before the per-frame updates of nodes.
//
// While a node has actions the manager retains the node and the actions; when the last action of a
// node ends the node is autoreleased (freed at the end of the frame if nothing else holds it), so an
// action may remove its own target (RemoveSelf) safely. Actions and targets may be added or removed from
// any callback, including during update().
//
// Cost: finding a target's actions takes constant time (an index by target), so starting or removing
// an action does not grow with the number of nodes that have actions; update() steps every action once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

class ActionManager {
  public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    /// Starts `action` on `target`; `paused` applies when the target has no actions yet (otherwise the
    /// target's current pause state wins).
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    /// Removes the first action with the tag / every action with the tag.
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    /// Steps every action of every unpaused target by `dt` seconds.
    void update(float dt);

  private:
    struct Element;
    Element* find(const Node* target) const;
    void releaseAction(Element* e, size_t index);
    void sweep();

    // In order of first action; a null slot is an element swept away, compacted when there are many.
    std::vector<std::unique_ptr<Element>> elements_;
    std::unordered_map<const Node*, Element*> index_;
    std::vector<Element*> dirty_;  // elements holding removed (null) actions, swept after the update
    size_t holes_ = 0;             // null slots in elements_
    uint64_t updateCount_ = 0;
    int updating_ = 0;
};

}  // namespace engine
