#include "engine/platform/web/WebStorage.h"

#include <emscripten.h>

#include "engine/base/Log.h"

// clang-format off
EM_JS(int, gm_write_persistent_file, (const char* path, const uint8_t* data, size_t size), {
    var st = Module["gmStoreSync"], target = UTF8ToString(path), aside = target + ".tmp";
    try {
        FS.writeFile(aside, HEAPU8.subarray(data, data + size));
        FS.rename(aside, target);
        st.files[target] = true;
        // The sync compares modification times in milliseconds: two writes within one must differ.
        var stamp = FS.stat(target).mtime.getTime();
        if (stamp <= st.stamp) {
            stamp = st.stamp + 1;
            FS.utime(target, stamp, stamp);
        }
        st.stamp = stamp;
        return 1;
    } catch (e) {
        try { FS.unlink(aside); } catch (ignored) {}
        return 0;
    }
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
                                      failed: 0, stamp: 0, delayMs: 0, flushing: false, files: {}};
    var run = st.run = function() {
        st.cancel();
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
    if (gm_write_persistent_file(path.c_str(), bytes.data(), bytes.size())) return true;
    log("UserDefault: cannot write \"%s\" in the browser's file system", path.c_str());
    return false;
}

void syncPersistentFiles() {
    gm_storage_init();
    gm_sync_persistent_files(kSyncDelayMs);
}

}  // namespace engine::web
