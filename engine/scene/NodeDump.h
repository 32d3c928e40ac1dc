#pragma once
// The node tree as JSON, for `--dump` and tests.
//
// Each node: {"type": getTypeName(), "tag": int, "name": str, "visible": bool, "opacity": int (own
// opacity), "x", "y": world position of the anchor point, "box": [x, y, w, h] world bounding box,
// "text": getDumpText(), "image": getDumpImage(), "children": [...] in visit order}. Coordinates are
// design points rounded to 0.01. Strings are escaped as JSON (invalid UTF-8 becomes U+FFFD).

#include <string>

namespace engine {

class Node;

/// The subtree under `root` as indented JSON; "null" for a null root.
std::string dumpNodeTree(const Node* root);

/// Escapes `text` as the body of a JSON string (without the quotes).
std::string jsonEscape(const std::string& text);

}  // namespace engine
