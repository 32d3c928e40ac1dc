#pragma once
// Profile: one player's card in match-player mode. A plain value, always passed and stored by copy.

#include <string>

struct Profile {
    std::string name;   ///< display name; cards show its first 8 characters
    int exp = 0;        ///< current value of the progress bar
    int win = 0;        ///< matches won ("Win: %d")
    int lost = 0;       ///< matches lost ("Lost: %d")
    int maxExp = 1000;  ///< full value of the progress bar; never 0

    bool operator==(const Profile&) const = default;
};
