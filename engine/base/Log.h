#pragma once
// The engine's log: printf-style lines, delivered to every installed sink.
//
// A line is one formatted message without a trailing newline. With no sink installed the line goes
// to stderr. Sinks are called on the thread that logs (in practice the main thread).

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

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

/// A sink that drops every line while it lives: stderr stays silent (unless setLogEcho(true)) and
/// nothing is kept, so it costs no memory and may be hit from any thread. Sinks installed elsewhere,
/// such as a test's capture, still see every line. For tools that report problems their own way.
class QuietLog {
  public:
    QuietLog();
    ~QuietLog();
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

  private:
    int handle_ = 0;
};

/// `text` as it may stand between quotes in a log line: printable ASCII as it is, every other byte
/// and the backslash as "\xNN". When the result would be longer than `maxChars` characters, it is cut
/// before the byte that passes the limit (an escape is never split) and "..." follows.
std::string printable(std::string_view text, size_t maxChars = std::string_view::npos);

}  // namespace engine
