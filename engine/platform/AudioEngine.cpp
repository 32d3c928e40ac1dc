/*
 * Turns the game's sound requests into backend calls: names become absolute paths, volumes, gain
 * and pan are brought into range, and the result goes to whichever backend is installed. The
 * volumes are kept here as well as handed on, so a replacement backend starts at the same
 * loudness. The paths of preloaded effects are kept too, and playEffect consults them before it
 * asks FileUtils. From construction on backend_ is non-null, which is why the forwarding methods
 * use it unchecked.
 */
#include "engine/platform/AudioEngine.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/NullAudioBackend.h"

namespace engine {
namespace {

AudioEngine* gInstance = nullptr;

// NaN is caught first by v != v, because std::clamp would hand it back unchanged; it becomes 0.
// Otherwise 1.7 gives 1 and -0.2 gives 0.
float clamp01(float v) {
    return v != v ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

AudioEngine* AudioEngine::getInstance() {
    if (!gInstance) gInstance = new AudioEngine();
    return gInstance;
}

void AudioEngine::destroyInstance() {
    delete gInstance;
    gInstance = nullptr;
}

AudioEngine::AudioEngine() : backend_(std::make_unique<NullAudioBackend>()) {}

AudioEngine::~AudioEngine() {
    if (backend_) {
        backend_->stopAllEffects();
        backend_->stopBackgroundMusic();
    }
}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    if (backend_) {
        backend_->stopAllEffects();
        backend_->stopBackgroundMusic();
    }
    // The assignment destroys the old backend, so it has to be stopped before this line. The new
    // one then receives the stored volumes before it gets its first sound.
    backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
    backend_->setEffectsVolume(effectsVolume_);
    backend_->setBackgroundMusicVolume(musicVolume_);
}

std::string AudioEngine::resolve(const std::string& file) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    // insert().second is true just for a name not yet in the set, which limits the log to one line
    // per name. A name that was found skips the insert.
    if (path.empty() && reportedMissing_.insert(file).second)
        log("AudioEngine: sound file \"%s\" not found", file.c_str());
    return path;
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    const auto known = preloaded_.find(file);
    std::string path = known != preloaded_.end() ? known->second : resolve(file);
    // A NaN pan becomes 0, the centre, before the clamp.
    return backend_->playEffect(file, path, loop, pitch, std::clamp(pan != pan ? 0.0f : pan, -1.0f, 1.0f),
                                clamp01(gain));
}

void AudioEngine::stopEffect(unsigned id) {
    backend_->stopEffect(id);
}
void AudioEngine::stopAllEffects() {
    backend_->stopAllEffects();
}
void AudioEngine::preloadEffect(const std::string& file) {
    std::string path = resolve(file);
    // A missing file is not remembered, so a later playEffect looks the name up again.
    if (!path.empty()) preloaded_[file] = path;
    backend_->preloadEffect(file, path);
}
void AudioEngine::unloadEffect(const std::string& file) {
    std::string path;
    if (auto known = preloaded_.find(file); known != preloaded_.end()) {
        // The path is moved out before the erase, which destroys the stored string.
        path = std::move(known->second);
        preloaded_.erase(known);
    } else {
        // Asks FileUtils directly instead of calling resolve(), so unloading a missing sound
        // neither logs it here nor uses up its one log line.
        path = FileUtils::getInstance()->fullPathForFilename(file);
    }
    backend_->unloadEffect(file, path);
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    backend_->playBackgroundMusic(file, resolve(file), loop);
}

void AudioEngine::stopBackgroundMusic() {
    backend_->stopBackgroundMusic();
}
void AudioEngine::pauseBackgroundMusic() {
    backend_->pauseBackgroundMusic();
}
void AudioEngine::resumeBackgroundMusic() {
    backend_->resumeBackgroundMusic();
}
bool AudioEngine::isBackgroundMusicPlaying() const {
    return backend_->isBackgroundMusicPlaying();
}
void AudioEngine::preloadBackgroundMusic(const std::string& file) {
    backend_->preloadBackgroundMusic(file, resolve(file));
}

void AudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = clamp01(volume);
    backend_->setEffectsVolume(effectsVolume_);
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = clamp01(volume);
    backend_->setBackgroundMusicVolume(musicVolume_);
}

}  // namespace engine
