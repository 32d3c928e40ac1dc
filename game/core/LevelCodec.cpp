#include "game/core/LevelCodec.h"

#include <array>
#include <cstdint>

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

}  // namespace

bool LevelCodec::is_base64(unsigned char c) {
    return kDecodeTable[c] >= 0;
}

std::string LevelCodec::base64_decode(const std::string& encoded) {
    std::string out;
    out.reserve(encoded.size() / 4 * 3 + 3);
    uint32_t group[4];
    int count = 0;
    for (unsigned char c : encoded) {
        if (c == '=' || !is_base64(c)) break;
        group[count++] = static_cast<uint32_t>(kDecodeTable[c]);
        if (count == 4) {
            out.push_back(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
            out.push_back(static_cast<char>(((group[1] & 0x0f) << 4) | (group[2] >> 2)));
            out.push_back(static_cast<char>(((group[2] & 0x03) << 6) | group[3]));
            count = 0;
        }
    }
    if (count >= 2) out.push_back(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
    if (count == 3) out.push_back(static_cast<char>(((group[1] & 0x0f) << 4) | (group[2] >> 2)));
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
    return getVectorString(base64_decode(fileContent), '\n');
}

std::string LevelCodec::trim(const std::string& text) {
    size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(kWhitespace);
    return text.substr(first, last - first + 1);
}

bool LevelCodec::parseLine(const std::string& line, DataLevel& out) {
    out = DataLevel{};
    std::vector<std::string> fields = getVectorString(line, ';');
    if (fields.size() < 3) {
        engine::log("LevelCodec: level line has %zu field(s), needs 3: \"%.60s\"", fields.size(),
                    line.c_str());
        return false;
    }
    std::vector<std::string> words = getVectorString(trim(fields[2]), ',');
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
