#pragma once
// AudioBackend: what AudioEngine asks of a sound output. SdlMixerAudioBackend is a real device through
// SDL2_mixer, WebAudioBackend the browser's, NullAudioBackend plays nothing (runs without sound), and
// tests use RecordingAudioBackend (engine/testing: no device; keeps every call).
//
// AudioEngine resolves file names through FileUtils before calling a backend: `name` is the name
// the game used, `path` the absolute file found for it, or "" when there is none. Volumes and gain
// are 0 to 1, pan is -1 (left) to 1 (right), pitch is a playback-rate factor (1 = unchanged).

#include <string>

namespace engine {

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;

    /// Starts an effect; returns its id (never reused while the backend lives), 0 on failure.
    virtual unsigned playEffect(const std::string& name, const std::string& path, bool loop, float pitch,
                                float pan, float gain) = 0;
    /// Stops one effect; an unknown or finished id is ignored.
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void preloadEffect(const std::string& name, const std::string& path) = 0;
    virtual void unloadEffect(const std::string& name, const std::string& path) = 0;

    /// Replaces the music playing (if any) with this file.
    virtual void playBackgroundMusic(const std::string& name, const std::string& path, bool loop) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    /// True while music plays (false when paused, stopped or finished).
    virtual bool isBackgroundMusicPlaying() const = 0;
    virtual void preloadBackgroundMusic(const std::string& name, const std::string& path) = 0;

    virtual void setEffectsVolume(float volume) = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;
};

}  // namespace engine
