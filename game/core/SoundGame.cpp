/*
 * Passes the game's sound requests to the audio engine; playEffect checks its switch, while
 * playMusic follows its argument alone and leaves musicOn_ as it is.
 */
#include "game/core/SoundGame.h"

#include "engine/platform/AudioEngine.h"
#include "game/core/GMConstants.h"

SoundGame::SoundGame() {
    // Runs within the first getInstance() call, so both volumes are set before this object plays
    // anything.
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    audio->setEffectsVolume(kVolume);
    audio->setBackgroundMusicVolume(kVolume);
}

unsigned int SoundGame::playEffect(const std::string& name) {
    if (!soundOn_) return 0;
    return engine::AudioEngine::getInstance()->playEffect(name.c_str(), false, 1.0f, 0.0f, 1.0f);
}

void SoundGame::preloadEffects() {
    for (const char* effect : kSoundEffects) engine::AudioEngine::getInstance()->preloadEffect(effect);
}

void SoundGame::playMusic(bool on) {
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    if (on) {
        audio->playBackgroundMusic(kSoundBackground, true);
    } else {
        audio->stopBackgroundMusic();
    }
}
