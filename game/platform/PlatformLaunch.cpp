/*
 * Packs the start-up calls of three services into captureless lambdas, so building the table
 * initialises nothing; that happens when a hook is run.
 */
#include "game/platform/PlatformLaunch.h"

#include "game/platform/FacebookLayer.h"
#include "game/platform/GameAdmob.h"
#include "game/platform/GameReview.h"

GameApplication::PlatformServices platformLaunchServices() {
    GameApplication::PlatformServices services;
    services.advertising = [] { GameAdmob::getInstance()->init(); };
    services.facebook = [] { FacebookLayer::initPlugin(); };
    services.review = [] { GameReview::getInstance()->init(); };
    return services;
}
