/*
 * Changes are made in the map in memory first; outside a transaction, save() then encodes the
 * whole map and hands the bytes to the writer, and put() and erase() restore the old entry if that
 * fails. The constructor takes the reverse path through decode(), which reads entries with a
 * bounds-checked cursor. Open transactions are a stack of full map copies in levels_. Each begin()
 * needs one commit() or rollback(), even after a failure, because failed_ is cleared only when the
 * last level is popped.
 */
#include "engine/platform/web/KeyValueStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/web/PngCodec.h"

namespace engine::web {
namespace {

constexpr char kMagic[4] = {'G', 'M', 'K', 'V'};
// Stored as byte 4 of the image. decode() refuses any other value and the constructor then moves
// the file aside, so raising this number makes existing stores start empty unless decode() also
// learns the old layout.
constexpr uint8_t kVersion = 1;
// Longer keys or texts are refused on reading: no value the game stores comes near this.
constexpr uint32_t kMaxLength = 64u * 1024 * 1024;
// The most characters of a key a log line shows.
constexpr size_t kShownKeyChars = 120;

// Least significant byte first, whatever the machine's own byte order: 0x01020304 goes out as 04
// 03 02 01.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads forward through bytes from pos up to end. The rule pos <= end must hold, or the
// subtraction in take() would wrap to a huge count.
struct Cursor {
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;
    size_t end = 0;
    bool take(size_t n, const uint8_t*& p) {
        // Compares n with the bytes left; a test on pos + n could wrap for a large n and let the
        // read through.
        if (end - pos < n) return false;
        p = bytes.data() + pos;
        pos += n;
        return true;
    }
    bool u8(uint8_t& v) {
        const uint8_t* p;
        if (!take(1, p)) return false;
        v = *p;
        return true;
    }
    bool u32(uint32_t& v) {
        const uint8_t* p;
        if (!take(4, p)) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{p[i]} << (8 * i);
        return true;
    }
    bool u64(uint64_t& v) {
        const uint8_t* p;
        if (!take(8, p)) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t{p[i]} << (8 * i);
        return true;
    }
    bool str(std::string& s) {
        uint32_t n = 0;
        const uint8_t* p;
        // The length is checked before any text is copied, so a damaged length cannot cause a huge
        // allocation. After a failure pos may already be past the length field, so callers must
        // stop at the first false.
        if (!u32(n) || n > kMaxLength || !take(n, p)) return false;
        s.assign(reinterpret_cast<const char*>(p), n);
        return true;
    }
};

bool exists(const std::string& p) {
    // lstat() also sees a dangling link, so such a link is neither mistaken for a missing store
    // nor replaced by the rename in setAside().
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Moves a damaged store aside under a fresh name; returns that name, "" when it could not be moved.
std::string setAside(const std::string& path) {
    std::string base = path + ".corrupt-" + utcStamp();
    std::string target = base;
    // rename() replaces an existing target, so a free name is looked for first: the plain stamp,
    // then the stamp with -2, -3 and so on up to -999. If that is taken too, the check below gives
    // up.
    for (int n = 2; exists(target) && n < 1000; ++n) target = base + "-" + std::to_string(n);
    if (exists(target) || std::rename(path.c_str(), target.c_str()) != 0) return {};
    return target;
}

}  // namespace

// An empty map gives 16 bytes: magic 4, version 1, padding 3, count 4, CRC 4. That is the smallest
// size decode() accepts. Entries follow the map's key order, so the order of past writes does not
// show in the image.
std::vector<uint8_t> KeyValueStore::encode(const Map& map) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    out.push_back(kVersion);
    out.insert(out.end(), 3, 0);
    put32(out, static_cast<uint32_t>(map.size()));
    for (const auto& [key, e] : map) {
        out.push_back(static_cast<uint8_t>(e.type));
        put32(out, static_cast<uint32_t>(key.size()));
        out.insert(out.end(), key.begin(), key.end());
        switch (e.type) {
            case Entry::Type::Integer:
                put64(out, static_cast<uint64_t>(e.integer));
                break;
            case Entry::Type::Real: {
                uint64_t bits;
                std::memcpy(&bits, &e.real, sizeof bits);
                put64(out, bits);
                break;
            }
            case Entry::Type::Text:
                put32(out, static_cast<uint32_t>(e.text.size()));
                out.insert(out.end(), e.text.begin(), e.text.end());
                break;
        }
    }
    // The size is read before put32() appends, so the CRC covers everything except itself.
    put32(out, crc32(out.data(), out.size()));
    return out;
}

bool KeyValueStore::decode(const std::vector<uint8_t>& bytes, Map& map, std::string& why) {
    map.clear();
    // The 16-byte minimum also makes the fixed reads of byte 4 and of the last four bytes below
    // valid.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        why = "not a store file";
        return false;
    }
    if (bytes[4] != kVersion) {
        why = "unknown store version " + std::to_string(bytes[4]);
        return false;
    }
    const size_t body = bytes.size() - 4;
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= uint32_t{bytes[body + i]} << (8 * i);
    if (crc32(bytes.data(), body) != stored) {
        why = "checksum mismatch (truncated or damaged)";
        return false;
    }
    // Starts after magic, version and padding, and ends before the CRC, so no entry can read into
    // the checksum.
    Cursor c{bytes, 8, body};
    uint32_t count = 0;
    if (!c.u32(count)) {
        why = "truncated";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t type = 0;
        std::string key;
        Entry e;
        if (!c.u8(type) || !c.str(key)) {
            why = "truncated entry";
            map.clear();
            return false;
        }
        // Stays false for an unknown type. Such an entry cannot be skipped, since its length is
        // not known, so the whole file is refused.
        bool ok = false;
        uint64_t v = 0;
        switch (type) {
            case static_cast<uint8_t>(Entry::Type::Integer):
                ok = c.u64(v);
                e.type = Entry::Type::Integer;
                e.integer = static_cast<int64_t>(v);
                break;
            case static_cast<uint8_t>(Entry::Type::Real):
                ok = c.u64(v);
                e.type = Entry::Type::Real;
                std::memcpy(&e.real, &v, sizeof v);
                break;
            case static_cast<uint8_t>(Entry::Type::Text):
                ok = c.str(e.text);
                e.type = Entry::Type::Text;
                break;
            default:
                break;
        }
        if (!ok) {
            why = "bad entry " + std::to_string(i);
            map.clear();
            return false;
        }
        map[std::move(key)] = std::move(e);
    }
    // The counted entries must use up the body exactly; a count that is too small shows up here.
    if (c.pos != body) {
        why = "trailing bytes";
        map.clear();
        return false;
    }
    return true;
}

KeyValueStore::KeyValueStore(std::string path, std::function<void()> afterWrite, Writer write)
    : path_(std::move(path)), afterWrite_(std::move(afterWrite)), write_(std::move(write)) {
    if (!write_)
        write_ = [](const std::string& file, const std::vector<uint8_t>& bytes) {
            return FileUtils::getInstance()->writeDataToFile(bytes, file);
        };
    if (path_.empty() || !exists(path_)) return;
    struct stat st;
    std::string problem;
    bool readable = false;
    std::vector<uint8_t> bytes;
    // stat() follows links, so a link to a regular file is accepted, while a folder or a dangling
    // link is moved aside.
    if (::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::ifstream in(path_, std::ios::binary);
        if (in) {
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            readable = !in.bad();
        }
        if (!readable) problem = std::strerror(errno);
    } else {
        problem = "not a regular file";
    }
    if (readable && decode(bytes, map_, problem)) return;
    std::string aside = setAside(path_);
    if (!aside.empty()) {
        log("UserDefault: store \"%s\" is damaged (%s); moved aside as \"%s\", starting with defaults",
            path_.c_str(), problem.c_str(), aside.c_str());
        return;
    }
    log("UserDefault: cannot open store \"%s\" (%s); progress is kept in memory for this run only",
        path_.c_str(), problem.c_str());
    // With an empty path_, save() reports success without writing, so the file that could not be
    // moved is left as it is.
    path_.clear();
}

const KeyValueStore::Entry* KeyValueStore::find(const std::string& key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
}

bool KeyValueStore::save() {
    if (path_.empty()) return true;
    std::vector<uint8_t> bytes = encode(map_);
    if (!write_(path_, bytes)) return false;
    if (afterWrite_) afterWrite_();
    return true;
}

bool KeyValueStore::put(const std::string& key, Entry entry) {
    if (failed_) return false;
    if (!levels_.empty()) {
        map_[key] = std::move(entry);
        return true;
    }
    auto it = map_.find(key);
    bool had = it != map_.end();
    // Copied before the overwrite so that a failed save can be undone. `had` separates a replaced
    // entry from a new key, which must be erased again and not left behind as integer 0.
    Entry old = had ? it->second : Entry{};
    map_[key] = std::move(entry);
    if (save()) return true;
    log("UserDefault: cannot store \"%s\": the store file could not be written",
        printable(key, kShownKeyChars).c_str());
    ++failures_;
    if (had)
        map_[key] = std::move(old);
    else
        map_.erase(key);
    return false;
}

bool KeyValueStore::erase(const std::string& key) {
    if (failed_) return false;
    auto it = map_.find(key);
    if (it == map_.end()) return true;
    Entry old = it->second;
    map_.erase(it);
    // Inside a transaction save() is not reached; the outermost commit() writes the file.
    if (!levels_.empty() || save()) return true;
    log("UserDefault: cannot delete \"%s\": the store file could not be written",
        printable(key, kShownKeyChars).c_str());
    ++failures_;
    map_[key] = std::move(old);
    return false;
}

bool KeyValueStore::fail(const std::string& why) {
    if (levels_.empty()) {
        log("UserDefault: %s", why.c_str());
        ++failures_;
        return false;
    }
    if (!failed_) {
        log("UserDefault: %s; the transaction is rolled back", why.c_str());
        ++failures_;
        // Copied, not moved, and levels_ keeps its depth, because callers still end each level
        // themselves. With gold at 10, set to 20 in the outer level and 30 in the inner one, a
        // failure puts it back to 10.
        map_ = levels_.front();
        failed_ = true;
    }
    return false;
}

bool KeyValueStore::begin() {
    levels_.push_back(map_);
    return !failed_;
}

// Ends the innermost level of a failed transaction; the last one clears the failure.
bool KeyValueStore::endFailedLevel() {
    // The saved copy is dropped without being restored: fail() has already reset the map, and
    // copies from inner levels may hold writes that were undone.
    levels_.pop_back();
    if (levels_.empty()) failed_ = false;
    return false;
}

bool KeyValueStore::commit() {
    if (levels_.empty()) {
        log("UserDefault: commit without an open transaction");
        return false;
    }
    if (failed_) return endFailedLevel();  // rolled back and logged when it failed
    if (levels_.size() > 1) {
        levels_.pop_back();  // merged into the level outside
        return true;
    }
    // Saved before the level is popped, since the copy in levels_ is needed to restore the map if
    // the write fails.
    if (save()) {
        levels_.pop_back();
        return true;
    }
    log("UserDefault: cannot commit a transaction (the store file could not be written); its writes are "
        "discarded");
    ++failures_;
    map_ = std::move(levels_.back());
    levels_.pop_back();
    return false;
}

void KeyValueStore::rollback() {
    if (levels_.empty()) return;
    if (failed_) {
        endFailedLevel();
        return;
    }
    // Returns to the state at this level's begin(): gold 20 from the outer level survives when the
    // inner level's 30 is rolled back.
    map_ = std::move(levels_.back());
    levels_.pop_back();
}

}  // namespace engine::web
