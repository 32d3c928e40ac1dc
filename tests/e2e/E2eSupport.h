#pragma once
// Shared by the end-to-end tests: a temporary data folder, starting the `glyphmaze` binary, reading its
// store straight through SQLite (as another program would find it on disk), and the chapter levels'
// word counts, which fix what every win pays.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game/core/LevelCodec.h"

extern char** environ;

namespace e2e {

/// A fresh folder, removed with everything in it at the end of the scope.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "glyphmaze-e2e-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

/// A running (or finished) `glyphmaze` process; its standard error goes to a file.
class Process {
  public:
    /// Starts GLYPHMAZE_EXE with `args`; standard input is /dev/null, standard error `errFile`.
    Process(const std::vector<std::string>& args, const std::string& errFile) {
        std::vector<std::string> all = {GLYPHMAZE_EXE};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            wait();
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    /// Waits for the end; the raw waitpid status.
    int wait() {
        if (!status_ && pid_ > 0) {
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            status_ = status;
        }
        return status_.value_or(-1);
    }
    /// True once the process has ended (without waiting).
    bool ended() {
        if (status_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_.has_value();
    }
    /// The exit code, or -1 when it was killed by a signal.
    int exitCode() {
        const int s = wait();
        return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

/// Runs the binary to its end; returns the exit code (-1 after a signal) and fills `err`.
inline int runGlyphmaze(const std::vector<std::string>& args, const TempDir& dir,
                        std::string* err = nullptr) {
    const std::string errFile = dir.file("stderr.txt");
    Process p(args, errFile);
    if (!p.started()) return -2;
    const int code = p.exitCode();
    if (err) *err = readFile(errFile);
    return code;
}

/// Reads "store.db" the way another program finds it on disk (read-only; the game may still be running).
class StoreReader {
  public:
    explicit StoreReader(const std::string& dataDir) {
        const std::string path = dataDir + "/store.db";
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        } else {
            sqlite3_busy_timeout(db_, 2000);
        }
    }
    ~StoreReader() { sqlite3_close(db_); }
    StoreReader(const StoreReader&) = delete;
    StoreReader& operator=(const StoreReader&) = delete;

    bool open() const { return db_ != nullptr; }

    /// "ok" when the database passes SQLite's quick check, else the first problem (or an error).
    std::string quickCheck() const { return text("PRAGMA quick_check").value_or("no result"); }

    std::optional<long long> intValue(const std::string& key) const {
        std::optional<long long> out;
        query("SELECT value FROM entries WHERE key = ?1", key, [&](sqlite3_stmt* s) {
            if (sqlite3_column_type(s, 0) == SQLITE_INTEGER) out = sqlite3_column_int64(s, 0);
        });
        return out;
    }
    std::optional<std::string> stringValue(const std::string& key) const {
        std::optional<std::string> out;
        query("SELECT value FROM entries WHERE key = ?1", key, [&](sqlite3_stmt* s) {
            if (const unsigned char* t = sqlite3_column_text(s, 0)) out = reinterpret_cast<const char*>(t);
        });
        return out;
    }
    long long intOr(const std::string& key, long long fallback) const {
        return intValue(key).value_or(fallback);
    }

  private:
    template <typename Row>
    bool query(const char* sql, const std::string& key, Row&& row) const {
        if (!db_) return false;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
        if (!key.empty())
            sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) row(stmt);
        sqlite3_finalize(stmt);
        return true;
    }
    std::optional<std::string> text(const char* sql) const {
        std::optional<std::string> out;
        query(sql, "", [&](sqlite3_stmt* s) {
            if (!out)
                if (const unsigned char* t = sqlite3_column_text(s, 0))
                    out = reinterpret_cast<const char*>(t);
        });
        return out;
    }

    sqlite3* db_ = nullptr;
};

/// Words of each chapter level of the shipped file, in order (level n is entry n - 1).
inline std::vector<int> chapterWordCounts() {
    std::vector<int> counts;
    for (const std::string& line :
         LevelCodec::decodeLines(readFile(std::string(GLYPHMAZE_RES_DIR) + "/_glyphmaze2.txt"))) {
        DataLevel level;
        counts.push_back(LevelCodec::parseLine(line, level) ? static_cast<int>(level.wordFinds.size()) : 0);
    }
    return counts;
}

}  // namespace e2e
