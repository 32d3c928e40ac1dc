/*
 * Maps the game's file names to paths under the resource root or the writable folder, and reads or
 * replaces those files. Reads pass through readWhole and resolveReadable, which tries the picture
 * sets, then the root, then the search paths in order; writes pass through writeBytes and
 * resolveWritable. fullPathForFilename adds a cache of found paths, which must be emptied whenever
 * the root, search paths or picture set change. The containment checks depend on both base folders
 * coming from cleanFolder, absolute and ending in "/". Failed reads and writes are logged and come
 * back as empty values or false.
 */
#include "engine/platform/FileUtils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/PlistParser.h"

namespace engine {
namespace {

// Larger files are refused rather than read into memory; nothing the game ships comes close.
constexpr off_t kMaxFileSize = off_t{512} * 1024 * 1024;
// The most characters of a file name or folder a log line shows.
constexpr size_t kShownNameChars = 200;

FileUtils* gInstance = nullptr;

bool withTrailingSlash(std::string& path) {
    if (path.empty()) return false;
    if (path.back() != '/') path += '/';
    return true;
}

// Splits at '/', drops empty and "." components; false when a component is "..".
bool normaliseComponents(const std::string& path, std::string& out) {
    // "a//./b/" becomes "a/b". A leading "/" is lost as well, so callers that accept absolute
    // names put it back. When the result is false, `out` holds just the components before the
    // "..", and must not be used.
    out.clear();
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") return false;
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out += part;
        }
        i = j + 1;
    }
    return true;
}

// The files picture sets hold.
bool isPictureName(const std::string& name) {
    // The last dot may belong to a folder: "a.b/c" yields ".b/c", which matches nothing and so is
    // not a picture. The comparison is case-sensitive, so ".PNG" does not count either.
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    const std::string ext = name.substr(dot);
    return ext == ".png" || ext == ".plist" || ext == ".fnt";
}

std::string setFolder(int set) {
    return std::to_string(set) + "x/";
}

// A std::string can carry a NUL, but the system calls stop at it in c_str(), so the name checked
// and the name opened would differ.
bool hasNul(const std::string& s) {
    return s.find('\0') != std::string::npos;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A plain prefix test, correct because `folder` ends in "/": "/data/res/" contains
// "/data/res/a.png" but not "/data/resold/a.png". The folder itself does not count as inside, and
// an empty folder contains nothing.
bool isInside(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

// Creates `path` and any missing parents with `mode`; existing folders are left as they are.
bool makeDirectories(const std::string& path, mode_t mode) {
    std::string partial;
    size_t i = 0;
    while (i < path.size()) {
        // Searching from i + 1 steps over the slash found last time. "/a/b/" is tried as "/a",
        // "/a/b" and "/a/b/", the last of which already exists.
        size_t j = path.find('/', i + 1);
        if (j == std::string::npos) j = path.size();
        partial = path.substr(0, j);
        if (!partial.empty() && partial != "/") {
            if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
        }
        i = j;
    }
    struct stat st;
    // EEXIST is also what mkdir reports when a plain file has the name, so the end result is
    // checked to be a folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    // found->pw_dir points into `buf`, so it has to be copied into the returned string before this
    // function ends.
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    // getpwuid_r also returns 0 when the user has no entry; a null `found` is what tells that case
    // apart.
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string defaultWritablePath() {
    // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/glyphmaze/";
    std::string home = homeFolder();
    if (!home.empty()) return home + "/.local/share/glyphmaze/";
    return "/tmp/glyphmaze-" + std::to_string(::getuid()) + "/";
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    // With "/" as the working folder the join gives "//data"; cleanFolder drops the empty
    // component.
    std::string base = cwd;
    if (path.empty() || path == ".") return base;
    return base + "/" + path;
}

// A folder the host gives: made absolute, "." and ".." resolved, symbolic links resolved when the
// folder exists (so the prefix checks compare like with like), ending in "/".
std::string cleanFolder(const std::string& path) {
    std::string abs = absolute(path);
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= abs.size()) {
        size_t j = abs.find('/', i);
        if (j == std::string::npos) j = abs.size();
        std::string part = abs.substr(i, j - i);
        if (part == "..") {
            // A ".." at the top stays there, so "/a/../../b" gives "/b". This works on the text,
            // before symbolic links are resolved.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) {
        out.push_back('/');
        out.append(p);
    }
    if (out.empty()) out.push_back('/');
    char real[PATH_MAX];
    // realpath fails for a folder that does not exist, and then the textual form stays. That is
    // why the writable folder is cleaned a second time after it is created.
    if (::realpath(out.c_str(), real)) out.assign(real, std::strlen(real));
    withTrailingSlash(out);
    return out;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    if (!gInstance) gInstance = new FileUtils();
    return gInstance;
}

void FileUtils::destroyInstance() {
    delete gInstance;
    gInstance = nullptr;
}

FileUtils::FileUtils() : resourceRoot_(cleanFolder(".")) {}

void FileUtils::setResourceRoot(const std::string& path) {
    if (path.empty() || hasNul(path)) {
        log("FileUtils: refusing resource root \"%s\"", printable(path, kShownNameChars).c_str());
        return;
    }
    resourceRoot_ = cleanFolder(path);
    // Cached paths start with the old root. The search paths can stay, as they are stored relative
    // to the root.
    forgetLookups();
}

void FileUtils::addSearchPath(const std::string& path) {
    std::string norm;
    if (path.empty() || hasNul(path) || path[0] == '/' || !normaliseComponents(path, norm)) {
        log("FileUtils: refusing search path \"%s\" (must be a folder inside the resource root)",
            printable(path, kShownNameChars).c_str());
        return;
    }
    if (norm.empty()) return;  // the root itself is always searched first
    // Stored with the slash so that root, search path and name join by plain concatenation. Since
    // the normalised form is compared, "sound" and "./sound/" count as one entry.
    norm += '/';
    for (const auto& p : searchPaths_)
        if (p == norm) return;
    searchPaths_.push_back(norm);
    forgetLookups();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    // Needed here although addSearchPath also clears the cache: it does so just when it adds a
    // folder, so an empty or wholly refused list would leave stale paths.
    forgetLookups();
    for (const auto& p : paths) addSearchPath(p);
}

std::string FileUtils::resolveReadable(const std::string& name, bool* refused) const {
    // Assumed refused until the name passes its checks. An empty result with *refused false means
    // the file was not found and nothing has been logged about that yet; readWhole relies on this
    // to log one reason, not two.
    if (refused) *refused = true;
    if (name.empty()) {
        log("FileUtils: empty file name");
        return {};
    }
    if (hasNul(name)) {
        log("FileUtils: refusing file name with a NUL byte \"%s\"", printable(name, kShownNameChars).c_str());
        return {};
    }
    std::string norm;
    if (!normaliseComponents(name, norm) || norm.empty()) {
        log("FileUtils: refusing file name \"%s\" (\"..\" is not allowed)",
            printable(name, kShownNameChars).c_str());
        return {};
    }
    if (name[0] == '/') {
        // Normalising removed the leading slash. An absolute name is checked against the two
        // folders and skips the picture sets and search paths.
        std::string abs = "/" + norm;
        std::string writable = getWritablePath();
        if (isInside(abs, resourceRoot_) || isInside(abs, writable)) {
            if (refused) *refused = false;
            return isRegularFile(abs) ? abs : "";
        }
        log("FileUtils: refusing absolute file name \"%s\" outside the resource and writable folders",
            printable(name, kShownNameChars).c_str());
        return {};
    }
    if (refused) *refused = false;
    // Set folders come before the root, so with set 2 "2x/a.png" wins over "a.png". An empty
    // result falls through to the root and the search paths, which resolveInPictureSets does not
    // look at beyond the root.
    if (pictureSet_ > 1) {
        std::string inSet = resolveInPictureSets(norm);
        if (!inSet.empty()) return inSet;
    }
    std::string candidate = resourceRoot_ + norm;
    if (isRegularFile(candidate)) return candidate;
    for (const auto& sp : searchPaths_) {
        candidate = resourceRoot_ + sp + norm;
        if (isRegularFile(candidate)) return candidate;
    }
    return {};
}

std::string FileUtils::resolveInPictureSets(const std::string& norm) const {
    if (!isPictureName(norm)) return {};
    int found = 0;
    std::string path;
    // Goes from the chosen set down to 1, which is the root itself, and stops at the first hit.
    // With pictureSet_ 2 and just "a.png" present, it tries "2x/a.png", then "a.png", and leaves
    // `found` at 1.
    for (int set = pictureSet_; set >= 1 && !found; --set) {
        path = resourceRoot_ + (set > 1 ? setFolder(set) : std::string()) + norm;
        if (isRegularFile(path)) found = set;
    }
    if (!found) return {};  // in no set: the plain lookup reports it
    if (found < pictureSet_) {
        std::lock_guard<std::mutex> lock(fallbackMutex_);
        // The key holds the wanted set too, for example "2/ui/a.png", so the same picture can be
        // logged again after a change of set. The lock is needed because this const method changes
        // a shared set.
        if (fallbacksLogged_.insert(std::to_string(pictureSet_) + "/" + norm).second)
            log("FileUtils: no %dx picture \"%s\"; using the %dx one", pictureSet_, printable(norm).c_str(),
                found);
    }
    return path;
}

void FileUtils::setPictureSet(int factor) {
    // Out-of-range factors are clamped rather than refused, so 0 selects set 1. The cache goes
    // because the same name may now lead to another folder.
    pictureSet_ = std::clamp(factor, 1, kMaxPictureSet);
    forgetLookups();
}

// A path in none of the set folders yields 1, and that includes paths outside the resource root.
int FileUtils::pictureSetOf(const std::string& fullPath) const {
    for (int set = 2; set <= kMaxPictureSet; ++set)
        if (isInside(fullPath, resourceRoot_ + setFolder(set))) return set;
    return 1;
}

std::string FileUtils::pictureNameOf(const std::string& fullPath) const {
    if (!isInside(fullPath, resourceRoot_)) return {};
    const int set = pictureSetOf(fullPath);
    // Cuts off the root and any set folder, so "2x/ui/a.png" and "ui/a.png" under the root both
    // give "ui/a.png".
    return fullPath.substr(resourceRoot_.size() + (set > 1 ? setFolder(set).size() : 0));
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    // Absolute names bypass the cache, and their files are checked on each call.
    const bool relative = !name.empty() && name[0] != '/';
    if (relative) {
        std::lock_guard<std::mutex> lock(foundMutex_);
        if (auto it = found_.find(name); it != found_.end()) return it->second;
    }
    std::string path = resolveReadable(name);
    // Misses are not cached, so a file that appears later is found. The lock is not held during
    // the file-system lookup; if two threads resolve the same name at once, emplace keeps the
    // first entry.
    if (relative && !path.empty()) {
        std::lock_guard<std::mutex> lock(foundMutex_);
        found_.emplace(name, path);
    }
    return path;
}

void FileUtils::forgetLookups() {
    std::lock_guard<std::mutex> lock(foundMutex_);
    found_.clear();
}

bool FileUtils::readWhole(const std::string& name, std::string& out) const {
    out.clear();
    bool refused = false;
    // Resolves afresh instead of using the cache, so a read does not depend on a path found
    // earlier.
    std::string path = resolveReadable(name, &refused);
    if (path.empty()) {
        if (!refused) log("FileUtils: file not found \"%s\"", printable(name, kShownNameChars).c_str());
        return false;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        log("FileUtils: cannot open \"%s\": %s", printable(path, kShownNameChars).c_str(),
            std::strerror(errno));
        return false;
    }
    struct stat st;
    // fstat examines the descriptor already open, so the type and size belong to the file about to
    // be read even if the path has since been replaced.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        log("FileUtils: \"%s\" is not a readable regular file of sane size",
            printable(path, kShownNameChars).c_str());
        ::close(fd);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // End of file is known from a read of 0, not from the size. For a 10-byte file the first read
    // gives 10, the buffer grows to 4106, the next read gives 0, and the final resize cuts it back
    // to 10.
    while (true) {
        if (got == out.size()) out.resize(out.size() + 4096);  // the file may have grown since fstat
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            log("FileUtils: error reading \"%s\": %s", printable(path, kShownNameChars).c_str(),
                std::strerror(errno));
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
        // The limit is tested again because a growing file can pass it after the fstat check.
        if (static_cast<off_t>(got) > kMaxFileSize) {
            log("FileUtils: \"%s\" is too large", printable(path, kShownNameChars).c_str());
            ::close(fd);
            out.clear();
            return false;
        }
    }
    ::close(fd);
    out.resize(got);
    return true;
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::string data;
    // readWhole leaves `data` empty on failure, so the caller gets the same result for an
    // unreadable file as for an empty one.
    readWhole(name, data);
    return data;
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name) const {
    std::string data;
    if (!readWhole(name, data)) return {};
    return std::vector<uint8_t>(data.begin(), data.end());
}

// An unreadable file, a malformed list and a root that is not a dictionary each give an empty map,
// which the caller cannot tell from an empty dictionary; the log holds the difference.
ValueMap FileUtils::getValueMapFromFile(const std::string& name) const {
    std::string data;
    if (!readWhole(name, data)) return {};
    Value root;
    std::string error;
    if (!PlistParser::parse(data.data(), data.size(), root, &error)) {
        log("FileUtils: malformed property list \"%s\": %s", printable(name, kShownNameChars).c_str(),
            error.c_str());
        return {};
    }
    if (root.getType() != Value::Type::MAP) {
        log("FileUtils: property list \"%s\" is not a dictionary", printable(name, kShownNameChars).c_str());
        return {};
    }
    return std::move(root.asValueMap());
}

// Works as getValueMapFromFile does, but the root must be an array.
ValueVector FileUtils::getValueVectorFromFile(const std::string& name) const {
    std::string data;
    if (!readWhole(name, data)) return {};
    Value root;
    std::string error;
    if (!PlistParser::parse(data.data(), data.size(), root, &error)) {
        log("FileUtils: malformed property list \"%s\": %s", printable(name, kShownNameChars).c_str(),
            error.c_str());
        return {};
    }
    if (root.getType() != Value::Type::VECTOR) {
        log("FileUtils: property list \"%s\" is not an array", printable(name, kShownNameChars).c_str());
        return {};
    }
    return std::move(root.asValueVector());
}

ValueMap FileUtils::getValueMapFromData(const char* data, size_t size) const {
    // A null pointer with a non-zero size returns without a log line. Null with size 0 is passed
    // to the parser as "", so it does not receive a null pointer.
    if (!data && size) return {};
    Value root;
    std::string error;
    if (!PlistParser::parse(data ? data : "", data ? size : 0, root, &error)) {
        log("FileUtils: malformed property list data: %s", error.c_str());
        return {};
    }
    if (root.getType() != Value::Type::MAP) {
        log("FileUtils: property list data is not a dictionary");
        return {};
    }
    return std::move(root.asValueMap());
}

void FileUtils::setWritablePath(const std::string& path) {
    if (path.empty() || hasNul(path)) {
        log("FileUtils: refusing writable folder \"%s\"", printable(path, kShownNameChars).c_str());
        return;
    }
    std::string folder = cleanFolder(path);
    // A failure is logged but the folder is still adopted; writeBytes tries to create it again at
    // the next write.
    if (!makeDirectories(folder, 0700))
        log("FileUtils: cannot create writable folder \"%s\": %s", printable(folder, kShownNameChars).c_str(),
            std::strerror(errno));
    folder = cleanFolder(folder);  // now that it exists, with links resolved
    {
        // Held just for the assignment, so other threads asking for the path do not wait for the
        // file-system work above.
        std::lock_guard<std::mutex> lock(writableMutex_);
        writablePath_ = folder;
    }
    forgetLookups();
}

std::string FileUtils::getWritablePath() const {
    std::lock_guard<std::mutex> lock(writableMutex_);
    // The default folder is chosen and created at first use, unless setWritablePath came earlier.
    // The lock covers the whole step, so two threads cannot both do it. The path is returned by
    // value, because the member may be replaced once the lock is released.
    if (writablePath_.empty()) {
        writablePath_ = cleanFolder(defaultWritablePath());
        if (!makeDirectories(writablePath_, 0700))
            log("FileUtils: cannot create writable folder \"%s\": %s",
                printable(writablePath_, kShownNameChars).c_str(), std::strerror(errno));
        writablePath_ = cleanFolder(writablePath_);
    }
    return writablePath_;
}

std::string FileUtils::resolveWritable(const std::string& path) const {
    std::string norm;
    if (path.empty() || hasNul(path) || !normaliseComponents(path, norm) || norm.empty()) {
        log("FileUtils: refusing to write \"%s\"", printable(path, kShownNameChars).c_str());
        return {};
    }
    std::string writable = getWritablePath();
    // A relative name such as "save/a.dat" is placed under the writable folder; an absolute one
    // must already lie inside it, which the next check enforces.
    std::string abs = path[0] == '/' ? "/" + norm : writable + norm;
    if (!isInside(abs, writable)) {
        log("FileUtils: refusing to write \"%s\" outside the writable folder",
            printable(path, kShownNameChars).c_str());
        return {};
    }
    return abs;
}

bool FileUtils::writeBytes(const char* data, size_t size, const std::string& path) const {
    std::string target = resolveWritable(path);
    if (target.empty()) return false;
    // The target is absolute, so rfind finds a slash. Subfolders in the name are created on
    // demand.
    std::string folder = target.substr(0, target.rfind('/'));
    if (!makeDirectories(folder, 0700)) {
        log("FileUtils: cannot create folder \"%s\": %s", printable(folder, kShownNameChars).c_str(),
            std::strerror(errno));
        return false;
    }
    // Written aside and renamed over the target: a crash leaves the old file or the new one whole.
    std::string tmp = target + ".tmp-XXXXXX";
    // mkstemp overwrites the X's in place, so `tmp` then holds the real name for rename and
    // unlink. The temporary file sits beside the target because rename cannot cross file systems.
    int fd = ::mkstemp(tmp.data());  // mode 0600
    if (fd < 0) {
        log("FileUtils: cannot write \"%s\": %s", printable(target, kShownNameChars).c_str(),
            std::strerror(errno));
        return false;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    size_t done = 0;
    bool ok = true;
    // write may take fewer bytes than asked, so the rest is offered again from `done`. With size 0
    // the loop is skipped, `data` may be null, and the target becomes an empty file.
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The contents must reach the disk before the rename; otherwise a crash could leave the
    // target's name on incomplete data.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Saved because close and unlink may change errno. A later step replaces it just when the
    // earlier ones succeeded, so the log names the first failure.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        log("FileUtils: cannot write \"%s\": %s", printable(target, kShownNameChars).c_str(),
            std::strerror(err));
        return false;
    }
    // The new file is already in place here, so failing to open or sync the folder does not turn
    // the result into false.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);  // makes the rename itself durable
        ::close(dfd);
    }
    return true;
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& path) const {
    return writeBytes(data.data(), data.size(), path);
}

bool FileUtils::writeDataToFile(const std::vector<uint8_t>& data, const std::string& path) const {
    // An empty vector may give a null data(), which writeBytes does not touch when the size is 0.
    return writeBytes(reinterpret_cast<const char*>(data.data()), data.size(), path);
}

}  // namespace engine
