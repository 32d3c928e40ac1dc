/*
 * Stands in for a sound device by writing down what it is asked to do. Calls become a Record that
 * passes through add(), which keeps the history within capacity_. Beside that history, the effect
 * calls maintain the list of started ids and the music calls a small state machine, so current
 * state can be queried even after the records behind it have been evicted or cleared.
 */
#include "engine/testing/RecordingAudioBackend.h"

#include <algorithm>

namespace engine {

void RecordingAudioBackend::add(Record record) {
    records_.push_back(std::move(record));
    // Trimming follows the push, so the newest record survives: with capacity 3, a fourth call
    // leaves records 2 to 4 and raises dropped_ by 1.
    while (records_.size() > capacity_) {
        records_.pop_front();
        ++dropped_;
    }
}

void RecordingAudioBackend::setCapacity(size_t capacity) {
    // Zero is raised to 1, since add() would otherwise evict the very record it had just stored.
    capacity_ = std::max<size_t>(capacity, 1);
    while (records_.size() > capacity_) {
        records_.pop_front();
        ++dropped_;
    }
}

unsigned RecordingAudioBackend::playEffect(const std::string& name, const std::string& path, bool loop,
                                           float pitch, float pan, float gain) {
    Record r{Op::PlayEffect, name, path};
    r.loop = loop;
    r.pitch = pitch;
    r.pan = pan;
    r.gain = gain;
    r.id = nextId_++;
    active_.push_back(r.id);
    activeLoops_.push_back(loop);
    if (active_.size() > capacity_) {
        // The oldest one-shot effect has long finished on any real device.
        auto oneShot = std::find(activeLoops_.begin(), activeLoops_.end(), false);
        if (oneShot != activeLoops_.end()) {
            // The two vectors run in parallel, so the offset in activeLoops_ is also the index of
            // the id. It has to be taken before the next erase invalidates oneShot. With capacity
            // 2, a looping id 1, a one-shot id 2 and a new id 3, id 2 is removed.
            active_.erase(active_.begin() + (oneShot - activeLoops_.begin()));
            activeLoops_.erase(oneShot);
        }
    }
    const unsigned id = r.id;
    add(std::move(r));
    return id;
}

void RecordingAudioBackend::stopEffect(unsigned id) {
    // Recorded before the lookup, so a stop for an unknown or already stopped id still shows up in
    // the history.
    Record r{Op::StopEffect, "", ""};
    r.id = id;
    add(std::move(r));
    auto it = std::find(active_.begin(), active_.end(), id);
    if (it == active_.end()) return;
    activeLoops_.erase(activeLoops_.begin() + (it - active_.begin()));
    active_.erase(it);
}

void RecordingAudioBackend::stopAllEffects() {
    add(Record{Op::StopAllEffects, "", ""});
    active_.clear();
    activeLoops_.clear();
}

void RecordingAudioBackend::preloadEffect(const std::string& name, const std::string& path) {
    add(Record{Op::PreloadEffect, name, path});
}

void RecordingAudioBackend::unloadEffect(const std::string& name, const std::string& path) {
    add(Record{Op::UnloadEffect, name, path});
}

void RecordingAudioBackend::playBackgroundMusic(const std::string& name, const std::string& path, bool loop) {
    Record r{Op::PlayMusic, name, path};
    r.loop = loop;
    add(std::move(r));
    currentMusic_ = name;
    musicLoop_ = loop;
    musicState_ = MusicState::Playing;
}

void RecordingAudioBackend::stopBackgroundMusic() {
    add(Record{Op::StopMusic, "", ""});
    currentMusic_.clear();
    musicLoop_ = false;
    musicState_ = MusicState::Stopped;
}

void RecordingAudioBackend::pauseBackgroundMusic() {
    add(Record{Op::PauseMusic, "", ""});
    // Only Playing can become Paused, and only Paused can resume, so a pause and resume after a
    // stop leave the music Stopped although both calls are recorded.
    if (musicState_ == MusicState::Playing) musicState_ = MusicState::Paused;
}

void RecordingAudioBackend::resumeBackgroundMusic() {
    add(Record{Op::ResumeMusic, "", ""});
    if (musicState_ == MusicState::Paused) musicState_ = MusicState::Playing;
}

void RecordingAudioBackend::preloadBackgroundMusic(const std::string& name, const std::string& path) {
    add(Record{Op::PreloadMusic, name, path});
}

void RecordingAudioBackend::setEffectsVolume(float volume) {
    Record r{Op::SetEffectsVolume, "", ""};
    r.volume = volume;
    add(std::move(r));
}

void RecordingAudioBackend::setBackgroundMusicVolume(float volume) {
    Record r{Op::SetMusicVolume, "", ""};
    r.volume = volume;
    add(std::move(r));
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
