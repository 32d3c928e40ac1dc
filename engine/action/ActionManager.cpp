#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/action/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

struct ActionManager::Element {
    Node* target = nullptr;        // retained while the element exists
    std::vector<Action*> actions;  // retained; null = removed, swept later
    bool paused = false;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    for (const auto& e : elements_)
        if (e->target == target) return e.get();
    return nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        log("ActionManager: addAction needs an action and a target");
        return;
    }
    Element* e = find(target);
    if (!e) {
        elements_.push_back(std::make_unique<Element>());
        e = elements_.back().get();
        e->target = target;
        e->paused = paused;
        target->retain();
    }
    if (std::find(e->actions.begin(), e->actions.end(), action) != e->actions.end()) {
        log("ActionManager: the action is already running on this target");
        return;
    }
    action->retain();
    e->actions.push_back(action);
    // Started during an update: first stepped in the next one.
    action->startedAtUpdate_ = updating_ ? updateCount_ : 0;
    action->startWithTarget(target);
}

void ActionManager::releaseAction(Element* e, size_t index) {
    Action* a = e->actions[index];
    if (!a) return;
    e->actions[index] = nullptr;
    a->stop();
    // Autorelease rather than release: the action may be the one whose callback is running.
    a->autorelease();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    for (const auto& e : elements_) {
        auto it = std::find(e->actions.begin(), e->actions.end(), action);
        if (it != e->actions.end()) {
            releaseAction(e.get(), static_cast<size_t>(it - e->actions.begin()));
            break;
        }
    }
    if (!updating_) sweep();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i) releaseAction(e, i);
    if (!updating_) sweep();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i) {
        if (e->actions[i] && e->actions[i]->getTag() == tag) {
            releaseAction(e, i);
            break;
        }
    }
    if (!updating_) sweep();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i)
        if (e->actions[i] && e->actions[i]->getTag() == tag) releaseAction(e, i);
    if (!updating_) sweep();
}

void ActionManager::removeAllActions() {
    for (const auto& e : elements_)
        for (size_t i = 0; i < e->actions.size(); ++i) releaseAction(e.get(), i);
    if (!updating_) sweep();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Element* e = find(target);
    if (!e) return nullptr;
    for (Action* a : e->actions)
        if (a && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* e = find(target);
    if (!e) return 0;
    return static_cast<size_t>(
        std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a; }));
}

size_t ActionManager::getNumberOfRunningActions() const {
    size_t n = 0;
    for (const auto& e : elements_) n += getNumberOfRunningActionsInTarget(e->target);
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    if (Element* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    const Element* e = find(target);
    return e && e->paused;
}

void ActionManager::update(float dt) {
    ++updateCount_;
    ++updating_;
    // Index loops: callbacks may add targets (appended) and actions (appended, skipped this update).
    for (size_t i = 0; i < elements_.size(); ++i) {
        Element* e = elements_[i].get();
        for (size_t j = 0; j < e->actions.size(); ++j) {
            if (e->paused) break;
            Action* a = e->actions[j];
            if (!a || a->startedAtUpdate_ == updateCount_) continue;
            a->retain();
            a->step(dt);
            // The action may have been removed (or its target stopped) by its own callback.
            if (j < e->actions.size() && e->actions[j] == a && a->isDone()) releaseAction(e, j);
            a->release();
        }
    }
    --updating_;
    if (!updating_) sweep();
}

void ActionManager::sweep() {
    std::vector<Node*> done;
    for (auto it = elements_.begin(); it != elements_.end();) {
        Element* e = it->get();
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
        if (e->actions.empty()) {
            done.push_back(e->target);
            it = elements_.erase(it);
        } else {
            ++it;
        }
    }
    // The target may have no other owner: let it go at the end of the frame, not under the caller's feet.
    for (Node* n : done) n->autorelease();
}

}  // namespace engine
