/*
 * Initialises the review plug-in, or does nothing when get() returns null.
 */
#include "game/platform/GameReview.h"

#include "plugins/review/ReviewPlugin.h"

void GameReview::init() {
    if (plugins::ReviewPlugin* review = plugins::ReviewPlugin::get()) review->init();
}
