#include "engine/platform/web/WebStorage.h"

#include <emscripten.h>

// clang-format off
// The bytes are kept as they are and reach the in-memory file system with the next sync (or a flush, or
// at once while the page is hidden): writing the file in the frame cost several ms on a slow phone.
EM_JS(void, gm_write_persistent_file, (const char* path, const uint8_t* data, size_t size), {
    var st = Module["gmStoreSync"], target = UTF8ToString(path);
    st.pending[target] = HEAPU8.slice(data, data + size);
    st.files[target] = true;
    if (st.flushing) st.writePending();
});

EM_JS(void, gm_sync_persistent_files, (int delayMs), {
    var st = Module["gmStoreSync"];
    st.writes++;
    st.delayMs = delayMs;
    if (st.busy) st.again = true;
    else if (st.flushing) st.run();
    else if (!st.waiting) st.schedule();
});

EM_JS(void, gm_storage_init, (), {
    if (Module["gmStoreSync"]) return;
    var st = Module["gmStoreSync"] = {busy: false, again: false, waiting: null, writes: 0, synced: 0,
                                      failed: 0, stamp: 0, delayMs: 0, flushing: false, files: {},
                                      pending: {}};
    // Each file written aside and renamed over the old one, so it is never torn.
    st.writePending = function() {
        Object.keys(st.pending).forEach(function(target) {
            var bytes = st.pending[target], aside = target + ".tmp";
            delete st.pending[target];
            try {
                FS.writeFile(aside, bytes);
                FS.rename(aside, target);
                // The sync compares modification times in milliseconds: two writes within one must differ.
                var stamp = FS.stat(target).mtime.getTime();
                if (stamp <= st.stamp) {
                    stamp = st.stamp + 1;
                    FS.utime(target, stamp, stamp);
                }
                st.stamp = stamp;
            } catch (e) {
                try { FS.unlink(aside); } catch (ignored) {}
                st.failed++;
                console.warn("UserDefault: cannot write \"" + target + "\" in the browser's file system (" + e + ")");
            }
        });
    };
    var run = st.run = function() {
        st.cancel();
        st.writePending();
        st.busy = true;
        var covered = st.writes;
        FS.syncfs(false, function(err) {
            st.busy = false;
            if (err) {
                st.failed++;
                console.warn("UserDefault: the browser refused to store the progress: " + err);
            } else {
                st.synced = covered;
            }
            if (st.again) {
                st.again = false;
                if (st.flushing) run(); else st.schedule();
            } else if (st.synced === st.writes && Module["gmStoreAllSynced"]) {
                Module["gmStoreAllSynced"]();
            }
        });
    };
    // After the frame, in the browser's idle time; a timer where there is no idle callback.
    st.schedule = function() {
        if (typeof requestIdleCallback === "function")
            st.waiting = {idle: requestIdleCallback(run, {timeout: st.delayMs})};
        else
            st.waiting = {timer: setTimeout(run, 0)};
    };
    st.cancel = function() {
        if (!st.waiting) return;
        if (st.waiting.idle !== undefined) cancelIdleCallback(st.waiting.idle);
        else clearTimeout(st.waiting.timer);
        st.waiting = null;
    };
    // The page is hidden or going away: what waits starts now, and what queues behind a running sync
    // follows it at once. A page that goes away may never see a sync finish: the page keeps the files
    // not yet synced where a next visit finds them (glyphmaze-pre.js).
    Module["gmStoreFlush"] = function() {
        st.flushing = true;
        st.writePending();
        if (st.waiting) run();
        if (st.synced !== st.writes && Module["gmStoreKeepUnsynced"])
            Module["gmStoreKeepUnsynced"](Object.keys(st.files));
    };
    Module["gmStoreShown"] = function() { st.flushing = false; };
});
// clang-format on

namespace engine::web {

bool writePersistentFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    gm_storage_init();
    gm_write_persistent_file(path.c_str(), bytes.data(), bytes.size());
    return true;
}

void syncPersistentFiles() {
    gm_storage_init();
    gm_sync_persistent_files(kSyncDelayMs);
}

}  // namespace engine::web
