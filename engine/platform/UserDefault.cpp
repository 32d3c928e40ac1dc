#include "engine/platform/UserDefault.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace {

UserDefault* gInstance = nullptr;

// The most characters of a key a log line shows.
constexpr size_t kShownKeyChars = 120;

constexpr const char* kFileName = "store.db";
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";

enum class OpenResult { Ok, Damaged, Unavailable };

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

bool pathExists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Moves `from` to `to` without ever replacing an existing `to`.
bool moveNoClobber(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0;
    if (errno == EEXIST) return false;
    if (pathExists(to)) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

}  // namespace

struct UserDefault::Db {
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* del = nullptr;
    int depth = 0;        // open transaction levels
    bool failed = false;  // the open transaction has failed: rolled back already, writes refused
    int failures = 0;     // writes outside transactions and transactions that failed, since opening

    ~Db() { close(); }

    void close() {
        sqlite3_finalize(get);
        sqlite3_finalize(set);
        sqlite3_finalize(del);
        get = set = del = nullptr;
        if (db) sqlite3_close(db);
        db = nullptr;
        depth = 0;
        failed = false;
    }

    const char* error() const { return db ? sqlite3_errmsg(db) : "no database"; }

    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    // Runs PRAGMA quick_check: SQLITE_OK when it reports "ok", SQLITE_CORRUPT when it reports a fault,
    // the error code when it cannot run. `problem` gets the first complaint.
    int quickCheck(std::string& problem) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
        if (rc != SQLITE_OK) {
            problem = sqlite3_errmsg(db);
            return rc;
        }
        bool ok = false;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            std::string line = t ? reinterpret_cast<const char*>(t) : "";
            if (line == "ok") {
                ok = true;
            } else if (problem.empty()) {
                problem = line;
            }
        }
        if (rc != SQLITE_DONE && problem.empty()) problem = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return rc;
        return ok ? SQLITE_OK : SQLITE_CORRUPT;
    }

    OpenResult open(const std::string& path, std::string& problem) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
#ifdef SQLITE_OPEN_NOFOLLOW
        flags |= SQLITE_OPEN_NOFOLLOW;
#endif
        int rc = sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            problem = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            close();
            return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unavailable;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // A store file is data from disk: do not let its schema run anything clever.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
#ifdef SQLITE_DBCONFIG_TRUSTED_SCHEMA
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
#endif
        // Checked before anything that writes, so a damaged file is moved aside untouched.
        rc = quickCheck(problem);
        if (rc != SQLITE_OK) {
            close();
            return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unavailable;
        }
        // WAL with synchronous=FULL: a commit is on disk when it returns, and a kill at any moment
        // leaves the last committed state (the crash test in UserDefaultTest proves the latter).
        if (!path.empty()) {
            sqlite3_stmt* st = nullptr;
            std::string mode;
            rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
            if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(st, 0);
                mode = t ? reinterpret_cast<const char*>(t) : "";
                rc = SQLITE_OK;
            }
            sqlite3_finalize(st);
            if (rc != SQLITE_OK || mode != "wal") {
                problem = rc != SQLITE_OK ? sqlite3_errmsg(db) : "journal mode " + mode + " instead of wal";
                close();
                return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unavailable;
            }
        }
        rc = exec("PRAGMA synchronous=FULL");
        if (rc == SQLITE_OK) rc = exec(kCreateTable);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, "SELECT value FROM entries WHERE key = ?1", -1, &get, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO entries(key, value) VALUES (?1, ?2)", -1,
                                    &set, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, "DELETE FROM entries WHERE key = ?1", -1, &del, nullptr);
        if (rc != SQLITE_OK) {
            problem = sqlite3_errmsg(db);
            // A database whose "entries" table has another shape is not ours: set it aside too.
            int primary = rc & 0xff;
            bool damaged = isDamageCode(rc) || primary == SQLITE_ERROR;
            close();
            return damaged ? OpenResult::Damaged : OpenResult::Unavailable;
        }
        if (!hasOurShape(problem)) {
            close();
            return OpenResult::Damaged;
        }
        return OpenResult::Ok;
    }

    // Fails the open transaction, every level of it: rolled back at once (one log line naming `why`),
    // later writes in it refused without a line, every commit of it false. Outside a transaction only
    // logs. Returns false, for the failed write to return.
    bool failTransaction(const std::string& why) {
        if (depth == 0) {
            log("UserDefault: %s", why.c_str());
            ++failures;
            return false;
        }
        if (!failed) {
            log("UserDefault: %s; the transaction is rolled back", why.c_str());
            ++failures;
            // SQLite may have ended the transaction itself (disk full, I/O error); otherwise end it here.
            if (db && !sqlite3_get_autocommit(db)) exec("ROLLBACK");
            failed = true;
        }
        return false;
    }

    template <typename Bind>
    bool write(const char* verb, const std::string& key, sqlite3_stmt* st, Bind bindRest);

    // True when "entries" has exactly our two columns and no trigger rewrites or refuses its writes; a
    // table that merely accepts our statements can still fail every write (an extra NOT NULL column).
    bool hasOurShape(std::string& problem) {
        struct Column {
            const char* name;
            const char* type;
            int notNull, pk;
        };
        static const Column kColumns[] = {{"key", "TEXT", 1, 1}, {"value", "", 1, 0}};
        sqlite3_stmt* st = nullptr;
        size_t n = 0;
        bool same = sqlite3_prepare_v2(db, "PRAGMA table_info(entries)", -1, &st, nullptr) == SQLITE_OK;
        while (same && sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(st, 1);
            const unsigned char* type = sqlite3_column_text(st, 2);
            same = n < std::size(kColumns) && name && type &&
                   std::strcmp(reinterpret_cast<const char*>(name), kColumns[n].name) == 0 &&
                   std::strcmp(reinterpret_cast<const char*>(type), kColumns[n].type) == 0 &&
                   sqlite3_column_int(st, 3) == kColumns[n].notNull &&
                   sqlite3_column_int(st, 5) == kColumns[n].pk;
            ++n;
        }
        sqlite3_finalize(st);
        if (!same || n != std::size(kColumns)) {
            problem = "its entries table has another shape";
            return false;
        }
        st = nullptr;
        int triggers = -1;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'", -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            triggers = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        if (triggers != 0) {
            problem = "it holds triggers";
            return false;
        }
        return true;
    }
};

namespace {

// Creates the store file with mode 0600 before SQLite sees it (SQLite would use 0644), and tightens
// an existing one. SQLite gives its -wal and -shm files the same mode as the database.
bool prepareFile(const std::string& path, std::string& problem, bool& notAFile) {
    notAFile = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        problem = std::strerror(errno);
        notAFile = errno == EISDIR || errno == ELOOP;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0600) ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

bool isRegularOrAbsent(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// SQLite opens the journal files beside the store by name; a link or a folder there would send every
// write elsewhere or fail it, so the store is treated as damaged.
bool companionsAreFiles(const std::string& path, std::string& problem) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (isRegularOrAbsent(path + suffix)) continue;
        problem = std::string("\"store.db") + suffix + "\" is not a regular file";
        return false;
    }
    return true;
}

// Moves a damaged store (and its journal) aside; returns the new name, "" when that failed.
std::string setAside(const std::string& path) {
    std::string base = path + ".corrupt-" + utcStamp();
    std::string target = base;
    for (int n = 2; pathExists(target) && n < 1000; ++n) target = base + "-" + std::to_string(n);
    if (pathExists(path) && !moveNoClobber(path, target)) return {};
    // The journal belongs to the damaged file: it must never be replayed into the fresh one.
    if (pathExists(path + "-wal")) moveNoClobber(path + "-wal", target + "-wal");
    // The others are only indexes of the journal, rebuilt on open; anything odd under their names is
    // kept, not deleted.
    for (const char* suffix : {"-shm", "-journal"}) {
        std::string p = path + suffix;
        if (isRegularOrAbsent(p))
            ::unlink(p.c_str());
        else
            moveNoClobber(p, target + suffix);
    }
    return target;
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    if (!gInstance) gInstance = new UserDefault();
    return gInstance;
}

void UserDefault::destroyInstance() {
    delete gInstance;
    gInstance = nullptr;
}

UserDefault::UserDefault() : db_(std::make_unique<Db>()) {
    path_ = FileUtils::getInstance()->getWritablePath() + kFileName;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string problem;
        bool notAFile = false;
        OpenResult r = OpenResult::Damaged;
        if (!companionsAreFiles(path_, problem)) {
            r = OpenResult::Damaged;
        } else if (!prepareFile(path_, problem, notAFile)) {
            r = notAFile ? OpenResult::Damaged : OpenResult::Unavailable;
        } else {
            r = db_->open(path_, problem);
        }
        if (r == OpenResult::Ok) return;
        for (char& c : problem)
            if (c == '\n' || c == '\r') c = ' ';  // quick_check reports one problem per line
        if (r == OpenResult::Damaged && attempt == 0) {
            std::string aside = setAside(path_);
            if (!aside.empty()) {
                log("UserDefault: store \"%s\" is damaged (%s); moved aside as \"%s\", starting with "
                    "defaults",
                    path_.c_str(), problem.c_str(), aside.c_str());
                continue;
            }
            problem += "; it could not be moved aside: " + std::string(std::strerror(errno));
        }
        log("UserDefault: cannot open store \"%s\" (%s); progress is kept in memory for this run only",
            path_.c_str(), problem.c_str());
        break;
    }
    path_.clear();
    std::string problem;
    if (db_->open("", problem) != OpenResult::Ok)
        log("UserDefault: cannot open a memory store: %s", problem.c_str());
}

UserDefault::~UserDefault() {
    if (db_->depth > 0) {
        log("UserDefault: closing with an uncommitted transaction; its writes are discarded");
        if (db_->db && !sqlite3_get_autocommit(db_->db)) db_->exec("ROLLBACK");
    }
}

namespace {

// Binds the key and steps the lookup; SQLITE_ROW leaves the value in column 0 until the reset.
int lookup(sqlite3_stmt* get, const std::string& key) {
    if (!get) return SQLITE_MISUSE;
    sqlite3_reset(get);
    sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    return sqlite3_step(get);
}

}  // namespace

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    bool out = defaultValue;
    if (lookup(db_->get, key) == SQLITE_ROW) {
        int t = sqlite3_column_type(db_->get, 0);
        if (t == SQLITE_INTEGER) out = sqlite3_column_int64(db_->get, 0) != 0;
        if (t == SQLITE_FLOAT) out = sqlite3_column_double(db_->get, 0) != 0.0;
    }
    if (db_->get) sqlite3_reset(db_->get);
    return out;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    int out = defaultValue;
    if (lookup(db_->get, key) == SQLITE_ROW) {
        int t = sqlite3_column_type(db_->get, 0);
        if (t == SQLITE_INTEGER) {
            int64_t v = sqlite3_column_int64(db_->get, 0);
            out = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
        } else if (t == SQLITE_FLOAT) {
            double v = sqlite3_column_double(db_->get, 0);
            if (std::isfinite(v)) out = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
        }
    }
    if (db_->get) sqlite3_reset(db_->get);
    return out;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) {
    double out = defaultValue;
    if (lookup(db_->get, key) == SQLITE_ROW) {
        int t = sqlite3_column_type(db_->get, 0);
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) out = sqlite3_column_double(db_->get, 0);
    }
    if (db_->get) sqlite3_reset(db_->get);
    return out;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) {
    return static_cast<float>(getDoubleForKey(key, static_cast<double>(defaultValue)));
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
    std::string out = defaultValue;
    if (lookup(db_->get, key) == SQLITE_ROW) {
        int t = sqlite3_column_type(db_->get, 0);
        if (t == SQLITE_TEXT || t == SQLITE_BLOB) {
            const void* p = t == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(db_->get, 0))
                                             : sqlite3_column_blob(db_->get, 0);
            int n = sqlite3_column_bytes(db_->get, 0);
            out.assign(p ? static_cast<const char*>(p) : "", p ? static_cast<size_t>(n) : 0);
        } else if (t == SQLITE_INTEGER) {
            out = std::to_string(sqlite3_column_int64(db_->get, 0));
        } else if (t == SQLITE_FLOAT) {
            const unsigned char* p = sqlite3_column_text(db_->get, 0);
            out = p ? reinterpret_cast<const char*>(p) : "";
        }
    }
    if (db_->get) sqlite3_reset(db_->get);
    return out;
}

namespace {

// Runs one prepared write (set or delete) with its key bound first; `bindRest` binds the other
// parameters. Returns the statement's result code.
template <typename Bind>
int runWrite(sqlite3_stmt* st, const std::string& key, Bind bindRest) {
    if (!st) return SQLITE_MISUSE;
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    bindRest(st);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc;
}

}  // namespace

template <typename Bind>
bool UserDefault::Db::write(const char* verb, const std::string& key, sqlite3_stmt* st, Bind bindRest) {
    if (failed) return false;  // the transaction is already rolled back and said so
    if (runWrite(st, key, bindRest) == SQLITE_DONE) return true;
    return failTransaction(std::string("cannot ") + verb + " \"" + printable(key, kShownKeyChars) +
                           "\": " + error());
}

bool UserDefault::setBoolForKey(const std::string& key, bool value) {
    return db_->write("store", key, db_->set,
                      [value](sqlite3_stmt* s) { sqlite3_bind_int(s, 2, value ? 1 : 0); });
}

bool UserDefault::setIntegerForKey(const std::string& key, int value) {
    return db_->write("store", key, db_->set, [value](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, value); });
}

bool UserDefault::setDoubleForKey(const std::string& key, double value) {
    if (db_->failed) return false;
    if (std::isnan(value))  // SQLite would turn NaN into NULL
        return db_->failTransaction("refusing to store NaN under \"" + printable(key, kShownKeyChars) + "\"");
    return db_->write("store", key, db_->set, [value](sqlite3_stmt* s) { sqlite3_bind_double(s, 2, value); });
}

bool UserDefault::setFloatForKey(const std::string& key, float value) {
    return setDoubleForKey(key, static_cast<double>(value));
}

bool UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    return db_->write("store", key, db_->set, [&value](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

bool UserDefault::deleteValueForKey(const std::string& key) {
    return db_->write("delete", key, db_->del, [](sqlite3_stmt*) {});
}

bool UserDefault::hasKey(const std::string& key) {
    bool found = lookup(db_->get, key) == SQLITE_ROW;
    if (db_->get) sqlite3_reset(db_->get);
    return found;
}

void UserDefault::flush() {}

bool UserDefault::beginTransaction() {
    ++db_->depth;
    if (db_->failed) return false;
    // The outermost level takes the write lock at once, waiting up to the busy timeout for another
    // connection: a deferred one would read first and then fail to write without waiting.
    std::string sql =
        db_->depth == 1 ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT store_" + std::to_string(db_->depth);
    if (db_->db && db_->exec(sql.c_str()) == SQLITE_OK) return true;
    if (db_->depth == 1) {
        // Nothing is open to roll back: the level only refuses its writes.
        log("UserDefault: cannot begin a transaction: %s; its writes are refused", db_->error());
        db_->failed = true;
        ++db_->failures;
        return false;
    }
    return db_->failTransaction(std::string("cannot begin a nested transaction: ") + db_->error());
}

bool UserDefault::commitTransaction() {
    if (db_->depth == 0) {
        log("UserDefault: commit without an open transaction");
        return false;
    }
    const int level = db_->depth--;
    if (db_->failed) {
        if (db_->depth == 0) db_->failed = false;
        return false;  // rolled back and logged when it failed
    }
    std::string sql = level == 1 ? std::string("COMMIT") : "RELEASE store_" + std::to_string(level);
    if (db_->exec(sql.c_str()) == SQLITE_OK) return true;
    // A failed commit (disk full) leaves the transaction open: undo it whole.
    ++db_->depth;
    db_->failTransaction(std::string("cannot commit a transaction (") + db_->error() +
                         "); its writes are discarded");
    if (--db_->depth == 0) db_->failed = false;
    return false;
}

void UserDefault::rollbackTransaction() {
    if (db_->depth == 0) return;
    const int level = db_->depth--;
    if (db_->failed) {
        if (db_->depth == 0) db_->failed = false;
        return;
    }
    std::string name = "store_" + std::to_string(level);
    std::string sql = level == 1 ? std::string("ROLLBACK") : "ROLLBACK TO " + name + "; RELEASE " + name;
    if (db_->exec(sql.c_str()) != SQLITE_OK) {
        log("UserDefault: rollback failed (%s)", db_->error());
        db_->exec("ROLLBACK");
        if (db_->depth > 0) db_->failed = true;  // the outer levels went with it
    }
}

bool UserDefault::inTransaction() const {
    return db_->depth > 0;
}

int UserDefault::getFailureCount() const {
    return db_->failures;
}

UserDefault::Transaction::Transaction() {
    UserDefault::getInstance()->beginTransaction();  // a level that could not begin is open, and failed
    open_ = true;
}

UserDefault::Transaction::~Transaction() {
    if (open_ && gInstance) gInstance->rollbackTransaction();
}

bool UserDefault::Transaction::commit() {
    if (!open_ || !gInstance) return false;
    open_ = false;
    return gInstance->commitTransaction();
}

}  // namespace engine
