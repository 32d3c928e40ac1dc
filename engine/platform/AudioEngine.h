#pragma once
// AudioEngine: the game's simple audio interface (effects by id, one background music track).
//
// Sound file names resolve through FileUtils (so "sound" in the search paths finds "button.mp3").
// A name that resolves to no file logs one line per name and the call goes on with an empty path:
// a backend then plays nothing (playEffect returns 0); a test's recording backend still records it.
//
// The backend is a NullAudioBackend until the host installs another (the desktop window host installs
// SdlMixerAudioBackend, the browser host its web audio, tests a RecordingAudioBackend), so tests and
// headless runs never open an audio device.
// A preloaded effect keeps the path it was loaded from until it is unloaded: its plays need no lookup
// (in the browser a lookup is several file-system calls, and later packages make FileUtils forget).
// Volumes are clamped to 0..1. Main thread only.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/platform/AudioBackend.h"

namespace engine {

class AudioEngine {
  public:
    static AudioEngine* getInstance();
    /// Stops everything and destroys the backend; the next getInstance() starts afresh.
    static void destroyInstance();

    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    /// Installs a backend (owned by the engine from now on) and gives it the current volumes. The
    /// previous backend is stopped and destroyed. nullptr installs a fresh NullAudioBackend.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend* getBackend() const { return backend_.get(); }

    /// Plays an effect; returns its id, 0 when nothing plays.
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopEffect(unsigned id);
    void stopAllEffects();
    /// Loads an effect ahead of its first play so that play starts without a delay (and without a lookup).
    void preloadEffect(const std::string& file);
    void unloadEffect(const std::string& file);

    void playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    void preloadBackgroundMusic(const std::string& file);

    /// 0 (silent) to 1 (full); applies to effects already playing too.
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return effectsVolume_; }
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return musicVolume_; }

  private:
    AudioEngine();
    ~AudioEngine();

    std::string resolve(const std::string& file);

    std::unique_ptr<AudioBackend> backend_;
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    std::set<std::string> reportedMissing_;         // names already logged as missing
    std::map<std::string, std::string> preloaded_;  // effect name -> the path it was preloaded from
};

}  // namespace engine
