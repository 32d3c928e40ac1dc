/*
 * Forwards each start to the shared GMCommon, choosing at compile time between its scene switch,
 * if it has one, and a fallback that records the mode and logs a line.
 */
#include "game/screens/GameStart.h"

#include "engine/base/Log.h"
#include "game/core/GMCommon.h"

namespace {

// The scene switches arrive with the game scene; until then only their record of the game is kept.
template <class Common>
void startOffline(Common* common, int level) {
    // Depending on the template parameter lets a missing member make this false; in a plain
    // function it would not compile.
    if constexpr (requires(Common * c, int l) { c->goToGameOffLine(l); }) {
        common->goToGameOffLine(level);
    } else {
        common->setLevelIsPlay(level);
        common->setTypeGame(TYPEGAME::OFFLINE);
        engine::log("GameStart: no game scene in this build for level %d", level);
    }
}

template <class Common>
void startChallenge(Common* common, int counter) {
    if constexpr (requires(Common * c, int n) { c->goToGameChallenge(n); }) {
        common->goToGameChallenge(counter);
    } else {
        // Only the mode is recorded here; the counter goes just into the log.
        common->setTypeGame(TYPEGAME::CHALLENGE);
        engine::log("GameStart: no game scene in this build for challenge %d", counter);
    }
}

}  // namespace

void GameStart::offline(int level) {
    startOffline(GMCommon::getInstance(), level);
}

void GameStart::challenge(int counter) {
    startChallenge(GMCommon::getInstance(), counter);
}
