/*
 * Formats each message once, then delivers the finished line to a snapshot of the installed sinks.
 * The sink list, the handle counter and the echo flag live in one shared state behind a mutex.
 * Formatting and delivery happen outside that lock, so a slow sink does not hold up changes to the
 * list.
 */
#include "engine/base/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, LogSink>> sinks;
    int nextHandle = 1;
    bool echo = false;
};

LogState& state() {
    // Built on first use, so logging also works from other static initialisers.
    static LogState s;
    return s;
}

}  // namespace

void logv(const char* format, va_list args) {
    char stackBuf[1024];
    va_list copy;
    // vsnprintf uses up the va_list it is given, and a long line needs a second pass with args.
    va_copy(copy, args);
    int n = std::vsnprintf(stackBuf, sizeof stackBuf, format, copy);
    va_end(copy);
    std::string line;
    if (n < 0) {
        line = format;
    } else if (static_cast<size_t>(n) < sizeof stackBuf) {
        line.assign(stackBuf, static_cast<size_t>(n));
    } else {
        // The extra byte holds the terminator and is dropped again below: n = 1024 misses the
        // stack buffer by one and needs 1025.
        line.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        line.resize(static_cast<size_t>(n));
    }
    while (!line.empty() && line.back() == '\n') line.pop_back();

    auto& s = state();
    std::vector<LogSink> sinks;
    bool echo;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Sinks are copied because the mutex is not recursive: a sink that logs or removes itself
        // would otherwise deadlock.
        for (auto& [h, sink] : s.sinks) sinks.push_back(sink);
        echo = s.echo;
    }
    if (sinks.empty() || echo) std::fprintf(stderr, "%s\n", line.c_str());
    for (auto& sink : sinks) sink(line);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logv(format, args);
    va_end(args);
}

int addLogSink(LogSink sink) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int h = s.nextHandle++;
    s.sinks.emplace_back(h, std::move(sink));
    return h;
}

void removeLogSink(int handle) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::erase_if(s.sinks, [handle](const auto& p) { return p.first == handle; });
}

void setLogEcho(bool echo) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.echo = echo;
}

QuietLog::QuietLog() : handle_(addLogSink([](const std::string&) {})) {}

QuietLog::~QuietLog() {
    removeLogSink(handle_);
}

std::string printable(std::string_view text, size_t maxChars) {
    std::string out;
    out.reserve(std::min(text.size(), maxChars));
    for (unsigned char c : text) {
        const bool plain = c >= 0x20 && c < 0x7f && c != '\\';
        // With maxChars 5, "ab" and a newline give "ab...", since the four-character escape would
        // make 6. The dots come on top of the limit.
        if (out.size() + (plain ? 1 : 4) > maxChars) return out + "...";
        if (plain) {
            out += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace engine
