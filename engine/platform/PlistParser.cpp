/*
 * Turns property-list XML in memory into a tree of Value objects. pugixml first parses the text
 * into a document; Reader then walks it recursively, with value() choosing by element name and
 * dict() and array() calling back into value() for their contents. Every step returns false on the
 * first problem, and that ends the whole parse. The caller's result is filled only after the
 * complete walk has succeeded, so a partly read tree is never handed out.
 */
#include "engine/platform/PlistParser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

#include "engine/base/Base64.h"

namespace engine {
namespace {

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isBlank(const char* s) {
    for (; *s; ++s)
        if (!isXmlSpace(*s)) return false;
    return true;
}

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isXmlSpace(s[b])) ++b;
    while (e > b && isXmlSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Holds nothing but the caller's error string, which may be null; one Reader serves one parse.
class Reader {
  public:
    explicit Reader(std::string* error) : error_(error) {}

    // Always returns false, so callers can write "return fail(...)". Only the first message is
    // kept, since later ones would hide the real cause; a null node adds no byte position.
    bool fail(const pugi::xml_node& at, const std::string& what) {
        if (error_ && error_->empty()) {
            *error_ = what;
            if (at) *error_ += " (at byte " + std::to_string(at.offset_debug()) + ")";
        }
        return false;
    }

    // The text of a leaf element: all character data and CDATA children joined; anything else
    // inside (child elements) is an error.
    bool leafText(const pugi::xml_node& node, std::string& out) {
        // Text may arrive in several pieces: ab<![CDATA[<c>]]>d has three children and reads as
        // "ab<c>d".
        out.clear();
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                out += c.value();
            } else if (c.type() == pugi::node_element) {
                return fail(c, std::string("unexpected <") + c.name() + "> inside <" + node.name() + ">");
            }
        }
        return true;
    }

    // Child elements of a container, skipping whitespace; other text is an error.
    bool elementChildren(const pugi::xml_node& node, std::vector<pugi::xml_node>& out) {
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_element) {
                out.push_back(c);
            } else if ((c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) &&
                       !isBlank(c.value())) {
                return fail(c, std::string("stray text inside <") + node.name() + ">");
            }
        }
        return true;
    }

    // Converts one element of any kind. The depth counts the containers around it and is checked
    // only in dict() and array(), as leaves cannot recurse.
    bool value(const pugi::xml_node& node, Value& out, int depth) {
        const char* name = node.name();
        if (std::strcmp(name, "dict") == 0) return dict(node, out, depth);
        if (std::strcmp(name, "array") == 0) return array(node, out, depth);
        std::string text;
        if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            if (!leafText(node, text)) return false;
            // Whitespace between the tags is tolerated, so a <true> element spread over two lines
            // still reads as true.
            if (!trimmed(text).empty()) return fail(node, std::string("text inside <") + name + "/>");
            out = Value(name[0] == 't');
            return true;
        }
        // Everything from here on is a leaf, so a child element is reported before an unknown
        // element name is.
        if (!leafText(node, text)) return false;
        // Strings keep their whitespace, unlike numbers, which are trimmed. Dates are not
        // interpreted and stay text.
        if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0) {
            out = Value(std::move(text));
            return true;
        }
        if (std::strcmp(name, "integer") == 0) {
            std::string t = trimmed(text);
            char* end = nullptr;
            // strtoll sets errno on overflow but never clears it, so a stale ERANGE would reject a
            // good number.
            errno = 0;
            long long v = std::strtoll(t.c_str(), &end, 10);
            // The whole text must be used up: "12abc" stops at "a" and fails. Base 10 is fixed, so
            // "010" is 10 and "0x10" is refused.
            if (t.empty() || *end != '\0' || errno == ERANGE) return fail(node, "bad integer \"" + t + "\"");
            out = Value(static_cast<int64_t>(v));
            return true;
        }
        if (std::strcmp(name, "real") == 0) {
            std::string t = trimmed(text);
            char* end = nullptr;
            double v = std::strtod(t.c_str(), &end);
            if (t.empty() || *end != '\0') return fail(node, "bad real \"" + t + "\"");
            out = Value(v);
            return true;
        }
        if (std::strcmp(name, "data") == 0) {
            std::string bytes;
            if (!base64::decode(text, bytes)) return fail(node, "bad Base64 in <data>");
            out = Value(std::move(bytes));
            return true;
        }
        return fail(node, std::string("unknown element <") + name + ">");
    }

    bool dict(const pugi::xml_node& node, Value& out, int depth) {
        // The root has depth 0, so kMaxDepth containers may be nested and the next one fails. This
        // bounds the recursion on hostile or broken input.
        if (depth >= PlistParser::kMaxDepth) return fail(node, "nesting too deep");
        std::vector<pugi::xml_node> kids;
        if (!elementChildren(node, kids)) return false;
        ValueMap map;
        // Children come in pairs, key then value. With key, integer, key there are three: the
        // second round starts at index 2, finds no index 3 and fails.
        for (size_t i = 0; i < kids.size(); i += 2) {
            if (std::strcmp(kids[i].name(), "key") != 0)
                return fail(kids[i], std::string("<") + kids[i].name() + "> where a <key> was expected");
            if (i + 1 >= kids.size()) return fail(kids[i], "<key> without a value");
            std::string key;
            if (!leafText(kids[i], key)) return false;
            Value v;
            if (!value(kids[i + 1], v, depth + 1)) return false;
            // A repeated key is not an error; the last value wins.
            map[key] = std::move(v);
        }
        out = Value(std::move(map));
        return true;
    }

    bool array(const pugi::xml_node& node, Value& out, int depth) {
        if (depth >= PlistParser::kMaxDepth) return fail(node, "nesting too deep");
        std::vector<pugi::xml_node> kids;
        if (!elementChildren(node, kids)) return false;
        ValueVector vec;
        vec.reserve(kids.size());
        for (const auto& k : kids) {
            Value v;
            if (!value(k, v, depth + 1)) return false;
            vec.push_back(std::move(v));
        }
        out = Value(std::move(vec));
        return true;
    }

  private:
    std::string* error_;
};

}  // namespace

bool PlistParser::parse(const char* data, size_t size, Value& root, std::string* error) {
    // Cleared before any check, so a failed parse leaves an empty Value and not the caller's old
    // content.
    root = Value();
    // Needed for Reader::fail, which writes only into an empty string.
    if (error) error->clear();
    if (!data || size == 0) {
        if (error) *error = "empty input";
        return false;
    }
    pugi::xml_document doc;
    // Whitespace-only text is kept where it is an element's only content (<string> </string>).
    unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    pugi::xml_parse_result result = doc.load_buffer(data, size, options);
    if (!result) {
        if (error) *error = std::string(result.description()) + " at byte " + std::to_string(result.offset);
        return false;
    }
    Reader reader(error);
    pugi::xml_node top = doc.document_element();
    if (!top) return reader.fail(top, "no root element");
    pugi::xml_node content = top;
    // The <plist> wrapper is optional: a bare <dict> or <array> root is read just the same. The
    // kind of root is not checked here, so a lone <string> parses too.
    if (std::strcmp(top.name(), "plist") == 0) {
        std::vector<pugi::xml_node> kids;
        if (!reader.elementChildren(top, kids)) return false;
        if (kids.size() != 1) return reader.fail(top, "<plist> must hold exactly one value");
        content = kids[0];
    }
    Value v;
    if (!reader.value(content, v, 0)) return false;
    root = std::move(v);
    return true;
}

}  // namespace engine
