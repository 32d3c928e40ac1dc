#pragma once
// WebAudioBackend: sound in the browser build through the Web Audio API (WebAudio.js beside this file).
//
// Browsers let a page make sound only after the user touched it, so nothing is created until the host
// reports the first gesture (Module.gmAudioUnlock, called by the web host on the first pointer or key
// press). Music asked for before that starts then; effects asked for before that are skipped (they
// belong to a moment that has passed). Files are read from the virtual file system and decoded by the
// browser (WAV and MP3) on first use, then kept; an effect whose file is still decoding starts when it
// is ready, unless it was stopped meanwhile. A preloaded file is decoded ahead instead: in the browser's
// idle time once the context exists, one file at a time, so no frame that plays it waits for it.
//
// The page loads the music after the home screen shows: music asked for while its file is not there yet
// is kept as wanted (stopping, pausing and resuming apply to it) and starts when the host reports the
// file arrived (filesArrived()).
//
// Pitch is applied as the playback rate, pan through a stereo panner. Main thread only.

#include <string>

#include "engine/platform/AudioBackend.h"

namespace engine {

class WebAudioBackend : public AudioBackend {
  public:
    WebAudioBackend() = default;
    ~WebAudioBackend() override;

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

    /// The page's later packages are in: music asked for before its file arrived starts now (paused if
    /// it was paused meanwhile).
    void filesArrived();

  private:
    unsigned nextId_ = 1;
    std::string waitingMusic_;  // wanted music whose file had not arrived, "" for none
    bool waitingLoop_ = false, waitingPaused_ = false;
    bool arrived_ = false;
};

}  // namespace engine
