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
    bool dirty = false;  // listed in dirty_
    size_t slot = 0;     // its place in elements_
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto it = index_.find(target);
    return it == index_.end() ? nullptr : it->second;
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
        e->slot = elements_.size() - 1;
        index_[target] = e;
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
    if (!e->dirty) {
        e->dirty = true;
        dirty_.push_back(e);
    }
    a->stop();
    // Autorelease rather than release: the action may be the one whose callback is running.
    a->autorelease();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    // An action runs on the target it was started with.
    if (Element* e = find(action->getOriginalTarget())) {
        auto it = std::find(e->actions.begin(), e->actions.end(), action);
        if (it != e->actions.end()) releaseAction(e, static_cast<size_t>(it - e->actions.begin()));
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
    for (size_t k = 0; k < elements_.size(); ++k) {
        Element* e = elements_[k].get();
        if (!e) continue;
        for (size_t i = 0; i < e->actions.size(); ++i) releaseAction(e, i);
    }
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
    for (const auto& e : elements_)
        if (e)
            n += static_cast<size_t>(
                std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a; }));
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
        if (!e) continue;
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
    // Only elements that lost an action are looked at, so a sweep costs what was removed, not what runs.
    std::vector<Node*> done;
    std::vector<Element*> dirty;
    dirty.swap(dirty_);
    for (Element* e : dirty) {
        e->dirty = false;
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
        if (!e->actions.empty()) continue;
        done.push_back(e->target);
        index_.erase(e->target);
        elements_[e->slot].reset();  // frees e
        ++holes_;
    }
    // Compacted once holes are half the list: each slot is moved a bounded number of times on average.
    if (holes_ > 16 && holes_ * 2 > elements_.size()) {
        size_t kept = 0;
        for (auto& slot : elements_) {
            if (!slot) continue;
            slot->slot = kept;
            elements_[kept++] = std::move(slot);
        }
        elements_.resize(kept);
        holes_ = 0;
    }
    // The target may have no other owner: let it go at the end of the frame, not under the caller's feet.
    for (Node* n : done) n->autorelease();
}

}  // namespace engine
