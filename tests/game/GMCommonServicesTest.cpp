// GMCommon's texts, name shortening, the run's date and the opponent record.
#include <gtest/gtest.h>

#include <string>

#include "engine/testing/LogCapture.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "tests/game/GameTestEnv.h"

namespace {

// The env member is rebuilt for each test before its body runs; some tests rely on GMCommon still
// holding its starting values when they first ask for it.
class GMCommonServicesTest : public ::testing::Test {
  protected:
    GameTestEnv env;
};

// Texts are looked up by these exact keys, so their spelling here must match the tests below.
const char* const kTutorial = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>order</key><string>Find the words in order</string>
    <key>tutorial_title_1</key><string>How to play</string>
    <key>chanllenge_finished</key><string>Come back tomorrow</string>
</dict>
</plist>
)";

TEST_F(GMCommonServicesTest, TutorialTextsByKeyAndAMissingKeyIsEmpty) {
    // File and search path have to be ready before getInstance, because the texts are read when
    // GMCommon is created.
    env.writeResource("tutorial/tutorial.xml", kTutorial);
    engine::FileUtils::getInstance()->addSearchPath("tutorial");
    GMCommon* common = GMCommon::getInstance();
    EXPECT_EQ(common->getStringTutorialforKey("order"), "Find the words in order");
    EXPECT_EQ(common->getStringTutorialforKey("tutorial_title_1"), "How to play");
    EXPECT_EQ(common->getStringTutorialforKey("chanllenge_finished"), "Come back tomorrow");
    EXPECT_EQ(common->getStringTutorialforKey("tutorial_title_99"), "");
    EXPECT_EQ(common->getStringTutorialforKey("tutorial_title_99"), "");  // the added empty entry
}

TEST_F(GMCommonServicesTest, WithoutTutorialFileEveryTextIsEmpty) {
    // Capture starts before getInstance, since the one log line about the missing file is written
    // then, before a text is asked for.
    engine::LogCapture log;
    GMCommon* common = GMCommon::getInstance();
    EXPECT_EQ(log.count("tutorial.xml"), 1);
    EXPECT_EQ(common->getStringTutorialforKey("order"), "");
}

TEST(GMCommonGetString, CutsToTheFirstNBytes) {
    struct Case {
        std::string text;
        int n;
        std::string expected;
    };
    // The limit counts bytes, and a cut inside a UTF-8 character moves back to its start: with n =
    // 3, "Zo" plus the first byte of "ë" becomes "Zo". A limit beyond the length returns the whole
    // text, and zero or less returns nothing. In the literals the space after \xAB also ends the
    // escape; a letter from a to f there would be read as part of it.
    const Case cases[] = {
        {"Abcdefghijkl", 10, "Abcdefghij"},  // 12 bytes, n = 10
        {"Abcdefghijkl", 12, "Abcdefghijkl"},
        {"Abcdefghijkl", 13, "Abcdefghijkl"},
        {"Abcdefghijkl", 11, "Abcdefghijk"},
        {"", 8, ""},
        {"Me", 8, "Me"},
        {"Abc", 0, ""},
        {"Abc", -4, ""},
        {"Zo\xC3\xAB Martin", 3, "Zo"},  // never half a character: "ë" is two bytes
        {"Zo\xC3\xAB Martin", 4, "Zo\xC3\xAB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GMCommon::getString(c.text, c.n), c.expected) << c.text << " " << c.n;
}

TEST_F(GMCommonServicesTest, TheRunKeepsItsDateUntilTheHostSetsOne) {
    GMCommon* common = GMCommon::getInstance();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(common->getDateYear(), local.tm_year + 1900);
    EXPECT_EQ(common->getDateMonth(), local.tm_mon + 1);

    // tm_year counts from 1900 and tm_mon from 0, so 2024 and 3 are held as 124 and 2, while the
    // getters give calendar numbers back. The weekday, counted from Sunday as 0, is not passed in
    // and has to be worked out from the date.
    common->setDate(2024, 3, 15);
    EXPECT_EQ(common->getDateTime().tm_year, 124);
    EXPECT_EQ(common->getDateTime().tm_mon, 2);
    EXPECT_EQ(common->getDateTime().tm_mday, 15);
    EXPECT_EQ(common->getDateTime().tm_wday, 5);  // a Friday
    EXPECT_EQ(common->getDateYear(), 2024);
    EXPECT_EQ(common->getDateMonth(), 3);
    EXPECT_EQ(common->getDateDay(), 15);
}

TEST_F(GMCommonServicesTest, OpponentProfileIsKeptByCopy) {
    GMCommon* common = GMCommon::getInstance();
    EXPECT_EQ(common->getProfilePlayerF(), Profile{});
    EXPECT_EQ(common->getProfilePlayerF().maxExp, 1000);
    Profile drawn{"Rival", 12, 30, 7, 1000};
    common->setProfilePlayerF(drawn);
    drawn.name = "changed";
    EXPECT_EQ(common->getProfilePlayerF().name, "Rival");
    EXPECT_EQ(common->getProfilePlayerF().win, 30);
}

// Level and game type both start at 0, and setting the level leaves the type as it was.
TEST_F(GMCommonServicesTest, NoGameStartedYet) {
    GMCommon* common = GMCommon::getInstance();
    EXPECT_EQ(common->getLevelIsPlay(), 0);
    EXPECT_EQ(static_cast<int>(common->getTypeGame()), 0);
    common->setTypeGame(CHALLENGE);
    common->setLevelIsPlay(7);
    EXPECT_EQ(common->getTypeGame(), CHALLENGE);
    EXPECT_EQ(common->getLevelIsPlay(), 7);
}

}  // namespace
