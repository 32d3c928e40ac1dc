#pragma once
// SdlMixerAudioBackend: real sound through SDL2_mixer (WAV and MP3).
//
// The device is opened on the first call that needs it, not at construction, so creating the
// backend costs nothing when the game is muted. SDL2_mixer itself is loaded at that moment too, not
// linked: a library that cannot be loaded logs one line and leaves the game silent. At that moment MP3
// support is checked and a clear line is logged when the installed SDL2_mixer lacks it (MP3 files then fail
// to load; WAV works). A device that cannot be opened logs one line; every later call is then silently a
// no-op. A missing or undecodable file logs one line and playEffect returns 0.
//
// Pitch is accepted but not applied (SDL2_mixer has no resampling per channel).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/AudioBackend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class SdlMixerAudioBackend : public AudioBackend {
  public:
    /// Mixing channels for simultaneous effects.
    static constexpr int kChannels = 32;
    /// The library loaded when the device opens (SDL2_mixer 2's name on Linux).
    static constexpr const char* kLibrary = "libSDL2_mixer-2.0.so.0";

    SdlMixerAudioBackend();
    ~SdlMixerAudioBackend() override;

    unsigned playEffect(const std::string& name, const std::string& path, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& name, const std::string& path) override;
    void unloadEffect(const std::string& name, const std::string& path) override;
    void playBackgroundMusic(const std::string& name, const std::string& path, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override;
    void preloadBackgroundMusic(const std::string& name, const std::string& path) override;
    void setEffectsVolume(float volume) override;
    void setBackgroundMusicVolume(float volume) override;

    /// Opens the device now (normally done on first use); false when no device could be opened.
    bool open();
    bool isOpen() const { return state_ == State::Open; }
    /// Whether the SDL2_mixer in use decodes MP3 (known after open()).
    bool hasMp3() const { return hasMp3_; }

  private:
    enum class State { Closed, Open, Failed };
    struct Api;  // the library's functions, set while open

    Mix_Chunk* chunkFor(const std::string& name, const std::string& path);
    Mix_Music* musicFor(const std::string& name, const std::string& path);
    void applyChannelVolume(int channel);

    std::unique_ptr<Api> api_;
    State state_ = State::Closed;
    bool hasMp3_ = false;
    int mixInitFlags_ = 0;
    std::map<std::string, Mix_Chunk*> chunks_;  // by resolved path
    Mix_Music* music_ = nullptr;
    std::string musicPath_;
    bool musicPaused_ = false;
    std::vector<unsigned> channelIds_;  // effect id last started on each channel
    std::vector<float> channelGain_;
    unsigned nextId_ = 1;
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
};

}  // namespace engine
