/*
 * Collects log lines through a sink that captures this, so the destructor must remove the sink
 * before lines_ goes away.
 */
#include "engine/testing/LogCapture.h"

namespace engine {

LogCapture::LogCapture() {
    handle_ = addLogSink([this](const std::string& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() {
    removeLogSink(handle_);
}

int LogCapture::count(const std::string& needle) const {
    int n = 0;
    for (const auto& l : lines_)
        if (l.find(needle) != std::string::npos) ++n;
    return n;
}

}  // namespace engine
