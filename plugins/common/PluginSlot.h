#pragma once
// PluginSlot<T>: where the process keeps the one plug-in of a kind (advertising, Facebook, review).
//
// The game asks the slot for the plug-in each time it needs it and never keeps the pointer. By default
// the slot holds the desktop implementation, made on first use; tests install a double and later put
// the default back with install(nullptr).
//
// Lifetime: the slot owns the plug-in. It is released when the process exits; after that get() builds
// no new plug-in and peek() returns nullptr, so objects destroyed later in the exit sequence (the game's
// singletons, which unregister themselves as listeners) find nothing instead of a dead object.

#include <memory>

namespace plugins {

template <class T>
class PluginSlot {
  public:
    /// The installed plug-in; made with `makeDefault` on first use. nullptr only during process exit.
    template <class MakeDefault>
    static T* get(MakeDefault&& makeDefault) {
        if (closed_) return nullptr;
        if (!current_) {
            owner();  // make sure the owner exists before the plug-in, so it outlives every caller
            current_ = makeDefault().release();
        }
        return current_;
    }
    /// The installed plug-in, or nullptr; never makes one.
    static T* peek() { return current_; }
    /// Replaces the installed plug-in (the old one is destroyed). nullptr: the default is made again on
    /// next use.
    static void install(std::unique_ptr<T> plugin) {
        if (closed_) return;
        owner();
        T* old = current_;
        current_ = plugin.release();
        delete old;
    }

  private:
    struct Owner {
        ~Owner() {
            T* p = current_;
            current_ = nullptr;
            closed_ = true;
            delete p;
        }
    };
    static Owner& owner() {
        static Owner o;
        return o;
    }
    // Plain pointers with constant initialisation: they stay readable after the owner is gone.
    static inline T* current_ = nullptr;
    static inline bool closed_ = false;
};

}  // namespace plugins
