#pragma once
// KeyValueStore: the browser build's persistent store behind UserDefault (no SQLite there). Typed values
// under byte-string keys, held in memory and written whole to one file after every change, so the file
// always holds the last acknowledged state.
//
// File: "GMKV", format version, entry count, then per entry its type, key and value, then a CRC-32 of all
// that. Integers are 64-bit, reals IEEE doubles, texts any bytes; all little-endian.
//
// Durability: a change outside a transaction is written whole (by `write`, an atomic replace: FileUtils'
// by default; in the browser build, the in-memory file system's at the next sync) and then the `afterWrite`
// hook runs (the browser build asks for the file system's sync to IndexedDB, done after the frame) before the
// call returns. Transactions nest; nothing inside them reaches the file until the outermost commit, and a
// rollback undoes its own level only. A write refused inside a transaction (fail()) fails all of it:
// everything since the outermost begin is undone at once with one log line, later writes in it are
// refused and its commits return false.
//
// Damage: a file that is not a store, is truncated or fails its CRC is moved aside as
// "<name>.corrupt-<UTC timestamp>" (never overwritten), one line is logged, and the store starts empty.
// When the file can be neither read nor moved aside, the store lives in memory for this run (one log line).
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine::web {

class KeyValueStore {
  public:
    struct Entry {
        enum class Type : uint8_t { Integer = 1, Real = 2, Text = 3 };
        Type type = Type::Integer;
        int64_t integer = 0;
        double real = 0;
        std::string text;
        bool operator==(const Entry&) const = default;
    };
    using Map = std::map<std::string, Entry>;
    /// Replaces the file at `path` with `bytes` whole (never leaving a torn file); false when it could not.
    using Writer = std::function<bool(const std::string& path, const std::vector<uint8_t>& bytes)>;

    /// Opens the store kept in the file `path` ("" = memory only); a missing file is an empty store.
    /// Without a `write`, files are written by FileUtils::writeDataToFile.
    explicit KeyValueStore(std::string path, std::function<void()> afterWrite = {}, Writer write = {});

    /// The entry under `key`, or nullptr. Valid until the next change.
    const Entry* find(const std::string& key) const;
    /// Stores (replaces) the entry; outside a transaction it is on file when this returns. False with a
    /// log line when the file could not be written; the store then keeps its previous value.
    bool put(const std::string& key, Entry entry);
    /// Removes the key (no-op when absent); durable like put.
    bool erase(const std::string& key);

    /// Opens a level; false when it opens inside a failed transaction (it is open all the same).
    bool begin();
    /// Commits the innermost level; the outermost commit writes the file. False (with a log line) when
    /// there is no open level, or the write failed — then the whole transaction is undone. False
    /// without a line inside a failed transaction.
    bool commit();
    /// Undoes the writes of the innermost level.
    void rollback();
    /// A write the caller refused (`why` says which): inside a transaction the transaction fails as
    /// described above; outside one only `why` is logged. Always false, for the write to return.
    bool fail(const std::string& why);
    bool failed() const { return failed_; }
    /// Writes outside a transaction, and transactions, that failed since the store opened.
    int failures() const { return failures_; }
    int depth() const { return static_cast<int>(levels_.size()); }

    /// The file in use; "" while the store lives in memory.
    const std::string& path() const { return path_; }
    const Map& entries() const { return map_; }

    /// The file image of `map`, and back. decode() is false (with `why`) for anything damaged.
    static std::vector<uint8_t> encode(const Map& map);
    static bool decode(const std::vector<uint8_t>& bytes, Map& map, std::string& why);

  private:
    bool save();
    bool endFailedLevel();

    std::string path_;
    std::function<void()> afterWrite_;
    Writer write_;
    Map map_;
    std::vector<Map> levels_;  // the state at each open transaction's begin
    bool failed_ = false;      // the open transaction failed: undone, its writes refused
    int failures_ = 0;
};

}  // namespace engine::web
