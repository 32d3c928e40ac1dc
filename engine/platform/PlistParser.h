#pragma once
// PlistParser: XML property lists into Values.
//
// Elements and what they become:
//   <dict>   ValueMap (<key> followed by one value element; a repeated key keeps the last value)
//   <array>  ValueVector
//   <string> STRING (text as written, entities and character references decoded, CDATA kept)
//   <integer> INTEGER (64-bit decimal; an out-of-range or non-numeric text is an error)
//   <real>   DOUBLE
//   <true/>, <false/> BOOLEAN
//   <date>   STRING, the ISO 8601 text unchanged
//   <data>   STRING holding the Base64-decoded bytes
// The root is the single child of <plist>, or a bare <dict>/<array>. Comments, processing
// instructions and the DOCTYPE are skipped; entities declared in a DOCTYPE are not expanded. Any
// error (malformed XML, unknown element, a key without a value, bad Base64, nesting deeper than
// kMaxDepth) fails the whole parse: callers get nothing rather than a half-read list.

#include <cstddef>
#include <string>

#include "engine/base/Value.h"

namespace engine {

class PlistParser {
  public:
    /// Containers nested deeper than this are refused (keeps hostile files from exhausting the stack).
    static constexpr int kMaxDepth = 256;

    /// Parses `size` bytes at `data`. On success `root` holds the root value and the result is true;
    /// on failure `root` is null and `error` (when given) describes the first problem found.
    static bool parse(const char* data, size_t size, Value& root, std::string* error = nullptr);
};

}  // namespace engine
