/*
 * Checks that store and mail links percent-encode their parameters, and that the developer page,
 * mail and picture links pass the application's URL check.
 */
#include "game/core/GameConfig.h"

#include <gtest/gtest.h>

#include "engine/platform/Application.h"

namespace {

TEST(GameConfigTest, StoreLinksAreSecureAndEncoded) {
    EXPECT_EQ(GameConfig::developerPageUrl(),
              "https://play.google.com/store/apps/developer?id=Tessera%20Games");
    EXPECT_EQ(GameConfig::detailsPageUrl(GameConfig::kPackageName),
              "https://play.google.com/store/apps/details?id=com.tessera.glyphmaze");
    // A space becomes %20, not a plus sign, and é, two bytes in UTF-8, becomes two escapes,
    // %C3%A9.
    EXPECT_EQ(GameConfig::encodeQueryValue("a&b=c d/é"), "a%26b%3Dc%20d%2F%C3%A9");
    EXPECT_TRUE(engine::Application::isValidURL(GameConfig::developerPageUrl()));
    EXPECT_EQ(GameConfig::supportMailUrl("Feed back Letterfall!"),
              "mailto:glyphmaze@example.com?subject=Feed%20back%20Letterfall%21");
    EXPECT_TRUE(engine::Application::isValidURL(GameConfig::supportMailUrl("a&b=c d/é")));
    EXPECT_TRUE(engine::Application::isValidURL(GameConfig::kSharePictureUrl));
}

}  // namespace
