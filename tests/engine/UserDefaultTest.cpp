/*
 * Exercises a key-value store kept in an SQLite file: typed round trips, nested transactions,
 * damaged files, an unusable folder, and several processes on one store. The test binary is also
 * its own helper process: a static initializer looks at an environment variable and, when it is
 * set, does one store job and exits before a test can start. The fixture gives each test a
 * temporary folder and drops the singletons around it, and tests restart the store by destroying
 * the instance and fetching it again. A separate raw SQLite connection shows what is really on
 * disk.
 */
#include "engine/platform/UserDefault.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "PlatformTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "engine/testing/LogCapture.h"

// The environment of this process; spawnChild copies it and appends the settings that turn the
// child into a helper.
extern char** environ;

using namespace engine;
using engine::fixtures::TempDir;

namespace {

// ---- values shared by the parent test and its child processes ------------------------------------

const std::vector<std::pair<std::string, std::string>>& oddStrings() {
    // Built on first use, which in a child process happens during static initialization. The
    // entries with a zero byte give their length, since a plain literal would end at that byte:
    // "nul", the zero and "inside" make 10.
    static const std::vector<std::pair<std::string, std::string>> k = {
        {"it's", "quote ' inside"},
        {"\"double\"", "\"\""},
        {"100%", "%d%s%n%%"},
        {"'; DROP TABLE entries; --", "x'); DELETE FROM entries; --"},
        {"?1", "?"},
        {":name @x $y", "$1"},
        {"\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87",
         "\xd0\xb7\xd0\xbd\xd0\xb0\xd1\x87\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb5"},
        {"\xe3\x82\xad\xe3\x83\xbc", "\xf0\x9f\x98\x80"},
        {"\xff\xfe\x80 not UTF-8", "\xc3\x28\xa0\xa1"},
        {std::string("nul\0inside", 10), std::string("v\0v", 3)},
        {"", "the empty key"},
        {"tab\tnew\nline", "\r\n"},
        {"v_int", "1,2,,3"},
    };
    return k;
}

// Writes ten typed keys and then the odd strings, with no key in both groups; the row count in
// OddKeysAndValuesRoundTripUnchanged depends on that. Results are not checked here, as a refused
// write shows up as a miss in checkTypedValues.
void writeTypedValues(UserDefault* ud) {
    ud->setIntegerForKey("gold", 1234);
    ud->setIntegerForKey("neg", -5);
    ud->setIntegerForKey("max", INT_MAX);
    ud->setIntegerForKey("min", INT_MIN);
    ud->setBoolForKey("music", false);
    ud->setBoolForKey("sound", true);
    ud->setFloatForKey("f", 0.1f);
    ud->setDoubleForKey("d", 3.141592653589793);
    ud->setDoubleForKey("tiny", 1e-300);
    ud->setDoubleForKey("inf", INFINITY);
    for (const auto& [k, v] : oddStrings()) ud->setStringForKey(k, v);
}

// Returns "" when every value written by writeTypedValues reads back unchanged, else the first miss.
std::string checkTypedValues(UserDefault* ud) {
    // A default passed here differs from the stored value, so a missing key cannot pass for a
    // correct one: 500 against 1234, and below true against the stored false.
    if (ud->getIntegerForKey("gold", 500) != 1234) return "gold";
    if (ud->getIntegerForKey("neg") != -5) return "neg";
    if (ud->getIntegerForKey("max") != INT_MAX) return "max";
    if (ud->getIntegerForKey("min") != INT_MIN) return "min";
    if (ud->getBoolForKey("music", true) != false) return "music";
    if (ud->getBoolForKey("sound", false) != true) return "sound";
    // Exact comparison works for the float as well: 0.1f widened to a double and narrowed again is
    // the same float.
    if (ud->getFloatForKey("f") != 0.1f) return "f";
    if (ud->getDoubleForKey("d") != 3.141592653589793) return "d";
    if (ud->getDoubleForKey("tiny") != 1e-300) return "tiny";
    if (ud->getDoubleForKey("inf") != INFINITY) return "inf";
    // The miss is named by the key's length because some keys hold a zero byte or invalid UTF-8
    // that would not print well.
    for (const auto& [k, v] : oddStrings())
        if (ud->getStringForKey(k, "<missing>") != v) return "string key #" + std::to_string(k.size());
    return "";
}

// ---- child processes -------------------------------------------------------------------------------
// The test binary re-executes itself (/proc/self/exe) with GLYPHMAZE_STORE_CHILD set; the child does
// its job before gtest's main runs and exits.

constexpr int kAckFd = 3;
// Must stay below 256: runIncrementer returns its failure count as the exit status, which carries
// only 8 bits, and in the worst case every increment fails.
constexpr int kIncrements = 150;  // per incrementing child

// Has to run before the child's first UserDefault::getInstance(), since the store is opened in the
// writable folder.
void openStoreIn(const char* dir) {
    FileUtils::getInstance()->setWritablePath(dir);
}

int runWriter() {
    writeTypedValues(UserDefault::getInstance());
    // Closes the store explicitly, because the child leaves through _Exit, which runs no
    // destructors.
    UserDefault::destroyInstance();
    return 0;
}

int runVerifier() {
    std::string miss = checkTypedValues(UserDefault::getInstance());
    UserDefault::destroyInstance();
    // A child has no gtest to report through, so the first miss goes to stderr and the exit status
    // 1 fails the parent's check.
    if (!miss.empty()) std::fprintf(stderr, "store child: %s differs\n", miss.c_str());
    return miss.empty() ? 0 : 1;
}

// Writes forever; after each write is acknowledged by the store, tells the parent its number.
// Every step: one plain set (its own transaction) and one transaction of three keys that must
// always agree.
[[noreturn]] void runCrashWriter(int round) {
    UserDefault* ud = UserDefault::getInstance();
    // Counting from 1 makes the last acknowledged number equal to the number of finished steps.
    for (int32_t i = 1;; ++i) {
        // The exit statuses 3, 4 and 5 tell the parent whether the plain set, the commit or the
        // acknowledgement failed.
        if (!ud->setIntegerForKey("r" + std::to_string(round) + "_" + std::to_string(i), i)) std::_Exit(3);
        {
            UserDefault::Transaction t;
            // Round and step are packed into one number: round 3, step 7 gives 300007. Later
            // rounds therefore always hold larger values, as long as a round stays below 100000
            // steps.
            ud->setIntegerForKey("pair_a", round * 100000 + i);
            ud->setStringForKey("pair_s", std::to_string(round * 100000 + i));
            ud->setIntegerForKey("pair_b", round * 100000 + i);
            if (!t.commit()) std::_Exit(4);
        }
        // Sent only after both the set and the commit have succeeded, so a number the parent reads
        // stands for writes that must survive the kill. Four bytes go into a pipe in one piece, so
        // the reader never sees part of a number.
        if (::write(kAckFd, &i, sizeof i) != sizeof i) std::_Exit(5);
    }
}

// Adds 1 to "counter" `times` times, each a read-modify-write in its own transaction, while another
// process does the same; exits with the number of transactions that did not commit.
int runIncrementer(int times) {
    UserDefault* ud = UserDefault::getInstance();
    int failed = 0;
    for (int i = 0; i < times; ++i) {
        UserDefault::Transaction t;
        // The read has to be inside the transaction: outside it, both processes could read 7 and
        // both write 8, losing one increment.
        ud->setIntegerForKey("counter", ud->getIntegerForKey("counter") + 1);
        if (!t.commit()) ++failed;
    }
    UserDefault::destroyInstance();
    return failed;
}

// In the parent the variable is unset and this yields false, after which the tests run as usual.
// In a child the initializer never returns, because it ends in _Exit or in the endless crash
// writer.
const bool kStoreChild = [] {
    const char* mode = std::getenv("GLYPHMAZE_STORE_CHILD");
    if (!mode) return false;
    const char* dir = std::getenv("GLYPHMAZE_STORE_DIR");
    openStoreIn(dir ? dir : "/nonexistent");
    // Stays 2 when the mode matches none of the names below, so a misspelled mode reaches the
    // parent as a failure.
    int rc = 2;
    if (std::strcmp(mode, "write") == 0) rc = runWriter();
    if (std::strcmp(mode, "verify") == 0) rc = runVerifier();
    if (std::strcmp(mode, "increment") == 0) rc = runIncrementer(kIncrements);
    if (std::strcmp(mode, "crash") == 0) {
        const char* round = std::getenv("GLYPHMAZE_STORE_ROUND");
        runCrashWriter(round ? std::atoi(round) : 0);
    }
    FileUtils::destroyInstance();
    // Leaves without static destructors or exit handlers, which is why the singletons are
    // destroyed by hand before this point.
    std::_Exit(rc);
    return true;
}();

// Starts the child; `ackWrite` (or -1) becomes its fd 3.
pid_t spawnChild(const std::string& mode, const std::string& dir, int round = 0, int ackWrite = -1) {
    char self[PATH_MAX];
    // readlink adds no terminator, so one byte is kept back for the zero written below.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = '\0';
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("GLYPHMAZE_STORE_CHILD=" + mode);
    env.push_back("GLYPHMAZE_STORE_DIR=" + dir);
    env.push_back("GLYPHMAZE_STORE_ROUND=" + std::to_string(round));
    std::vector<char*> envp;
    // Pointers are taken only once env is complete: a later push_back could move the strings and
    // leave envp pointing at freed memory. env must also outlive the posix_spawn call.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char* argv[] = {self, nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The duplicate made by dup2 does not carry the close-on-exec flag, so fd 3 stays open in the
    // child while the pipe's own descriptors, opened with O_CLOEXEC, are closed there.
    if (ackWrite >= 0) posix_spawn_file_actions_adddup2(&fa, ackWrite, kAckFd);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, self, &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawn returns an error number instead of setting errno; a failure becomes -1, which
    // the callers' check for a pid above 0 catches.
    return rc == 0 ? pid : -1;
}

// Folds both outcomes into one number: an exit status is zero or positive, a death by signal is
// the negated signal, so SIGKILL gives -9.
int waitExit(pid_t pid) {
    int status = 0;
    // A signal may interrupt the wait before the child has ended, so EINTR just waits again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// ---- raw access to the database, to check what is really on disk --------------------------------

struct RawDb {
    explicit RawDb(const std::string& path, bool create = false) {
        // Without create, a missing file is an open error; otherwise a check could silently make
        // an empty database and examine that.
        int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and it still has to be
            // closed. The null left in db makes query answer "<error>".
            sqlite3_close(db);
            db = nullptr;
        }
    }
    ~RawDb() { sqlite3_close(db); }
    // The first column of every row, as text.
    std::vector<std::string> query(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        // Errors come back as a row of text, so a failing comparison prints them instead of the
        // test crashing.
        if (!db || sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return {"<error>"};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // The text belongs to the statement and is valid only until the next step, so it is
            // copied at once. The copy ends at the first zero byte in a value.
            const unsigned char* t = sqlite3_column_text(st, 0);
            out.emplace_back(t ? reinterpret_cast<const char*>(t) : "<null>");
        }
        // A loop that stopped for another reason than running out of rows, such as a lock, adds an
        // error row, so a partial result does not look complete.
        if (rc != SQLITE_DONE) out.emplace_back("<error>");
        sqlite3_finalize(st);
        return out;
    }
    // Insists on exactly one row; with none it returns "<0 rows>", which matches no expected
    // value.
    std::string one(const std::string& sql) {
        auto rows = query(sql);
        return rows.size() == 1 ? rows[0] : "<" + std::to_string(rows.size()) + " rows>";
    }
    sqlite3* db = nullptr;
};

// Every test starts in its own folder with no store open. The order matters: the path is set
// before the store is first fetched, and the store is closed in TearDown before the dir member is
// destroyed.
class UserDefaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setWritablePath(dir.path());
    }
    void TearDown() override {
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
    }
    // Stands in for a restart of the program. Pointers from an earlier getInstance() are invalid
    // afterwards, so callers must take the returned one.
    UserDefault* reopen() {
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }
    std::string storePath() const { return dir / "store.db"; }

    TempDir dir;
};

TEST_F(UserDefaultTest, FreshStoreServesDefaults) {
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getStorePath(), storePath());
    EXPECT_EQ(ud->getIntegerForKey("gold", 500), 500);
    EXPECT_EQ(ud->getIntegerForKey("level", 1), 1);
    EXPECT_TRUE(ud->getBoolForKey("music", true));
    EXPECT_FALSE(ud->getBoolForKey("notify", false));
    EXPECT_EQ(ud->getStringForKey("v_int", ""), "");
    EXPECT_EQ(ud->getStringForKey("v_int", "dflt"), "dflt");
    EXPECT_EQ(ud->getDoubleForKey("d", 2.5), 2.5);
    // Asking with a default does not store that default: the key is still absent after the reads
    // above.
    EXPECT_FALSE(ud->hasKey("gold"));
    EXPECT_EQ(fixtures::modeOf(storePath()), 0600u);
}

TEST_F(UserDefaultTest, SchemaTypesModesAndJournal) {
    UserDefault* ud = UserDefault::getInstance();
    writeTypedValues(ud);
    RawDb raw(storePath());
    // SQLite keeps the statement's text as it was written, so even a change of spacing in the
    // schema fails this comparison.
    EXPECT_EQ(raw.one("SELECT sql FROM sqlite_master WHERE name = 'entries'"),
              "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)");
    EXPECT_EQ(raw.one("PRAGMA journal_mode"), "wal");
    const std::vector<std::pair<std::string, std::string>> types = {
        {"gold", "integer"}, {"music", "integer"}, {"sound", "integer"}, {"f", "real"},
        {"d", "real"},       {"100%", "text"},     {"v_int", "text"},
    };
    // The value column has no declared type, so SQLite keeps each value in the type it was bound
    // with; the strings stay text and the booleans are integers.
    for (const auto& [key, type] : types)
        EXPECT_EQ(raw.one("SELECT typeof(value) FROM entries WHERE key = '" + key + "'"), type) << key;
    EXPECT_EQ(raw.one("SELECT value FROM entries WHERE key = 'sound'"), "1");
    EXPECT_EQ(fixtures::modeOf(storePath()), 0600u);
    // Checked while the store is still open, because SQLite normally deletes the -wal file when
    // the last connection closes.
    EXPECT_EQ(fixtures::modeOf(storePath() + "-wal"), 0600u);
}

TEST_F(UserDefaultTest, OddKeysAndValuesRoundTripUnchanged) {
    UserDefault* ud = UserDefault::getInstance();
    writeTypedValues(ud);
    EXPECT_EQ(checkTypedValues(ud), "");
    EXPECT_EQ(checkTypedValues(reopen()), "") << "after a restart";
    // Ten typed keys and 13 odd strings make 23 rows; a key that ran as SQL, or two keys merged
    // into one, would change the count.
    RawDb raw(storePath());
    EXPECT_EQ(raw.one("SELECT count(*) FROM entries"), std::to_string(10 + oddStrings().size()))
        << "the injection-looking keys did nothing to the table";
}

TEST_F(UserDefaultTest, ValuesSurviveARealProcessRestartBothWays) {
    pid_t writer = spawnChild("write", dir.path());
    ASSERT_GT(writer, 0);
    ASSERT_EQ(waitExit(writer), 0);
    // The first time this process opens the store, so the values can only have come from the file
    // the child left.
    EXPECT_EQ(checkTypedValues(UserDefault::getInstance()), "");

    TempDir other;
    FileUtils::getInstance()->setWritablePath(other.path());
    // Changing the path does not move a store that is already open; it has to be reopened to land
    // in the other folder.
    UserDefault* ud = reopen();
    writeTypedValues(ud);  // no destroyInstance: the child must see it while this process holds the store
    pid_t verifier = spawnChild("verify", other.path());
    ASSERT_GT(verifier, 0);
    EXPECT_EQ(waitExit(verifier), 0);
}

TEST_F(UserDefaultTest, OverwritesAndTypeMismatchesFallBackToDefaults) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("k", 3);
    ud->setStringForKey("k", "abc");  // replaces the value and its type
    EXPECT_EQ(ud->getIntegerForKey("k", 7), 7) << "text is not an int";
    EXPECT_EQ(ud->getStringForKey("k"), "abc");
    ud->setDoubleForKey("k", 2.75);
    // A real read as an int loses its fraction: 2.75 gives 2. Numbers convert between types, and
    // an int reads as text, but text does not read as an int.
    EXPECT_EQ(ud->getIntegerForKey("k"), 2);
    EXPECT_EQ(ud->getStringForKey("n", "none"), "none");
    ud->setIntegerForKey("n", 42);
    EXPECT_EQ(ud->getStringForKey("n"), "42");
    {
        LogCapture logs;
        // SQLite would bind NaN as NULL, so the value could not come back as it was; the store
        // refuses it and leaves the old entry alone.
        EXPECT_FALSE(ud->setDoubleForKey("k", NAN));
        EXPECT_TRUE(logs.contains("UserDefault: refusing to store NaN"));
    }
    EXPECT_EQ(ud->getDoubleForKey("k"), 2.75) << "the old value is kept";
    EXPECT_TRUE(ud->deleteValueForKey("k"));
    EXPECT_EQ(ud->getDoubleForKey("k", -1.0), -1.0);
}

TEST_F(UserDefaultTest, TransactionsLandAllOrNothing) {
    UserDefault* ud = UserDefault::getInstance();
    {
        UserDefault::Transaction win;
        ud->setIntegerForKey("gold", 530);
        ud->setIntegerForKey("level", 2);
        ud->setStringForKey("v_int", "");
        EXPECT_EQ(ud->getIntegerForKey("gold"), 530) << "reads see the open transaction";
        EXPECT_TRUE(win.commit());
    }
    {
        UserDefault::Transaction abandoned;  // left without commit: rolled back
        ud->setIntegerForKey("gold", 9999);
        ud->setIntegerForKey("level", 99);
    }
    EXPECT_EQ(ud->getIntegerForKey("gold"), 530);
    {
        UserDefault::Transaction outer;
        ud->setIntegerForKey("exp", 1);
        {
            // An inner level left without commit undoes only its own write: "win" is gone
            // afterwards, while "exp" before it and "lost" after it land with the outer commit.
            UserDefault::Transaction inner;
            ud->setIntegerForKey("win", 1);
        }
        ud->setIntegerForKey("lost", 1);
        EXPECT_TRUE(outer.commit());
    }
    // Begun without the scoped object, so no destructor rolls it back and closing the store has to
    // deal with it.
    EXPECT_TRUE(ud->beginTransaction());
    ud->setIntegerForKey("pending", 1);
    {
        LogCapture logs;
        ud = reopen();  // closing with a transaction open discards it
        EXPECT_TRUE(logs.contains("uncommitted transaction"));
    }
    EXPECT_EQ(ud->getIntegerForKey("gold"), 530);
    EXPECT_EQ(ud->getIntegerForKey("level"), 2);
    EXPECT_EQ(ud->getIntegerForKey("exp"), 1);
    EXPECT_EQ(ud->getIntegerForKey("win", -1), -1);
    EXPECT_EQ(ud->getIntegerForKey("lost"), 1);
    EXPECT_FALSE(ud->hasKey("pending"));
    EXPECT_FALSE(ud->inTransaction());
    LogCapture logs;
    EXPECT_FALSE(ud->commitTransaction());
    EXPECT_TRUE(logs.contains("commit without an open transaction"));
}

TEST_F(UserDefaultTest, AFailedWriteFailsTheWholeTransactionAtOnce) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("gold", 500);
    LogCapture logs;
    {
        UserDefault::Transaction outer;
        EXPECT_TRUE(ud->setIntegerForKey("gold", 530));
        {
            UserDefault::Transaction inner;
            EXPECT_TRUE(ud->setIntegerForKey("level", 2));
            // This refused write is the failure that dooms both levels; the checks after it look
            // at the state while the transaction objects are still alive.
            EXPECT_FALSE(ud->setDoubleForKey("ratio", NAN));
            EXPECT_EQ(ud->getIntegerForKey("gold"), 500) << "the outer level is undone too, at once";
            EXPECT_FALSE(ud->hasKey("level"));
            // Were it accepted, this write would land on its own, since the database transaction
            // around it has already been rolled back.
            EXPECT_FALSE(ud->setIntegerForKey("level", 3)) << "writes of a failed transaction are refused";
            EXPECT_FALSE(ud->deleteValueForKey("gold"));
            EXPECT_FALSE(inner.commit());
        }
        EXPECT_FALSE(ud->beginTransaction()) << "a level begun inside it is failed as well";
        // The begin above returned false but still counts as a level, so it needs its own end;
        // without it, outer.commit() would close that level and leave the outer one open.
        ud->rollbackTransaction();
        EXPECT_FALSE(outer.commit());
    }
    // The refusals that follow the first failure neither log nor count, so one lost transaction
    // gives one line and one failure.
    EXPECT_EQ(logs.lines().size(), 1u) << "one line for the failed transaction";
    EXPECT_EQ(ud->getFailureCount(), 1);
    EXPECT_TRUE(logs.contains("refusing to store NaN under \"ratio\"; the transaction is rolled back"));
    EXPECT_FALSE(ud->inTransaction());
    EXPECT_EQ(reopen()->getIntegerForKey("gold"), 500);
    // reopen() above destroyed the instance that ud pointed to, so it is fetched again.
    ud = UserDefault::getInstance();
    {
        UserDefault::Transaction next;  // starts clean
        EXPECT_TRUE(ud->setIntegerForKey("gold", 540));
        EXPECT_TRUE(next.commit());
    }
    EXPECT_EQ(reopen()->getIntegerForKey("gold"), 540);
}

// Another connection holds the write lock past the busy timeout: the transaction fails whole (nothing
// of it lands, not even the writes that could have gone through on their own) and says so once.
TEST_F(UserDefaultTest, ALockHeldPastTheBusyTimeoutFailsTheTransactionWhole) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("gold", 500);
    RawDb other(storePath());
    // IMMEDIATE takes the write lock at once, without a write of its own, so the store's next
    // transaction has to wait for this connection.
    ASSERT_EQ(sqlite3_exec(other.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture logs;
    {
        UserDefault::Transaction win;
        // The transaction already failed when win was constructed, after waiting for the lock.
        // Both writes are refused on that account, and neither is tried on its own.
        EXPECT_FALSE(ud->setIntegerForKey("gold", 530));
        EXPECT_FALSE(ud->setIntegerForKey("level", 2));
        EXPECT_FALSE(win.commit());
    }
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(logs.contains("cannot begin a transaction"));
    EXPECT_EQ(ud->getFailureCount(), 1);
    ASSERT_EQ(sqlite3_exec(other.db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(ud->getIntegerForKey("gold"), 500);
    EXPECT_FALSE(ud->hasKey("level"));
    UserDefault::Transaction again;
    EXPECT_TRUE(ud->setIntegerForKey("gold", 530));
    EXPECT_TRUE(again.commit()) << "the lock is free again";
}

// Two processes add to one counter at once, each increment a read-modify-write in a transaction: the
// write lock taken at begin (and waited for) means no increment is lost and none is counted twice.
TEST_F(UserDefaultTest, TwoProcessesIncrementingOneCounterLoseNothing) {
    // Creates the store and the counter before the children start, so they compete only over the
    // increments.
    UserDefault::getInstance()->setIntegerForKey("counter", 0);
    pid_t a = spawnChild("increment", dir.path());
    pid_t b = spawnChild("increment", dir.path());
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int failedA = waitExit(a), failedB = waitExit(b);
    // A negative result means a child died from a signal, which must not be taken for a count of
    // failed transactions.
    ASSERT_GE(failedA, 0);
    ASSERT_GE(failedB, 0);
    EXPECT_EQ(failedA + failedB, 0) << "short transactions wait for each other";
    // With no failures the counter ends at 2 × 150 = 300; a lost update would leave it lower and a
    // repeated one higher.
    EXPECT_EQ(reopen()->getIntegerForKey("counter"), 2 * kIncrements - failedA - failedB);
}

// Each case damages store.db in its own way.
struct Damage {
    const char* what;
    // Gets the full path of store.db and creates the damaged file there. As a plain function
    // pointer it takes only lambdas that capture nothing.
    void (*make)(const std::string& path);
};

void makeBigStore(const std::string& path) {
    RawDb raw(path, true);
    sqlite3_exec(raw.db, "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)", nullptr,
                 nullptr, nullptr);
    // 3000 rows of 200 hex characters come to more than 600,000 bytes, so the file spans many
    // pages and the cuts and overwrites below hit real content. The keys run from key1 to key3000.
    sqlite3_exec(raw.db,
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                 "INSERT INTO entries SELECT 'key' || i, hex(randomblob(100)) FROM n",
                 nullptr, nullptr, nullptr);
}

const Damage kDamages[] = {
    {"random bytes",
     [](const std::string& path) {
         // The constant seed gives the same bytes in every run, so a failure can be repeated.
         std::mt19937 rng(7);
         std::string junk;
         for (int i = 0; i < 8192; ++i) junk += static_cast<char>(rng());
         fixtures::writeFile(path, junk);
     }},
    {"a text file", [](const std::string& path) { fixtures::writeFile(path, "gold=500\nlevel=3\n"); }},
    {"truncated to 40%",
     [](const std::string& path) {
         makeBigStore(path);
         std::string whole = fixtures::readFile(path);
         // The start of the file stays intact, header included, so the damage shows only when the
         // missing rest is looked for.
         fixtures::writeFile(path, whole.substr(0, whole.size() * 4 / 10));
     }},
    {"cut inside the header",
     [](const std::string& path) {
         makeBigStore(path);
         // An SQLite header is 100 bytes long, so 60 bytes end in the middle of it.
         fixtures::writeFile(path, fixtures::readFile(path).substr(0, 60));
     }},
    {"pages overwritten",
     [](const std::string& path) {
         makeBigStore(path);
         std::string whole = fixtures::readFile(path);
         // Leaves the first 4096 bytes with the file header alone and then overwrites 64 bytes in
         // each following block: 4104 … 4167, 8200 … 8263 and so on. The file keeps its size and
         // still looks like a database from its start.
         for (size_t i = 4096; i + 1 < whole.size(); i += 4096) whole.replace(i + 8, 64, 64, '\x5a');
         fixtures::writeFile(path, whole);
     }},
};

TEST_F(UserDefaultTest, DamagedStoreIsSetAsideAndDefaultsServed) {
    for (const auto& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        // The store of the previous case is closed before its files are removed. Files it set
        // aside go as well, so that the count of one below belongs to this case.
        UserDefault::destroyInstance();
        TempDir::removeTree(storePath());
        TempDir::removeTree(storePath() + "-wal");
        for (const auto& n : fixtures::listPrefixed(dir.path(), "store.db.corrupt"))
            TempDir::removeTree(dir / n);
        damage.make(storePath());
        // Read before the store opens the path, to compare later with the file that was set aside.
        std::string damaged = fixtures::readFile(storePath());

        LogCapture logs;
        UserDefault* ud = UserDefault::getInstance();
        EXPECT_EQ(logs.count("is damaged"), 1);
        EXPECT_EQ(logs.lines().size(), 1u);
        EXPECT_EQ(ud->getIntegerForKey("gold", 500), 500);
        // Stores made by makeBigStore contain key1, so the default here shows that nothing from
        // the damaged file is served.
        EXPECT_EQ(ud->getStringForKey("key1", "none"), "none");
        auto aside = fixtures::listPrefixed(dir.path(), "store.db.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fixtures::readFile(dir / aside[0]), damaged) << "the damaged file is kept as it was";
        EXPECT_TRUE(ud->setIntegerForKey("gold", 510));
        EXPECT_EQ(reopen()->getIntegerForKey("gold"), 510) << "the fresh store persists";
        // Still one: reopening the fresh store did not set it aside too.
        EXPECT_EQ(fixtures::listPrefixed(dir.path(), "store.db.corrupt-").size(), 1u);
    }
}

// Stores that open as databases but are not ours in shape, or whose journal files are not files: every
// write would fail or go elsewhere, so they are set aside like damage and a fresh store serves.
TEST_F(UserDefaultTest, OtherShapesAndOddJournalFilesAreSetAside) {
    // Makes a maker: the returned lambda creates a database at the path and runs sql on it. It
    // keeps only the pointer, which is fine for string literals.
    auto withTable = [](const char* sql) {
        return [sql](const std::string& path) {
            RawDb raw(path, true);
            sqlite3_exec(raw.db, sql, nullptr, nullptr, nullptr);
        };
    };
    // The right schema with a recognisable value. In the journal cases the main file is therefore
    // in order, and reading 500 instead of 777 later shows that the whole store was replaced.
    auto ours = withTable(
        "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
        "INSERT INTO entries VALUES('gold', 777)");
    struct Case {
        const char* what;
        // A std::function, unlike the pointer in Damage, because these makers carry captures.
        std::function<void(const std::string& path)> make;
    };
    const Case cases[] = {
        {"an extra NOT NULL column",
         withTable("CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value NOT NULL, extra NOT NULL)")},
        {"other column names", withTable("CREATE TABLE entries(k TEXT PRIMARY KEY NOT NULL, v NOT NULL)")},
        {"no primary key", withTable("CREATE TABLE entries(key TEXT NOT NULL, value NOT NULL)")},
        {"a trigger that refuses writes",
         withTable("CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
                   "CREATE TRIGGER no BEFORE INSERT ON entries BEGIN SELECT RAISE(ABORT, 'no'); END")},
        {"entries is a view", withTable("CREATE VIEW entries AS SELECT 1 AS key, 2 AS value")},
        {"a symlinked -wal",
         [&](const std::string& path) {
             ours(path);
             ::symlink("/nonexistent/elsewhere-wal", (path + "-wal").c_str());
         }},
        {"a symlinked -shm",
         [&](const std::string& path) {
             ours(path);
             ::symlink((path + ".target").c_str(), (path + "-shm").c_str());
         }},
        {"a folder as -wal",
         [&](const std::string& path) {
             ours(path);
             ::mkdir((path + "-wal").c_str(), 0700);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefault::destroyInstance();
        // The symlink's target is removed too, in case something was created through the link.
        for (const char* name : {"store.db", "store.db-wal", "store.db-shm", "store.db.target"})
            TempDir::removeTree(dir / name);
        for (const auto& n : fixtures::listPrefixed(dir.path(), "store.db.corrupt"))
            TempDir::removeTree(dir / n);
        c.make(storePath());

        LogCapture logs;
        UserDefault* ud = UserDefault::getInstance();
        EXPECT_EQ(logs.count("is damaged"), 1);
        EXPECT_EQ(logs.lines().size(), 1u);
        EXPECT_EQ(ud->getStorePath(), storePath()) << "a file store, not memory only";
        EXPECT_EQ(ud->getIntegerForKey("gold", 500), 500);
        EXPECT_FALSE(fixtures::listPrefixed(dir.path(), "store.db.corrupt-").empty());
        EXPECT_TRUE(ud->setIntegerForKey("gold", 510));
        LogCapture quiet;
        EXPECT_EQ(reopen()->getIntegerForKey("gold"), 510) << "the fresh store persists";
        EXPECT_TRUE(quiet.lines().empty()) << "and opens without a line";
    }
}

TEST_F(UserDefaultTest, SecondDamageNeverOverwritesTheFirstOneSetAside) {
    fixtures::writeFile(storePath(), "first damaged file");
    UserDefault::getInstance();
    // Closes the fresh store that replaced the first damaged file, so the second one can be put in
    // its place.
    UserDefault::destroyInstance();
    fixtures::writeFile(storePath(), "second damaged file");
    UserDefault::getInstance();
    auto aside = fixtures::listPrefixed(dir.path(), "store.db.corrupt-");
    ASSERT_EQ(aside.size(), 2u);
    // A set, because the order in which the two files are listed says nothing about which was
    // damaged first.
    std::set<std::string> contents{fixtures::readFile(dir / aside[0]), fixtures::readFile(dir / aside[1])};
    EXPECT_EQ(contents, (std::set<std::string>{"first damaged file", "second damaged file"}));
}

TEST_F(UserDefaultTest, UnusableFolderKeepsTheStoreInMemory) {
    fixtures::writeFile(dir / "not-a-folder", "x");
    LogCapture logs;
    // A regular file stands where the folder should be, so no store.db can be created below it.
    FileUtils::getInstance()->setWritablePath(dir / "not-a-folder");
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_TRUE(logs.contains("in memory for this run"));
    // An empty path marks a store that lives in memory only; writes and reads still work through
    // it.
    EXPECT_EQ(ud->getStorePath(), "");
    EXPECT_TRUE(ud->setIntegerForKey("gold", 7));
    EXPECT_EQ(ud->getIntegerForKey("gold"), 7);
    EXPECT_EQ(fixtures::readFile(dir / "not-a-folder"), "x");
}

// A writer child is killed with SIGKILL at a random moment, 20 times over the same store. After
// each kill the store must open, pass quick_check and hold every acknowledged write, with the keys
// of each transaction in agreement.
TEST_F(UserDefaultTest, SurvivesSigkillAtRandomMoments) {
    std::random_device seedSource;
    unsigned seed = seedSource();
    // The seed changes from run to run, so the trace prints it with a failure to let that run be
    // repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Number of acknowledgements to wait for before the kill; 0 kills without waiting for a single
    // one.
    std::uniform_int_distribution<int> killAfter(0, 120);
    UserDefault::getInstance()->setIntegerForKey("created",
                                                 1);  // a kill before the child's first write finds a store
    UserDefault::destroyInstance();

    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        // The parent closes its copy of the write end right after this; while it stayed open, the
        // reads below would never see the end of the pipe once the child is dead.
        pid_t child = spawnChild("crash", dir.path(), round, fds[1]);
        ::close(fds[1]);
        ASSERT_GT(child, 0);
        int target = killAfter(rng);
        int32_t acked = 0;
        while (acked < target) {
            int32_t n = 0;
            ssize_t got = ::read(fds[0], &n, sizeof n);
            // A short read means the child has gone before reaching the target; the status check
            // further down tells whether that was a failure.
            if (got != sizeof n) break;
            acked = n;
        }
        ::kill(child, SIGKILL);
        // Once the child is reaped nobody holds the write end, so the loop that drains the pipe is
        // sure to end.
        int status = waitExit(child);
        // Acknowledgements the child sent after the last one read but before the kill landed: the
        // child may run ahead of this reader on a loaded machine.
        for (int32_t n = 0; ::read(fds[0], &n, sizeof n) == sizeof n;) acked = n;
        ::close(fds[0]);
        ASSERT_TRUE(status == -SIGKILL || acked >= target) << "writer failed early with status " << status;

        RawDb raw(storePath());
        ASSERT_NE(raw.db, nullptr);
        ASSERT_EQ(raw.one("PRAGMA quick_check"), "ok");
        std::string prefix = "r" + std::to_string(round) + "_";
        // In LIKE the underscore matches any character, so "r1_%" would also match keys of round
        // 10. Rounds only go up, and no key of round 10 exists when round 1 is counted.
        int present = std::stoi(raw.one("SELECT count(*) FROM entries WHERE key LIKE '" + prefix + "%'"));
        EXPECT_GE(present, acked) << "an acknowledged write was lost";
        // The child may be killed after its next plain set but before the acknowledgement, and it
        // cannot go on without sending that: 41 acknowledged steps leave 41 or 42 rows.
        EXPECT_LE(present, acked + 1);
        for (int i = 1; i <= acked; ++i)
            ASSERT_EQ(raw.one("SELECT value FROM entries WHERE key = '" + prefix + std::to_string(i) + "'"),
                      std::to_string(i));
        // If no transaction has landed yet, all three queries give "<0 rows>" and still agree.
        std::string a = raw.one("SELECT value FROM entries WHERE key = 'pair_a'");
        EXPECT_EQ(raw.one("SELECT value FROM entries WHERE key = 'pair_b'"), a) << "a torn transaction";
        EXPECT_EQ(raw.one("SELECT value FROM entries WHERE key = 'pair_s'"), a) << "a torn transaction";
        // With nothing acknowledged, the pair may be absent, which stoi cannot parse, or still
        // hold the previous round's value.
        if (acked > 0) {
            // At least, not exactly: with 41 steps acknowledged in round 3 the value is 300041, or
            // 300042 if the next transaction committed before the kill.
            EXPECT_GE(std::stoi(a), round * 100000 + acked);
        }
    }
    // The engine's own reader agrees after all that.
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getIntegerForKey("pair_a"), ud->getIntegerForKey("pair_b"));
}

}  // namespace
