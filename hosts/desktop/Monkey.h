#pragma once
// The monkey: seeded random touches, drags, Back presses and waits across every screen, checking after
// each event that the store keeps its invariants ("level" never decreases, stars stay within 0–3,
// gold moves only by amounts the rules allow).

#include <cstdint>
#include <string>

namespace glyphmaze::host {

class HeadlessDriver;

struct MonkeyReport {
    int events = 0;
    int violations = 0;
    std::string firstViolation;
};

/// Runs `events` random events from `seed`. Back is not pressed on the home screen (it would end the
/// game); everything else is fair.
MonkeyReport runMonkey(HeadlessDriver& driver, int events, uint64_t seed);

}  // namespace glyphmaze::host
