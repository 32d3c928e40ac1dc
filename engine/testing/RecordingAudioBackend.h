#pragma once
// RecordingAudioBackend: a test's audio backend, without a device. It keeps the calls as records, in
// call order, and tracks the music state, so tests can assert exactly what the game asked to hear.
// A test installs it (AudioEngine::setBackend); the engine's own default is the NullAudioBackend.
//
// Bounded: it keeps the most recent capacity() records (a ring; the oldest go first) and at most
// capacity() effects still playing, so a headless run of any length keeps its memory flat. A test that
// looks at what a scene asked for sees far fewer calls than that.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/platform/AudioBackend.h"

namespace engine {

class RecordingAudioBackend : public AudioBackend {
  public:
    enum class Op {
        PlayEffect,
        StopEffect,
        StopAllEffects,
        PreloadEffect,
        UnloadEffect,
        PlayMusic,
        StopMusic,
        PauseMusic,
        ResumeMusic,
        PreloadMusic,
        SetEffectsVolume,
        SetMusicVolume,
    };

    struct Record {
        Op op;
        std::string name;  // the file name the game used ("" for calls without a file)
        std::string path;  // the resolved file ("" when it was not found)
        bool loop = false;
        float pitch = 1.0f;
        float pan = 0.0f;
        float gain = 1.0f;
        float volume = 0.0f;  // SetEffectsVolume / SetMusicVolume
        unsigned id = 0;      // PlayEffect: the id returned; StopEffect: the id asked for
    };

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
    bool isBackgroundMusicPlaying() const override { return musicState_ == MusicState::Playing; }
    void preloadBackgroundMusic(const std::string& name, const std::string& path) override;
    void setEffectsVolume(float volume) override;
    void setBackgroundMusicVolume(float volume) override;

    /// Records kept by default.
    static constexpr size_t kDefaultCapacity = 4096;

    /// The most recent records, oldest first.
    const std::deque<Record>& records() const { return records_; }
    void clear() { records_.clear(); }
    /// Records and effects still playing kept at most (at least 1); lowering it drops the oldest now.
    void setCapacity(size_t capacity);
    size_t capacity() const { return capacity_; }
    /// Records dropped to stay within the capacity, since the backend was made.
    uint64_t droppedRecords() const { return dropped_; }
    /// The records of one kind, in order.
    std::vector<Record> recordsOf(Op op) const;
    /// File names of every PlayEffect, in order.
    std::vector<std::string> effectsPlayed() const;
    /// The music file last asked to play ("" after stop or before any).
    const std::string& currentMusic() const { return currentMusic_; }
    bool isMusicLooping() const { return musicLoop_; }
    /// Ids of effects started and not yet stopped, oldest first (looping ones stay until stopped; one-shot
    /// effects count too, as there is no clock to finish them, until capacity() newer ones push the oldest
    /// one-shot effect out).
    const std::vector<unsigned>& activeEffects() const { return active_; }

  private:
    enum class MusicState { Stopped, Playing, Paused };

    void add(Record record);

    size_t capacity_ = kDefaultCapacity;
    uint64_t dropped_ = 0;
    std::deque<Record> records_;
    std::vector<unsigned> active_;
    std::vector<bool> activeLoops_;  // beside active_: which of them loop
    unsigned nextId_ = 1;
    MusicState musicState_ = MusicState::Stopped;
    std::string currentMusic_;
    bool musicLoop_ = false;
};

}  // namespace engine
