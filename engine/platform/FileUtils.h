#pragma once
// FileUtils: where the game's files are found and where it may write.
//
// Two folders matter. The resource root holds the read-only content (levels, pictures, sounds,
// fonts); names are looked up in the root itself and then in each search path below it, in order.
// The writable folder holds what the game produces (the store, "screen.png"); it is private to the
// user (mode 0700).
//
// Names come from data files, so they are treated as untrusted: a name containing "..", a NUL byte,
// or an absolute path that does not already lie inside the resource root or the writable folder is
// refused with one log line. No name can reach a file outside those two folders. (An absolute path
// that fullPathForFilename returned may be passed back in.)
//
// Reads return the whole file byte for byte; a failure logs one line and returns an empty result.
// Main thread only, except the read operations, which may also run on the image-decoding worker
// while the main thread does not change the search paths.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Value.h"

namespace engine {

class FileUtils {
  public:
    /// The process-wide instance, created on first use.
    static FileUtils* getInstance();
    /// Destroys the instance (tests, restarts); the next getInstance() starts from the defaults.
    static void destroyInstance();

    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    // --- resource lookup -------------------------------------------------------------------------

    /// Sets the folder the resources live in (made absolute; a trailing "/" is added). Default: the
    /// current working directory at the time of first use.
    void setResourceRoot(const std::string& path);
    /// Always ends in "/".
    const std::string& getResourceRoot() const { return resourceRoot_; }

    /// Appends a folder, relative to the resource root, to the end of the search paths ("sound",
    /// "fonts/extra"). Absolute paths and paths with ".." are refused with a log line. A folder
    /// already in the list is not added twice.
    void addSearchPath(const std::string& path);
    /// Replaces the search paths (same rules as addSearchPath for each entry).
    void setSearchPaths(const std::vector<std::string>& paths);
    /// The search paths as given (normalised, each ending in "/"), without the root itself.
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    /// The absolute path of the first regular file called `name` in the resource root, then in each
    /// search path in order; "" when there is none or the name is refused (see above). Pictures are
    /// looked up in the picture set in use first (below). A path found for a relative name is
    /// remembered (a lookup is several file-system calls, dear in the browser) until the root, the
    /// search paths, the picture set or the writable folder change, or forgetLookups() is called; a
    /// name not found is looked up again each time.
    std::string fullPathForFilename(const std::string& name) const;
    /// Forgets the paths found so far: for a host that adds resource files while the game runs (the
    /// browser's later packages), since a new file may now be the first found for a name.
    void forgetLookups();

    // --- picture sets ----------------------------------------------------------------------------

    /// Pictures come in sets of 1, 2 and 3 texels per design point: the root holds the 1x set, the
    /// folders "2x/" and "3x/" below it the same files (".png", ".plist", ".fnt"), same names, with
    /// two and three times the texels. With set 2 or 3 in use, a relative picture name is found in that
    /// set's folder; when that set lacks the file, in the next smaller set that has it, after one log
    /// line (per name and set); the 1x set is the plain lookup above. Other files are not looked up in
    /// sets. Default 1; values outside 1…3 are clamped.
    void setPictureSet(int factor);
    int getPictureSet() const { return pictureSet_; }
    /// The set a full path (as fullPathForFilename returns it) lies in: 2 or 3 inside "2x/" or "3x/"
    /// below the resource root, otherwise 1.
    int pictureSetOf(const std::string& fullPath) const;
    /// The name a full path inside the resource root has in its set ("2x/a.png" → "a.png"), or "" for a
    /// path outside the root.
    std::string pictureNameOf(const std::string& fullPath) const;
    static constexpr int kMaxPictureSet = 3;
    bool isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

    // --- reading ---------------------------------------------------------------------------------

    /// The whole file found for `name`, byte for byte (embedded NULs included); "" on failure.
    std::string getStringFromFile(const std::string& name) const;
    /// The whole file as bytes; empty on failure.
    std::vector<uint8_t> getDataFromFile(const std::string& name) const;

    /// Reads an XML property list whose root is a dictionary. Malformed XML, a wrong root or an
    /// unknown element gives an empty map and one log line naming the file.
    ValueMap getValueMapFromFile(const std::string& name) const;
    /// Same for a property list whose root is an array.
    ValueVector getValueVectorFromFile(const std::string& name) const;
    /// Parses a property list held in memory (`size` bytes; need not be NUL-terminated).
    ValueMap getValueMapFromData(const char* data, size_t size) const;

    // --- the writable folder ---------------------------------------------------------------------

    /// Sets the writable folder (the host's --data-dir); created with mode 0700 when missing.
    void setWritablePath(const std::string& path);
    /// The writable folder, always ending in "/". Default: "$XDG_DATA_HOME/glyphmaze/" or
    /// "~/.local/share/glyphmaze/", created with mode 0700 on first use.
    std::string getWritablePath() const;

    /// Writes `data` to `path`: a relative name is taken inside the writable folder, an absolute
    /// path must lie inside it. The file is replaced atomically (written aside, synced, renamed) and
    /// has mode 0600. False with a log line on failure; the old file is then left untouched.
    bool writeStringToFile(const std::string& data, const std::string& path) const;
    bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& path) const;

  private:
    FileUtils();
    ~FileUtils() = default;

    std::string resolveReadable(const std::string& name, bool* refused = nullptr) const;
    std::string resolveInPictureSets(const std::string& norm) const;
    std::string resolveWritable(const std::string& path) const;
    bool readWhole(const std::string& name, std::string& out) const;
    bool writeBytes(const char* data, size_t size, const std::string& path) const;

    std::string resourceRoot_;
    std::vector<std::string> searchPaths_;
    int pictureSet_ = 1;
    mutable std::mutex fallbackMutex_;
    mutable std::set<std::string> fallbacksLogged_;  // "<set>/<name>" of each fallback logged once
    mutable std::mutex foundMutex_;
    mutable std::unordered_map<std::string, std::string> found_;  // relative name -> path found
    mutable std::mutex writableMutex_;
    mutable std::string writablePath_;  // filled lazily by getWritablePath()
};

}  // namespace engine
