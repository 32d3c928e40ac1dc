/*
 * Answers sound calls from an id counter and a music state, without touching any device.
 */
#include "engine/platform/NullAudioBackend.h"

namespace engine {

unsigned NullAudioBackend::playEffect(const std::string&, const std::string& path, bool, float, float,
                                      float) {
    if (path.empty()) return 0;  // no file: a device would play nothing either
    const unsigned id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;  // 0 means "nothing plays"
    return id;
}

void NullAudioBackend::playBackgroundMusic(const std::string&, const std::string& path, bool) {
    music_ = path.empty() ? Music::Stopped : Music::Playing;
}

void NullAudioBackend::pauseBackgroundMusic() {
    // Only playing music can be paused, and only paused music resumed, so a resume after a stop
    // does not start anything.
    if (music_ == Music::Playing) music_ = Music::Paused;
}

void NullAudioBackend::resumeBackgroundMusic() {
    if (music_ == Music::Paused) music_ = Music::Playing;
}

}  // namespace engine
