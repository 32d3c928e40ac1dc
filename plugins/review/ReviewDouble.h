#pragma once
// ReviewDouble: a review plug-in for tests that counts the calls it receives.

#include "plugins/review/ReviewPlugin.h"

namespace plugins {

class ReviewDouble : public ReviewPlugin {
  public:
    /// Installs a fresh double in the plug-in slot and returns it (owned by the slot).
    static ReviewDouble* install();

    void init() override { ++initCount_; }
    void show() override { ++showCount_; }
    int initCount() const { return initCount_; }
    int showCount() const { return showCount_; }

  private:
    int initCount_ = 0;
    int showCount_ = 0;
};

}  // namespace plugins
