#pragma once
// The engine's log: printf-style lines, delivered to every installed sink.
//
// A line is one formatted message without a trailing newline. With no sink installed the line goes
// to stderr. Sinks are called on the thread that logs (in practice the main thread).

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

namespace engine {

using LogSink = std::function<void(const std::string& line)>;

/// Formats like printf and hands the line to every sink (stderr when there is none).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logv(const char* format, va_list args);

/// Installs a sink; returns a handle for removeLogSink. While any sink is installed, stderr is silent
/// unless setLogEcho(true).
int addLogSink(LogSink sink);
void removeLogSink(int handle);

/// Also write every line to stderr while sinks are installed (default: false).
void setLogEcho(bool echo);

/// Test helper: captures every line logged while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    /// Number of captured lines containing `needle`.
    int count(const std::string& needle) const;
    bool contains(const std::string& needle) const { return count(needle) > 0; }
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    int handle_ = 0;
};

}  // namespace engine
