#pragma once
// NullAudioBackend: the audio backend of a run without a sound device (the headless host, tools, a
// host that installs nothing else). It plays nothing and keeps nothing but the music's state, so
// isBackgroundMusicPlaying() answers as a device would and a run of any length uses no more memory.
// Like a device, it answers a sound whose file was not found with nothing (id 0, music stopped); every
// other effect gets a fresh id, so callers that keep ids behave as they would with sound.

#include "engine/platform/AudioBackend.h"

namespace engine {

class NullAudioBackend : public AudioBackend {
  public:
    unsigned playEffect(const std::string& name, const std::string& path, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(unsigned) override {}
    void stopAllEffects() override {}
    void preloadEffect(const std::string&, const std::string&) override {}
    void unloadEffect(const std::string&, const std::string&) override {}
    void playBackgroundMusic(const std::string& name, const std::string& path, bool loop) override;
    void stopBackgroundMusic() override { music_ = Music::Stopped; }
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override { return music_ == Music::Playing; }
    void preloadBackgroundMusic(const std::string&, const std::string&) override {}
    void setEffectsVolume(float) override {}
    void setBackgroundMusicVolume(float) override {}

  private:
    enum class Music { Stopped, Playing, Paused };

    unsigned nextId_ = 1;
    Music music_ = Music::Stopped;
};

}  // namespace engine
