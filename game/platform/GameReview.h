#pragma once
// GameReview: the façade of the store-review plug-in (plugins::ReviewPlugin). Start-up creates it and
// calls init(), which initialises the plug-in; the game asks for no review prompt, so onShowReview()
// does nothing.

#include "game/core/Singleton.h"

class GameReview : public Singleton<GameReview> {
  public:
    void onCreate() override {}
    /// Initialises the review plug-in.
    virtual void init();
    /// Nothing: the game shows no review prompt.
    virtual void onShowReview() {}

  private:
    friend class Singleton<GameReview>;
    GameReview() = default;
};
