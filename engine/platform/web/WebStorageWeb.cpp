#include "engine/platform/web/WebStorage.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, gm_sync_persistent_files, (), {
    var st = Module["gmStoreSync"];
    if (!st) st = Module["gmStoreSync"] = {busy: false, again: false, writes: 0, synced: 0, failed: 0};
    st.writes++;
    function run() {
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
                run();
            }
        });
    }
    if (st.busy) st.again = true; else run();
});
// clang-format on

namespace engine::web {

void syncPersistentFiles() {
    gm_sync_persistent_files();
}

}  // namespace engine::web
