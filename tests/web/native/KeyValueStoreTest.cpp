// The web build's store: what is acknowledged is on file (and handed to the browser sync) at once,
// transactions reach the file only whole, and damaged files are set aside, never lost.
#include "engine/platform/web/KeyValueStore.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "PlatformTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "engine/testing/LogCapture.h"

using namespace engine;
using engine::fixtures::TempDir;
using Entry = web::KeyValueStore::Entry;

namespace {

// Sets no type, unlike text() and real(): an integer is what a default Entry is taken to be here,
// so a different default would break the comparisons with integer().
Entry integer(int64_t v) {
    Entry e;
    e.integer = v;
    return e;
}

Entry text(std::string s) {
    Entry e;
    e.type = Entry::Type::Text;
    e.text = std::move(s);
    return e;
}

Entry real(double d) {
    Entry e;
    e.type = Entry::Type::Real;
    e.real = d;
    return e;
}

class KeyValueStoreTest : public ::testing::Test {
  protected:
    // The file helper is a process-wide singleton, so each test points it at its own temporary
    // folder first, and TearDown destroys it so that no later test inherits the path of a folder
    // that is gone.
    void SetUp() override { FileUtils::getInstance()->setWritablePath(dir.path()); }
    void TearDown() override { FileUtils::destroyInstance(); }

    std::string path() const { return dir / "store.kv"; }
    // The store as a later visit of the page finds it.
    web::KeyValueStore::Map reopened() const { return web::KeyValueStore(path()).entries(); }

    TempDir dir;
    int syncs = 0;
    // Captures the fixture itself, which outlives the stores: they are locals of the test bodies.
    std::function<void()> countSyncs = [this] { ++syncs; };
};

}  // namespace

TEST_F(KeyValueStoreTest, EveryWriteIsOnFileAndHandedToTheSyncWhenItReturns) {
    web::KeyValueStore store(path(), countSyncs);
    // Keys and values that a careless file format would spoil. The strings with a NUL inside need
    // their length spelled out: "nul\0key" is 3 + 1 + 3 = 7 bytes, and without the 7 the string
    // would end at "nul".
    const std::pair<std::string, Entry> values[] = {
        {"level", integer(2)},
        {"min", integer(INT64_MIN)},
        {"pi", real(3.141592653589793)},
        {"-0", real(-0.0)},
        {std::string("nul\0key", 7), text(std::string("v\0v", 3))},
        {"", text("the empty key")},
        {"\xff\xfe not UTF-8", text("\xc3\x28")},
    };
    int expectSyncs = 0;
    for (const auto& [key, value] : values) {
        ASSERT_TRUE(store.put(key, value));
        // One sync for each put, no more and no fewer: the expected count rises by one per pass,
        // before the file is looked at.
        EXPECT_EQ(syncs, ++expectSyncs) << "synced after the write of " << key;
        auto later = reopened();
        ASSERT_TRUE(later.count(key)) << key;
        EXPECT_EQ(later.at(key), value) << key;
    }
    // Replacing an integer by a text must also replace the stored type, or the reopened entry
    // would not compare equal.
    ASSERT_TRUE(store.put("level", text("replaced by another type")));
    EXPECT_EQ(reopened().at("level"), text("replaced by another type"));
    ASSERT_TRUE(store.erase("level"));
    EXPECT_FALSE(reopened().count("level"));
    // Erasing an absent key counts as success: the result tells whether the store is in the wanted
    // state, not whether something was removed.
    EXPECT_TRUE(store.erase("never there"));
    // Readable and writable by the owner only.
    EXPECT_EQ(fixtures::modeOf(path()), 0600u);
}

TEST_F(KeyValueStoreTest, TransactionsReachTheFileWholeAtTheOutermostCommit) {
    web::KeyValueStore store(path(), countSyncs);
    ASSERT_TRUE(store.put("gold", integer(100)));
    // Forgets the sync of the put above, so the counts below belong to the transaction alone.
    syncs = 0;

    ASSERT_TRUE(store.begin());
    store.put("gold", integer(150));
    store.put("level", integer(2));
    ASSERT_TRUE(store.begin());  // an inner level, undone on its own
    store.put("gold", integer(999));
    store.erase("level");
    // Undoes only the inner level: gold goes from 999 back to the outer level's 150, not to the
    // 100 on file, and the erased level returns as 2.
    store.rollback();
    EXPECT_EQ(store.find("gold")->integer, 150);
    EXPECT_EQ(store.find("level")->integer, 2);
    ASSERT_TRUE(store.begin());  // an inner level merged into the outer one
    store.put("words", text("LEND"));
    // Closes the inner level and keeps its changes pending in the outer one. It succeeds without a
    // write, so a reopened store still finds gold at 100 and no level.
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(syncs, 0) << "nothing reaches the file before the outermost commit";
    EXPECT_EQ(reopened().at("gold").integer, 100);
    EXPECT_FALSE(reopened().count("level"));

    ASSERT_TRUE(store.commit());
    // Three changed keys, one replacement of the file, one sync.
    EXPECT_EQ(syncs, 1);
    auto later = reopened();
    EXPECT_EQ(later.at("gold").integer, 150);
    EXPECT_EQ(later.at("level").integer, 2);
    EXPECT_EQ(later.at("words").text, "LEND");

    store.begin();
    store.put("gold", integer(0));
    // With no outer level left, a rollback returns to the last committed state, 150, and the file
    // is as the commit left it.
    store.rollback();
    EXPECT_EQ(store.find("gold")->integer, 150);
    EXPECT_EQ(reopened().at("gold").integer, 150);

    LogCapture logs;
    EXPECT_FALSE(store.commit());
    EXPECT_TRUE(logs.contains("commit without an open transaction"));
}

// A write the caller refuses inside a transaction (a NaN) fails the whole transaction, nested levels
// included: nothing of it reaches the file, later writes in it are refused, one line is logged.
TEST_F(KeyValueStoreTest, ARefusedWriteFailsTheWholeTransaction) {
    web::KeyValueStore store(path(), countSyncs);
    ASSERT_TRUE(store.put("gold", integer(100)));
    syncs = 0;
    LogCapture logs;
    ASSERT_TRUE(store.begin());
    EXPECT_TRUE(store.put("gold", integer(110)));
    ASSERT_TRUE(store.begin());
    EXPECT_TRUE(store.put("level", integer(2)));
    // Returns false so that a caller can pass the refusal straight on. Both open levels are undone
    // here, not at the commit: gold reads 100 at once, not the outer level's 110.
    EXPECT_FALSE(store.fail("refusing to store NaN under \"x\""));
    EXPECT_EQ(store.find("gold")->integer, 100) << "undone at once, outer level too";
    EXPECT_EQ(store.find("level"), nullptr);
    EXPECT_FALSE(store.put("level", integer(3)));
    EXPECT_FALSE(store.erase("gold"));
    EXPECT_FALSE(store.begin()) << "a level opened inside a failed transaction is failed too";
    // Three commits for three begins: the begin that returned false still opened a level, so
    // callers can pair the calls without looking at the result. Were it not counted, the third
    // commit would log that no transaction is open, and the single line expected below would
    // become two.
    EXPECT_FALSE(store.commit());
    EXPECT_FALSE(store.commit());
    EXPECT_FALSE(store.commit());
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(logs.contains("the transaction is rolled back"));
    // Several calls returned false, yet they all stem from one refusal and count as one failure.
    EXPECT_EQ(store.failures(), 1);
    EXPECT_EQ(syncs, 0);
    EXPECT_EQ(reopened().at("gold").integer, 100);
    // The next transaction starts clean.
    ASSERT_TRUE(store.begin());
    EXPECT_TRUE(store.put("gold", integer(120)));
    EXPECT_TRUE(store.commit());
    EXPECT_EQ(reopened().at("gold").integer, 120);
    // Outside a transaction a refusal is only logged.
    EXPECT_FALSE(store.fail("refusing"));
    EXPECT_TRUE(store.put("gold", integer(130)));
}

TEST_F(KeyValueStoreTest, DamagedFilesAreSetAsideAndTheStoreStartsEmpty) {
    std::string good;
    {
        web::KeyValueStore store(path());
        store.put("level", integer(7));
        store.put("name", text("a longer value so that truncations land inside it"));
        // Can be read while the store is still open, since a put is on file when it returns.
        good = fixtures::readFile(path());
    }
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    std::string wrongVersion = good;
    wrongVersion[4] = 9;
    const std::pair<const char*, std::string> damages[] = {
        {"empty", ""},
        {"another format", "SQLite format 3\0 and so on"},
        {"truncated", good.substr(0, good.size() - 3)},
        {"half", good.substr(0, good.size() / 2)},
        {"one bit flipped", flipped},
        {"a later version", wrongVersion},
    };
    for (const auto& [what, bytes] : damages) {
        fixtures::writeFile(path(), bytes);
        LogCapture logs;
        // The constructor does the whole job: it reads the file, finds it damaged, logs that and
        // moves it away. No new file exists until the first put.
        web::KeyValueStore store(path());
        EXPECT_TRUE(store.entries().empty()) << what;
        EXPECT_EQ(store.path(), path()) << what << ": a fresh file is used";
        EXPECT_TRUE(logs.contains("is damaged")) << what;
        EXPECT_FALSE(fixtures::exists(path())) << what << ": the damaged file was moved away";
        // The damaged bytes are kept beside it, under a name that says so.
        int kept = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            // rfind with position 0 can match only at the start, so this tests for a prefix.
            if (e.path().filename().string().rfind("store.kv.corrupt-", 0) != 0) continue;
            EXPECT_EQ(fixtures::readFile(e.path()), bytes) << what;
            // Cleared away so that the next kind of damage finds only its own copy and kept is 1
            // again.
            std::filesystem::remove(e.path());
            ++kept;
        }
        EXPECT_EQ(kept, 1) << what;
        ASSERT_TRUE(store.put("level", integer(1))) << what;
        EXPECT_EQ(reopened().at("level").integer, 1) << what;
        std::filesystem::remove(path());
    }
}

TEST_F(KeyValueStoreTest, AFailedWriteKeepsThePreviousValue) {
    web::KeyValueStore store(path(), countSyncs);
    ASSERT_TRUE(store.put("level", integer(3)));
    // Something else took the file's place (a folder, which no file can replace): writes fail and say so.
    std::filesystem::remove(path());
    // The file has to go first, as a folder cannot be created where a file stands.
    std::filesystem::create_directory(path());
    LogCapture logs;
    EXPECT_FALSE(store.put("level", integer(4)));
    EXPECT_FALSE(store.put("fresh", integer(1)));
    // The memory follows the file: a failed replacement falls back to 3, and a key that was new is
    // gone again, not left with a value that was never stored.
    EXPECT_EQ(store.find("level")->integer, 3);
    EXPECT_EQ(store.find("fresh"), nullptr);
    EXPECT_TRUE(logs.contains("cannot store \"level\""));
    // The one sync is that of the first put; failed writes ask for none.
    EXPECT_EQ(syncs, 1);
}

TEST_F(KeyValueStoreTest, WithoutAFileTheStoreLivesInMemory) {
    // An empty path means no file: puts succeed in memory, and as there is nothing to hand over,
    // the callback is not called.
    web::KeyValueStore store("", countSyncs);
    EXPECT_TRUE(store.put("level", integer(2)));
    EXPECT_EQ(store.find("level")->integer, 2);
    EXPECT_EQ(syncs, 0);
    EXPECT_TRUE(store.path().empty());
}

// The browser build hands the file to its own writer (the in-memory file system). Whatever the writer
// refuses leaves the store as it was: the previous values in memory and on file, no sync asked for.
TEST_F(KeyValueStoreTest, AWriteTheWriterRefusesLeavesTheStoreAsItWas) {
    struct Case {
        const char* what;
        std::function<bool(web::KeyValueStore&)> change;
        const char* logged;
    };
    const Case cases[] = {
        {"a put", [](web::KeyValueStore& s) { return s.put("gold", integer(999)); }, "cannot store \"gold\""},
        {"an erase", [](web::KeyValueStore& s) { return s.erase("gold"); }, "cannot delete \"gold\""},
        {"a transaction",
         [](web::KeyValueStore& s) {
             // The results of the puts are ignored on purpose: inside a transaction nothing is
             // written, so the writer's refusal shows only in what commit returns.
             s.begin();
             s.put("gold", integer(999));
             s.put("level", integer(9));
             return s.commit();
         },
         "cannot commit a transaction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before leaves gold and level on file, and a leftover level would spoil the
        // check that it is absent. On the first pass there is no file, which remove accepts.
        std::filesystem::remove(path());
        bool refuse = false;
        int writes = 0;
        // Holds refuse and writes by reference, so the test can switch the refusal on and off
        // after the store has taken the writer.
        web::KeyValueStore::Writer writer = [&](const std::string& file, const std::vector<uint8_t>& bytes) {
            ++writes;
            return !refuse && FileUtils::getInstance()->writeDataToFile(bytes, file);
        };
        web::KeyValueStore store(path(), countSyncs, writer);
        ASSERT_TRUE(store.put("gold", integer(100)));
        EXPECT_EQ(writes, 1) << "the file is replaced before the write returns";
        syncs = 0;
        refuse = true;
        LogCapture logs;
        EXPECT_FALSE(c.change(store));
        EXPECT_TRUE(logs.contains(c.logged));
        EXPECT_EQ(store.find("gold")->integer, 100);
        EXPECT_EQ(store.find("level"), nullptr);
        // A commit that fails still closes its transaction; otherwise the put below would stay
        // pending and never reach the file.
        EXPECT_EQ(store.depth(), 0);
        EXPECT_EQ(store.failures(), 1);
        EXPECT_EQ(syncs, 0) << "nothing new to sync";
        EXPECT_EQ(reopened().at("gold").integer, 100);
        refuse = false;
        ASSERT_TRUE(store.put("level", integer(2)));
        EXPECT_EQ(syncs, 1);
        // Compares the whole maps: gold 100 and level 2, with no trace of the refused change in
        // either.
        EXPECT_EQ(reopened(), store.entries());
    }
}
