/*
 * Reads PNG files into 8-bit RGBA and writes 8-bit RGB or RGBA pictures as PNG, with its own
 * inflate and deflate. Decoding checks the chunks and gathers the IDAT bodies, inflates them up to
 * the size the header calls for, then undoes the row filters and converts each row into the
 * output. Encoding goes the other way: it filters the rows, compresses them with the fixed codes
 * and wraps the result in zlib and chunks. Nothing is kept between calls but constant tables built
 * on first use. The decoding calls report failure as false with a text, encodePng as an empty
 * vector.
 */
#include "engine/render/web/PngCodec.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace engine::web {
namespace {

// --- inflate ---------------------------------------------------------------------------------------

constexpr int kMaxBits = 15;
// Codes up to this long take one table look-up; longer ones go through the bit-by-bit path of
// Huffman::decode.
constexpr int kFastBits = 10;

// Indexed by length symbol - 257: the length is the base plus that many extra bits. Symbol 269 is
// index 12, base 19 with 2 extra bits, so lengths 19 to 22. Length 258 has an entry of its own
// without extra bits.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by distance symbol in the same way: symbol 13 is base 97 with 5 extra bits, so distances
// 97 to 128.
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Least significant bit first, as deflate packs them. Past the end of the input it reads zeros and
// remembers it, so a truncated stream is noticed without any read outside the buffer.
class BitReader {
  public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Does not consume. One refill leaves at least 57 bits in the buffer, well above the 16 that
    // the widest read here asks for.
    uint32_t peek(int n) {
        if (count_ < n) refill();
        return static_cast<uint32_t>(buf_ & ((uint64_t{1} << n) - 1));
    }
    // The bits must already be in the buffer, so a drop follows a peek of at least as many bits;
    // otherwise count_ would go negative.
    void drop(int n) {
        buf_ >>= n;
        count_ -= n;
    }
    uint32_t bits(int n) {
        if (n == 0) return 0;
        uint32_t v = peek(n);
        drop(n);
        return v;
    }
    // The buffer is filled by whole bytes, so count_ % 8 is what remains of the partly read byte.
    // After 3 bits of a full 64-bit buffer, 61 are left and 5 are dropped.
    void alignToByte() { drop(count_ % 8); }
    /// After alignToByte(): appends the next `n` bytes to `out` (a stored block) with block copies. What
    /// lies past the end of the input is not copied, but counts as read (overrun() tells).
    void copyBytes(std::vector<uint8_t>& out, size_t n) {
        // Bytes that refill() has already read ahead come first, or the block would start too late
        // in the input.
        for (; n > 0 && count_ >= 8; --n) {
            out.push_back(static_cast<uint8_t>(buf_));
            drop(8);
        }
        // If bytes are still wanted here the buffer is empty, as it held whole bytes, so pos_ is
        // the next unread byte.
        const size_t take = std::min(n, pos_ < size_ ? size_ - pos_ : 0);
        out.insert(out.end(), data_ + pos_, data_ + pos_ + take);
        // Moves by the full `n`, not by `take`, so that overrun() sees the missing bytes.
        pos_ += n;
    }
    /// Bits consumed went past the end of the input.
    bool overrun() const { return consumedBits() > size_ * 8; }
    /// Bytes consumed so far, counting a partly read byte as whole.
    size_t consumedBytes() const { return (consumedBits() + 7) / 8; }

  private:
    // pos_ runs ahead of what was used, by the bits still buffered. After the first refill pos_ is
    // 8 and count_ is 64, which gives 0 bits consumed; reading 3 bits makes it 3.
    uint64_t consumedBits() const { return static_cast<uint64_t>(pos_) * 8 - static_cast<uint64_t>(count_); }
    void refill() {
        // Above 56 bits another byte would not fit into the 64-bit buffer.
        while (count_ <= 56) {
            uint64_t byte = pos_ < size_ ? data_[pos_] : 0;
            ++pos_;
            buf_ |= byte << count_;
            count_ += 8;
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    uint64_t buf_ = 0;
    int count_ = 0;
};

// Huffman codes travel most significant bit first in a stream that is otherwise packed least
// significant first, so they are turned round: 110 of length 3 becomes 011.
uint32_t reverseBits(uint32_t code, int length) {
    uint32_t r = 0;
    for (int i = 0; i < length; ++i, code >>= 1) r = (r << 1) | (code & 1);
    return r;
}

// A canonical Huffman code: counts per length and symbols in code order (for the bit-by-bit path), and
// a table indexed by the next kFastBits input bits for the short codes (entry: length << 12 | symbol).
struct Huffman {
    uint16_t count[kMaxBits + 1] = {};
    uint16_t symbol[288] = {};
    uint16_t fast[1 << kFastBits] = {};

    // False when the lengths over-subscribe the code space (incomplete codes are allowed; reaching an
    // unused code while decoding is an error then).
    bool build(const uint8_t* lengths, int n) {
        std::memset(count, 0, sizeof count);
        std::memset(fast, 0, sizeof fast);
        for (int s = 0; s < n; ++s) ++count[lengths[s]];
        // Symbols of length 0 have no code; counted, they would shift the first code of length 1
        // below.
        count[0] = 0;
        // `left` is the number of codes of the current length still free. Three codes of length 1
        // give 2 - 3 = -1, which is over-subscribed; a single one leaves 1 and is accepted.
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left <<= 1;
            left -= count[len];
            if (left < 0) return false;
        }
        // Where each length's symbols start in symbol[]; the loop further down moves these on as
        // it fills the table.
        uint16_t offs[kMaxBits + 2] = {};
        for (int len = 1; len <= kMaxBits; ++len)
            offs[len + 1] = static_cast<uint16_t>(offs[len] + count[len]);
        uint32_t next[kMaxBits + 2] = {};
        // First code of each length. With the fixed literal lengths, 24 codes of 7 bits start at
        // 0, the 8-bit ones at 24 * 2 = 48 and the 9-bit ones at (48 + 152) * 2 = 400, the numbers
        // putFixedLiteral() uses.
        uint32_t code = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code = (code + count[len - 1]) << 1;
            next[len] = code;
        }
        for (int s = 0; s < n; ++s) {
            int len = lengths[s];
            if (len == 0) continue;
            symbol[offs[len]++] = static_cast<uint16_t>(s);
            uint32_t c = next[len]++;
            if (len <= kFastBits) {
                uint32_t rev = reverseBits(c, len);
                // The bits after a short code can be anything, so each index whose low `len` bits
                // are the code gets the entry. A 7-bit code fills 1024 / 128 = 8 entries.
                for (uint32_t k = rev; k < (1u << kFastBits); k += 1u << len)
                    fast[k] = static_cast<uint16_t>((len << 12) | s);
            }
        }
        return true;
    }

    // The next symbol, or -1 for a code the table does not use.
    int decode(BitReader& in) const {
        // A used entry is nonzero because its length is at least 1. Zero means a long or unused
        // code, and since the peek consumed nothing, the loop below starts again at the code's
        // first bit.
        uint16_t e = fast[in.peek(kFastBits)];
        if (e) {
            in.drop(e >> 12);
            return e & 0xfff;
        }
        // `first` is the first code of the current length and `index` the place of its symbol in
        // symbol[]. Codes of one length are consecutive, so the offset from `first` picks the
        // symbol.
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= static_cast<int>(in.bits(1));
            int c = count[len];
            if (code - c < first) return symbol[index + (code - first)];
            index += c;
            first += c;
            first <<= 1;
            code <<= 1;
        }
        return -1;
    }
};

// Decodes a deflate stream block by block into `out`, which is also the window that matches copy
// from. The block methods return false after fail(), and true at the end of the block or when
// `full` is set.
struct Inflater {
    BitReader in;
    std::vector<uint8_t>& out;
    size_t maxOutput;
    bool stopWhenFull;  // PNG: the image is complete once this much is out; trailing data is ignored
    std::string error;
    // Set when the stream asks for more than maxOutput and stopWhenFull allows it. Output of
    // exactly maxOutput bytes does not set it; decoding then goes on to the stream's own end.
    bool full = false;

    // Keeps the first reason, which is the one closest to the cause.
    bool fail(const char* why) {
        if (error.empty()) error = why;
        return false;
    }

    // A stored block starts on a byte boundary with its length and the complement of it, both 16
    // bits.
    bool stored() {
        in.alignToByte();
        uint32_t len = in.bits(16);
        uint32_t nlen = in.bits(16);
        if (in.overrun()) return fail("compressed data is truncated");
        if ((len ^ 0xffff) != nlen) return fail("stored block length is corrupt");
        // The copy is cut to the room left, so `out` does not grow past maxOutput even when the
        // block claims more.
        const size_t room = maxOutput > out.size() ? maxOutput - out.size() : 0;
        in.copyBytes(out, std::min<size_t>(len, room));
        if (in.overrun()) return fail("compressed data is truncated");
        if (len > room) {
            if (stopWhenFull) return full = true;
            return fail("too much data");
        }
        return true;
    }

    // Decodes symbols up to the end-of-block code: below 256 a literal byte, 256 the end, above it
    // the length of a match whose distance follows.
    bool codes(const Huffman& lit, const Huffman& dist) {
        for (;;) {
            // Past the end the reader supplies zeros, which can decode as valid symbols, so the
            // overrun is checked on each round.
            if (in.overrun()) return fail("compressed data is truncated");
            int sym = lit.decode(in);
            if (sym < 0) return fail("invalid literal/length code");
            if (sym < 256) {
                if (out.size() >= maxOutput) {
                    if (stopWhenFull) return full = true;
                    return fail("too much data");
                }
                out.push_back(static_cast<uint8_t>(sym));
                continue;
            }
            if (sym == 256) return true;
            sym -= 257;
            if (sym >= 29) return fail("invalid length code");
            // The order of reads is fixed by the stream: length symbol, its extra bits, distance
            // symbol, its extra bits.
            size_t len = kLengthBase[sym] + in.bits(kLengthExtra[sym]);
            int dsym = dist.decode(in);
            if (dsym < 0 || dsym >= 30) return fail("invalid distance code");
            size_t d = kDistBase[dsym] + in.bits(kDistExtra[dsym]);
            if (in.overrun()) return fail("compressed data is truncated");
            // A match may reach back to the first output byte but not before it; without this
            // check the copy would read outside `out`.
            if (d > out.size()) return fail("distance too far back");
            if (out.size() + len > maxOutput) {
                if (!stopWhenFull) return fail("too much data");
                // Only the part of the match that fits is copied, possibly none of it; `full` then
                // ends the block after the copy.
                len = maxOutput - out.size();
                full = true;
            }
            size_t at = out.size();
            out.resize(at + len);
            uint8_t* o = out.data();
            // Must go forward one byte at a time, since a match may overlap its own output: d = 1
            // and len = 5 repeats the last byte five times. The pointer is taken after resize(),
            // which may move the buffer.
            for (size_t i = 0; i < len; ++i) o[at + i] = o[at + i - d];
            if (full) return true;
        }
    }

    bool fixed() {
        // Built once and shared by later calls. Only 30 of the 32 five-bit distance codes are
        // assigned, so the other two decode to -1 and are refused in codes().
        static const std::array<Huffman, 2> tables = [] {
            std::array<Huffman, 2> t;
            uint8_t lengths[288];
            for (int i = 0; i < 144; ++i) lengths[i] = 8;
            for (int i = 144; i < 256; ++i) lengths[i] = 9;
            for (int i = 256; i < 280; ++i) lengths[i] = 7;
            for (int i = 280; i < 288; ++i) lengths[i] = 8;
            t[0].build(lengths, 288);
            for (int i = 0; i < 30; ++i) lengths[i] = 5;
            t[1].build(lengths, 30);
            return t;
        }();
        return codes(tables[0], tables[1]);
    }

    // The block brings its own codes. A small code, sent first, describes the code lengths of the
    // literal and distance alphabets, which arrive as one run-length packed list.
    bool dynamic() {
        static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
        int nlen = static_cast<int>(in.bits(5)) + 257;
        int ndist = static_cast<int>(in.bits(5)) + 1;
        int ncode = static_cast<int>(in.bits(4)) + 4;
        // With these bounds the two lists take at most 286 + 30 = 316 entries and fit into
        // lengths[320].
        if (nlen > 286 || ndist > 30) return fail("too many length or distance codes");
        uint8_t lengths[320] = {};
        // The lengths come in the order of kOrder, and those not sent stay 0, meaning unused.
        for (int i = 0; i < ncode; ++i) lengths[kOrder[i]] = static_cast<uint8_t>(in.bits(3));
        Huffman lencode;
        if (!lencode.build(lengths, 19)) return fail("invalid code lengths set");
        // The array is used again for the real lengths; lencode has already taken what it needs
        // from it.
        std::memset(lengths, 0, sizeof lengths);
        int index = 0;
        while (index < nlen + ndist) {
            if (in.overrun()) return fail("compressed data is truncated");
            int sym = lencode.decode(in);
            if (sym < 0) return fail("invalid code lengths set");
            if (sym < 16) {
                lengths[index++] = static_cast<uint8_t>(sym);
                continue;
            }
            uint8_t value = 0;
            int repeat = 0;
            // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros, and 18 writes
            // 11 to 138 zeros.
            if (sym == 16) {
                if (index == 0) return fail("repeat with no first length");
                value = lengths[index - 1];
                repeat = 3 + static_cast<int>(in.bits(2));
            } else if (sym == 17) {
                repeat = 3 + static_cast<int>(in.bits(3));
            } else {
                repeat = 11 + static_cast<int>(in.bits(7));
            }
            // A repeat may run from the literal lengths into the distance lengths, so only the end
            // of the joint list bounds it.
            if (index + repeat > nlen + ndist) return fail("too many code lengths");
            while (repeat--) lengths[index++] = value;
        }
        // Without a code for 256 the block could not end.
        if (lengths[256] == 0) return fail("no end-of-block code");
        Huffman lit, dist;
        if (!lit.build(lengths, nlen)) return fail("invalid literal/length code lengths");
        if (!dist.build(lengths + nlen, ndist)) return fail("invalid distance code lengths");
        return codes(lit, dist);
    }

    // Each block starts with a last-block bit and a 2-bit type. The loop ends after the last block
    // or as soon as the output is full.
    bool run() {
        bool last = false;
        while (!last && !full) {
            last = in.bits(1) != 0;
            uint32_t type = in.bits(2);
            bool ok = type == 0   ? stored()
                      : type == 1 ? fixed()
                      : type == 2 ? dynamic()
                                  : fail("invalid block type");
            if (!ok) return false;
        }
        // The zeros past the end can also pass for an end-of-block code, such as the seven zero
        // bits of the fixed code, so a finished stream is checked once more.
        if (!full && in.overrun()) return fail("compressed data is truncated");
        return true;
    }
};

// On failure `out` keeps what was decoded so far; the callers clear it or drop it.
bool inflateInto(const uint8_t* data, size_t size, size_t maxOutput, bool stopWhenFull,
                 std::vector<uint8_t>& out, std::string& error, size_t* consumed = nullptr) {
    out.clear();
    // The reservation is held to a multiple of the input size, so a tiny input with a large
    // maxOutput does not claim the whole amount at once.
    out.reserve(std::min(maxOutput, size * 4 + 64));
    Inflater inf{BitReader(data, size), out, maxOutput, stopWhenFull, {}, false};
    bool ok = inf.run();
    if (!ok) error = inf.error;
    if (consumed) *consumed = inf.in.consumedBytes();
    return ok;
}

// --- deflate ---------------------------------------------------------------------------------------

class BitWriter {
  public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    // `value` must have no bits set above its low `n`, or they would mix with what is put next.
    // Fewer than 8 bits stay buffered between calls.
    void put(uint32_t value, int n) {
        buf_ |= static_cast<uint64_t>(value) << count_;
        count_ += n;
        while (count_ >= 8) {
            out_.push_back(static_cast<uint8_t>(buf_));
            buf_ >>= 8;
            count_ -= 8;
        }
    }
    // A Huffman code, most significant bit first.
    void code(uint32_t code, int n) { put(reverseBits(code, n), n); }
    // Pads the last byte with zero bits. It belongs at the very end, as anything put later would
    // start on a new byte.
    void flush() {
        if (count_ > 0) out_.push_back(static_cast<uint8_t>(buf_));
        buf_ = 0;
        count_ = 0;
    }

  private:
    std::vector<uint8_t>& out_;
    uint64_t buf_ = 0;
    int count_ = 0;
};

// The fixed literal code written out as arithmetic; the ranges and first codes must agree with the
// lengths in Inflater::fixed(). Literal 0 is 0x30 in 8 bits, literal 144 is 0x190 in 9, and
// end-of-block 256 is seven zero bits.
void putFixedLiteral(BitWriter& w, int s) {
    if (s < 144)
        w.code(0x30 + s, 8);
    else if (s < 256)
        w.code(0x190 + (s - 144), 9);
    else if (s < 280)
        w.code(s - 256, 7);
    else
        w.code(0xc0 + (s - 280), 8);
}

// Takes lengths 3 to 258 and distances 1 to 32768. Each search goes down from the largest base to
// the first that is not above the value: length 20 becomes symbol 269 with extra 1, distance 100
// symbol 13 with extra 3.
void putMatch(BitWriter& w, int length, int distance) {
    int li = 28;
    while (kLengthBase[li] > length) --li;
    putFixedLiteral(w, 257 + li);
    w.put(static_cast<uint32_t>(length - kLengthBase[li]), kLengthExtra[li]);
    int di = 29;
    while (kDistBase[di] > distance) --di;
    w.code(static_cast<uint32_t>(di), 5);
    w.put(static_cast<uint32_t>(distance - kDistBase[di]), kDistExtra[di]);
}

// The checksum that ends a zlib stream, taken over the uncompressed bytes.
uint32_t adler32(const uint8_t* data, size_t size) {
    uint32_t a = 1, b = 0;
    while (size > 0) {
        size_t n = std::min<size_t>(size, 5552);  // largest run without overflow before the modulo
        size -= n;
        while (n--) {
            a += *data++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

void putBE32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

uint32_t readBE32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
    putBE32(out, static_cast<uint32_t>(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    // The CRC covers the type and the body but not the length, hence `start` is taken after the
    // length is written.
    putBE32(out, crc32(out.data() + start, out.size() - start));
}

// --- PNG -------------------------------------------------------------------------------------------

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Picks whichever of left, up and upper left is nearest to a + b - c. Ties go to a, then b, then
// c; encoder and decoder must break them alike. With a = 10, b = 20, c = 15 the estimate is 15 and
// c wins.
uint8_t paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    if (pb <= pc) return static_cast<uint8_t>(b);
    return static_cast<uint8_t>(c);
}

struct Header {
    uint32_t width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    int channels() const {
        // Samples per pixel; a palette pixel is a single index. The default stands for type 6, as
        // validDepth() has refused other values by the time this is used.
        switch (colorType) {
            case 0:
                return 1;
            case 2:
                return 3;
            case 3:
                return 1;
            case 4:
                return 2;
            default:
                return 4;
        }
    }
    int bitsPerPixel() const { return channels() * depth; }
    // Rows end on a whole byte: 10 pixels of 1 bit take 2 bytes.
    size_t rowBytes(uint32_t w) const { return (static_cast<size_t>(w) * bitsPerPixel() + 7) / 8; }
};

bool validDepth(int colorType, int depth) {
    switch (colorType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

struct Pass {
    uint32_t x0, y0, dx, dy;
};
// The seven interlace passes as first column, first row, column step and row step. The order is
// the order of their data in the stream.
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole = {0, 0, 1, 1};

// How many columns or rows of a pass fall inside the image: width 10, start 1 and step 2 give
// columns 1, 3, 5, 7 and 9, so 5. A pass that starts outside has none.
uint32_t passSize(uint32_t full, uint32_t start, uint32_t step) {
    return full > start ? (full - start + step - 1) / step : 0;
}

struct Palette {
    uint8_t rgb[256][3] = {};
    int count = 0;
    // Only the first alphaCount entries are set; the rest must not be read.
    uint8_t alpha[256];
    int alphaCount = 0;
    bool hasKey = false;  // grey / RGB transparent colour
    // Kept at the picture's own sample depth and compared before to8(). Two 16-bit samples that
    // differ only in their low byte thus stay distinct.
    uint16_t key[3] = {};
    uint8_t rgba[256][4] = {};  // each index's pixel, from fillTable()

    // Indices past the palette are opaque black, as the general path decodes them.
    void fillTable() {
        for (int i = 0; i < 256; ++i) {
            for (int c = 0; c < 3; ++c) rgba[i][c] = i < count ? rgb[i][c] : 0;
            rgba[i][3] = i < alphaCount ? alpha[i] : 255;
        }
    }
};

// Sample `i` of a row at `depth` bits (MSB first for depths below 8, big-endian for 16).
uint32_t sample(const uint8_t* row, size_t i, int depth) {
    switch (depth) {
        case 8:
            return row[i];
        case 16:
            return (uint32_t{row[2 * i]} << 8) | row[2 * i + 1];
        default: {
            // At 2 bits, sample 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4.
            size_t bit = i * depth;
            return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        }
    }
}

// Spreads the range so that the highest sample becomes 255: 3 * 0x55 at 2 bits, 15 * 0x11 at 4
// bits. Of 16 bits the high byte is kept.
uint8_t to8(uint32_t v, int depth) {
    switch (depth) {
        case 1:
            return v ? 255 : 0;
        case 2:
            return static_cast<uint8_t>(v * 0x55);
        case 4:
            return static_cast<uint8_t>(v * 0x11);
        case 8:
            return static_cast<uint8_t>(v);
        default:
            return static_cast<uint8_t>(v >> 8);
    }
}

// Writes `count` pixels as RGBA, `dstStep` bytes apart, so that an interlaced pass can fill its
// scattered columns. The special cases above the general loop must give the same pixels as it
// does.
void convertRow(const Header& h, const Palette& pal, const uint8_t* row, uint32_t count, uint8_t* dst,
                size_t dstStep) {
    const int d = h.depth;
    // What the pictures of this game are (8-bit RGBA, 8-bit RGB): whole rows at once.
    if (d == 8 && h.colorType == 6 && dstStep == 4) {
        std::memcpy(dst, row, static_cast<size_t>(count) * 4);
        return;
    }
    // One-bit grey: blank stand-in pictures are all one transparent shade. `dst` starts zeroed, which is
    // what a transparent black sample is, so whole bytes of it are skipped.
    if (d == 1 && h.colorType == 0) {
        const bool blankZero = pal.hasKey && pal.key[0] == 0;
        for (uint32_t x = 0; x < count; ++x, dst += dstStep) {
            // Only a whole byte of eight pixels inside the row may be skipped. The loop header
            // adds the eighth step to the seven taken here.
            if (blankZero && (x & 7) == 0 && row[x >> 3] == 0 && x + 8 <= count) {
                x += 7;
                dst += 7 * dstStep;
                continue;
            }
            const uint32_t v = (row[x >> 3] >> (7 - (x & 7))) & 1;
            dst[0] = dst[1] = dst[2] = v ? 255 : 0;
            dst[3] = pal.hasKey && v == pal.key[0] ? 0 : 255;
        }
        return;
    }
    // 8-bit palette (the browser's loading background): one look-up per pixel.
    if (d == 8 && h.colorType == 3) {
        for (uint32_t x = 0; x < count; ++x, dst += dstStep) std::memcpy(dst, pal.rgba[row[x]], 4);
        return;
    }
    if (d == 8 && h.colorType == 2 && !pal.hasKey) {
        for (uint32_t x = 0; x < count; ++x, dst += dstStep, row += 3) {
            dst[0] = row[0], dst[1] = row[1], dst[2] = row[2];
            dst[3] = 255;
        }
        return;
    }
    for (uint32_t x = 0; x < count; ++x, dst += dstStep) {
        switch (h.colorType) {
            case 0: {
                uint32_t v = sample(row, x, d);
                dst[0] = dst[1] = dst[2] = to8(v, d);
                dst[3] = pal.hasKey && v == pal.key[0] ? 0 : 255;
                break;
            }
            case 2: {
                uint32_t r = sample(row, 3 * x, d), g = sample(row, 3 * x + 1, d),
                         b = sample(row, 3 * x + 2, d);
                dst[0] = to8(r, d);
                dst[1] = to8(g, d);
                dst[2] = to8(b, d);
                dst[3] = pal.hasKey && r == pal.key[0] && g == pal.key[1] && b == pal.key[2] ? 0 : 255;
                break;
            }
            case 3: {
                uint32_t i = sample(row, x, d);
                if (static_cast<int>(i) < pal.count) {
                    dst[0] = pal.rgb[i][0];
                    dst[1] = pal.rgb[i][1];
                    dst[2] = pal.rgb[i][2];
                } else {
                    dst[0] = dst[1] = dst[2] = 0;
                }
                dst[3] = static_cast<int>(i) < pal.alphaCount ? pal.alpha[i] : 255;
                break;
            }
            case 4:
                dst[0] = dst[1] = dst[2] = to8(sample(row, 2 * x, d), d);
                dst[3] = to8(sample(row, 2 * x + 1, d), d);
                break;
            default:
                for (int c = 0; c < 4; ++c) dst[c] = to8(sample(row, 4 * x + c, d), d);
                break;
        }
    }
}

// Reverses the row filters of one pass in place (`data` holds its rows, each led by its filter byte).
bool unfilter(uint8_t* data, size_t rowBytes, uint32_t rows, int bpp, std::string& error) {
    // Null on the first row of each pass, where the row above counts as zeros.
    const uint8_t* prior = nullptr;
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t filter = data[0];
        uint8_t* row = data + 1;
        switch (filter) {
            case 0:
                break;
            case 1:
                // `bpp` is the distance in bytes to the same byte of the pixel on the left. Going
                // left to right, row[i - bpp] is already restored, as the filter needs.
                for (size_t i = bpp; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
                break;
            case 2:
                if (prior)
                    for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
                break;
            case 3:
                for (size_t i = 0; i < rowBytes; ++i) {
                    int left = i >= static_cast<size_t>(bpp) ? row[i - bpp] : 0;
                    int up = prior ? prior[i] : 0;
                    row[i] = static_cast<uint8_t>(row[i] + ((left + up) >> 1));
                }
                break;
            case 4:
                for (size_t i = 0; i < rowBytes; ++i) {
                    int left = i >= static_cast<size_t>(bpp) ? row[i - bpp] : 0;
                    int up = prior ? prior[i] : 0;
                    int upLeft = prior && i >= static_cast<size_t>(bpp) ? prior[i - bpp] : 0;
                    row[i] = static_cast<uint8_t>(row[i] + paeth(left, up, upLeft));
                }
                break;
            default:
                error = "bad row filter " + std::to_string(filter);
                return false;
        }
        // The next row predicts from this one as restored, so rows must be handled top to bottom.
        prior = row;
        data += rowBytes + 1;
    }
    return true;
}

}  // namespace

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Undoes the final inversion of an earlier call, so passing that result as `crc` continues the
    // checksum over further bytes.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// Takes a bare deflate stream without the zlib header. More than maxOutput bytes is an error here,
// and a failure leaves `out` empty.
bool inflate(const uint8_t* data, size_t size, size_t maxOutput, std::vector<uint8_t>& out,
             std::string& error) {
    if (!inflateInto(data, size, maxOutput, false, out, error)) {
        out.clear();
        return false;
    }
    return true;
}

// Greedy matching over hash chains, written as a single block with the fixed codes. Empty input
// still gives a valid stream, the bytes 3 and 0.
std::vector<uint8_t> deflate(const uint8_t* data, size_t size) {
    constexpr int kWindow = 32768;
    constexpr int kHashBits = 15;
    constexpr int kMaxChain = 64;
    constexpr int kMinMatch = 3, kMaxMatch = 258;
    std::vector<uint8_t> out;
    out.reserve(size / 4 + 64);
    BitWriter w(out);
    w.put(1, 1);  // the one and last block,
    w.put(1, 2);  // with the fixed codes
    // head[] holds the newest position of each hash and prev[] the one before it with the same
    // hash, both -1 when there is none. prev[] is indexed modulo the window, so old positions are
    // overwritten.
    std::vector<int32_t> head(size_t{1} << kHashBits, -1);
    std::vector<int32_t> prev(kWindow, -1);
    // Reads three bytes, so it may only be called where at least three are left; both uses check
    // that first.
    auto hashAt = [&](size_t i) {
        uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    auto insert = [&](size_t i) {
        if (i + kMinMatch > size) return;
        uint32_t hv = hashAt(i);
        prev[i % kWindow] = head[hv];
        head[hv] = static_cast<int32_t>(i);
    };
    size_t i = 0;
    while (i < size) {
        int bestLen = 0, bestDist = 0;
        if (i + kMinMatch <= size) {
            const size_t maxLen = std::min<size_t>(kMaxMatch, size - i);
            int32_t cand = head[hashAt(i)];
            // Walks from the newest candidate to older ones. Different bytes can share a hash, so
            // the bytes themselves are compared, and the chain limit bounds the time spent on
            // repetitive data.
            for (int chain = 0; cand >= 0 && chain < kMaxChain; ++chain) {
                size_t dist = i - static_cast<size_t>(cand);
                if (dist > static_cast<size_t>(kWindow)) break;
                size_t len = 0;
                while (len < maxLen && data[cand + len] == data[i + len]) ++len;
                // Strictly longer only: among equal lengths the nearest match stays, whose
                // distance needs no more extra bits.
                if (static_cast<int>(len) > bestLen) {
                    bestLen = static_cast<int>(len);
                    bestDist = static_cast<int>(dist);
                    if (len == maxLen) break;
                }
                int32_t next = prev[static_cast<size_t>(cand) % kWindow];
                if (next >= cand) break;  // the slot was reused by a newer position
                cand = next;
            }
        }
        if (bestLen >= kMinMatch) {
            putMatch(w, bestLen, bestDist);
            // Positions inside the match are entered too, so later data can match from the middle
            // of it.
            for (int k = 0; k < bestLen; ++k) insert(i + k);
            i += bestLen;
        } else {
            putFixedLiteral(w, data[i]);
            insert(i);
            ++i;
        }
    }
    putFixedLiteral(w, 256);
    w.flush();
    return out;
}

// On failure `rgba` is empty, width and height are 0 and `error` says why. The sizes are set only
// once the whole picture is done.
bool decodePng(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, int& width, int& height,
               std::string& error, const PngLimits& limits) {
    rgba.clear();
    width = height = 0;
    error.clear();
    auto fail = [&](const std::string& why) {
        error = why;
        rgba.clear();
        return false;
    };
    if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0) return fail("data is not a PNG image");

    Header h;
    Palette pal;
    std::vector<uint8_t> idat;
    bool haveHeader = false, sawIdat = false, idatEnded = false;
    size_t pos = 8;
    for (;;) {
        // A chunk takes at least 12 bytes: length, type and CRC. pos moves only past chunks that
        // fit, so the subtraction cannot wrap.
        if (size - pos < 12) {
            if (sawIdat) break;  // a missing IEND is forgiven when the image data is all there
            return fail("file is truncated");
        }
        uint32_t length = readBE32(data + pos);
        const uint8_t* type = data + pos + 4;
        // Compared by subtraction, as adding `length` to pos could overflow where size_t has 32
        // bits. From here on the body and its CRC lie inside the data.
        if (length > 0x7fffffffu || size - pos - 12 < length) return fail("file is truncated");
        const uint8_t* body = data + pos + 8;
        // Bit 5 of the type's first letter, its lower case, marks a chunk that a decoder may skip.
        // The CRC of such a chunk is not checked.
        const bool critical = !(type[0] & 0x20);
        if (critical && crc32(type, length + 4) != readBE32(body + length))
            return fail(std::string("CRC error in chunk ") +
                        std::string(reinterpret_cast<const char*>(type), 4));
        pos += 12 + static_cast<size_t>(length);
        auto is = [&](const char* name) { return std::memcmp(type, name, 4) == 0; };
        if (!haveHeader) {
            if (!is("IHDR") || length != 13) return fail("first chunk is not IHDR");
            h.width = readBE32(body);
            h.height = readBE32(body + 4);
            h.depth = body[8];
            h.colorType = body[9];
            h.interlace = body[12];
            if (h.width == 0 || h.height == 0) return fail("image has no pixels");
            // Tested before anything is sized by these numbers, and as unsigned values, so the
            // casts to int at the end fit.
            if (h.width > static_cast<uint32_t>(limits.maxDimension) ||
                h.height > static_cast<uint32_t>(limits.maxDimension) ||
                static_cast<int64_t>(h.width) * h.height > limits.maxPixels)
                return fail("image is too large");
            if (!validDepth(h.colorType, h.depth)) return fail("invalid colour type or bit depth");
            if (body[10] != 0 || body[11] != 0 || h.interlace > 1)
                return fail("unknown compression, filter or interlace method");
            haveHeader = true;
            continue;
        }
        if (is("IDAT")) {
            if (idatEnded) return fail("image data chunks are not consecutive");
            if (h.colorType == 3 && pal.count == 0) return fail("palette image without a palette");
            idat.insert(idat.end(), body, body + length);
            sawIdat = true;
            continue;
        }
        // Any other chunk after IDAT closes the image data; a later IDAT is then an error.
        if (sawIdat) idatEnded = true;
        if (is("IEND")) break;
        if (is("PLTE")) {
            if (sawIdat) return fail("palette after the image data");
            if (length % 3 != 0 || length / 3 > 256 || length == 0) return fail("invalid palette");
            // A palette may not have more entries than the depth can index, so at most 16 at 4
            // bits.
            if (h.colorType == 3 && length / 3 > (1u << h.depth)) return fail("invalid palette");
            pal.count = static_cast<int>(length / 3);
            for (int i = 0; i < pal.count; ++i)
                for (int c = 0; c < 3; ++c) pal.rgb[i][c] = body[3 * i + c];
            continue;
        }
        if (is("tRNS")) {
            // Invalid transparency is ignored, as it is ancillary.
            if (h.colorType == 3 && length <= 256) {
                pal.alphaCount = static_cast<int>(length);
                std::memcpy(pal.alpha, body, length);
            } else if (h.colorType == 0 && length == 2) {
                pal.hasKey = true;
                // Masked to the sample depth, since sample() returns no higher bits to compare
                // with.
                pal.key[0] = static_cast<uint16_t>(((body[0] << 8) | body[1]) & ((1u << h.depth) - 1));
            } else if (h.colorType == 2 && length == 6) {
                pal.hasKey = true;
                for (int c = 0; c < 3; ++c)
                    pal.key[c] = static_cast<uint16_t>((body[2 * c] << 8) | body[2 * c + 1]);
            }
            continue;
        }
        // Ancillary chunks not handled above are skipped; a critical one could change how the
        // pixels are to be read.
        if (critical)
            return fail("unknown critical chunk " + std::string(reinterpret_cast<const char*>(type), 4));
    }
    if (!haveHeader) return fail("no IHDR chunk");
    if (!sawIdat) return fail("no image data");
    if (h.colorType == 3) pal.fillTable();

    // How many filtered bytes the passes take.
    const Pass* passes = h.interlace ? kAdam7 : &kWhole;
    const int passCount = h.interlace ? 7 : 1;
    // Each row carries one filter byte, and an empty pass has no rows at all. A 10 by 4 RGBA
    // picture without interlacing takes (40 + 1) * 4 = 164 bytes.
    size_t expected = 0;
    for (int p = 0; p < passCount; ++p) {
        uint32_t pw = passSize(h.width, passes[p].x0, passes[p].dx),
                 ph = passSize(h.height, passes[p].y0, passes[p].dy);
        if (pw && ph) expected += (h.rowBytes(pw) + 1) * ph;
    }
    if (idat.size() < 2) return fail("image data is truncated");
    const uint8_t cmf = idat[0], flg = idat[1];
    // The zlib header: method 8, a window of at most 32K, both bytes as one number divisible by
    // 31, and no preset dictionary.
    if ((cmf & 0x0f) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20))
        return fail("image data is not a zlib stream");
    std::vector<uint8_t> raw;
    std::string why;
    // The image is done once all its rows are in; what follows (the Adler-32, extra data) is not
    // needed for the pixels, and the chunk CRCs have already checked those bytes.
    if (!inflateInto(idat.data() + 2, idat.size() - 2, expected, true, raw, why))
        return fail("image data is corrupt: " + why);
    // A stream can end properly and still be short of rows; this check keeps the row loops below
    // inside `raw`.
    if (raw.size() < expected) return fail("not enough image data");

    // Zeroed because convertRow() skips runs of transparent black samples.
    rgba.assign(static_cast<size_t>(h.width) * h.height * 4, 0);
    // Filters work on bytes, so pixels smaller than a byte use the byte before as their left
    // neighbour.
    const int bpp = std::max(1, h.bitsPerPixel() / 8);
    size_t offset = 0;
    for (int p = 0; p < passCount; ++p) {
        const Pass& ps = passes[p];
        uint32_t pw = passSize(h.width, ps.x0, ps.dx), ph = passSize(h.height, ps.y0, ps.dy);
        if (!pw || !ph) continue;
        size_t rb = h.rowBytes(pw);
        if (!unfilter(raw.data() + offset, rb, ph, bpp, why)) return fail(why);
        for (uint32_t y = 0; y < ph; ++y) {
            const uint8_t* row = raw.data() + offset + y * (rb + 1) + 1;
            size_t dy = ps.y0 + static_cast<size_t>(y) * ps.dy;
            // The row's first pixel in the full picture. The second interlace pass starts 4 pixels
            // in, at byte 16, and steps 8 pixels or 32 bytes.
            uint8_t* dst = rgba.data() + (dy * h.width + ps.x0) * 4;
            convertRow(h, pal, row, pw, dst, static_cast<size_t>(ps.dx) * 4);
        }
        offset += (rb + 1) * ph;
    }
    width = static_cast<int>(h.width);
    height = static_cast<int>(h.height);
    return true;
}

// `pixels` holds rows of width * channels bytes without padding, top row first.
std::vector<uint8_t> encodePng(const uint8_t* pixels, int width, int height, int channels) {
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return {};
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    // Each row with the filter whose output has the smallest sum of magnitudes (libpng's heuristic too).
    std::vector<uint8_t> filtered((rowBytes + 1) * height);
    std::vector<uint8_t> trial(rowBytes);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * rowBytes;
        const uint8_t* up = y > 0 ? row - rowBytes : nullptr;
        uint8_t* out = filtered.data() + static_cast<size_t>(y) * (rowBytes + 1);
        uint64_t bestScore = UINT64_MAX;
        for (int f = 0; f < 5; ++f) {
            uint64_t score = 0;
            for (size_t i = 0; i < rowBytes; ++i) {
                // Predictions come from the unfiltered pixels, which are what unfilter() has
                // restored by the time it needs them.
                int left = i >= static_cast<size_t>(channels) ? row[i - channels] : 0;
                int above = up ? up[i] : 0;
                int upLeft = up && i >= static_cast<size_t>(channels) ? up[i - channels] : 0;
                int predictor = f == 0   ? 0
                                : f == 1 ? left
                                : f == 2 ? above
                                : f == 3 ? (left + above) >> 1
                                         : paeth(left, above, upLeft);
                trial[i] = static_cast<uint8_t>(row[i] - predictor);
                // Counts the byte as signed, so 255 is a difference of -1 and scores 1.
                score += static_cast<uint64_t>(std::abs(static_cast<int8_t>(trial[i])));
            }
            // On a tie the lower filter number stays. The first filter always beats the start
            // value, so each row gets written.
            if (score < bestScore) {
                bestScore = score;
                out[0] = static_cast<uint8_t>(f);
                std::memcpy(out + 1, trial.data(), rowBytes);
            }
        }
    }
    // The two-byte zlib header: 0x7801 is 30721, or 31 * 991, as the check in decodePng() wants.
    std::vector<uint8_t> z = {0x78, 0x01};
    std::vector<uint8_t> packed = deflate(filtered.data(), filtered.size());
    z.insert(z.end(), packed.begin(), packed.end());
    // Taken over the filtered rows, the data before compression, and stored high byte first.
    putBE32(z, adler32(filtered.data(), filtered.size()));

    std::vector<uint8_t> png(kSignature, kSignature + 8);
    std::vector<uint8_t> ihdr;
    putBE32(ihdr, static_cast<uint32_t>(width));
    putBE32(ihdr, static_cast<uint32_t>(height));
    ihdr.push_back(8);
    ihdr.push_back(channels == 4 ? 6 : 2);
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    putChunk(png, "IHDR", ihdr);
    putChunk(png, "IDAT", z);
    putChunk(png, "IEND", {});
    return png;
}

}  // namespace engine::web
