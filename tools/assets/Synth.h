// The sound synthesiser: every effect and the background loop, made from sines, noise and envelopes,
// written as 16-bit PCM WAV. Deterministic: the same build writes the same samples.
#pragma once

#include <string>
#include <vector>

namespace assets {

constexpr int kSampleRate = 44100;

struct Sound {
    int channels = 1;
    std::vector<float> samples;  // interleaved, -1..1
};

// The sound for a manifest name ("button.mp3", "background.mp3", "hint.wav" ...), about `seconds` long;
// empty when the name is unknown.
Sound synthesise(const std::string& name, double seconds);

bool writeWav(const std::string& path, const Sound& sound);

}  // namespace assets
