/*
 * Forwards sound requests to JavaScript functions and keeps on this side just the effect ids and
 * the state of music whose file is not there yet. Effects and preloads go straight through once a
 * path is known. Music with an empty path is remembered by name until filesArrived() looks it up
 * again and starts it, and stop, pause and resume act on both that waiting request and the
 * JavaScript player.
 */
#include "engine/platform/web/WebAudioBackend.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

// Implemented in WebAudio.js.
extern "C" {
// Returns zero when the effect could not be played, which playEffect() turns into id 0.
int gm_audio_play_effect(unsigned id, const char* path, int loop, float pitch, float pan, float gain);
void gm_audio_stop_effect(unsigned id);
void gm_audio_stop_all_effects();
void gm_audio_preload(const char* path);
void gm_audio_unload(const char* path);
void gm_audio_play_music(const char* path, int loop);
void gm_audio_stop_music();
void gm_audio_pause_music();
void gm_audio_resume_music();
int gm_audio_music_playing();
void gm_audio_set_effects_volume(float volume);
void gm_audio_set_music_volume(float volume);
}

namespace engine {

WebAudioBackend::~WebAudioBackend() {
    // Playback lives on the JavaScript side and would not end merely because this object is gone.
    gm_audio_stop_all_effects();
    gm_audio_stop_music();
}

unsigned WebAudioBackend::playEffect(const std::string& name, const std::string& path, bool loop, float pitch,
                                     float pan, float gain) {
    if (path.empty()) return 0;
    // The id is used up even if playing fails, so a later effect does not reuse it. Counting
    // starts at 1, leaving 0 to mean failure.
    unsigned id = nextId_++;
    if (!gm_audio_play_effect(id, path.c_str(), loop ? 1 : 0, pitch, pan, gain)) {
        log("Audio: cannot play \"%s\"", name.c_str());
        return 0;
    }
    return id;
}

void WebAudioBackend::stopEffect(unsigned id) {
    gm_audio_stop_effect(id);
}

void WebAudioBackend::stopAllEffects() {
    gm_audio_stop_all_effects();
}

void WebAudioBackend::preloadEffect(const std::string&, const std::string& path) {
    if (!path.empty()) gm_audio_preload(path.c_str());
}

void WebAudioBackend::unloadEffect(const std::string&, const std::string& path) {
    if (!path.empty()) gm_audio_unload(path.c_str());
}

void WebAudioBackend::playBackgroundMusic(const std::string& name, const std::string& path, bool loop) {
    // The old track and any waiting request go first, so a failed lookup leaves silence and
    // filesArrived() cannot start an outdated track over this one.
    gm_audio_stop_music();
    waitingMusic_.clear();
    if (path.empty()) {
        // Once the files are in, an empty path is final and is logged. Before that it may just be
        // early, so the request is kept.
        if (arrived_) {
            log("Audio: cannot play music \"%s\"", name.c_str());
            return;
        }
        waitingMusic_ = name;
        waitingLoop_ = loop;
        waitingPaused_ = false;
        return;
    }
    gm_audio_play_music(path.c_str(), loop ? 1 : 0);
}

void WebAudioBackend::stopBackgroundMusic() {
    waitingMusic_.clear();
    gm_audio_stop_music();
}

void WebAudioBackend::pauseBackgroundMusic() {
    // Set even with nothing waiting: the flag is read only alongside a waiting name, and queueing
    // a new one resets it.
    waitingPaused_ = true;
    gm_audio_pause_music();
}

void WebAudioBackend::resumeBackgroundMusic() {
    waitingPaused_ = false;
    gm_audio_resume_music();
}

bool WebAudioBackend::isBackgroundMusicPlaying() const {
    // Waiting music counts as playing unless paused, so callers need not ask for it again.
    return (!waitingMusic_.empty() && !waitingPaused_) || gm_audio_music_playing() != 0;
}

void WebAudioBackend::filesArrived() {
    // Set before the early return, so later requests treat a missing file as an error even if
    // nothing was waiting now.
    arrived_ = true;
    if (waitingMusic_.empty()) return;
    // Copied because the member is cleared next, while the lookup and the log still need the name.
    const std::string name = waitingMusic_;
    waitingMusic_.clear();
    const std::string path = FileUtils::getInstance()->fullPathForFilename(name);
    if (path.empty()) {
        log("Audio: cannot play music \"%s\"", name.c_str());
        return;
    }
    gm_audio_play_music(path.c_str(), waitingLoop_ ? 1 : 0);
    // Started and then paused, so a later resume has a track to continue.
    if (waitingPaused_) gm_audio_pause_music();
}

void WebAudioBackend::preloadBackgroundMusic(const std::string&, const std::string& path) {
    if (!path.empty()) gm_audio_preload(path.c_str());
}

void WebAudioBackend::setEffectsVolume(float volume) {
    gm_audio_set_effects_volume(volume);
}

void WebAudioBackend::setBackgroundMusicVolume(float volume) {
    gm_audio_set_music_volume(volume);
}

}  // namespace engine
