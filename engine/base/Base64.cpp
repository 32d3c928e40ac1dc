#include "engine/base/Base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/render/CpuFeatures.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ENGINE_BASE64_AVX2 1
#endif

namespace engine::base64 {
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

#if defined(ENGINE_BASE64_AVX2)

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

// Whitespace a property list may break its data with.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

bool isDigit(unsigned char c) {
    return kDecodeTable[c] >= 0;
}

size_t decodePrefix(std::string_view text, char* out) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text.data());
#if defined(ENGINE_BASE64_AVX2)
    if (cpuHasAvx2()) return static_cast<size_t>(decodeAvx2(in, text.size(), out) - out);
#endif
    return static_cast<size_t>(decodeScalar(in, text.size(), 0, out) - out);
}

std::string decodePrefix(std::string_view text) {
    std::string out(maxDecodedSize(text.size()), '\0');
    out.resize(decodePrefix(text, out.data()));
    if (out.size() < out.capacity() / 2) out.shrink_to_fit();  // the text stopped early
    return out;
}

bool decode(std::string_view text, std::string& out) {
    out.clear();
    std::string digits;
    digits.reserve(text.size());
    for (char c : text)
        if (!isSpace(c)) digits += c;
    const size_t count = std::min(digits.find('='), digits.size());
    const size_t padding = digits.size() - count;
    if (padding > 2 || digits.find_first_not_of('=', count) != std::string::npos) return false;
    if (count % 4 == 1 || (padding > 0 && (count + padding) % 4 != 0)) return false;
    // The prefix reader stops at a stray character: then it gives fewer bytes than the digits make.
    const size_t expected = count / 4 * 3 + (count % 4 == 0 ? 0 : count % 4 - 1);
    out.resize(maxDecodedSize(count));
    const size_t got = decodePrefix(std::string_view(digits).substr(0, count), out.data());
    if (got != expected) {
        out.clear();
        return false;
    }
    out.resize(got);
    return true;
}

std::string encode(std::string_view bytes) {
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

}  // namespace engine::base64
