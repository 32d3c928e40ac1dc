/*
 * Serialises a node subtree to indented JSON in one depth-first walk that appends to a single
 * string. dumpNodeTree() owns that string and handles a null root; dumpNode() writes one object
 * and recurses into the children with the same string. Text passes through jsonEscape(), which
 * checks non-ASCII bytes with utf8SequenceLength(), and coordinates pass through number(). Nodes
 * are only read, so the children are ordered in a copy of the list.
 */
#include "engine/scene/NodeDump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/scene/Node.h"

namespace engine {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t utf8SequenceLength(const std::string& s, size_t i) {
    // `i` must be below s.size(); only the bytes after the first are bounds-checked here.
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07;
    } else {
        return 0;
    }
    // Rejects a sequence cut off by the end of the string before the loop can read past it.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80, for example, decodes to 0 with n = 2, below the minimum 0x80, so it is refused as
    // overlong.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Rounds before formatting so that tiny negatives collapse: -0.004 rounds to -0, which the zero
// test turns into plain 0. NaN and infinity have no JSON form and become "0".
std::string number(float v) {
    double r = std::round(static_cast<double>(v) * 100.0) / 100.0;
    if (r == 0) r = 0;  // no "-0"
    if (!std::isfinite(r)) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", r);
    std::string s = buf;
    // Trim trailing zeros and a trailing point: 12.50 → 12.5, 3.00 → 3.
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The zero loop stops at the point, so whole numbers keep their own zeros: 100.00 → 100. →
    // 100.
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

void dumpNode(const Node* node, int depth, std::string& out) {
    const std::string pad(static_cast<size_t>(depth) * 2, ' ');
    const std::string pad2 = pad + "  ";
    const AffineTransform toWorld = node->getNodeToWorldTransform();
    // A 100 × 50 node with anchor (0.5, 0.5) reports the world position of its local point (50,
    // 25), which need not equal getPosition().
    const Vec2 anchor = toWorld.apply(node->getAnchorPointInPoints());
    const Size cs = node->getContentSize();
    const Rect box = toWorld.apply(Rect{0, 0, cs.width, cs.height});

    out += pad + "{\n";
    out += pad2 + "\"type\": \"" + jsonEscape(node->getTypeName()) + "\",\n";
    out += pad2 + "\"tag\": " + std::to_string(node->getTag()) + ",\n";
    out += pad2 + "\"name\": \"" + jsonEscape(node->getName()) + "\",\n";
    // Hidden nodes are written too, along with their children, unlike in visit().
    out += pad2 + "\"visible\": " + (node->isVisible() ? "true" : "false") + ",\n";
    out += pad2 + "\"opacity\": " + std::to_string(node->getOpacity()) + ",\n";
    out += pad2 + "\"x\": " + number(anchor.x) + ",\n";
    out += pad2 + "\"y\": " + number(anchor.y) + ",\n";
    out += pad2 + "\"box\": [" + number(box.origin.x) + ", " + number(box.origin.y) + ", " +
           number(box.size.width) + ", " + number(box.size.height) + "],\n";
    out += pad2 + "\"text\": \"" + jsonEscape(node->getDumpText()) + "\",\n";
    out += pad2 + "\"image\": \"" + jsonEscape(node->getDumpImage()) + "\",\n";

    // Visit order without re-sorting the node's own list (the dump is const).
    std::vector<const Node*> kids(node->getChildren().begin(), node->getChildren().end());
    // std::sort is not stable, so equal z must be settled by order of arrival.
    std::sort(kids.begin(), kids.end(), [](const Node* a, const Node* b) {
        if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
        return a->getOrderOfArrival() < b->getOrderOfArrival();
    });
    if (kids.empty()) {
        out += pad2 + "\"children\": []\n";
    } else {
        out += pad2 + "\"children\": [\n";
        for (size_t i = 0; i < kids.size(); ++i) {
            // Two levels deeper: one for this object's keys, one for the array's elements.
            dumpNode(kids[i], depth + 2, out);
            out += i + 1 < kids.size() ? ",\n" : "\n";
        }
        out += pad2 + "]\n";
    }
    // No newline here, because the caller adds either a comma or the line end.
    out += pad + "}";
}

}  // namespace

std::string jsonEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The loop header does not advance `i`; each branch must do so itself before continuing.
    for (size_t i = 0; i < text.size();) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the
        // control-character test below without this cast.
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                ++i;
                continue;
            case '\\':
                out += "\\\\";
                ++i;
                continue;
            case '\n':
                out += "\\n";
                ++i;
                continue;
            case '\r':
                out += "\\r";
                ++i;
                continue;
            case '\t':
                out += "\\t";
                ++i;
                continue;
            case '\b':
                out += "\\b";
                ++i;
                continue;
            case '\f':
                out += "\\f";
                ++i;
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            ++i;
            continue;
        }
        const size_t n = utf8SequenceLength(text, i);
        if (n == 0) {
            // Skips just one byte, so decoding resumes at the next: E2 82 followed by "A" gives
            // two replacements, then "A".
            out += "\\ufffd";
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

std::string dumpNodeTree(const Node* root) {
    if (!root) return "null\n";
    std::string out;
    dumpNode(root, 0, out);
    out += "\n";
    return out;
}

}  // namespace engine
