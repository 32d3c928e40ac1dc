#pragma once
// Scheduler: per-frame updates and timers, run once per frame by the Director. Main thread only, except
// performFunctionInMainThread() which any thread may call.
//
// Order within one update(dt): per-frame updates by priority (lower first; the action manager runs at
// kPrioritySystem, before everything), in order of scheduling among equals; then timers in order of
// scheduling; then functions queued from other threads.
//
// Targets. Every entry belongs to a target (an opaque pointer, usually a Node) and is named by a key
// unique per target. A paused target's entries neither run nor accumulate time. Entries scheduled while
// the scheduler is updating start with the next frame; entries removed while updating never run again.
//
// Timers. Times accumulate in double precision and a timer fires once the accumulated time reaches its
// due time within kSchedulerTimeEpsilon, so 60 frames of 1/60 s make exactly one second. A large dt fires
// a timer as many times as it covers.
//
// Idle work. scheduleIdle() entries run a step at a time when the main thread has time to spare, each
// until its step returns false: the Director gives one step after each frame's drawing, or a host with
// idle moments of its own (the browser's) calls runIdleStep() between frames instead. They belong to
// targets like timers: unschedule(), unscheduleAllForTarget() and pausing apply to them too.

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

using SchedulerFunc = std::function<void(float)>;

inline constexpr double kSchedulerTimeEpsilon = 1e-4;

class Scheduler {
  public:
    static constexpr int kPrioritySystem = INT_MIN;
    static constexpr unsigned kRepeatForever = 0xffffffffu - 1;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Calls `callback(dt)` every frame. One per target: scheduling again changes the priority.
    void scheduleUpdate(SchedulerFunc callback, void* target, int priority, bool paused);
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        scheduleUpdate([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void unscheduleUpdate(void* target);

    /// Calls `callback(elapsed)` first after `delay` seconds, then every `interval` seconds (0 = every
    /// frame) for `repeat` more times (kRepeatForever: until unscheduled). The argument is the time since
    /// the previous call. An existing (target, key) entry is replaced.
    void schedule(SchedulerFunc callback, void* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    /// Every `interval` seconds until unscheduled.
    void schedule(SchedulerFunc callback, void* target, float interval, bool paused, const std::string& key) {
        schedule(std::move(callback), target, interval, kRepeatForever, 0, paused, key);
    }
    void unschedule(const std::string& key, const void* target);
    bool isScheduled(const std::string& key, const void* target) const;
    /// Removes the target's timers and update.
    void unscheduleAllForTarget(const void* target);
    void unscheduleAll();

    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    /// Multiplies every dt (default 1; 0 freezes time; negative values are refused).
    void setTimeScale(float scale);
    float getTimeScale() const { return timeScale_; }

    /// Runs one frame of `dt` seconds (scaled by the time scale).
    void update(float dt);

    /// Calls `step()` in idle moments, one call a moment, until it returns false. An existing (target,
    /// key) entry (timer or idle work) is replaced.
    void scheduleIdle(std::function<bool()> step, void* target, bool paused, const std::string& key);
    /// Runs one step of the oldest idle entry not paused; false when none ran.
    bool runIdleStep();
    /// True while an idle entry waits (paused ones included).
    bool hasIdleWork() const;

    /// Queues `fn` to run on the main thread during the next update(). Thread-safe.
    void performFunctionInMainThread(std::function<void()> fn);

  private:
    struct UpdateEntry;
    struct Timer;
    struct IdleEntry;
    void sweep();

    std::vector<std::unique_ptr<UpdateEntry>> updates_;  // sorted by priority, stable
    std::vector<std::unique_ptr<Timer>> timers_;         // in order of scheduling
    std::vector<std::unique_ptr<IdleEntry>> idle_;       // in order of scheduling
    bool idling_ = false;                                // an idle step runs: entries are not erased
    std::vector<const void*> pausedTargets_;
    float timeScale_ = 1;
    bool updating_ = false;
    bool dirty_ = false;

    std::mutex mainThreadMutex_;
    std::vector<std::function<void()>> mainThreadFunctions_;
};

}  // namespace engine
