#pragma once
// Base64 (the standard alphabet: A-Z, a-z, 0-9, '+', '/'; '=' pads), for the level files and the
// property lists' <data>. Two readers:
//  - decodePrefix reads the text up to its first character outside the alphabet, so '=', a space or a
//    line break ends it; fast (with AVX2, 32 characters at a time), for large files;
//  - decode reads a whole text strictly: whitespace may stand anywhere, '=' only at the end to complete
//    the last group, and any other character fails it.
// A final group of 2 or 3 characters gives 1 or 2 bytes; its unused low bits are ignored. Pure
// functions: safe on any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::base64 {

/// True for a character of the alphabet (not '=').
bool isDigit(unsigned char c);

/// The most bytes decodePrefix can write for a text of `chars` characters.
constexpr size_t maxDecodedSize(size_t chars) {
    return chars / 4 * 3 + 2;
}

/// Decodes `text` up to its first character outside the alphabet into `out`, which has room for
/// maxDecodedSize(text.size()) bytes; returns the number of bytes written. A lone character before the
/// stop gives nothing. Uses the processor's vector unit where it has one (AVX2); every path gives the
/// same bytes.
size_t decodePrefix(std::string_view text, char* out);
/// The same, into a string.
std::string decodePrefix(std::string_view text);

/// Decodes a whole Base64 text, ignoring space, tab, CR and LF. False, with `out` empty, on a character
/// outside the alphabet, '=' anywhere but in the 1 or 2 places that complete the last group, or a lone
/// character in the last group.
bool decode(std::string_view text, std::string& out);

/// Encodes `bytes` with '=' padding and no line breaks.
std::string encode(std::string_view bytes);

}  // namespace engine::base64
