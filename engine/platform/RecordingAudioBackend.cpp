/*
 * Does no audio work: each play, stop, preload, unload, pause, resume and volume call is turned
 * into a Record and appended to records_, so the list holds the calls in order. Beside that log it
 * keeps a small model of what would be sounding: active_ for effects, and currentMusic_,
 * musicLoop_ and musicState_ for music. recordsOf and effectsPlayed filter the log and do not
 * consult the model.
 */
#include "engine/platform/RecordingAudioBackend.h"

#include <algorithm>

namespace engine {

unsigned RecordingAudioBackend::playEffect(const std::string& name, const std::string& path, bool loop,
                                           float pitch, float pan, float gain) {
    Record r{Op::PlayEffect, name, path};
    r.loop = loop;
    r.pitch = pitch;
    r.pan = pan;
    r.gain = gain;
    r.id = nextId_++;
    // Nothing here notices an effect reaching its end, so the id stays in active_, even for a
    // one-shot, until stopEffect or stopAllEffects removes it.
    active_.push_back(r.id);
    records_.push_back(r);
    return r.id;
}

void RecordingAudioBackend::stopEffect(unsigned id) {
    Record r{Op::StopEffect, "", ""};
    r.id = id;
    records_.push_back(r);
    // An unknown or already stopped id removes nothing, yet the call has been logged above all the
    // same.
    std::erase(active_, id);
}

void RecordingAudioBackend::stopAllEffects() {
    records_.push_back(Record{Op::StopAllEffects, "", ""});
    active_.clear();
}

void RecordingAudioBackend::preloadEffect(const std::string& name, const std::string& path) {
    records_.push_back(Record{Op::PreloadEffect, name, path});
}

void RecordingAudioBackend::unloadEffect(const std::string& name, const std::string& path) {
    records_.push_back(Record{Op::UnloadEffect, name, path});
}

void RecordingAudioBackend::playBackgroundMusic(const std::string& name, const std::string& path, bool loop) {
    Record r{Op::PlayMusic, name, path};
    r.loop = loop;
    records_.push_back(r);
    currentMusic_ = name;
    musicLoop_ = loop;
    musicState_ = MusicState::Playing;
}

void RecordingAudioBackend::stopBackgroundMusic() {
    records_.push_back(Record{Op::StopMusic, "", ""});
    currentMusic_.clear();
    musicLoop_ = false;
    musicState_ = MusicState::Stopped;
}

void RecordingAudioBackend::pauseBackgroundMusic() {
    records_.push_back(Record{Op::PauseMusic, "", ""});
    // The call is logged whatever the state, but only Playing turns into Paused: pausing after a
    // stop leaves Stopped, so a later resume cannot start music.
    if (musicState_ == MusicState::Playing) musicState_ = MusicState::Paused;
}

void RecordingAudioBackend::resumeBackgroundMusic() {
    records_.push_back(Record{Op::ResumeMusic, "", ""});
    if (musicState_ == MusicState::Paused) musicState_ = MusicState::Playing;
}

void RecordingAudioBackend::preloadBackgroundMusic(const std::string& name, const std::string& path) {
    records_.push_back(Record{Op::PreloadMusic, name, path});
}

void RecordingAudioBackend::setEffectsVolume(float volume) {
    Record r{Op::SetEffectsVolume, "", ""};
    r.volume = volume;
    records_.push_back(r);
}

void RecordingAudioBackend::setBackgroundMusicVolume(float volume) {
    Record r{Op::SetMusicVolume, "", ""};
    r.volume = volume;
    records_.push_back(r);
}

std::vector<RecordingAudioBackend::Record> RecordingAudioBackend::recordsOf(Op op) const {
    std::vector<Record> out;
    for (const auto& r : records_)
        if (r.op == op) out.push_back(r);
    return out;
}

std::vector<std::string> RecordingAudioBackend::effectsPlayed() const {
    std::vector<std::string> out;
    for (const auto& r : records_)
        if (r.op == Op::PlayEffect) out.push_back(r.name);
    return out;
}

}  // namespace engine
