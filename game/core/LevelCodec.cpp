#include "game/core/LevelCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/base/Log.h"
#include "engine/render/CpuFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define GLYPHMAZE_BASE64_AVX2 1
#endif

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

// The 6-bit value of each byte already moved to its place in a group's 24 bits, one table per position
// in the group, so a group decodes with four loads and three ORs. A byte outside the alphabet has bit 31
// set, so one test of the OR tells whether the whole group is valid.
constexpr uint32_t kBadGroup = 0x80000000u;
constexpr std::array<uint32_t, 256> makeShiftedTable(int shift) {
    std::array<uint32_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<size_t>(c)] = kDecodeTable[static_cast<size_t>(c)] < 0
                                            ? kBadGroup
                                            : static_cast<uint32_t>(kDecodeTable[static_cast<size_t>(c)])
                                                  << shift;
    return table;
}
constexpr std::array<uint32_t, 256> kShifted18 = makeShiftedTable(18);
constexpr std::array<uint32_t, 256> kShifted12 = makeShiftedTable(12);
constexpr std::array<uint32_t, 256> kShifted6 = makeShiftedTable(6);
constexpr std::array<uint32_t, 256> kShifted0 = makeShiftedTable(0);

// Decodes in[0, size) from `i` on (a multiple of 4), writing at `o`; returns the end of the output.
// Stops at the first byte outside the alphabet. `o` must have room for (size - i) / 4 * 3 + 2 bytes.
char* decodeScalar(const unsigned char* in, size_t size, size_t i, char* o) {
    for (; i + 4 <= size; i += 4, o += 3) {
        const uint32_t v =
            kShifted18[in[i]] | kShifted12[in[i + 1]] | kShifted6[in[i + 2]] | kShifted0[in[i + 3]];
        if (v & kBadGroup) break;
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
    }
    // The last group: fewer than four characters before the end or the first byte outside the alphabet.
    size_t rest = 0;
    while (rest < 3 && i + rest < size && kDecodeTable[in[i + rest]] >= 0) ++rest;
    if (rest >= 2) {
        const uint32_t v =
            kShifted18[in[i]] | kShifted12[in[i + 1]] | (rest == 3 ? kShifted6[in[i + 2]] : 0u);
        *o++ = static_cast<char>(v >> 16);
        if (rest == 3) *o++ = static_cast<char>(v >> 8);
    }
    return o;
}

#if defined(GLYPHMAZE_BASE64_AVX2)

// 32 characters at a time: classify each byte by its two nibbles to find bytes outside the alphabet,
// map the rest to their 6-bit values by adding an offset chosen by the high nibble, then pack each four
// 6-bit values into three bytes. A block holding any byte outside the alphabet is left to the scalar
// code, which finds where the text stops.
__attribute__((target("avx2"))) char* decodeAvx2(const unsigned char* in, size_t size, char* o) {
    // For a byte with high nibble h and low nibble l, lowBits[l] & highBits[h] is non-zero exactly when
    // the byte is outside the alphabet. One bit per set of valid low nibbles: 0x01 for h = 2 ('+' '/'),
    // 0x02 for h = 3 (digits), 0x04 for h = 4 and 6 (l >= 1), 0x08 for h = 5 and 7 (l <= 0xA), 0x10 for
    // every other h (nothing valid).
    const __m256i lowBits = _mm256_setr_epi8(                                                            //
        0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A,  //
        0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i highBits = _mm256_setr_epi8(                                                           //
        0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,  //
        0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    // Offset from a valid byte to its value, by high nibble; '/' (h = 2) uses slot 1, '+' slot 2.
    const __m256i offsets = _mm256_setr_epi8(                      //
        0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0,  //
        0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i slash = _mm256_set1_epi8('/');
    // a b c d (6 bits each, one byte each) -> (a << 6 | b), (c << 6 | d) -> a << 18 | b << 12 | c << 6 | d.
    const __m256i pairWeights = _mm256_set1_epi32(0x01400140);
    const __m256i quadWeights = _mm256_set1_epi32(0x00011000);
    // The three bytes of each 32-bit group, most significant first, packed to the front of each lane.
    const __m256i packBytes = _mm256_setr_epi8(                  //
        2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
        2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i packLanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    size_t i = 0;
    for (; i + 32 <= size; i += 32, o += 24) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(text, 4), nibble);
        const __m256i low = _mm256_and_si256(text, nibble);
        const __m256i bad =
            _mm256_and_si256(_mm256_shuffle_epi8(lowBits, low), _mm256_shuffle_epi8(highBits, high));
        if (!_mm256_testz_si256(bad, bad)) break;
        const __m256i slot = _mm256_add_epi8(high, _mm256_cmpeq_epi8(text, slash));
        const __m256i values = _mm256_add_epi8(text, _mm256_shuffle_epi8(offsets, slot));
        const __m256i words = _mm256_madd_epi16(_mm256_maddubs_epi16(values, pairWeights), quadWeights);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, packBytes), packLanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), _mm256_extracti128_si256(bytes, 1));
    }
    return decodeScalar(in, size, i, o);
}

#endif

// Bytes the whole-file readers keep readable after the decoded text, so that the separator search
// reads whole 16-byte pieces to the end of a line without a byte-by-byte tail.
constexpr size_t kReadSlack = 16;

// The most bytes decoding `size` characters can give.
size_t decodedCapacity(size_t size) {
    return size / 4 * 3 + 2;
}

// Room for decoding `size` characters and kReadSlack more bytes, left uninitialised: the decoder writes
// every byte it reports, and the caller clears the slack after the text once its end is known.
std::unique_ptr<char[]> decodeBuffer(size_t size) {
    return std::unique_ptr<char[]>(new char[decodedCapacity(size) + kReadSlack]);
}

// Decodes `encoded` into `out`, which has room for decodedCapacity(encoded.size()) bytes; returns the
// number of bytes written.
size_t decodeInto(std::string_view encoded, char* out) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(encoded.data());
#if defined(GLYPHMAZE_BASE64_AVX2)
    if (engine::cpuHasAvx2()) return static_cast<size_t>(decodeAvx2(in, encoded.size(), out) - out);
#endif
    return static_cast<size_t>(decodeScalar(in, encoded.size(), 0, out) - out);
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
    return kDecodeTable[c] >= 0;
}

std::string LevelCodec::base64_decode(std::string_view encoded) {
    std::string out(decodedCapacity(encoded.size()), '\0');
    out.resize(decodeInto(encoded, out.data()));
    if (out.size() < out.capacity() / 2) out.shrink_to_fit();  // the text stopped early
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

std::vector<std::string> LevelCodec::decodeLines(std::string_view fileContent) {
    const auto text = decodeBuffer(fileContent.size());
    const std::string_view decoded(text.get(), decodeInto(fileContent, text.get()));
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(std::count(decoded.begin(), decoded.end(), '\n')) + 1);
    forEachPiece(decoded, '\n', [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::vector<DataLevel> LevelCodec::parseFile(std::string_view fileContent) {
    const auto text = decodeBuffer(fileContent.size());
    const std::string_view decoded(text.get(), decodeInto(fileContent, text.get()));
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
    const size_t step = std::max<size_t>(blockChars / 4 * 4, 4);   // whole groups in every block
    std::vector<char> buffer(decodedCapacity(step) + kReadSlack);  // zeroed, so the slack is defined
    DataLevel level;
    size_t index = 0;
    size_t carried = 0;  // bytes of an unfinished line at the buffer's front
    for (size_t pos = 0;;) {
        const std::string_view block = fileContent.substr(pos, step);
        pos += block.size();
        // A line longer than a block grows the buffer.
        const size_t needed = carried + decodedCapacity(block.size()) + kReadSlack;
        if (buffer.size() < needed) buffer.resize(needed);
        const size_t decoded = decodeInto(block, buffer.data() + carried);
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
