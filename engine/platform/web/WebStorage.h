#pragma once
// The browser build's persistent folder: the host mounts the writable folder on IndexedDB (IDBFS) and
// loads it before the game starts; after each durable write the engine calls syncPersistentFiles(),
// which copies the changes to IndexedDB in the background. Syncs never overlap: a request made while
// one runs starts another right after it, so the last write always reaches the browser's storage.
//
// The page can see the progress: Module.gmStoreSync.writes (requests) and .synced (requests covered by
// a finished sync); equal when everything is stored.

namespace engine::web {

void syncPersistentFiles();

}  // namespace engine::web
