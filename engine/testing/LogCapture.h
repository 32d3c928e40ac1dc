#pragma once
// LogCapture: a test's view of the log. While it lives it keeps every line logged, in order, so a test
// can assert that bad input was reported once and clearly. Lines come from the thread that logs: keep
// the code under test on one thread while a capture looks at it.
//
//     engine::LogCapture logs;
//     files->getStringFromFile("missing.txt");
//     EXPECT_EQ(logs.count("FileUtils: file not found"), 1);

#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace engine {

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
