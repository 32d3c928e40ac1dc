#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "Paint.h"

namespace assets {

namespace {

constexpr double kTau = 6.283185307179586;

double noteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Attack-decay envelope: a short linear rise (no click), then exponential decay with time constant tau.
double pluckEnv(double t, double attack, double tau) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

// A bell/marimba-like tone: partials with their own decays.
void addBell(std::vector<float>& buf, int channels, double start, double hz, double amp, double tau,
             double pan = 0, double brightness = 1.0, bool wrap = false) {
    const size_t frames = buf.size() / channels;
    const double partials[4][3] = {
        {1.0, 1.0, 1.0}, {2.0, 0.35, 0.5}, {3.01, 0.18, 0.3}, {4.2, 0.10 * brightness, 0.18}};
    const double len = tau * 7 + 0.01;
    const long s0 = static_cast<long>(start * kSampleRate);
    const long n = static_cast<long>(len * kSampleRate);
    const double gl = channels == 2 ? std::sqrt(0.5 * (1 - pan)) : 1.0, gr = std::sqrt(0.5 * (1 + pan));
    for (long i = 0; i < n; ++i) {
        long idx = s0 + i;
        if (wrap)
            idx %= static_cast<long>(frames);
        else if (idx >= static_cast<long>(frames))
            break;
        const double t = static_cast<double>(i) / kSampleRate;
        double v = 0;
        for (const auto& p : partials)
            v += p[1] * std::sin(kTau * hz * p[0] * t) * pluckEnv(t, 0.002, tau * p[2]);
        v *= amp;
        if (channels == 1)
            buf[idx] += static_cast<float>(v);
        else {
            buf[idx * 2] += static_cast<float>(v * gl);
            buf[idx * 2 + 1] += static_cast<float>(v * gr);
        }
    }
}

void normalise(Sound& s, double peak) {
    float m = 0;
    for (float v : s.samples) m = std::max(m, std::fabs(v));
    if (m <= 0) return;
    const float g = static_cast<float>(peak / m);
    for (float& v : s.samples) v *= g;
}

// Fades in over `in` seconds and out over the last `out` seconds, so the sound starts and ends at zero.
void fadeEdges(Sound& s, double in, double out) {
    const size_t frames = s.samples.size() / s.channels;
    const size_t nin = static_cast<size_t>(in * kSampleRate), nout = static_cast<size_t>(out * kSampleRate);
    for (size_t f = 0; f < frames; ++f) {
        double g = 1;
        if (f < nin) g = static_cast<double>(f) / nin;
        if (f + nout >= frames) g = std::min(g, static_cast<double>(frames - 1 - f) / nout);
        for (int c = 0; c < s.channels; ++c) s.samples[f * s.channels + c] *= static_cast<float>(g);
    }
}

Sound mono(double seconds) {
    Sound s;
    s.samples.assign(static_cast<size_t>(seconds * kSampleRate), 0.f);
    return s;
}

Sound button(double seconds) {
    // A short wooden "tock": a falling sine with a breath of filtered noise.
    Sound s = mono(seconds);
    Rng rng(3);
    double phase = 0, lp = 0;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double hz = 520 + 900 * std::exp(-t / 0.008);
        phase += kTau * hz / kSampleRate;
        double body = std::sin(phase) * pluckEnv(t, 0.0012, 0.018);
        lp += 0.25 * (rng.range(-1, 1) - lp);
        double click = lp * pluckEnv(t, 0.0005, 0.004);
        s.samples[i] = static_cast<float>(0.8 * body + 0.5 * click);
    }
    normalise(s, 0.7);
    fadeEdges(s, 0.001, 0.012);
    return s;
}

Sound correct(double seconds) {
    // Two bright bell notes going up: E6 then B6.
    Sound s = mono(seconds);
    addBell(s.samples, 1, 0.0, noteHz(88), 0.6, 0.09);
    addBell(s.samples, 1, 0.085, noteHz(95), 0.7, 0.12);
    addBell(s.samples, 1, 0.085, noteHz(83), 0.25, 0.12);
    normalise(s, 0.7);
    fadeEdges(s, 0.001, 0.04);
    return s;
}

Sound error(double seconds) {
    // A soft low double "bonk" going down, with a few odd harmonics for a muted buzz.
    Sound s = mono(seconds);
    const double starts[2] = {0.0, 0.14}, pitches[2] = {noteHz(52), noteHz(47)};
    for (int n = 0; n < 2; ++n) {
        for (size_t i = static_cast<size_t>(starts[n] * kSampleRate); i < s.samples.size(); ++i) {
            double t = static_cast<double>(i) / kSampleRate - starts[n];
            double env = pluckEnv(t, 0.003, 0.07);
            double v = 0;
            for (int h = 1; h <= 7; h += 2) v += std::sin(kTau * pitches[n] * h * t) / (h * h * 0.7);
            s.samples[i] += static_cast<float>(0.5 * v * env);
        }
    }
    normalise(s, 0.6);
    fadeEdges(s, 0.001, 0.05);
    return s;
}

Sound realWord(double seconds) {
    // A word, but not one of this puzzle's: two soft wooden notes a minor third down, between the bright
    // rise of a found word and the low bonk of a miss.
    Sound s = mono(seconds);
    addBell(s.samples, 1, 0.0, noteHz(81), 0.45, 0.06, 0, 0.3);
    addBell(s.samples, 1, 0.11, noteHz(78), 0.5, 0.08, 0, 0.3);
    normalise(s, 0.55);
    fadeEdges(s, 0.001, 0.05);
    return s;
}

Sound hint(double seconds) {
    // A rising sparkle: five quick high notes of the pentatonic scale, slightly detuned pairs for shimmer.
    Sound s = mono(seconds);
    const int notes[5] = {84, 86, 88, 91, 93};
    for (int i = 0; i < 5; ++i) {
        double t = i * 0.055;
        addBell(s.samples, 1, t, noteHz(notes[i]), 0.35, 0.10 + i * 0.02, 0, 0.6);
        addBell(s.samples, 1, t + 0.004, noteHz(notes[i]) * 1.004, 0.2, 0.10 + i * 0.02, 0, 0.6);
    }
    normalise(s, 0.6);
    fadeEdges(s, 0.001, 0.08);
    return s;
}

Sound clear(double seconds) {
    // A short fanfare: an arpeggio C5 E5 G5 into a held C major chord, with brass-like harmonics.
    Sound s = mono(seconds);
    auto brass = [&](double start, double hz, double amp, double len) {
        for (size_t i = static_cast<size_t>(start * kSampleRate); i < s.samples.size(); ++i) {
            double t = static_cast<double>(i) / kSampleRate - start;
            if (t > len + 0.4) break;
            double env = std::min(1.0, t / 0.012) *
                         (t < len ? std::exp(-t / (len * 2.5))
                                  : std::exp(-len / (len * 2.5)) * std::exp(-(t - len) / 0.09));
            double vib = 1 + 0.004 * std::sin(kTau * 5.5 * t) * std::min(1.0, t / 0.2);
            double v = 0;
            for (int h = 1; h <= 6; ++h) v += std::sin(kTau * hz * vib * h * t) / (h * 1.3);
            s.samples[i] += static_cast<float>(amp * v * env);
        }
    };
    brass(0.00, noteHz(72), 0.35, 0.10);
    brass(0.11, noteHz(76), 0.35, 0.10);
    brass(0.22, noteHz(79), 0.35, 0.10);
    brass(0.34, noteHz(84), 0.40, 0.75);
    brass(0.34, noteHz(76), 0.25, 0.75);
    brass(0.34, noteHz(79), 0.25, 0.75);
    for (int i = 0; i < 6; ++i) addBell(s.samples, 1, 0.36 + i * 0.07, noteHz(96 + (i % 3) * 2), 0.12, 0.12);
    normalise(s, 0.75);
    fadeEdges(s, 0.001, 0.15);
    return s;
}

Sound background(double seconds) {
    // A calm loop: soft pad chords, a low bass and a music-box melody over Fmaj7 - Dm7 - Bbmaj7 - C.
    // Notes that ring past the end wrap to the start, and the echo runs over two laps, so the loop joins
    // without a seam.
    constexpr double kBpm = 80;
    const double beat = 60.0 / kBpm;
    const int bars = static_cast<int>(std::lround(seconds / (beat * 4)));
    const size_t frames = static_cast<size_t>(std::lround(bars * 4 * beat * kSampleRate));
    Sound s;
    s.channels = 2;
    s.samples.assign(frames * 2, 0.f);
    const int chords[4][4] = {{53, 57, 60, 64}, {50, 53, 57, 60}, {46, 50, 53, 57}, {48, 52, 55, 60}};
    const int scale[10] = {65, 67, 69, 72, 74, 76, 77, 79, 81, 84};
    Rng rng(48);
    for (int bar = 0; bar < bars; ++bar) {
        const int* ch = chords[bar % 4];
        const double t0 = bar * 4 * beat;
        // Pad: slow swell of the chord's notes, detuned a touch in each ear.
        for (int n = 0; n < 4; ++n) {
            const double hz = noteHz(ch[n] + 12);
            const size_t a = static_cast<size_t>(t0 * kSampleRate);
            const size_t len = static_cast<size_t>((4 * beat + 1.5) * kSampleRate);
            for (size_t i = 0; i < len; ++i) {
                const double t = static_cast<double>(i) / kSampleRate;
                double env = std::min(1.0, t / 1.0);
                if (t > 4 * beat) env *= std::exp(-(t - 4 * beat) / 0.4);
                env *= 0.7 + 0.3 * std::sin(kTau * 0.25 * t + n);
                const double l = std::sin(kTau * hz * 0.999 * t) + 0.2 * std::sin(kTau * hz * 2 * t);
                const double r = std::sin(kTau * hz * 1.001 * t) + 0.2 * std::sin(kTau * hz * 2 * t + 0.5);
                const size_t f = (a + i) % frames;
                s.samples[f * 2] += static_cast<float>(0.035 * env * l);
                s.samples[f * 2 + 1] += static_cast<float>(0.035 * env * r);
            }
        }
        // Bass on beats one and three.
        addBell(s.samples, 2, t0, noteHz(ch[0] - 12), 0.16, 0.6, 0, 0.2, true);
        addBell(s.samples, 2, t0 + 2 * beat, noteHz(ch[0] - 12), 0.11, 0.5, 0, 0.2, true);
        // Melody: eighth-note steps through the scale, some rests, phrases ending on a chord tone.
        int pos = 3 + static_cast<int>(rng.next() % 4);
        for (int step = 0; step < 8; ++step) {
            if (rng.uniform() < (step % 2 ? 0.45 : 0.2)) continue;
            int move = static_cast<int>(rng.next() % 5) - 2;
            pos = std::clamp(pos + move, 0, 9);
            int midi = scale[pos];
            if (step == 0) {
                // Land on a chord tone at the bar line.
                int best = midi, dist = 99;
                for (int n = 0; n < 4; ++n)
                    for (int o = 12; o <= 36; o += 12)
                        if (std::abs(ch[n] + o - midi) < dist) {
                            dist = std::abs(ch[n] + o - midi);
                            best = ch[n] + o;
                        }
                midi = best;
            }
            double pan = rng.range(-0.5, 0.5);
            addBell(s.samples, 2, t0 + step * beat / 2, noteHz(midi), 0.13, 0.35, pan, 0.8, true);
        }
    }
    // Echo: a stereo feedback delay of three eighths, run over two laps so its tail wraps too.
    const size_t d = static_cast<size_t>(beat * 1.5 * kSampleRate);
    std::vector<float> wet(frames * 2, 0.f);
    for (int lap = 0; lap < 2; ++lap)
        for (size_t f = 0; f < frames; ++f) {
            const size_t from = (f + frames - d) % frames;
            for (int c = 0; c < 2; ++c) {
                float in = s.samples[from * 2 + (1 - c)] + 0.45f * wet[from * 2 + (1 - c)];
                wet[f * 2 + c] = in * 0.55f;
            }
        }
    for (size_t i = 0; i < s.samples.size(); ++i) s.samples[i] += 0.35f * wet[i];
    normalise(s, 0.6);
    return s;
}

}  // namespace

Sound synthesise(const std::string& name, double seconds) {
    if (name == "button.mp3") return button(seconds);
    if (name == "correct.mp3") return correct(seconds);
    if (name == "error.mp3") return error(seconds);
    if (name == "realword.mp3") return realWord(seconds);
    if (name == "hint.wav") return hint(seconds);
    if (name == "clear.wav") return clear(seconds);
    if (name == "background.mp3") return background(seconds);
    return {};
}

bool writeWav(const std::string& path, const Sound& sound) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(sound.samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(sound.channels));
    u32(kSampleRate);
    u32(kSampleRate * sound.channels * 2);
    u16(static_cast<uint16_t>(sound.channels * 2));
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float v : sound.samples) {
        const int16_t q = static_cast<int16_t>(std::lround(std::clamp(v, -1.f, 1.f) * 32767.0f));
        u16(static_cast<uint16_t>(q));
    }
    if (!out) std::fprintf(stderr, "assets: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace assets
