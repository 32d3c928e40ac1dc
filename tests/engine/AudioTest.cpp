/*
 * Drives AudioEngine through its public calls and checks what reaches the backend behind it. The
 * engine resolves a sound name through FileUtils, hands name and path on to the installed backend
 * and returns the effect's id, 0 when nothing plays. Three backends take turns: the silent
 * default, one that records each call, and the SDL mixer on a dummy driver. Engine and FileUtils
 * are singletons, so the fixture rebuilds both around every test, with a temporary directory as
 * resource root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "PlatformTestSupport.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/NullAudioBackend.h"
#include "engine/platform/SdlMixerAudioBackend.h"
#include "engine/testing/LogCapture.h"
#include "engine/testing/RecordingAudioBackend.h"

using namespace engine;
using engine::fixtures::TempDir;
using Op = RecordingAudioBackend::Op;

namespace {

// A short mono 16-bit WAV tone.
std::string makeWav(int samples) {
    // Appends the low byte first, as RIFF files require: 22050 is 0x5622, so four bytes of it come
    // out as 22 56 00 00.
    auto le = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    std::string w = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk, 8 for
    // the data header, then 2 bytes a sample. For 2205 samples that is 36 + 4410 = 4446.
    le(w, 36 + samples * 2, 4);
    w += "WAVEfmt ";
    le(w, 16, 4);
    le(w, 1, 2);  // PCM
    le(w, 1, 2);  // mono
    le(w, 22050, 4);
    // Bytes per second, which must agree with the rate and the 2-byte frame that follows: 22050 *
    // 2 = 44100.
    le(w, 22050 * 2, 4);
    le(w, 2, 2);
    le(w, 16, 2);
    w += "data";
    le(w, samples * 2, 4);
    // The sine goes through int16_t before uint16_t, because converting a negative floating-point
    // value straight to an unsigned type is undefined. The 2205 samples used by the fixture last
    // 0.1 s.
    for (int i = 0; i < samples; ++i)
        le(w, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))), 2);
    return w;
}

class AudioTest : public ::testing::Test {
  protected:
    // Old singletons go first, so that no volume, backend or search path leaks in from another
    // test. With "sound" as search path a bare name such as button.mp3 resolves to a file below
    // it.
    void SetUp() override {
        AudioEngine::destroyInstance();
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setResourceRoot(root.path());
        FileUtils::getInstance()->setWritablePath(root / "data");
        FileUtils::getInstance()->addSearchPath("sound");
        ::mkdir((root / "sound").c_str(), 0755);
        // Only hint.wav holds real audio. The two .mp3 files need no more than to exist for the
        // path lookups, and this one also serves as the file that cannot be decoded.
        fixtures::writeFile(root / "sound/button.mp3", "not really mp3");
        fixtures::writeFile(root / "sound/hint.wav", makeWav(2205));
        fixtures::writeFile(root / "sound/background.mp3", "x");
    }
    void TearDown() override {
        AudioEngine::destroyInstance();
        FileUtils::destroyInstance();
    }
    /// Installs a recording backend and returns it (owned by the engine).
    static RecordingAudioBackend* record() {
        // The raw pointer is taken before ownership moves to the engine; it is valid until the
        // backend is replaced or the engine destroyed.
        auto owned = std::make_unique<RecordingAudioBackend>();
        RecordingAudioBackend* rec = owned.get();
        AudioEngine::getInstance()->setBackend(std::move(owned));
        return rec;
    }
    TempDir root;
};

// Without a host's backend nothing plays and no device opens; the music state still answers as a
// device's would, and a sound without a file plays nothing, as on a device.
TEST_F(AudioTest, DefaultBackendIsSilentAndNeverOpensADevice) {
    AudioEngine* audio = AudioEngine::getInstance();
    ASSERT_NE(dynamic_cast<NullAudioBackend*>(audio->getBackend()), nullptr);
    const unsigned a = audio->playEffect("button.mp3");
    const unsigned b = audio->playEffect("hint.wav", true);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    // An id of 0 means that nothing was played, so real effects must get other ids.
    EXPECT_EQ(audio->playEffect("nothere.wav"), 0u);
    audio->playBackgroundMusic("background.mp3");
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("nothere.mp3");
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << "no file: the music stops";
    audio->playBackgroundMusic("background.mp3");
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << "resume does not restart stopped music";
    audio->setBackend(nullptr);
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(audio->getBackend()), nullptr) << "nullptr: silent again";
}

TEST_F(AudioTest, RecordingBackendSeesExactlyTheCallsMade) {
    auto owned = std::make_unique<RecordingAudioBackend>();
    RecordingAudioBackend* rec = owned.get();
    AudioEngine* audio = AudioEngine::getInstance();
    // Set before the backend is installed, so the value can only reach it through the handover in
    // setBackend.
    audio->setEffectsVolume(0.5f);
    audio->setBackend(std::move(owned));  // hands over the current volumes
    ASSERT_EQ(rec->records().size(), 2u);
    EXPECT_EQ(rec->records()[0].op, Op::SetEffectsVolume);
    EXPECT_EQ(rec->records()[0].volume, 0.5f);
    // Drops the two volume records, so that the list below starts at the first playEffect.
    rec->clear();

    unsigned a = audio->playEffect("button.mp3");
    unsigned b = audio->playEffect("hint.wav", true, 1.5f, -0.25f, 0.75f);
    audio->stopEffect(a);
    audio->playBackgroundMusic("background.mp3", true);
    audio->pauseBackgroundMusic();
    audio->resumeBackgroundMusic();
    audio->setBackgroundMusicVolume(0.5f);
    audio->preloadEffect("hint.wav");
    audio->stopAllEffects();
    audio->stopBackgroundMusic();

    EXPECT_NE(a, 0u);
    EXPECT_NE(b, a);
    const std::string sound = root / "sound/";
    // One expected record. Fields an operation does not use hold their resting values: empty name
    // and path, no loop, pitch 1, pan 0, gain 1, volume 0, id 0. The first playEffect passes only
    // a name, so its row also pins down the default arguments.
    struct Want {
        Op op;
        std::string name, path;
        bool loop;
        float pitch, pan, gain, volume;
        unsigned id;
    };
    const std::vector<Want> want = {
        {Op::PlayEffect, "button.mp3", sound + "button.mp3", false, 1, 0, 1, 0, a},
        {Op::PlayEffect, "hint.wav", sound + "hint.wav", true, 1.5f, -0.25f, 0.75f, 0, b},
        {Op::StopEffect, "", "", false, 1, 0, 1, 0, a},
        {Op::PlayMusic, "background.mp3", sound + "background.mp3", true, 1, 0, 1, 0, 0},
        {Op::PauseMusic, "", "", false, 1, 0, 1, 0, 0},
        {Op::ResumeMusic, "", "", false, 1, 0, 1, 0, 0},
        {Op::SetMusicVolume, "", "", false, 1, 0, 1, 0.5f, 0},
        {Op::PreloadEffect, "hint.wav", sound + "hint.wav", false, 1, 0, 1, 0, 0},
        {Op::StopAllEffects, "", "", false, 1, 0, 1, 0, 0},
        {Op::StopMusic, "", "", false, 1, 0, 1, 0, 0},
    };
    // An ASSERT, since the loop indexes the records by the length of the expected list.
    ASSERT_EQ(rec->records().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const auto& r = rec->records()[i];
        const auto& w = want[i];
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(r.op, w.op);
        EXPECT_EQ(r.name, w.name);
        EXPECT_EQ(r.path, w.path);
        EXPECT_EQ(r.loop, w.loop);
        EXPECT_EQ(r.pitch, w.pitch);
        EXPECT_EQ(r.pan, w.pan);
        EXPECT_EQ(r.gain, w.gain);
        EXPECT_EQ(r.volume, w.volume);
        EXPECT_EQ(r.id, w.id);
    }
    // Music and preloading do not count as played effects, so hint.wav appears once although it
    // was preloaded as well.
    EXPECT_EQ(rec->effectsPlayed(), (std::vector<std::string>{"button.mp3", "hint.wav"}));
}

// The recording backend keeps a bounded window: the newest records in order, the oldest dropped and
// counted; effects still "playing" stay bounded too, one-shot ones going first, looping ones kept.
TEST(RecordingAudioBackendTest, KeepsTheNewestRecordsAndBoundedActiveEffects) {
    RecordingAudioBackend rec;
    rec.setCapacity(8);
    const unsigned loop = rec.playEffect("loop.wav", "", true, 1, 0, 1);
    for (int i = 0; i < 20; ++i) rec.playEffect("e" + std::to_string(i) + ".wav", "", false, 1, 0, 1);
    ASSERT_EQ(rec.records().size(), 8u);
    // 21 effects were played, the loop and e0 to e19; 21 - 8 = 13 records were dropped, which
    // leaves e12 to e19.
    EXPECT_EQ(rec.droppedRecords(), 13u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(rec.records()[i].name, "e" + std::to_string(12 + i) + ".wav");
    // The limit of 8 holds here too, but the loop takes one place, so the seven others are e13 to
    // e19.
    ASSERT_EQ(rec.activeEffects().size(), 8u);
    EXPECT_EQ(rec.activeEffects().front(), loop) << "a looping effect plays until stopped";
    EXPECT_EQ(rec.activeEffects().back(), rec.records().back().id);
    rec.stopEffect(loop);
    EXPECT_EQ(rec.activeEffects().size(), 7u);
    // Shrinking discards the oldest records at once. The window was e13 to e19 plus the StopEffect
    // record; its last three are e18, e19 and StopEffect. effectsPlayed reads the same window and
    // so forgets the earlier names.
    rec.setCapacity(3);
    EXPECT_EQ(rec.records().size(), 3u);
    EXPECT_EQ(rec.records().back().op, Op::StopEffect);
    EXPECT_EQ(rec.effectsPlayed(), (std::vector<std::string>{"e18.wav", "e19.wav"}));
}

TEST_F(AudioTest, MusicStateAndVolumes) {
    AudioEngine* audio = AudioEngine::getInstance();
    RecordingAudioBackend* rec = record();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("background.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(rec->currentMusic(), "background.mp3");
    EXPECT_TRUE(rec->isMusicLooping());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << "resume does not restart stopped music";

    // Volumes are clamped to 0..1. NaN needs its own care, as it fails every comparison and can
    // slip through a plain clamp; here it must become 0.
    const std::vector<std::pair<float, float>> volumes = {
        {0.5f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (const auto& [in, out] : volumes) {
        audio->setEffectsVolume(in);
        audio->setBackgroundMusicVolume(in);
        EXPECT_EQ(audio->getEffectsVolume(), out) << in;
        EXPECT_EQ(audio->getBackgroundMusicVolume(), out) << in;
    }
}

TEST_F(AudioTest, MissingFileLogsOnceAndIsStillRecorded) {
    AudioEngine* audio = AudioEngine::getInstance();
    RecordingAudioBackend* rec = record();
    LogCapture logs;
    audio->playEffect("nothere.mp3");
    audio->playEffect("nothere.mp3");
    // The warning comes once for a name, however often it is played, while both calls still reach
    // the backend, with an empty path.
    EXPECT_EQ(logs.count("AudioEngine: sound file \"nothere.mp3\" not found"), 1);
    auto plays = rec->recordsOf(Op::PlayEffect);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].path, "");
}

// A preloaded effect plays from the path it was loaded from, whatever the lookups say meanwhile (the
// browser's later packages make FileUtils forget); once unloaded it is looked up again.
TEST_F(AudioTest, APreloadedEffectNeedsNoLookup) {
    AudioEngine* audio = AudioEngine::getInstance();
    RecordingAudioBackend* rec = record();
    LogCapture logs;
    // Has to come before the search paths are emptied, because this is the call that resolves the
    // name.
    audio->preloadEffect("hint.wav");
    FileUtils::getInstance()->setSearchPaths({});  // "hint.wav" no longer resolves
    audio->playEffect("hint.wav");
    audio->unloadEffect("hint.wav");
    audio->playEffect("hint.wav");
    auto plays = rec->recordsOf(Op::PlayEffect);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].path, root / "sound/hint.wav");
    EXPECT_EQ(plays[1].path, "");
    // The single warning belongs to the play after the unload; the preloaded one caused none.
    EXPECT_EQ(logs.count("AudioEngine: sound file \"hint.wav\" not found"), 1);
}

// The real backend, on SDL's dummy audio driver so that no sound card is needed.
TEST_F(AudioTest, SdlMixerBackendPlaysWavAndRefusesMissingFiles) {
    // SDL reads this variable when its audio starts, so it must be set before the first sound
    // opens the device.
    fixtures::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    auto owned = std::make_unique<SdlMixerAudioBackend>();
    SdlMixerAudioBackend* sdl = owned.get();
    EXPECT_FALSE(sdl->isOpen()) << "the device opens lazily";
    AudioEngine* audio = AudioEngine::getInstance();
    audio->setBackend(std::move(owned));
    EXPECT_FALSE(sdl->isOpen()) << "volumes alone do not open it";

    LogCapture logs;
    unsigned id = audio->playEffect("hint.wav", true);
    // Can be asked only after the first play, since nothing earlier tries to open the device. The
    // skip leaves the test here, but TearDown still runs.
    if (!sdl->isOpen()) GTEST_SKIP() << "SDL dummy audio driver unavailable";
    EXPECT_NE(id, 0u);
    // MP3 support depends on the installed mixer library, so either it is there or its absence has
    // been logged.
    EXPECT_TRUE(sdl->hasMp3() || logs.contains("cannot decode MP3"));
    audio->stopEffect(id);
    audio->stopEffect(12345);  // unknown: ignored

    EXPECT_EQ(audio->playEffect("nothere.wav"), 0u);
    EXPECT_TRUE(logs.contains("AudioEngine: sound file \"nothere.wav\" not found"));
    // The name resolves this time, so the failure comes from decoding and has a different message
    // from that of a missing file.
    EXPECT_EQ(audio->playEffect("button.mp3"), 0u) << "undecodable file";
    EXPECT_TRUE(logs.contains("AudioEngine: cannot load sound \"button.mp3\""));

    // The WAV doubles as music here, because background.mp3 holds a single letter and could not be
    // decoded.
    audio->playBackgroundMusic("hint.wav", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->unloadEffect("hint.wav");
}

}  // namespace
