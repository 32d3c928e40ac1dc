// Level files, the codec alone: the Base64 transport and the line and field splitting, fast enough for
// millions of inputs (the board and the solver have their own target, fuzz_level_board). The first byte
// picks the layer the rest of the input goes to, so mutations reach the line parser directly instead of
// only through the Base64 decoder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/LevelCodec.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void parseLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        DataLevel level;
        if (!LevelCodec::parseLine(line, level)) {
            FUZZ_CHECK(level == DataLevel{});
            continue;
        }
        FUZZ_CHECK(!level.wordFinds.empty());
        for (const std::string& w : level.wordFinds) FUZZ_CHECK(!w.empty());
        // Within the content limits: bounded work for everything after the parser.
        FUZZ_CHECK(line.size() <= LevelCodec::kMaxLineBytes);
        FUZZ_CHECK(level.letters.size() <= LevelCodec::kMaxLetters);
        FUZZ_CHECK(level.wordFinds.size() <= level.letters.size());
        // What the tools write, the game reads back unchanged (for words without whitespace at their
        // ends: only the list as a whole is trimmed, so "a ,b" keeps the space of "a ").
        bool trimmed = true;
        for (const std::string& w : level.wordFinds) trimmed = trimmed && LevelCodec::trim(w) == w;
        DataLevel again;
        FUZZ_CHECK(!trimmed ||
                   (LevelCodec::parseLine(LevelCodec::formatLine(level), again) && again == level));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        // A whole level file as stored.
        std::vector<std::string> lines = LevelCodec::decodeLines(input);
        for (const std::string& l : lines) FUZZ_CHECK(!l.empty() && l.find('\n') == std::string::npos);
        // The whole-file readers are the line-by-line path without its copies: same records, same order,
        // whatever block size cuts the text.
        std::vector<DataLevel> byLine(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) LevelCodec::parseLine(lines[i], byLine[i]);
        FUZZ_CHECK(LevelCodec::parseFile(input) == byLine);
        const size_t block = 4 + static_cast<size_t>(data[0] >> 1) * 4;
        size_t seen = 0;
        const size_t count = LevelCodec::forEachLevel(
            input,
            [&](size_t index, const DataLevel& level) {
                FUZZ_CHECK(index == seen && index < byLine.size() && level == byLine[index]);
                ++seen;
            },
            block);
        FUZZ_CHECK(count == byLine.size() && seen == count);
        parseLines(lines);
    } else {
        // Decoded text: the transport round-trips it, then its lines are parsed.
        FUZZ_CHECK(LevelCodec::base64_decode(LevelCodec::base64_encode(input)) == input);
        parseLines(LevelCodec::getVectorString(input, '\n'));
    }
    return 0;
}
