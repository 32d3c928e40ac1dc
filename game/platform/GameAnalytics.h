#pragma once
// GameAnalytics: the façade for usage events. The game names a few events ("Ask Friends",
// "Video success"); nothing is sent or stored.

#include <string>

#include "game/core/Singleton.h"

class GameAnalytics : public Singleton<GameAnalytics> {
  public:
    void onCreate() override {}
    /// Accepts an event name and drops it.
    virtual void logEvent(const std::string& /*name*/) {}

  private:
    friend class Singleton<GameAnalytics>;
    GameAnalytics() = default;
};
