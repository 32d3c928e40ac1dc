#pragma once
// PlistXml: the XML property-list reader of the browser build, which has no XML library. A small XML
// parser of our own (elements, attributes, text, entities and character references, CDATA, comments,
// processing instructions, a skipped DOCTYPE) under the same reading rules as PlistParser (see
// PlistParser.h): the same elements, the same root rules, and the same errors fail the whole parse.
//
// Text handling follows the desktop reader: line ends are normalised to "\n", whitespace-only text is
// kept only where it is an element's sole content, unknown entities are left as written. Nesting is
// read without recursion, so a hostile file cannot exhaust the stack.

#include <cstddef>
#include <string>

#include "engine/base/Value.h"

namespace engine::web {

/// Parses `size` bytes at `data` as a property list: true with `root` set, or false with `root` null
/// and `error` (when given) naming the first problem and its byte offset.
bool parsePlistXml(const char* data, size_t size, Value& root, std::string* error = nullptr);

}  // namespace engine::web
