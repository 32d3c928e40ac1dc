/*
 * Keeps lists of per-frame updates, timers and idle steps, plus a locked queue of functions from
 * other threads. Removing an entry marks it dead, and sweep() erases it: at once when no loop
 * runs, otherwise at the end of update(). Updates and timers added during update() are marked
 * pending and start next frame. update() runs updates, timers and queued functions in that order,
 * then sweeps and restores the priority order. Idle steps run apart from it, through
 * runIdleStep().
 */
#include "engine/director/Scheduler.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

struct Scheduler::UpdateEntry {
    SchedulerFunc callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    bool dead = false;
    bool pending = false;  // scheduled during this update: starts next frame
};

// The executed count includes the call made after the delay, and the timer dies once it exceeds
// repeat, so repeat = 2 gives three calls. For an interval timer, elapsed carries the remainder
// over to the next firing.
struct Scheduler::Timer {
    SchedulerFunc callback;
    void* target = nullptr;
    std::string key;
    double interval = 0;
    double delay = 0;
    unsigned repeat = 0;
    unsigned executed = 0;
    double elapsed = 0;
    bool useDelay = false;
    bool paused = false;
    bool dead = false;
    bool pending = false;

    bool forever() const { return repeat == kRepeatForever; }
};

struct Scheduler::IdleEntry {
    std::function<bool()> step;
    void* target = nullptr;
    std::string key;
    bool paused = false;
    bool dead = false;
};

Scheduler::Scheduler() = default;
// Defined here, where the entry types are complete, because the unique_ptr members must be able to
// delete them.
Scheduler::~Scheduler() = default;

void Scheduler::scheduleUpdate(SchedulerFunc callback, void* target, int priority, bool paused) {
    if (!callback || !target) {
        log("Scheduler: scheduleUpdate needs a callback and a target");
        return;
    }
    for (auto& u : updates_) {
        if (u->target == target && !u->dead) {
            if (u->priority == priority) {
                u->callback = std::move(callback);
                return;
            }
            u->dead = true;  // re-inserted below at its new priority
            dirty_ = true;
        }
    }
    auto e = std::make_unique<UpdateEntry>();
    e->callback = std::move(callback);
    e->target = target;
    e->priority = priority;
    e->paused = paused || isTargetPaused(target);
    e->pending = updating_;
    // Stable: after every entry of the same or lower priority.
    auto pos = std::upper_bound(updates_.begin(), updates_.end(), priority,
                                [](int p, const std::unique_ptr<UpdateEntry>& u) { return p < u->priority; });
    if (updating_) {
        // Inserting would shift the running loop; append and sort once the update is over.
        updates_.push_back(std::move(e));
        dirty_ = true;
    } else {
        updates_.insert(pos, std::move(e));
    }
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto& u : updates_) {
        if (u->target == target && !u->dead) {
            u->dead = true;
            dirty_ = true;
        }
    }
    // The loops in update() index these vectors by position, so erasing has to wait until they are
    // done.
    if (!updating_) sweep();
}

void Scheduler::schedule(SchedulerFunc callback, void* target, float interval, unsigned repeat, float delay,
                         bool paused, const std::string& key) {
    if (!callback || !target || key.empty()) {
        log("Scheduler: schedule needs a callback, a target and a key");
        return;
    }
    // Timers and idle entries share one set of keys, so this also removes an idle entry of the
    // same name.
    unschedule(key, target);
    auto t = std::make_unique<Timer>();
    t->callback = std::move(callback);
    t->target = target;
    t->key = key;
    // With zero as the first argument, std::max turns NaN as well as negative values into 0. An
    // interval of 0 means every frame, a delay of 0 no delay.
    t->interval = std::max(0.0f, interval);
    t->delay = std::max(0.0f, delay);
    t->useDelay = t->delay > 0;
    t->repeat = repeat;
    t->paused = paused || isTargetPaused(target);
    t->pending = updating_;
    timers_.push_back(std::move(t));
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    for (auto& t : timers_) {
        if (t->target == target && t->key == key && !t->dead) {
            t->dead = true;
            dirty_ = true;
        }
    }
    for (auto& e : idle_)
        if (e->target == target && e->key == key) e->dead = true;
    if (!updating_) sweep();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    for (const auto& t : timers_)
        if (t->target == target && t->key == key && !t->dead) return true;
    for (const auto& e : idle_)
        if (e->target == target && e->key == key && !e->dead) return true;
    return false;
}

void Scheduler::scheduleIdle(std::function<bool()> step, void* target, bool paused, const std::string& key) {
    if (!step || !target || key.empty()) {
        log("Scheduler: scheduleIdle needs a step, a target and a key");
        return;
    }
    unschedule(key, target);
    auto e = std::make_unique<IdleEntry>();
    e->step = std::move(step);
    e->target = target;
    e->key = key;
    e->paused = paused || isTargetPaused(target);
    idle_.push_back(std::move(e));
}

// The first live, unpaused entry gets the step each time, so later ones wait until it finishes or
// is paused.
bool Scheduler::runIdleStep() {
    // A step that calls back in here gets false instead of starting a nested step.
    if (idling_) return false;
    IdleEntry* entry = nullptr;
    for (auto& e : idle_) {
        if (!e->dead && !e->paused) {
            entry = e.get();
            break;
        }
    }
    if (!entry) return false;
    // The step may schedule or unschedule anything, itself included: nothing is erased while it runs.
    idling_ = true;
    const bool more = entry->step();
    idling_ = false;
    // An entry that unscheduled itself stays dead even if its step returned true.
    if (!more) entry->dead = true;
    if (!updating_) sweep();
    return true;
}

bool Scheduler::hasIdleWork() const {
    for (const auto& e : idle_)
        if (!e->dead) return true;
    return false;
}

void Scheduler::unscheduleAllForTarget(const void* target) {
    for (auto& t : timers_)
        if (t->target == target) t->dead = true;
    for (auto& u : updates_)
        if (u->target == target) u->dead = true;
    for (auto& e : idle_)
        if (e->target == target) e->dead = true;
    dirty_ = true;
    // The pause mark goes too: a new object at the same address would otherwise start out paused.
    pausedTargets_.erase(std::remove(pausedTargets_.begin(), pausedTargets_.end(), target),
                         pausedTargets_.end());
    if (!updating_) sweep();
}

void Scheduler::unscheduleAll() {
    for (auto& t : timers_) t->dead = true;
    for (auto& u : updates_) u->dead = true;
    for (auto& e : idle_) e->dead = true;
    dirty_ = true;
    pausedTargets_.clear();
    if (!updating_) sweep();
}

// Remembers the target as well as flagging its current entries, so that anything scheduled for it
// later starts paused too.
void Scheduler::pauseTarget(const void* target) {
    if (!isTargetPaused(target)) pausedTargets_.push_back(target);
    for (auto& t : timers_)
        if (t->target == target) t->paused = true;
    for (auto& u : updates_)
        if (u->target == target) u->paused = true;
    for (auto& e : idle_)
        if (e->target == target) e->paused = true;
}

// Also starts entries that were scheduled with paused set to true, as both cases share one flag.
void Scheduler::resumeTarget(const void* target) {
    pausedTargets_.erase(std::remove(pausedTargets_.begin(), pausedTargets_.end(), target),
                         pausedTargets_.end());
    for (auto& t : timers_)
        if (t->target == target) t->paused = false;
    for (auto& u : updates_)
        if (u->target == target) u->paused = false;
    for (auto& e : idle_)
        if (e->target == target) e->paused = false;
}

bool Scheduler::isTargetPaused(const void* target) const {
    return std::find(pausedTargets_.begin(), pausedTargets_.end(), target) != pausedTargets_.end();
}

void Scheduler::setTimeScale(float scale) {
    if (!(scale >= 0)) {
        log("Scheduler: time scale %f refused", static_cast<double>(scale));
        return;
    }
    timeScale_ = scale;
}

void Scheduler::update(float rawDt) {
    const float dt = rawDt * timeScale_;
    updating_ = true;

    // Entries are heap-allocated and never erased during the loops, so the pointers stay valid even when
    // callbacks schedule (append) new ones.
    const size_t updateCount = updates_.size();
    for (size_t i = 0; i < updateCount; ++i) {
        UpdateEntry* u = updates_[i].get();
        if (u->dead || u->paused || u->pending) continue;
        u->callback(dt);
    }

    // Timers added by the update callbacks above already fall within this count; the pending flag
    // holds them back until the next frame.
    const size_t timerCount = timers_.size();
    for (size_t i = 0; i < timerCount; ++i) {
        Timer* t = timers_[i].get();
        if (t->dead || t->paused || t->pending) continue;
        t->elapsed += dt;
        if (t->useDelay) {
            if (t->elapsed + kSchedulerTimeEpsilon < t->delay) continue;
            t->useDelay = false;
            // Time beyond the delay counts towards the first interval. With delay 1, interval 0.5
            // and dt 2, elapsed becomes 1, so this call is followed by two more below in the same
            // frame, which uses up repeat = 2.
            t->elapsed -= t->delay;
            ++t->executed;
            t->callback(static_cast<float>(t->delay));
            // The callback may have unscheduled its own timer; the entry still exists, since
            // nothing is swept during update().
            if (t->dead) continue;
            if (!t->forever() && t->executed > t->repeat) {
                t->dead = true;
                continue;
            }
            // An every-frame timer fires once on its delay frame; an interval timer keeps the rest.
            if (t->interval <= 0) {
                t->elapsed = 0;
                continue;
            }
        }
        if (t->interval <= 0) {
            // Every frame, with the time since the previous call.
            const double e = t->elapsed;
            t->elapsed = 0;
            ++t->executed;
            t->callback(static_cast<float>(e));
            if (!t->dead && !t->forever() && t->executed > t->repeat) t->dead = true;
            continue;
        }
        // A firing just short of the interval leaves a small negative rest, which puts off the
        // next one by as much, so early firings do not add up to drift. The flags are tested each
        // round because the callback can stop or pause its own timer.
        while (!t->dead && !t->paused && t->elapsed + kSchedulerTimeEpsilon >= t->interval) {
            t->elapsed -= t->interval;
            ++t->executed;
            t->callback(static_cast<float>(t->interval));
            if (!t->dead && !t->forever() && t->executed > t->repeat) t->dead = true;
        }
    }

    // Functions queued by other threads: take them under the lock, run them without it.
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(mainThreadMutex_);
        functions.swap(mainThreadFunctions_);
    }
    // updating_ is still true here, so timers and updates these functions schedule start next
    // frame. A function they queue lands in the emptied list and waits for the next update().
    for (auto& f : functions) f();

    updating_ = false;
    for (auto& u : updates_) u->pending = false;
    for (auto& t : timers_) t->pending = false;
    sweep();
    if (dirty_) {
        // Moves entries appended during the loops to their priority, behind older ones of equal
        // priority.
        std::stable_sort(updates_.begin(), updates_.end(),
                         [](const auto& a, const auto& b) { return a->priority < b->priority; });
    }
    dirty_ = false;
}

// Callers check updating_ before calling. The idle list is guarded here instead, because
// runIdleStep() holds a raw pointer to the running entry; dead idle entries then wait for a later
// sweep.
void Scheduler::sweep() {
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(), [](const auto& u) { return u->dead; }),
                   updates_.end());
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->dead; }),
                  timers_.end());
    if (!idling_)
        idle_.erase(std::remove_if(idle_.begin(), idle_.end(), [](const auto& e) { return e->dead; }),
                    idle_.end());
}

// The lock covers only the append, and update() runs the functions after giving it up, so a queued
// function may call this without deadlock.
void Scheduler::performFunctionInMainThread(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(mainThreadMutex_);
    mainThreadFunctions_.push_back(std::move(fn));
}

}  // namespace engine
