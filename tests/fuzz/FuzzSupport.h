#pragma once
// Shared by the fuzz targets: a silent log (bad input logs on nearly every run, and writing those lines
// would dominate the time), and FUZZ_CHECK, a trap that libFuzzer reports as a finding when a property
// fails.

#include <cstdio>
#include <cstdlib>

#include "engine/base/Log.h"

namespace fuzz {

/// Drops every line from now on; call once from LLVMFuzzerInitialize.
inline void silenceLog() {
    static const engine::QuietLog quiet;
}

}  // namespace fuzz

/// Defines LLVMFuzzerInitialize for a target that needs nothing but the silent log.
#define FUZZ_INITIALIZE_WITH_SILENT_LOG()                \
    extern "C" int LLVMFuzzerInitialize(int*, char***) { \
        fuzz::silenceLog();                              \
        return 0;                                        \
    }

/// Fails the run (a finding) when a property the code promises does not hold, naming it on stderr.
#define FUZZ_CHECK(condition)                                                                            \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            std::fprintf(stderr, "fuzz property failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                                \
        }                                                                                                \
    } while (0)
