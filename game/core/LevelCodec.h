#pragma once
// The level file format, shared by the game and the level tools so that both read a file the same way.
//
// A level file is one Base64 text (standard alphabet, no line breaks). Decoded, it holds one puzzle per
// line; empty lines are dropped and do not count, so line i (0-based) is level i + 1. A line is split at
// ";" with empty fields dropped: field 1 is the header, field 2 the letters (untouched), field 3 the word
// list, which is trimmed of kWhitespace at both ends and split at "," with empty items dropped. Fields
// beyond the third are ignored.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/DataLevel.h"

class LevelCodec {
  public:
    /// The most letters a level may have: the largest board, 8 x 8.
    static constexpr size_t kMaxLetters = 64;
    /// The longest line a level may be, in bytes (header, letters, words and separators). A level of the
    /// largest board needs less than a fifth of it; longer lines are refused unread.
    static constexpr size_t kMaxLineBytes = 1024;

    /// The characters trimmed from both ends of the word list: space, tab, LF, VT, FF, CR.
    static constexpr const char* kWhitespace = " \t\n\v\f\r";

    /// True for an ASCII letter, a digit, '+' or '/'.
    static bool is_base64(unsigned char c);

    /// Decodes standard Base64. Reading stops at the first '=' or at the first character outside the
    /// alphabet, so a line break or space ends the text; a final group of 2 or 3 characters yields 1 or 2
    /// bytes, a lone final character yields nothing.
    /// Uses the processor's vector unit where it has one (AVX2); every path gives the same bytes.
    static std::string base64_decode(std::string_view encoded);

    /// Encodes bytes as standard Base64 with '=' padding and no line breaks (the level tools' writer).
    static std::string base64_encode(const std::string& bytes);

    /// Splits `text` at `separator`, dropping empty pieces: runs of separators count as one and leading
    /// or trailing separators add nothing. The result never holds an empty piece.
    static std::vector<std::string> getVectorString(const std::string& text, char separator);

    /// Decodes a whole level file's content into its non-empty lines, in file order.
    static std::vector<std::string> decodeLines(std::string_view fileContent);

    /// Decodes a whole level file and parses every non-empty line, in file order: the records equal
    /// decodeLines followed by parseLine on each line, but are built straight from the decoded text
    /// without copying the lines. A malformed line logs one line (as parseLine does) and keeps its place
    /// as a default-constructed record, which has no words; every parsed record has at least one. For
    /// callers that keep every level; all records are held at once (a few hundred bytes a line), so
    /// forEachLevel is the cheaper way through a large file. The game parses only the lines it needs.
    static std::vector<DataLevel> parseFile(std::string_view fileContent);

    /// Characters forEachLevel decodes at a time: the decoded block stays in the processor's cache.
    static constexpr size_t kDecodeBlock = 48 * 1024;

    /// Decodes a whole level file and parses its non-empty lines one after another, calling `visit` with
    /// each line's 0-based index and record, in file order. The records are those parseFile returns, but
    /// one record is parsed into again and again, so it is valid only during the call: copy it to keep
    /// it. The file is decoded `blockChars` characters at a time (rounded down to a multiple of 4, at
    /// least 4), so the whole decoded text is never held. Returns the number of lines.
    static size_t forEachLevel(std::string_view fileContent,
                               const std::function<void(size_t index, const DataLevel& level)>& visit,
                               size_t blockChars = kDecodeBlock);

    /// Removes kWhitespace from both ends of `text`.
    static std::string trim(const std::string& text);

    /// Parses one decoded line into `out`, replacing its content (its strings' storage is reused, so
    /// parsing line after line into one record allocates little). Returns false, logs one line and leaves
    /// `out` empty (equal to a default-constructed record) when the line is malformed: longer than
    /// kMaxLineBytes, fewer than three fields, more than kMaxLetters letters, an empty word list, or more
    /// words than letters (each word needs a tile). The caller then keeps the line's place with a fallback
    /// so later levels keep their numbers.
    static bool parseLine(std::string_view line, DataLevel& out);

    /// Writes a level as one line ("header;letters;word1,word2", no line feed) that parseLine reads back.
    static std::string formatLine(const DataLevel& level);
};
