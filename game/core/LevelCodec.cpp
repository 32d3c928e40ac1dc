#include "game/core/LevelCodec.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/base/Base64.h"
#include "engine/base/Log.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bytes the whole-file readers keep readable after the decoded text, so that the separator search
// reads whole 16-byte pieces to the end of a line without a byte-by-byte tail.
constexpr size_t kReadSlack = 16;

// Room for decoding `size` characters and kReadSlack more bytes, left uninitialised: the decoder writes
// every byte it reports, and the caller clears the slack after the text once its end is known.
std::unique_ptr<char[]> decodeBuffer(size_t size) {
    return std::unique_ptr<char[]>(new char[engine::base64::maxDecodedSize(size) + kReadSlack]);
}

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

// One of LevelCodec::kWhitespace: space, or tab to carriage return.
bool isTrimmed(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Bit i set when p[i] == c, for the first n <= 64 bytes; p[0, readable) may be read, readable >= n.
// Whole pieces of bytes at a time without branches, since the separators of a level line sit at
// unpredictable places.
uint64_t matchMask(const char* p, size_t n, size_t readable, char c) {
    uint64_t mask = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi8(c);
    for (; i < n && i + 16 <= readable; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, needle))))
                << i;
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
        for (; i < n && i + 8 <= readable; i += 8) {
            uint64_t x;
            std::memcpy(&x, p + i, 8);
            x ^= kOnes * static_cast<unsigned char>(c);                  // the matching bytes are now zero
            const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);  // 0x80 in each zero byte, exactly
            mask |= ((zero >> 7) * 0x0102040810204080ull >> 56) << i;    // gather the eight flags in order
        }
    }
#endif
    for (; i < n; ++i) mask |= static_cast<uint64_t>(p[i] == c) << i;
    return n >= 64 ? mask : mask & ((1ull << n) - 1);  // a whole piece may reach past n
}

// Calls emit(offset, length) for each non-empty piece of text[0, n) between separators, in order;
// text[0, readable) may be read, readable >= n.
// Works 64 bytes at a time from bit masks of the separators, so the cost follows the pieces, not the bytes.
template <class Emit>
void forEachPieceOf(const char* text, size_t n, size_t readable, char separator, Emit&& emit) {
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t open = kNone;          // start of a piece that runs past the previous block
    uint64_t afterSeparator = 1;  // the byte before the block is a separator, or the block starts the text
    for (size_t base = 0; base < n; base += 64) {
        const size_t width = std::min<size_t>(n - base, 64);
        const uint64_t separators = matchMask(text + base, width, readable - base, separator);
        const uint64_t inside = width == 64 ? ~0ull : (1ull << width) - 1;
        if (open != kNone && separators) {
            emit(open, base + static_cast<size_t>(std::countr_zero(separators)) - open);
            open = kNone;
        }
        for (uint64_t starts = ~separators & inside & ((separators << 1) | afterSeparator); starts;
             starts &= starts - 1) {
            const int start = std::countr_zero(starts);
            const uint64_t later = separators >> start;
            if (later) {
                emit(base + static_cast<size_t>(start), static_cast<size_t>(std::countr_zero(later)));
            } else {
                open = base + static_cast<size_t>(start);
            }
        }
        afterSeparator = (separators >> (width - 1)) & 1;
    }
    if (open != kNone) emit(open, n - open);
}

// The number of pieces forEachPieceOf gives, from the same masks without visiting the pieces.
size_t countPiecesOf(const char* text, size_t n, size_t readable, char separator) {
    size_t pieces = 0;
    uint64_t afterSeparator = 1;
    for (size_t base = 0; base < n; base += 64) {
        const size_t width = std::min<size_t>(n - base, 64);
        const uint64_t separators = matchMask(text + base, width, readable - base, separator);
        const uint64_t inside = width == 64 ? ~0ull : (1ull << width) - 1;
        pieces +=
            static_cast<size_t>(std::popcount(~separators & inside & ((separators << 1) | afterSeparator)));
        afterSeparator = (separators >> (width - 1)) & 1;
    }
    return pieces;
}

// Parses `line` into `out`, replacing what it held but reusing its strings' storage, so a record parsed
// into again and again allocates only when a line outgrows the ones before. A refused line logs one line
// and leaves `out` empty (equal to a default-constructed record). line.data()[0, readable) may be read,
// readable >= line.size().
bool parseInto(std::string_view line, size_t readable, DataLevel& out) {
    if (line.data() == nullptr) line = std::string_view("", 0);  // a default view: printable, never null
    // Refused lines keep their place as empty records; the log shows the line's start after the reason.
    const auto refuse = [&](const char* format, auto... values) {
        out.header.clear();
        out.letters.clear();
        out.wordFinds.clear();
        char reason[128];
        std::snprintf(reason, sizeof reason, format, values...);
        const int shown = static_cast<int>(std::min<size_t>(line.size(), 60));
        engine::log("LevelCodec: level line %s: \"%.*s\"", reason, shown, line.data());
        return false;
    };
    // Bounded work on a hostile file: nothing longer than any level needs is looked into.
    if (line.size() > LevelCodec::kMaxLineBytes)
        return refuse("is %zu bytes long, more than a level needs (%zu)", line.size(),
                      LevelCodec::kMaxLineBytes);
    // The first three non-empty fields, and how many there are.
    std::string_view fields[3];
    size_t count = 0;
    forEachPieceOf(line.data(), line.size(), readable, ';', [&](size_t offset, size_t length) {
        if (count < 3) fields[count] = line.substr(offset, length);
        ++count;
    });
    if (count < 3) return refuse("has %zu field(s), needs 3", count);
    if (fields[1].size() > LevelCodec::kMaxLetters)
        return refuse("has %zu letters, more than the largest board holds (%zu)", fields[1].size(),
                      LevelCodec::kMaxLetters);
    const char* first = fields[2].data();
    const char* last = first + fields[2].size();
    while (first < last && isTrimmed(*first)) ++first;
    while (last > first && isTrimmed(last[-1])) --last;
    const size_t listSize = static_cast<size_t>(last - first);
    const size_t listReadable = readable - static_cast<size_t>(first - line.data());
    // Count the words first so that a fresh list is allocated once.
    const size_t words = countPiecesOf(first, listSize, listReadable, ',');
    if (words == 0) return refuse("%s", "has an empty word list");
    // Every word takes at least one tile of its own.
    if (words > fields[1].size()) return refuse("has %zu words for %zu letters", words, fields[1].size());
    out.header.assign(fields[0]);
    out.letters.assign(fields[1]);
    out.wordFinds.resize(words);
    std::string* word = out.wordFinds.data();
    forEachPieceOf(first, listSize, listReadable, ',', [&word, first](size_t offset, size_t length) {
        (word++)->assign(first + offset, length);
    });
    return true;
}

}  // namespace

bool LevelCodec::is_base64(unsigned char c) {
    return engine::base64::isDigit(c);
}

std::string LevelCodec::base64_decode(std::string_view encoded) {
    return engine::base64::decodePrefix(encoded);
}

std::string LevelCodec::base64_encode(const std::string& bytes) {
    return engine::base64::encode(bytes);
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

std::vector<std::string> LevelCodec::decodeLines(std::string_view fileContent) {
    const auto text = decodeBuffer(fileContent.size());
    const std::string_view decoded(text.get(), engine::base64::decodePrefix(fileContent, text.get()));
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(std::count(decoded.begin(), decoded.end(), '\n')) + 1);
    forEachPiece(decoded, '\n', [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::vector<DataLevel> LevelCodec::parseFile(std::string_view fileContent) {
    const auto text = decodeBuffer(fileContent.size());
    const std::string_view decoded(text.get(), engine::base64::decodePrefix(fileContent, text.get()));
    const char* readableEnd = decoded.data() + decoded.size() + kReadSlack;
    std::memset(text.get() + decoded.size(), 0, kReadSlack);  // read past a line's end, never used
    std::vector<DataLevel> levels;
    levels.reserve(static_cast<size_t>(std::count(decoded.begin(), decoded.end(), '\n')) + 1);
    forEachPiece(decoded, '\n', [&](std::string_view line) {
        parseInto(line, static_cast<size_t>(readableEnd - line.data()), levels.emplace_back());
    });
    return levels;
}

size_t LevelCodec::forEachLevel(std::string_view fileContent,
                                const std::function<void(size_t index, const DataLevel& level)>& visit,
                                size_t blockChars) {
    // Decodes a block at a time into one small buffer that stays in the cache, instead of the whole text
    // at once; a line cut by the end of a block moves to the buffer's front and is finished by the next.
    const size_t step = std::max<size_t>(blockChars / 4 * 4, 4);  // whole groups in every block
    std::vector<char> buffer(engine::base64::maxDecodedSize(step) +
                             kReadSlack);  // zeroed, so the slack is defined
    DataLevel level;
    size_t index = 0;
    size_t carried = 0;  // bytes of an unfinished line at the buffer's front
    for (size_t pos = 0;;) {
        const std::string_view block = fileContent.substr(pos, step);
        pos += block.size();
        // A line longer than a block grows the buffer.
        const size_t needed = carried + engine::base64::maxDecodedSize(block.size()) + kReadSlack;
        if (buffer.size() < needed) buffer.resize(needed);
        const size_t decoded = engine::base64::decodePrefix(block, buffer.data() + carried);
        // The text ends with the file, or early at a byte outside the alphabet: then fewer bytes come out
        // than a whole block of valid characters gives.
        const bool last = block.size() < step || decoded < step / 4 * 3;
        const std::string_view text(buffer.data(), carried + decoded);
        const char* readableEnd = text.data() + text.size() + kReadSlack;
        const size_t cut = last ? text.size() : text.rfind('\n') + 1;  // npos + 1 == 0: no line ends here
        forEachPiece(text.substr(0, cut), '\n', [&](std::string_view line) {
            parseInto(line, static_cast<size_t>(readableEnd - line.data()), level);
            visit(index++, level);
        });
        if (last) return index;
        carried = text.size() - cut;
        std::memmove(buffer.data(), buffer.data() + cut, carried);
    }
}

std::string LevelCodec::trim(const std::string& text) {
    size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(kWhitespace);
    return text.substr(first, last - first + 1);
}

bool LevelCodec::parseLine(std::string_view line, DataLevel& out) {
    return parseInto(line, line.size(), out);
}

std::string LevelCodec::formatLine(const DataLevel& level) {
    std::string line = level.header + ";" + level.letters + ";";
    for (size_t i = 0; i < level.wordFinds.size(); ++i) {
        if (i > 0) line += ",";
        line += level.wordFinds[i];
    }
    return line;
}
