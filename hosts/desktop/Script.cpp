/*
 * Turns script text into a list of commands, line by line. parseScript cuts off the comment, lets
 * the first word choose a branch, and that branch fills one ScriptCommand through the small
 * readers above. Most faults are gathered in one flag and reported at the bottom of the loop; NUL
 * bytes and over-long times return early with their own messages. The first bad line ends the
 * parse, and the commands before it stay in the output.
 */
#include "hosts/desktop/Script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>

namespace glyphmaze::host {
namespace {

// Takes whole tokens, so "12x" is refused instead of being read as 12. On failure, dst already
// holds the values before the bad token.
bool readFloats(std::istringstream& in, float* dst, int count) {
    for (int i = 0; i < count; ++i) {
        std::string tok;
        if (!(in >> tok)) return false;
        char* end = nullptr;
        // strtod accepts "nan" as well. The range test is a negated <=, which is true for NaN, so
        // NaN is refused along with infinity.
        double v = std::strtod(tok.c_str(), &end);
        // Beyond the float range the value would become infinite (or undefined) once narrowed.
        if (end == tok.c_str() || *end != '\0' || !(std::fabs(v) <= std::numeric_limits<float>::max()))
            return false;
        dst[i] = static_cast<float>(v);
    }
    return true;
}

// NONE means the name is unknown. "back" is not listed here because parseScript gives it a kind of
// its own.
engine::KeyCode keyNamed(const std::string& name) {
    if (name == "enter") return engine::KeyCode::ENTER;
    if (name == "backspace") return engine::KeyCode::BACKSPACE;
    if (name == "tab") return engine::KeyCode::TAB;
    if (name == "escape") return engine::KeyCode::ESCAPE;
    return engine::KeyCode::NONE;
}

// The c < 128 test keeps out accented letters that a locale may count as alphabetic.
bool lettersOnly(const std::string& word) {
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isalpha(c) && c < 128; });
}

// Consumes the token it finds, so after a false result the stream can no longer supply it.
bool atEnd(std::istringstream& in) {
    std::string rest;
    return !(in >> rest);
}

// Returns false whatever the input, so the caller can set the message and leave in one statement.
bool beyond(int lineNo, const std::string& raw, const char* what, float limit, std::string& error) {
    error = "script line " + std::to_string(lineNo) + ": '" + raw + "' is longer than a " + what +
            " may last (" + std::to_string(static_cast<int>(limit)) + " s)";
    return false;
}

}  // namespace

bool parseScript(const std::string& text, std::vector<ScriptCommand>& out, std::string& error) {
    out.clear();
    std::istringstream lines(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(lines, raw)) {
        ++lineNo;
        // Must come before the numbers are read: strtod stops at a NUL, and readFloats would take
        // that for the end of the token.
        if (raw.find('\0') != std::string::npos) {
            error = "script line " + std::to_string(lineNo) + ": a NUL byte inside the line";
            return false;
        }
        // Without a '#', find gives npos and substr keeps the whole line. The cut applies
        // anywhere, so a file name cannot contain '#'.
        std::string line = raw.substr(0, raw.find('#'));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string word;
        // Blank and comment-only lines add no command but are still counted in lineNo.
        if (!(in >> word)) continue;

        ScriptCommand c;
        c.line = lineNo;
        bool ok = true;
        using K = ScriptCommand::Kind;
        if (word == "wait") {
            c.kind = K::Wait;
            ok = readFloats(in, c.args, 1) && c.args[0] >= 0 && atEnd(in);
            if (ok && c.args[0] > kMaxWaitSeconds) return beyond(lineNo, raw, "wait", kMaxWaitSeconds, error);
        } else if (word == "tap" || word == "down" || word == "move" || word == "up") {
            c.kind = word == "tap" ? K::Tap : word == "down" ? K::Down : word == "move" ? K::Move : K::Up;
            ok = readFloats(in, c.args, 2) && atEnd(in);
        } else if (word == "drag") {
            c.kind = K::Drag;
            // Set before reading, so it stands unless a fifth number replaces it.
            c.args[4] = 0.3f;
            ok = readFloats(in, c.args, 4);
            if (ok && !atEnd(in)) {
                // An optional duration: re-read the stream from the fifth token.
                std::istringstream again(line);
                std::string skip;
                // atEnd has already taken the duration out of `in`. For "drag 1 2 3 4 0.5" this
                // skips "drag" and the four coordinates, leaving 0.5 to be read.
                for (int i = 0; i < 5; ++i) again >> skip;
                ok = readFloats(again, &c.args[4], 1) && c.args[4] >= 0 && atEnd(again);
                if (ok && c.args[4] > kMaxDragSeconds)
                    return beyond(lineNo, raw, "drag", kMaxDragSeconds, error);
            }
        } else if (word == "key") {
            std::string name;
            ok = (in >> name) && atEnd(in);
            c.kind = name == "back" ? K::KeyBack : K::Key;
            c.key = keyNamed(name);
            // keyNamed gives NONE for "back", so that kind is exempt from the check.
            ok = ok && (c.kind == K::KeyBack || c.key != engine::KeyCode::NONE);
        } else if (word == "type") {
            c.kind = K::Type;
            ok = (in >> c.file) && atEnd(in) && lettersOnly(c.file);
        } else if (word == "solve") {
            c.kind = K::Solve;
            ok = atEnd(in);
        } else if (word == "shot" || word == "dump" || word == "press") {
            c.kind = word == "shot" ? K::Shot : word == "dump" ? K::Dump : K::Press;
            // The name is a single token, so one with a space in it fails atEnd.
            ok = static_cast<bool>(in >> c.file) && atEnd(in);
        } else {
            ok = false;
        }
        if (!ok) {
            error = "script line " + std::to_string(lineNo) + ": cannot read '" + raw + "'";
            return false;
        }
        out.push_back(c);
    }
    return true;
}

}  // namespace glyphmaze::host
