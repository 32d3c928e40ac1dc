#pragma once
// Singleton<T>: the base of the game's service objects (GMCommon, UserData, SoundGame, GMImageManager,
// the platform façades, Random).
//
//     class UserData : public Singleton<UserData> { friend class Singleton<UserData>; ... };
//     UserData::getInstance()->getGold();
//
// The instance is created on the first getInstance() call and owned by a function-local holder, so it
// lives until the process exits. Right after construction, and only then, getInstance() runs the
// instance's virtual onCreate(); a call to getInstance() made from inside onCreate() returns the same
// instance and does not run onCreate() again. Everything is main-thread only, like the rest of the game.
//
// Tests: resetAllSingletonsForTesting() destroys every instance created so far (newest first) so that the
// next getInstance() builds a fresh one and runs its onCreate() again. Combine it with
// engine::UserDefault::destroyInstance() and a temporary writable folder to start from a fresh store
// (tests/game/GameTestEnv.h does all of that). Never call it from game code: pointers handed out before the
// reset dangle afterwards.

#include <memory>

namespace singleton_detail {
/// Remembers how to destroy one Singleton<T> instance; called once per created instance.
void registerReset(void (*reset)());
}  // namespace singleton_detail

/// Destroys every game singleton created so far, newest first. Test-only (see the header comment).
void resetAllSingletonsForTesting();

template <class T>
class Singleton {
  public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
    virtual ~Singleton() = default;

    /// The one instance of T, created (and onCreate()'d) on first use. Never null.
    static T* getInstance() {
        Holder& holder = holderSlot();
        if (!holder.instance) {
            holder.instance.reset(new T());
            singleton_detail::registerReset(&Singleton::destroyInstance);
            holder.instance->onCreate();
        }
        return holder.instance.get();
    }

    /// Run once, right after the instance is constructed. Empty by default.
    virtual void onCreate() {}

  protected:
    Singleton() = default;

  private:
    struct Holder {
        std::unique_ptr<T> instance;
    };
    static Holder& holderSlot() {
        static Holder holder;
        return holder;
    }
    static void destroyInstance() { holderSlot().instance.reset(); }
};
