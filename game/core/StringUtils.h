#pragma once
// StringUtils: text helpers the screens share.

#include <string>

class StringUtils {
  public:
    /// `text` when it is shorter than `n` bytes, else its first `n` bytes, moved back to the start of a
    /// UTF-8 character so that no character is cut in half. "" for n <= 0.
    static std::string cutToBytes(const std::string& text, int n);
};
