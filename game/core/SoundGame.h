#pragma once
// SoundGame: the sound and music switches of the running game, and the one way the game plays sound.
//
// The two switches are copied from the store ("sound", "music") at start-up and changed together with the
// store by the settings dialog; SoundGame itself never reads or writes the store. Constructing it sets the
// audio engine's effects volume and then its background-music volume to 0.5.

#include <string>

#include "game/core/Singleton.h"

class SoundGame : public Singleton<SoundGame> {
  public:
    static constexpr float kVolume = 0.5f;

    virtual bool getSoundOn() const { return soundOn_; }
    virtual void setSoundOn(bool on) { soundOn_ = on; }
    virtual bool getMusicOn() const { return musicOn_; }
    virtual void setMusicOn(bool on) { musicOn_ = on; }

    /// Plays the named effect once (no loop) at pitch 1.0, pan 0.0 and gain 1.0. Callers check
    /// getSoundOn() first; as a safety net an effect asked for while sound is off is not played.
    /// Returns the audio engine's effect id, or 0 when nothing was played.
    unsigned int playEffect(const std::string& name);

    /// Asks the audio engine to load every effect the game plays (kSoundEffects) ahead of its first play:
    /// for a host whose files arrive after start-up, once they are in.
    void preloadEffects();

    /// On: plays "background.mp3" as looping background music. Off: stops the background music.
    void playMusic(bool on);

  private:
    friend class Singleton<SoundGame>;
    SoundGame();

    bool soundOn_ = true;
    bool musicOn_ = true;
};
