#pragma once
// The platform services' part of the launch sequence: advertising (GameAdmob::init), Facebook
// (FacebookLayer::initPlugin) and store review (GameReview::init), as GameApplication's launch hooks.

#include "game/core/GameApplication.h"

/// The three init hooks, in the order the launch runs them.
GameApplication::PlatformServices platformLaunchServices();
