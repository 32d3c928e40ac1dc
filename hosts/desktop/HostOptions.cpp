/*
 * Turns the argument list into a HostOptions value, stopping at the first error. The main loop
 * matches one option at a time and uses small parsers that accept a text only as a whole. Number,
 * size and date parsers just return false; the loop words the message, so it can name the option.
 */
#include "hosts/desktop/HostOptions.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace glyphmaze::host {
namespace {

template <class T>
bool parseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars stops at the first character it cannot use, so the end must be compared too:
    // "12ab" would otherwise pass as 12. Leading spaces and a plus sign are refused, as is a
    // number too large for T.
    return ec == std::errc() && p == s.data() + s.size();
}

bool parseSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    // "720x1280" splits at the first x into 720 and 1280. In "720x1280x2" the second part is
    // "1280x2", which fails as a number.
    if (!parseNumber(s.substr(0, x), w) || !parseNumber(s.substr(x + 1), h)) return false;
    return w >= 16 && h >= 16 && w <= 8192 && h <= 8192;
}

bool parseDate(const std::string& s, CalendarDate& d) {
    // The fixed length requires leading zeros: "2024-3-05" has nine characters and is refused. It
    // also keeps the substr calls below within the string.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    if (!parseNumber(s.substr(0, 4), d.year) || !parseNumber(s.substr(5, 2), d.month) ||
        !parseNumber(s.substr(8, 2), d.day))
        return false;
    // The shape alone is not enough: "2023-02-29" parses but is no real day.
    return isValidDate(d);
}

}  // namespace

bool isValidDate(const CalendarDate& d) {
    if (d.year < 1900 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap years only when divisible by 400: February has 29 days in 2000 but 28
    // in 1900.
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    int days = kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
    return d.day <= days;
}

const char* hostUsage() {
    return "usage: glyphmaze [--headless] [--size WxH] [--resources DIR] [--data-dir DIR] [--seed N]\n"
           "                 [--today YYYY-MM-DD] [--script FILE] [--autoplay N] [--monkey N] [--frames N]\n"
           "                 [--draw needed|all] [--shot FILE] [--dump FILE]\n";
}

bool parseHostOptions(int argc, const char* const* argv, HostOptions& out, std::string& error) {
    // Starts from the defaults, so nothing from an earlier use of `out` survives.
    out = HostOptions{};
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        // Takes the next argument and moves `i` past it, so the loop does not read the value as an
        // option.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = "option " + opt + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        auto bad = [&](const std::string& v) {
            error = "bad value for " + opt + ": '" + v + "'";
            return false;
        };
        std::string v;
        if (opt == "--headless") {
            out.headless = true;
        } else if (opt == "--help" || opt == "-h") {
            // Parsing goes on after this, so a bad option later in the line still makes the call
            // fail.
            out.help = true;
        } else if (opt == "--size") {
            if (!value(v)) return false;
            if (!parseSize(v, out.width, out.height)) return bad(v);
            out.sizeGiven = true;
        } else if (opt == "--resources") {
            if (!value(out.resources)) return false;
            // An empty folder means the default in HostOptions, so an empty argument is refused
            // rather than quietly treated as if the option were absent.
            if (out.resources.empty()) return bad(out.resources);
        } else if (opt == "--data-dir") {
            if (!value(out.dataDir)) return false;
            if (out.dataDir.empty()) return bad(out.dataDir);
        } else if (opt == "--seed") {
            uint64_t s = 0;
            if (!value(v)) return false;
            if (!parseNumber(v, s)) return bad(v);
            out.seed = s;
        } else if (opt == "--today") {
            CalendarDate d;
            if (!value(v)) return false;
            if (!parseDate(v, d)) return bad(v);
            out.today = d;
        } else if (opt == "--script") {
            if (!value(out.script)) return false;
        } else if (opt == "--autoplay" || opt == "--monkey" || opt == "--frames") {
            int n = 0;
            if (!value(v)) return false;
            // Negative counts are refused because -1 is the stored mark for "not given"; 0 is
            // accepted and stays distinct from it.
            if (!parseNumber(v, n) || n < 0) return bad(v);
            (opt == "--autoplay" ? out.autoplay : opt == "--monkey" ? out.monkey : out.frames) = n;
        } else if (opt == "--draw") {
            if (!value(v)) return false;
            if (v == "all")
                out.drawAll = true;
            else if (v == "needed")
                out.drawAll = false;
            else
                return bad(v);
        } else if (opt == "--shot") {
            if (!value(out.shot)) return false;
        } else if (opt == "--dump") {
            if (!value(out.dump)) return false;
        } else {
            error = "unknown option '" + opt + "'";
            return false;
        }
    }
    return true;
}

}  // namespace glyphmaze::host
