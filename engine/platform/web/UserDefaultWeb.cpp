// UserDefault for the browser build: the same interface and reading rules as the SQLite store, kept by
// KeyValueStore in "store.kv" in the writable folder (which the web host mounts on IndexedDB). Every
// durable write hands the file's bytes over and asks for a sync of that folder to the browser's
// storage, done after the frame (WebStorage.h), so a reload finds it.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/web/KeyValueStore.h"
#include "engine/platform/web/WebStorage.h"

namespace engine {
namespace {

// Owned here: getInstance() creates it, destroyInstance() deletes it, and Transaction tests it
// directly to learn whether an instance still exists.
UserDefault* gInstance = nullptr;
constexpr const char* kFileName = "store.kv";

using Entry = web::KeyValueStore::Entry;

// Builds the Integer entry used for both ints and bools, so the two share one stored type and can
// be read through each other's getter.
Entry integer(int64_t v) {
    Entry e;
    e.type = Entry::Type::Integer;
    e.integer = v;
    return e;
}

// SQLite's text for a REAL, so getString answers as on the desktop ("2.0", "0.5", "1.0e+20").
std::string realText(double v) {
    // 15 significant digits plus sign, point and exponent take at most 22 characters, so nothing
    // is cut off.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s = buf;
    // The letters n and i catch "inf" and "nan", which must not get a ".0" appended.
    if (s.find_first_of(".ni") != std::string::npos) return s;  // has a point, or inf/nan
    // %g drops the point from whole numbers: 2.0 prints as "2" and becomes "2.0", while 1e20
    // prints as "1e+20" and needs the ".0" before the exponent, giving "1.0e+20".
    size_t e = s.find('e');
    if (e == std::string::npos) return s + ".0";
    return s.insert(e, ".0");
}

}  // namespace

// Connects the store to the browser's storage: it receives one function that requests a sync and
// one that takes over the file's bytes.
struct UserDefault::Db {
    explicit Db(std::string path)
        : store(std::move(path), web::syncPersistentFiles, web::writePersistentFile) {}
    web::KeyValueStore store;
};

UserDefault* UserDefault::getInstance() {
    if (!gInstance) gInstance = new UserDefault();
    return gInstance;
}

void UserDefault::destroyInstance() {
    // Deleting null does nothing, so a repeated call is harmless. Pointers obtained earlier from
    // getInstance() dangle after this, and the next getInstance() builds a new object.
    delete gInstance;
    gInstance = nullptr;
}

// The file name is appended directly, so getWritablePath() has to end with a separator.
UserDefault::UserDefault()
    : db_(std::make_unique<Db>(FileUtils::getInstance()->getWritablePath() + kFileName)) {
    path_ = db_->store.path();
}

UserDefault::~UserDefault() {
    // Runs while db_ is still alive, since members are destroyed after this body.
    if (db_->store.depth() > 0)
        log("UserDefault: closing with an uncommitted transaction; its writes are discarded");
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    const Entry* e = db_->store.find(key);
    if (!e) return defaultValue;
    // Any nonzero number reads as true. Text is not interpreted, so a stored "true" yields the
    // default.
    if (e->type == Entry::Type::Integer) return e->integer != 0;
    if (e->type == Entry::Type::Real) return e->real != 0.0;
    return defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    const Entry* e = db_->store.find(key);
    if (!e) return defaultValue;
    if (e->type == Entry::Type::Integer) {
        int64_t v = e->integer;
        // Clamps before narrowing: a stored 3000000000 reads as 2147483647 instead of wrapping.
        return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    }
    // Infinities fail this test and yield the default, so they are not clamped. Finite values are
    // clamped, then truncated toward zero: -2.7 reads as -2.
    if (e->type == Entry::Type::Real && std::isfinite(e->real)) {
        double v = e->real;
        return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    }
    return defaultValue;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) {
    const Entry* e = db_->store.find(key);
    if (!e) return defaultValue;
    if (e->type == Entry::Type::Integer) return static_cast<double>(e->integer);
    if (e->type == Entry::Type::Real) return e->real;
    return defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) {
    // Widening the default to double is exact, so it comes back unchanged when the key is absent.
    return static_cast<float>(getDoubleForKey(key, static_cast<double>(defaultValue)));
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
    const Entry* e = db_->store.find(key);
    if (!e) return defaultValue;
    switch (e->type) {
        case Entry::Type::Text:
            return e->text;
        case Entry::Type::Integer:
            return std::to_string(e->integer);
        case Entry::Type::Real:
            // Numbers are readable as text, though text is not readable through the numeric
            // getters.
            return realText(e->real);
    }
    return defaultValue;
}

bool UserDefault::setBoolForKey(const std::string& key, bool value) {
    return db_->store.put(key, integer(value ? 1 : 0));
}

bool UserDefault::setIntegerForKey(const std::string& key, int value) {
    return db_->store.put(key, integer(value));
}

bool UserDefault::setDoubleForKey(const std::string& key, double value) {
    // NaN is turned away before put(), so an existing value under the key is not replaced by this
    // call. Infinity passes.
    if (std::isnan(value)) return db_->store.fail("refusing to store NaN under \"" + key + "\"");
    Entry e;
    e.type = Entry::Type::Real;
    e.real = value;
    return db_->store.put(key, std::move(e));
}

bool UserDefault::setFloatForKey(const std::string& key, float value) {
    // Widening keeps the float's own rounding: 0.1f read back as a string is "0.100000001490116".
    return setDoubleForKey(key, static_cast<double>(value));
}

bool UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    Entry e;
    e.type = Entry::Type::Text;
    e.text = value;
    return db_->store.put(key, std::move(e));
}

bool UserDefault::deleteValueForKey(const std::string& key) {
    return db_->store.erase(key);
}

bool UserDefault::hasKey(const std::string& key) {
    // Looks at presence alone, whatever the type, so a key holding text exists even though
    // getIntegerForKey() returns its default.
    return db_->store.find(key) != nullptr;
}

// Nothing to do: setters pass values straight to the store and this class buffers none.
void UserDefault::flush() {}

bool UserDefault::beginTransaction() {
    return db_->store.begin();
}

bool UserDefault::commitTransaction() {
    return db_->store.commit();
}

void UserDefault::rollbackTransaction() {
    db_->store.rollback();
}

bool UserDefault::inTransaction() const {
    // Depth counts open transactions, so this stays true until the outermost one has ended.
    return db_->store.depth() > 0;
}

int UserDefault::getFailureCount() const {
    return db_->store.failures();
}

UserDefault::Transaction::Transaction() {
    // The result is ignored on purpose: the object counts as open either way, so its end is still
    // matched by a commit or rollback.
    UserDefault::getInstance()->beginTransaction();  // inside a failed transaction: open, and failed
    open_ = true;
}

UserDefault::Transaction::~Transaction() {
    // Uses gInstance, because getInstance() would create a new object if the old one was destroyed
    // while this transaction was open.
    if (open_ && gInstance) gInstance->rollbackTransaction();
}

bool UserDefault::Transaction::commit() {
    if (!open_ || !gInstance) return false;
    // Cleared before committing, so the destructor does not roll back as well, whatever the commit
    // returns. A second commit() returns false.
    open_ = false;
    return gInstance->commitTransaction();
}

}  // namespace engine
