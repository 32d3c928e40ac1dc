#pragma once
// The `glyphmaze` command line:
//
//   glyphmaze [--headless] [--size WxH] [--resources DIR] [--data-dir DIR] [--seed N] [--today YYYY-MM-DD]
//             [--script FILE] [--autoplay N] [--monkey N] [--frames N] [--draw needed|all] [--shot FILE]
//             [--dump FILE]
//
// Parsing only; the host acts on the result. A bad option yields false and a message that names it.

#include <cstdint>
#include <optional>
#include <string>

namespace glyphmaze::host {

struct CalendarDate {
    int year = 0, month = 0, day = 0;  ///< month 1–12, day 1–31
};

struct HostOptions {
    bool headless = false;
    int width = 720, height = 1280;  ///< frame size in pixels
    bool sizeGiven = false;
    std::string resources;  ///< empty: the folder beside the executable
    std::string dataDir;    ///< empty: $XDG_DATA_HOME/glyphmaze
    std::optional<uint64_t> seed;
    std::optional<CalendarDate> today;
    std::string script;
    int autoplay = -1;  ///< levels to play, -1: off
    int monkey = -1;    ///< random events, -1: off
    int frames = -1;    ///< stop after this many frames of the whole run, -1: no limit
    bool drawAll = false;
    std::string shot;
    std::string dump;
    bool help = false;
};

/// Parses argv[1..argc). On failure returns false and sets `error` to a one-line message naming the
/// offending option or value.
bool parseHostOptions(int argc, const char* const* argv, HostOptions& out, std::string& error);

/// True for a real calendar date (Gregorian leap years, years 1900–9999).
bool isValidDate(const CalendarDate& d);

/// The usage text printed for --help and after an error.
const char* hostUsage();

}  // namespace glyphmaze::host
