/*
 * Turns property-list XML into a Value tree in two passes. XmlParser walks the bytes once and
 * builds a flat node list, tracking open elements on its own stack; Reader then starts at the
 * document element, or at the one child of a plist element, and converts nodes by their element
 * names. Reader only borrows the node list, so the parser must outlive it. Each pass keeps the
 * first error it meets, and the caller's root is filled only after the whole value has been read.
 */
#include "engine/platform/web/PlistXml.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/Base64.h"

namespace engine::web {
namespace {

// XML's four whitespace characters and no others; isspace() would depend on the locale and also
// take form feed and vertical tab.
bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isBlank(const std::string& s) {
    for (char c : s)
        if (!isXmlSpace(c)) return false;
    return true;
}

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isXmlSpace(s[b])) ++b;
    while (e > b && isXmlSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Bytes from 0x80 up pass, so UTF-8 names work without being decoded. The parameter must be
// unsigned: where plain char is signed, those bytes would be negative and fail the last test.
bool isNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Expects a code point up to 0x10ffff that is not a surrogate; decodeEntities() checks both.
// Example: 0xe9 takes the two-byte branch, giving 0xc0 | 3 = 0xc3 and 0x80 | 0x29 = 0xa9.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// The document as a flat list of nodes linked by index, so nothing recurses over its depth.
struct Node {
    enum class Kind { Element, Text, CData };
    Kind kind = Kind::Element;
    std::string name;  // elements
    std::string text;  // text and CDATA, decoded
    // Indices into the node list, -1 for none. Pointers would go stale when the vector grows;
    // lastChild lets add() append without walking the siblings.
    int firstChild = -1, lastChild = -1, next = -1;
    size_t offset = 0;
};

// The input is not copied, so it must stay alive during parse(); the nodes own their strings and
// do not point into it.
class XmlParser {
  public:
    XmlParser(const char* data, size_t size) : s_(data), n_(size) {}

    std::vector<Node> nodes;
    std::string error;

    // Index of the document element, or -1 with `error` set (or none found: error empty).
    int parse() {
        // Skips a UTF-8 byte order mark. Offsets in errors still count it, as they are measured
        // from the start of the input.
        if (n_ >= 3 && std::memcmp(s_, "\xEF\xBB\xBF", 3) == 0) p_ = 3;
        int root = -1;
        std::vector<int> open;  // elements whose end tag is still to come
        while (p_ < n_) {
            if (open.empty()) {
                if (s_[p_] != '<') {
                    ++p_;  // text outside the root is not part of the list
                    continue;
                }
            } else if (s_[p_] != '<') {
                if (!text(open.back())) return -1;
                continue;
            }
            size_t at = p_;
            // The order of these tests matters: comments and CDATA sections also begin with the
            // two characters of a markup declaration, so the general test for that must come after
            // them.
            if (starts("<?")) {
                if (!skipPast("?>", "unterminated processing instruction")) return -1;
            } else if (starts("<!--")) {
                if (!skipPast("-->", "unterminated comment")) return -1;
            } else if (starts("<![CDATA[")) {
                if (open.empty()) return fail(at, "CDATA outside the root element");
                p_ += 9;
                const char* end = find("]]>");
                if (!end) return fail(at, "unterminated CDATA section");
                int c = add(open.back(), Node::Kind::CData, at);
                // Only line ends are changed here. Entities are not decoded in CDATA, so &lt;
                // stays four characters.
                nodes[c].text = normalisedEol(s_ + p_, static_cast<size_t>(end - (s_ + p_)));
                p_ = static_cast<size_t>(end - s_) + 3;
            } else if (starts("<!")) {
                if (!open.empty()) return fail(at, "markup declaration inside an element");
                if (!skipDoctype()) return -1;
            } else if (starts("</")) {
                if (open.empty()) return fail(at, "end tag without a start tag");
                p_ += 2;
                std::string name = readName();
                while (p_ < n_ && isXmlSpace(s_[p_])) ++p_;
                // The name is compared with the innermost open element, so closing an outer
                // element before its child fails here.
                if (name != nodes[open.back()].name || p_ >= n_ || s_[p_] != '>')
                    return fail(at, "start-end tags mismatch");
                ++p_;
                open.pop_back();
            } else {
                ++p_;
                if (p_ >= n_ || !isNameStart(static_cast<unsigned char>(s_[p_])))
                    return fail(at, "unrecognised tag");
                int e = add(open.empty() ? -1 : open.back(), Node::Kind::Element, at);
                nodes[e].name = readName();
                bool selfClosed = false;
                if (!attributes(selfClosed)) return -1;
                // The first top-level element becomes the root. Later ones must still be well
                // formed, but nothing links to them, so Reader does not reach them.
                if (root < 0 && open.empty()) root = e;
                // A self-closed element has no end tag to wait for; pushing it would make the next
                // end tag mismatch.
                if (!selfClosed) open.push_back(e);
            }
        }
        if (!open.empty()) return fail(n_, "start-end tags mismatch");
        if (root < 0 && error.empty()) error = "no document element";
        return root;
    }

  private:
    // Returns -1 so that parse() can pass it straight on; the bool methods write fail(...) >= 0,
    // which is false. Only the first message is kept, as it is nearest to the cause.
    int fail(size_t at, const char* what) {
        if (error.empty()) error = std::string(what) + " at byte " + std::to_string(at);
        return -1;
    }

    bool starts(const char* lit) const {
        size_t len = std::strlen(lit);
        // p_ does not pass n_, so the subtraction cannot wrap, and a literal longer than the
        // remaining input simply does not match.
        return n_ - p_ >= len && std::memcmp(s_ + p_, lit, len) == 0;
    }

    const char* find(const char* lit) const {
        size_t len = std::strlen(lit);
        for (size_t i = p_; i + len <= n_; ++i)
            if (std::memcmp(s_ + i, lit, len) == 0) return s_ + i;
        return nullptr;
    }

    bool skipPast(const char* lit, const char* what) {
        size_t at = p_;
        const char* end = find(lit);
        if (!end) return fail(at, what) >= 0;
        p_ = static_cast<size_t>(end - s_) + std::strlen(lit);
        return true;
    }

    // <!DOCTYPE ...> with an optional internal subset in brackets; nothing in it is used.
    bool skipDoctype() {
        size_t at = p_;
        // A closing angle bracket ends the declaration only outside quotes and square brackets, so
        // one inside a quoted value or an internal subset is passed over. Entities declared in
        // there are not recorded, so references to them stay in the text as written.
        int brackets = 0;
        char quote = 0;
        for (p_ += 2; p_ < n_; ++p_) {
            char c = s_[p_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                ++p_;
                return true;
            }
        }
        return fail(at, "unterminated document type declaration") >= 0;
    }

    std::string readName() {
        // The result may be empty. Start tags and attributes check the first character beforehand;
        // for an end tag the comparison with the open element's name catches it.
        size_t b = p_;
        while (p_ < n_ && isNameChar(static_cast<unsigned char>(s_[p_]))) ++p_;
        return std::string(s_ + b, p_ - b);
    }

    int add(int parent, Node::Kind kind, size_t at) {
        Node node;
        node.kind = kind;
        node.offset = at;
        // May move the whole list, so references to nodes taken before a call to add() are invalid
        // afterwards; callers keep the returned index.
        nodes.push_back(std::move(node));
        int id = static_cast<int>(nodes.size()) - 1;
        if (parent >= 0) {
            if (nodes[parent].lastChild >= 0)
                nodes[nodes[parent].lastChild].next = id;
            else
                nodes[parent].firstChild = id;
            nodes[parent].lastChild = id;
        }
        return id;
    }

    // Attributes are read for well-formedness only; a property list has none that matter.
    bool attributes(bool& selfClosed) {
        for (;;) {
            size_t at = p_;
            while (p_ < n_ && isXmlSpace(s_[p_])) ++p_;
            if (p_ >= n_) return fail(at, "unterminated start tag") >= 0;
            if (s_[p_] == '>') {
                ++p_;
                return true;
            }
            if (s_[p_] == '/') {
                if (p_ + 1 >= n_ || s_[p_ + 1] != '>') return fail(p_, "bad start tag") >= 0;
                p_ += 2;
                selfClosed = true;
                return true;
            }
            // When p_ has not moved, no whitespace came before this character, so two attributes
            // run together, as in a="1"b="2", are refused at b.
            if (p_ == at || !isNameStart(static_cast<unsigned char>(s_[p_])))
                return fail(p_, "bad attribute") >= 0;
            readName();
            while (p_ < n_ && isXmlSpace(s_[p_])) ++p_;
            if (p_ >= n_ || s_[p_] != '=') return fail(p_, "attribute without a value") >= 0;
            ++p_;
            while (p_ < n_ && isXmlSpace(s_[p_])) ++p_;
            if (p_ >= n_ || (s_[p_] != '"' && s_[p_] != '\''))
                return fail(p_, "attribute value not quoted") >= 0;
            char q = s_[p_++];
            while (p_ < n_ && s_[p_] != q) {
                // XML forbids this character in attribute values. Stopping here also keeps a
                // missing quote from swallowing the tags that follow.
                if (s_[p_] == '<') return fail(p_, "'<' in an attribute value") >= 0;
                ++p_;
            }
            if (p_ >= n_) return fail(at, "unterminated attribute value") >= 0;
            ++p_;
        }
    }

    // Turns CR LF and a lone CR into LF, so "a\r\nb\rc" becomes "a\nb\nc". text() calls it before
    // decoding entities, so a carriage return written as &#13; is kept.
    static std::string normalisedEol(const char* b, size_t len) {
        std::string out;
        out.reserve(len);
        for (size_t i = 0; i < len; ++i) {
            if (b[i] == '\r') {
                out += '\n';
                if (i + 1 < len && b[i + 1] == '\n') ++i;
            } else {
                out += b[i];
            }
        }
        return out;
    }

    // Character data up to the next '<', entities decoded. Whitespace alone is kept only when it is
    // the element's whole content (the next thing is the element's end tag and nothing came before).
    bool text(int parent) {
        size_t at = p_;
        size_t b = p_;
        while (p_ < n_ && s_[p_] != '<') ++p_;
        std::string raw = normalisedEol(s_ + b, p_ - b);
        if (isBlank(raw)) {
            // Two spaces as the whole content of a string element are kept, while indentation
            // between the children of a dict is dropped. The blank test sees the raw text, so a
            // space written as &#32; counts as content.
            bool sole = nodes[parent].firstChild < 0 && starts("</");
            if (!sole) return true;
        }
        int t = add(parent, Node::Kind::Text, at);
        nodes[t].text = decodeEntities(raw);
        return true;
    }

    static std::string decodeEntities(const std::string& raw) {
        std::string out;
        out.reserve(raw.size());
        for (size_t i = 0; i < raw.size();) {
            if (raw[i] != '&') {
                out += raw[i++];
                continue;
            }
            size_t semi = raw.find(';', i);
            // An ampersand with no semicolon within 12 characters is taken as plain text. The
            // longest usual form, &#x10FFFF;, has its semicolon 9 characters on and fits.
            if (semi == std::string::npos || semi - i > 12) {
                out += raw[i++];
                continue;
            }
            std::string name = raw.substr(i + 1, semi - i - 1);
            const char* named = name == "lt"     ? "<"
                                : name == "gt"   ? ">"
                                : name == "amp"  ? "&"
                                : name == "quot" ? "\""
                                : name == "apos" ? "'"
                                                 : nullptr;
            // The scan goes on after the semicolon, so decoded output is not decoded again:
            // &amp;lt; gives &lt; and stops there.
            if (named) {
                out += named;
                i = semi + 1;
                continue;
            }
            if (name.size() >= 2 && name[0] == '#') {
                // Only a lowercase x marks hexadecimal: &#x41; gives digits "41" in base 16, which
                // is 65, the letter A. With a capital X the digits fail to parse and the text
                // stays as written.
                bool hex = name[1] == 'x';
                std::string digits = name.substr(hex ? 2 : 1);
                char* end = nullptr;
                unsigned long cp = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
                // The number must use all the digits. Zero and surrogates are refused, and a value
                // too large for strtoul() comes back as its maximum, which is above the limit.
                if (!digits.empty() && end && *end == '\0' && cp > 0 && cp <= 0x10ffff &&
                    !(cp >= 0xd800 && cp <= 0xdfff)) {
                    appendUtf8(out, static_cast<uint32_t>(cp));
                    i = semi + 1;
                    continue;
                }
            }
            out += raw[i++];  // not an entity we know: kept as written
        }
        return out;
    }

    const char* s_;
    size_t n_;
    size_t p_ = 0;
};

// Reader recurses once per nested dict or array, unlike XmlParser, so this bounds its use of the
// call stack. Counting starts at 0, so 256 nested containers pass and the next one inside is
// refused.
constexpr int kMaxDepth = 256;

class Reader {
  public:
    Reader(const std::vector<Node>& nodes, std::string* error) : nodes_(nodes), error_(error) {}

    bool fail(int at, const std::string& what) {
        // Writes only into an empty string, so the innermost failure is the one reported;
        // parsePlistXml() must therefore clear the caller's string first. A null error pointer is
        // allowed.
        if (error_ && error_->empty()) {
            *error_ = what;
            if (at >= 0) *error_ += " (at byte " + std::to_string(nodes_[at].offset) + ")";
        }
        return false;
    }

    // Joins text and CDATA children in document order, so "ab" followed by a CDATA section "cd"
    // gives "abcd". No children gives an empty string.
    bool leafText(int node, std::string& out) {
        out.clear();
        for (int c = nodes_[node].firstChild; c >= 0; c = nodes_[c].next) {
            if (nodes_[c].kind != Node::Kind::Element) {
                out += nodes_[c].text;
            } else {
                return fail(c, "unexpected <" + nodes_[c].name + "> inside <" + nodes_[node].name + ">");
            }
        }
        return true;
    }

    // Appends to `out` without clearing it, so callers pass an empty vector. Blank text between
    // elements is skipped; other text is an error.
    bool elementChildren(int node, std::vector<int>& out) {
        for (int c = nodes_[node].firstChild; c >= 0; c = nodes_[c].next) {
            if (nodes_[c].kind == Node::Kind::Element) {
                out.push_back(c);
            } else if (!isBlank(nodes_[c].text)) {
                return fail(c, "stray text inside <" + nodes_[node].name + ">");
            }
        }
        return true;
    }

    // `out` is assigned only on success. `depth` counts the containers around this node; the
    // simple types ignore it.
    bool value(int node, Value& out, int depth) {
        const std::string& name = nodes_[node].name;
        if (name == "dict") return dict(node, out, depth);
        if (name == "array") return array(node, out, depth);
        std::string text;
        if (name == "true" || name == "false") {
            if (!leafText(node, text)) return false;
            // Whitespace is tolerated between a start and end tag, but real text is an error, so a
            // value spelled out inside the element is not silently ignored.
            if (!trimmed(text).empty()) return fail(node, "text inside <" + name + "/>");
            out = Value(name[0] == 't');
            return true;
        }
        if (!leafText(node, text)) return false;
        // The text is kept untrimmed, and a date stays the string it was written as, with no check
        // of its form.
        if (name == "string" || name == "date") {
            out = Value(std::move(text));
            return true;
        }
        if (name == "integer") {
            std::string t = trimmed(text);
            char* end = nullptr;
            // strtoll() sets errno only on failure, so an old ERANGE would otherwise reject a good
            // number. With it, 9223372036854775808 is refused and not clamped to the largest
            // int64_t.
            errno = 0;
            long long v = std::strtoll(t.c_str(), &end, 10);
            // The empty test is needed because strtoll() stops at once on "", where *end is
            // already the terminator, and would pass as 0. Base 10 makes "0x10" stop at the x and
            // fail.
            if (t.empty() || *end != '\0' || errno == ERANGE) return fail(node, "bad integer \"" + t + "\"");
            out = Value(static_cast<int64_t>(v));
            return true;
        }
        if (name == "real") {
            std::string t = trimmed(text);
            char* end = nullptr;
            double v = std::strtod(t.c_str(), &end);
            if (t.empty() || *end != '\0') return fail(node, "bad real \"" + t + "\"");
            out = Value(v);
            return true;
        }
        if (name == "data") {
            std::string bytes;
            if (!base64::decode(text, bytes)) return fail(node, "bad Base64 in <data>");
            // Decoded bytes are stored through the same string type as text, so the resulting
            // Value does not show that it came from a data element.
            out = Value(std::move(bytes));
            return true;
        }
        return fail(node, "unknown element <" + name + ">");
    }

    bool dict(int node, Value& out, int depth) {
        if (depth >= kMaxDepth) return fail(node, "nesting too deep");
        std::vector<int> kids;
        if (!elementChildren(node, kids)) return false;
        ValueMap map;
        // Children are taken in pairs, a key at an even position and its value after it. Blank
        // text was already dropped, so indentation cannot shift the pairs.
        for (size_t i = 0; i < kids.size(); i += 2) {
            if (nodes_[kids[i]].name != "key")
                return fail(kids[i], "<" + nodes_[kids[i]].name + "> where a <key> was expected");
            if (i + 1 >= kids.size()) return fail(kids[i], "<key> without a value");
            std::string key;
            if (!leafText(kids[i], key)) return false;
            Value v;
            if (!value(kids[i + 1], v, depth + 1)) return false;
            // Keys are used untrimmed, and when a key appears twice the later value replaces the
            // earlier one.
            map[key] = std::move(v);
        }
        out = Value(std::move(map));
        return true;
    }

    bool array(int node, Value& out, int depth) {
        if (depth >= kMaxDepth) return fail(node, "nesting too deep");
        std::vector<int> kids;
        if (!elementChildren(node, kids)) return false;
        ValueVector vec;
        vec.reserve(kids.size());
        for (int k : kids) {
            Value v;
            // One bad element fails the whole array, and through it each container around it; no
            // partial result is handed out.
            if (!value(k, v, depth + 1)) return false;
            vec.push_back(std::move(v));
        }
        out = Value(std::move(vec));
        return true;
    }

  private:
    const std::vector<Node>& nodes_;
    std::string* error_;
};

}  // namespace

bool parsePlistXml(const char* data, size_t size, Value& root, std::string* error) {
    // Cleared before any check, so a failed parse cannot leave a value from an earlier call
    // behind.
    root = Value();
    if (error) error->clear();
    if (!data || size == 0) {
        if (error) *error = "empty input";
        return false;
    }
    XmlParser parser(data, size);
    int top = parser.parse();
    if (top < 0) {
        if (error) *error = parser.error;
        return false;
    }
    const std::vector<Node>& nodes = parser.nodes;
    Reader reader(nodes, error);
    // A document element other than plist is read as the value itself, so a bare dict also works.
    int content = top;
    if (nodes[top].name == "plist") {
        std::vector<int> kids;
        if (!reader.elementChildren(top, kids)) return false;
        if (kids.size() != 1) return reader.fail(top, "<plist> must hold exactly one value");
        content = kids[0];
    }
    // Read into a local first, so `root` stays an empty Value when the conversion fails halfway.
    Value v;
    if (!reader.value(content, v, 0)) return false;
    root = std::move(v);
    return true;
}

}  // namespace engine::web
