/*
 * Tests the game's sound object against a recording audio backend that the fixture's environment
 * supplies. A test gets the singleton, makes a call and compares the operations the backend
 * recorded. Where creation would disturb the result, the record is cleared first, and that has to
 * come after getInstance(), because creation itself sets the two volumes.
 */
#include "game/core/SoundGame.h"

#include <gtest/gtest.h>

#include "engine/platform/AudioEngine.h"
#include "tests/game/GameTestEnv.h"

namespace {

using Op = engine::RecordingAudioBackend::Op;

class SoundGameTest : public ::testing::Test {
  protected:
    GameTestEnv env;
};

TEST_F(SoundGameTest, CreationSetsBothVolumesToHalfEffectsFirst) {
    SoundGame::getInstance();
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getEffectsVolume(), 0.5f);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getBackgroundMusicVolume(), 0.5f);
    // Other operations may be on record as well, so just the volume calls are kept, in the order
    // they arrived.
    std::vector<Op> ops;
    for (const auto& r : env.audio()->records()) {
        if (r.op == Op::SetEffectsVolume || r.op == Op::SetMusicVolume) ops.push_back(r.op);
    }
    ASSERT_GE(ops.size(), 2u);
    // Looking at the last two keeps volume calls recorded earlier out of the check.
    EXPECT_EQ(ops[ops.size() - 2], Op::SetEffectsVolume);
    EXPECT_EQ(ops.back(), Op::SetMusicVolume);
}

TEST_F(SoundGameTest, EffectsPlayOnceAtUnitPitchCentredFullGain) {
    SoundGame* sound = SoundGame::getInstance();
    env.audio()->clear();
    // A played effect gives back a non-zero id; with the sound off the same call returns 0, as
    // NoEffectWhileSoundIsOff checks.
    EXPECT_NE(sound->playEffect("button.mp3"), 0u);
    auto plays = env.audio()->recordsOf(Op::PlayEffect);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].name, "button.mp3");
    EXPECT_FALSE(plays[0].loop);
    EXPECT_FLOAT_EQ(plays[0].pitch, 1.0f);
    EXPECT_FLOAT_EQ(plays[0].pan, 0.0f);
    EXPECT_FLOAT_EQ(plays[0].gain, 1.0f);
}

TEST_F(SoundGameTest, PreloadsEveryEffectTheGamePlays) {
    SoundGame* sound = SoundGame::getInstance();
    env.audio()->clear();
    sound->preloadEffects();
    std::vector<std::string> names;
    for (const auto& r : env.audio()->recordsOf(Op::PreloadEffect)) names.push_back(r.name);
    // The comparison covers order and duplicates too, so a new effect has to be added here at the
    // position where it is preloaded.
    EXPECT_EQ(names, (std::vector<std::string>{"button.mp3", "correct.mp3", "error.mp3", "hint.wav",
                                               "clear.wav", "realword.mp3"}));
}

TEST_F(SoundGameTest, NoEffectWhileSoundIsOff) {
    SoundGame* sound = SoundGame::getInstance();
    sound->setSoundOn(false);
    env.audio()->clear();
    EXPECT_EQ(sound->playEffect("error.mp3"), 0u);
    EXPECT_TRUE(env.audio()->effectsPlayed().empty());
}

TEST_F(SoundGameTest, MusicOnLoopsTheBackgroundTrackAndOffStopsIt) {
    SoundGame* sound = SoundGame::getInstance();
    sound->playMusic(true);
    EXPECT_EQ(env.audio()->currentMusic(), "background.mp3");
    EXPECT_TRUE(env.audio()->isMusicLooping());
    EXPECT_TRUE(env.audio()->isBackgroundMusicPlaying());
    sound->playMusic(false);
    EXPECT_FALSE(env.audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(env.audio()->currentMusic(), "");
}

TEST_F(SoundGameTest, SwitchesAreFieldsOnly) {
    SoundGame* sound = SoundGame::getInstance();
    EXPECT_TRUE(sound->getSoundOn());
    EXPECT_TRUE(sound->getMusicOn());
    sound->setMusicOn(false);
    EXPECT_FALSE(sound->getMusicOn());
    // The switch leaves the store alone; the setting kept under this key is read and written
    // through UserData.
    EXPECT_FALSE(engine::UserDefault::getInstance()->hasKey("music"));
    EXPECT_TRUE(env.audio()->recordsOf(Op::StopMusic).empty());  // switching does not stop the music
}

}  // namespace
