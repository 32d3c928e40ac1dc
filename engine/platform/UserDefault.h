#pragma once
// UserDefault: the persistent key-value store (typed values under string keys, kept between runs).
//
// Backed by the SQLite database "store.db" in the writable folder (FileUtils::getWritablePath()):
//     CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)
// ints and bools are stored as INTEGER, floats and doubles as REAL, strings as TEXT. Keys and
// values may hold any bytes (quotes, '%', non-ASCII, NUL): they are always bound as parameters.
//
// Durability: every set outside a transaction is one SQLite transaction, committed before the call
// returns (WAL journal, synchronous=FULL), so a crash or a kill of the process never loses an
// acknowledged write and never leaves a torn one. Several keys that must change together (a win:
// gold, level and found words) go inside a Transaction: all of them land, or none.
//
// Failure inside a transaction: a write that fails (another process holds the lock past the busy
// timeout, the disk is full, a NaN) fails the whole transaction, every level of it. Everything since
// the outermost begin is rolled back at once, one line is logged, later writes in it return false
// without a line, and its commits return false — so a caller never reports half an event as stored.
//
// Locking: the store waits up to kBusyTimeoutMs for a lock another connection holds, then fails the
// write. The outermost transaction takes the write lock when it begins, so its reads and writes see
// one state. One game per store is the host's business (it holds a lock on the data folder).
//
// Damage: a store file that is not a database, is truncated, fails its integrity check, has an
// "entries" table of another shape or triggers, or has a link or folder in place of its "-wal",
// "-shm" or "-journal" file is moved aside as "store.db.corrupt-<UTC timestamp>" (with those files;
// never overwritten or deleted), one line is logged, and a fresh store is opened, so the game starts
// with defaults. When no file can be opened at all (read-only disk) the store lives in memory for this
// run, again with one log line.
//
// The file is created with mode 0600. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class UserDefault {
  public:
    /// How long a read or write waits for a lock held by another connection before it fails.
    static constexpr int kBusyTimeoutMs = 2000;

    /// The process-wide store, opened on first use from the writable folder of that moment.
    static UserDefault* getInstance();
    /// Closes the store (everything is already on disk); the next getInstance() reopens it, for
    /// example after a test changed the writable folder.
    static void destroyInstance();

    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    /// Each get returns `defaultValue` when the key is missing or its stored value cannot be read
    /// as the type asked for (a TEXT value asked for as an int, say).
    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");

    /// Each set stores the value (replacing any value of any type under the key). Outside a
    /// transaction the write is durable when the call returns; false with a log line if it failed.
    bool setBoolForKey(const std::string& key, bool value);
    bool setIntegerForKey(const std::string& key, int value);
    bool setFloatForKey(const std::string& key, float value);
    bool setDoubleForKey(const std::string& key, double value);
    bool setStringForKey(const std::string& key, const std::string& value);

    /// Removes the key (a later get returns its default).
    bool deleteValueForKey(const std::string& key);
    /// True when the key holds a value.
    bool hasKey(const std::string& key);

    /// Kept for callers that flush after each access: writes are already durable when they return,
    /// so there is nothing left to do. It never commits an open transaction.
    void flush();

    /// Groups writes: nothing after beginTransaction() is visible to a later run until the
    /// matching commitTransaction(). Transactions nest (inner ones are savepoints); a rollback, or
    /// a Transaction scope left without commit(), discards the writes of that level only.
    /// beginTransaction() is false when the level could not begin (the lock stayed taken): the level
    /// is open all the same, failed (see the header), and is ended by commit or rollback as usual.
    bool beginTransaction();
    /// True when this level's writes are durable (outermost) or merged into the outer level; false
    /// when the transaction failed or its commit did — then nothing of it was stored.
    bool commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const;

    /// Scope guard: begins on construction, rolls back on destruction unless commit() succeeded.
    class Transaction {
      public:
        Transaction();
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        /// Commits this level; true when the writes are durable (or merged into the outer level).
        bool commit();

      private:
        bool open_ = false;
    };

    /// How many writes outside a transaction, and how many transactions, failed since the store
    /// opened (each was logged): a host can tell a run whose progress was not all stored.
    int getFailureCount() const;

    /// The database file in use ("" while the store lives in memory).
    const std::string& getStorePath() const { return path_; }

  private:
    UserDefault();
    ~UserDefault();

    struct Db;
    std::unique_ptr<Db> db_;
    std::string path_;
};

}  // namespace engine
