#pragma once
// The browser build's persistent folder: the host mounts the writable folder on IndexedDB (IDBFS) and
// loads it before the game starts.
//
// A store write hands the file's bytes over (writePersistentFile); syncPersistentFiles() then asks for
// them to be written to the in-memory file system and copied to IndexedDB, off the frame: in the
// browser's next idle time (at most kSyncDelayMs later). Requests made before it starts share it; a
// request made while a sync runs queues exactly one more, so the last write always reaches the
// browser's storage. The page calls Module.gmStoreFlush() when it is hidden, goes
// away or the program stopped: the bytes waiting are written and a waiting sync starts at once.
//
// The page can see the progress: Module.gmStoreSync.writes (requests) and .synced (requests covered by
// a finished sync); equal when everything is stored.

#include <cstdint>
#include <string>
#include <vector>

namespace engine::web {

/// The longest a requested sync waits for the browser's idle time.
inline constexpr int kSyncDelayMs = 250;

/// Keeps `bytes` as the new content of the file at `path`: with the next sync (or flush; at once while
/// the page is hidden) it replaces the file in the in-memory file system, written aside and renamed over
/// it, each replacement stamped later than the one before so the sync never takes a new file for the one
/// it already copied. A write the file system refuses then is logged and counted in
/// Module.gmStoreSync.failed. Always true: nothing can fail before then.
bool writePersistentFile(const std::string& path, const std::vector<uint8_t>& bytes);

/// Asks for the persistent folder's copy to IndexedDB (see above); returns at once.
void syncPersistentFiles();

}  // namespace engine::web
