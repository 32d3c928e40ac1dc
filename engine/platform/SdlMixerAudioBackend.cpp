/*
 * Plays effects and music through function pointers bound at run time. Play and preload calls with
 * a path go through open(), which runs its steps once and leaves state_ at Open or Failed; the
 * other calls do their mixer work only if the device is already open. Effects are loaded into
 * chunks_ by path and started on a free channel, with channelIds_ and channelGain_ remembering
 * what each channel was given. Music has a single slot, music_ with musicPath_, so loading another
 * track replaces the one held.
 */
#include "engine/platform/SdlMixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/SharedLibrary.h"

namespace engine {

// SDL2_mixer's functions (and the few of SDL2 it needs), looked up when the device is first opened: the
// library and its many dependencies are loaded only by a process that plays sound.
#define ENGINE_MIXER_FUNCTIONS(X) \
    X(SDL_InitSubSystem)          \
    X(SDL_QuitSubSystem)          \
    X(SDL_GetError)               \
    X(Mix_Init)                   \
    X(Mix_Quit)                   \
    X(Mix_OpenAudio)              \
    X(Mix_CloseAudio)             \
    X(Mix_AllocateChannels)       \
    X(Mix_LoadWAV)                \
    X(Mix_FreeChunk)              \
    X(Mix_GetChunk)               \
    X(Mix_PlayChannel)            \
    X(Mix_HaltChannel)            \
    X(Mix_Volume)                 \
    X(Mix_SetPanning)             \
    X(Mix_LoadMUS)                \
    X(Mix_FreeMusic)              \
    X(Mix_PlayMusic)              \
    X(Mix_HaltMusic)              \
    X(Mix_PauseMusic)             \
    X(Mix_ResumeMusic)            \
    X(Mix_PausedMusic)            \
    X(Mix_PlayingMusic)           \
    X(Mix_VolumeMusic)

struct SdlMixerAudioBackend::Api {
    SharedLibrary library;
// Inside decltype the leading :: names the SDL declaration, not the member of the same name, so
// each pointer gets its exact type from the headers without linking to the function.
#define ENGINE_MIXER_POINTER(name) decltype(&::name) name = nullptr;
    ENGINE_MIXER_FUNCTIONS(ENGINE_MIXER_POINTER)
#undef ENGINE_MIXER_POINTER

    bool load(std::string& error) {
        if (!library.open(kLibrary, error)) return false;
// The first name that cannot be bound ends load() with false, so a loaded Api has no null
// pointers.
#define ENGINE_MIXER_BIND(name) \
    if (!library.bind(name, #name, error)) return false;
        ENGINE_MIXER_FUNCTIONS(ENGINE_MIXER_BIND)
#undef ENGINE_MIXER_BIND
        return true;
    }
};

namespace {

// Maps 0..1 to the mixer's 0..MIX_MAX_VOLUME (128), rounding to nearest: 0.5 gives 64, and 1.7 is
// clamped to 128.
int mixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

SdlMixerAudioBackend::SdlMixerAudioBackend() = default;

SdlMixerAudioBackend::~SdlMixerAudioBackend() {
    // Chunks and music are loaded only after a successful open, and a failed open() undoes its own
    // steps, so other states have nothing to release.
    if (state_ != State::Open) return;
    // Playback stops before the sounds are freed, and they are freed before the device closes and
    // the subsystem quits.
    api_->Mix_HaltChannel(-1);
    api_->Mix_HaltMusic();
    if (music_) api_->Mix_FreeMusic(music_);
    for (auto& [path, chunk] : chunks_) api_->Mix_FreeChunk(chunk);
    api_->Mix_CloseAudio();
    api_->Mix_Quit();
    api_->SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlMixerAudioBackend::open() {
    if (state_ != State::Closed) return state_ == State::Open;
    // Set up front so that each early return below leaves Failed, which the check above turns into
    // an immediate false: a failed open is not retried.
    state_ = State::Failed;
    auto api = std::make_unique<Api>();
    std::string why;
    if (!api->load(why)) {
        log("AudioEngine: cannot load %s (%s); sound is off", kLibrary, why.c_str());
        return false;
    }
    // Kept from here on even if a later step fails, so state_, not a non-null api_, tells whether
    // the device can be used.
    api_ = std::move(api);
    if (api_->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("AudioEngine: no audio device (%s); sound is off", api_->SDL_GetError());
        return false;
    }
    mixInitFlags_ = api_->Mix_Init(MIX_INIT_MP3);
    hasMp3_ = (mixInitFlags_ & MIX_INIT_MP3) != 0;
    if (!hasMp3_)
        log("AudioEngine: this SDL2_mixer cannot decode MP3 (%s); .mp3 sounds and music will be silent",
            api_->SDL_GetError());
    if (api_->Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("AudioEngine: cannot open the audio device (%s); sound is off", api_->SDL_GetError());
        api_->Mix_Quit();
        api_->SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The tables are sized by the count the mixer reports, which may differ from kChannels.
    int channels = api_->Mix_AllocateChannels(kChannels);
    channelIds_.assign(static_cast<size_t>(channels), 0);
    channelGain_.assign(static_cast<size_t>(channels), 1.0f);
    // A music volume set before the device was open was only stored, so it is applied now; effects
    // pick theirs up in playEffect.
    api_->Mix_VolumeMusic(mixVolume(musicVolume_));
    state_ = State::Open;
    return true;
}

Mix_Chunk* SdlMixerAudioBackend::chunkFor(const std::string& name, const std::string& path) {
    if (path.empty()) return nullptr;  // AudioEngine has already logged the missing file
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    // A failed load is not cached, so the next request for the same path tries again and logs
    // again.
    Mix_Chunk* chunk = api_->Mix_LoadWAV(path.c_str());
    if (!chunk) {
        log("AudioEngine: cannot load sound \"%s\": %s", name.c_str(), api_->SDL_GetError());
        return nullptr;
    }
    chunks_[path] = chunk;
    return chunk;
}

void SdlMixerAudioBackend::applyChannelVolume(int channel) {
    // The product is clamped, not its factors: volume 0.5 with gain 0.5 gives 0.25, or 32 of 128,
    // and a gain above 1 can offset a low volume.
    api_->Mix_Volume(channel, mixVolume(effectsVolume_ * channelGain_[static_cast<size_t>(channel)]));
}

unsigned SdlMixerAudioBackend::playEffect(const std::string& name, const std::string& path, bool loop,
                                          float /*pitch*/, float pan, float gain) {
    if (path.empty() || !open()) return 0;
    Mix_Chunk* chunk = chunkFor(name, path);
    if (!chunk) return 0;
    // Channel -1 asks for any free channel. The last argument counts extra repeats: 0 plays once,
    // -1 loops without end.
    int channel = api_->Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || static_cast<size_t>(channel) >= channelIds_.size()) {
        log("AudioEngine: cannot play \"%s\": %s", name.c_str(), api_->SDL_GetError());
        return 0;
    }
    unsigned id = nextId_++;
    // Overwrites the id of the effect that used this channel before, so a late stopEffect with
    // that old id cannot halt the new sound.
    channelIds_[static_cast<size_t>(channel)] = id;
    channelGain_[static_cast<size_t>(channel)] = gain;
    applyChannelVolume(channel);
    // Constant-power-ish panning: the far side fades, the near side stays at full level.
    float p = std::clamp(pan, -1.0f, 1.0f);
    // A pan of 0.5 gives left 128 (127.5 rounded) and right 255; the centre gives 255 on both
    // sides.
    auto left = static_cast<Uint8>(std::lround(255.0f * (p > 0 ? 1.0f - p : 1.0f)));
    auto right = static_cast<Uint8>(std::lround(255.0f * (p < 0 ? 1.0f + p : 1.0f)));
    api_->Mix_SetPanning(channel, left, right);
    return id;
}

void SdlMixerAudioBackend::stopEffect(unsigned id) {
    // 0 marks an unused channel as well as a failed play, so it must not reach the search below.
    if (state_ != State::Open || id == 0) return;
    for (size_t c = 0; c < channelIds_.size(); ++c) {
        if (channelIds_[c] == id) {
            api_->Mix_HaltChannel(static_cast<int>(c));
            channelIds_[c] = 0;
        }
    }
}

void SdlMixerAudioBackend::stopAllEffects() {
    if (state_ != State::Open) return;
    api_->Mix_HaltChannel(-1);
    std::fill(channelIds_.begin(), channelIds_.end(), 0u);
}

void SdlMixerAudioBackend::preloadEffect(const std::string& name, const std::string& path) {
    if (path.empty() || !open()) return;
    chunkFor(name, path);
}

void SdlMixerAudioBackend::unloadEffect(const std::string& /*name*/, const std::string& path) {
    // No state check is needed: chunks_ has entries only once the device is open, so api_ is set
    // whenever a path is found.
    auto it = chunks_.find(path);
    if (it == chunks_.end()) return;
    // A chunk must not be freed while a channel still plays it.
    for (int c = 0; c < static_cast<int>(channelIds_.size()); ++c)
        if (api_->Mix_GetChunk(c) == it->second) api_->Mix_HaltChannel(c);
    api_->Mix_FreeChunk(it->second);
    chunks_.erase(it);
}

// Returns the held track if the path matches; otherwise halts and frees it before loading the new
// one. A failed load therefore leaves silence and an empty slot. The device must be open.
Mix_Music* SdlMixerAudioBackend::musicFor(const std::string& name, const std::string& path) {
    if (music_ && musicPath_ == path) return music_;
    api_->Mix_HaltMusic();
    if (music_) api_->Mix_FreeMusic(music_);
    music_ = api_->Mix_LoadMUS(path.c_str());
    musicPath_ = music_ ? path : "";
    if (!music_) log("AudioEngine: cannot load music \"%s\": %s", name.c_str(), api_->SDL_GetError());
    return music_;
}

void SdlMixerAudioBackend::playBackgroundMusic(const std::string& name, const std::string& path, bool loop) {
    if (path.empty()) {
        // A track without a file still ends the previous one.
        stopBackgroundMusic();
        return;
    }
    if (!open()) return;
    Mix_Music* m = musicFor(name, path);
    if (!m) return;
    // Here 1 plays the track once, unlike Mix_PlayChannel, where 0 does.
    if (api_->Mix_PlayMusic(m, loop ? -1 : 1) != 0)
        log("AudioEngine: cannot play music \"%s\": %s", name.c_str(), api_->SDL_GetError());
    musicPaused_ = false;
}

void SdlMixerAudioBackend::stopBackgroundMusic() {
    if (state_ != State::Open) return;
    api_->Mix_HaltMusic();
    musicPaused_ = false;
}

void SdlMixerAudioBackend::pauseBackgroundMusic() {
    if (state_ != State::Open || !api_->Mix_PlayingMusic()) return;
    api_->Mix_PauseMusic();
    musicPaused_ = true;
}

void SdlMixerAudioBackend::resumeBackgroundMusic() {
    if (state_ != State::Open || !musicPaused_) return;
    api_->Mix_ResumeMusic();
    musicPaused_ = false;
}

bool SdlMixerAudioBackend::isBackgroundMusicPlaying() const {
    // Mix_PlayingMusic also reports a paused track as playing, hence the second test.
    return state_ == State::Open && api_->Mix_PlayingMusic() && !api_->Mix_PausedMusic();
}

void SdlMixerAudioBackend::preloadBackgroundMusic(const std::string& name, const std::string& path) {
    if (path.empty() || !open()) return;
    if (api_->Mix_PlayingMusic()) return;  // loading would stop the music that plays
    musicFor(name, path);
}

void SdlMixerAudioBackend::setEffectsVolume(float volume) {
    // Stored even while closed, without opening the device; playEffect uses it later.
    effectsVolume_ = volume;
    if (state_ != State::Open) return;
    for (int c = 0; c < static_cast<int>(channelIds_.size()); ++c) applyChannelVolume(c);
}

void SdlMixerAudioBackend::setBackgroundMusicVolume(float volume) {
    musicVolume_ = volume;
    if (state_ == State::Open) api_->Mix_VolumeMusic(mixVolume(volume));
}

}  // namespace engine
