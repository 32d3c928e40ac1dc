#pragma once
// ReviewPlugin: the store-review prompt. The game creates and initialises it at start-up and asks for
// nothing else; show() exists for a prompt the game may offer one day.
//
// get() returns the desktop stand-in (DesktopReview, which does nothing) unless a test installed a
// double (ReviewDouble).

#include <memory>

namespace plugins {

class ReviewPlugin {
  public:
    virtual ~ReviewPlugin() = default;
    virtual void init() = 0;
    /// Asks the store to show its review prompt.
    virtual void show() = 0;

    /// The process's review plug-in (see plugins/common/PluginSlot.h). nullptr only during exit.
    static ReviewPlugin* get();
    static ReviewPlugin* peek();
    /// Installs `plugin` (owned); nullptr goes back to the desktop stand-in.
    static void install(std::unique_ptr<ReviewPlugin> plugin);
};

}  // namespace plugins
