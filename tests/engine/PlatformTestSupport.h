/*
 * Gives a test its own folder and environment values, and undoes both through destructors when the
 * test's scope ends, even after a failed assertion returns early. The free functions take plain
 * path strings, usually built with TempDir's `/` operator, and let a test write, read and inspect
 * files there. They report failure through an empty or zero result instead of throwing.
 */
#pragma once
// Helpers shared by the platform-service tests: private temporary folders and small file utilities.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace engine::fixtures {

/// A fresh folder under the system's temporary folder, removed with its contents on destruction.
class TempDir {
  public:
    // mkdtemp overwrites the X characters in tmpl, so it needs a writable buffer. If it fails,
    // path_ stays empty and the destructor removes nothing.
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/glyphmaze-test-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        path_ = made ? std::string(made) + "/" : std::string();
    }
    ~TempDir() {
        if (!path_.empty()) removeTree(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// Ends in "/".
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

    // Works depth first, because rmdir only removes an empty folder. lstat makes a symbolic link
    // count as a link, so it is unlinked and its target is left alone.
    static void removeTree(const std::string& path) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return;
        if (S_ISDIR(st.st_mode)) {
            ::chmod(path.c_str(), 0700);
            if (DIR* d = ::opendir(path.c_str())) {
                // Names are collected and the stream closed before recursing, so entries aren't
                // deleted during the listing and deep trees don't hold one open handle per level.
                std::vector<std::string> names;
                while (dirent* e = ::readdir(d)) {
                    std::string n = e->d_name;
                    if (n != "." && n != "..") names.push_back(n);
                }
                ::closedir(d);
                std::string dir = path.back() == '/' ? path : path + "/";
                for (const auto& n : names) removeTree(dir + n);
            }
            ::rmdir(path.c_str());
        } else {
            ::unlink(path.c_str());
        }
    }

  private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Follows links, unlike exists(). The mask drops the file type: 0100644 gives 0644. A missing file
// gives 0, the same as a file with no permissions.
inline unsigned modeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

/// Names in `dir` that start with `prefix`.
inline std::vector<std::string> listPrefixed(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n.rfind(prefix, 0) == 0) out.push_back(n);
        }
        ::closedir(d);
    }
    return out;
}

/// Sets an environment variable for the scope, restoring the old value (or its absence) afterwards.
class ScopedEnv {
  public:
    // A null value unsets the variable. The old value is copied first, since setenv may invalidate
    // getenv's pointer.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            ::setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::string old_;
    // Tells a variable that was unset from one set to an empty string.
    bool had_ = false;
};

}  // namespace engine::fixtures
