#include "game/core/LevelCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/base/Log.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Position of each byte in the alphabet, or -1; built once at compile time.
constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr std::array<int8_t, 256> kDecodeTable = makeDecodeTable();

// Calls fn with each non-empty piece of `text` between separators, in order.
template <class Fn>
void forEachPiece(std::string_view text, char separator, Fn&& fn) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(separator, pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) fn(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

}  // namespace

bool LevelCodec::is_base64(unsigned char c) {
    return kDecodeTable[c] >= 0;
}

std::string LevelCodec::base64_decode(const std::string& encoded) {
    // Reading stops at the first byte outside the alphabet ('=' included).
    size_t n = 0;
    const size_t size = encoded.size();
    const unsigned char* in = reinterpret_cast<const unsigned char*>(encoded.data());
    while (n < size && kDecodeTable[in[n]] >= 0) ++n;
    std::string out(n / 4 * 3 + 2, '\0');
    char* o = out.data();
    size_t i = 0;
    for (; i + 4 <= n; i += 4, o += 3) {
        const uint32_t v = (static_cast<uint32_t>(kDecodeTable[in[i]]) << 18) |
                           (static_cast<uint32_t>(kDecodeTable[in[i + 1]]) << 12) |
                           (static_cast<uint32_t>(kDecodeTable[in[i + 2]]) << 6) |
                           static_cast<uint32_t>(kDecodeTable[in[i + 3]]);
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
    }
    const size_t rest = n - i;
    if (rest >= 2) {
        const uint32_t v = (static_cast<uint32_t>(kDecodeTable[in[i]]) << 18) |
                           (static_cast<uint32_t>(kDecodeTable[in[i + 1]]) << 12) |
                           (rest == 3 ? static_cast<uint32_t>(kDecodeTable[in[i + 2]]) << 6 : 0u);
        *o++ = static_cast<char>(v >> 16);
        if (rest == 3) *o++ = static_cast<char>(v >> 8);
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::string LevelCodec::base64_encode(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::vector<std::string> LevelCodec::getVectorString(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (true) {
        size_t start = text.find_first_not_of(separator, pos);
        if (start == std::string::npos) break;
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        pos = end;
    }
    return pieces;
}

std::vector<std::string> LevelCodec::decodeLines(const std::string& fileContent) {
    const std::string text = base64_decode(fileContent);
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    forEachPiece(text, '\n', [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string LevelCodec::trim(const std::string& text) {
    size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(kWhitespace);
    return text.substr(first, last - first + 1);
}

bool LevelCodec::parseLine(const std::string& line, DataLevel& out) {
    out = DataLevel{};
    // The first three non-empty fields, without copying the rest of the line.
    std::string_view fields[3];
    size_t count = 0;
    forEachPiece(line, ';', [&](std::string_view piece) {
        if (count < 3) fields[count] = piece;
        ++count;
    });
    if (count < 3) {
        engine::log("LevelCodec: level line has %zu field(s), needs 3: \"%.60s\"", count, line.c_str());
        return false;
    }
    std::string_view list = fields[2];
    const size_t first = list.find_first_not_of(kWhitespace);
    list = first == std::string_view::npos ? std::string_view() : list.substr(first);
    list = list.substr(0, list.find_last_not_of(kWhitespace) + 1);
    std::vector<std::string> words;
    forEachPiece(list, ',', [&words](std::string_view word) { words.emplace_back(word); });
    if (words.empty()) {
        engine::log("LevelCodec: level line has an empty word list: \"%.60s\"", line.c_str());
        return false;
    }
    out.header = fields[0];
    out.letters = fields[1];
    out.wordFinds = std::move(words);
    return true;
}

std::string LevelCodec::formatLine(const DataLevel& level) {
    std::string line = level.header + ";" + level.letters + ";";
    for (size_t i = 0; i < level.wordFinds.size(); ++i) {
        if (i > 0) line += ",";
        line += level.wordFinds[i];
    }
    return line;
}
