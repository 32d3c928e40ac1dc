// The headless runner's script language: any text either parses into commands whose numbers the runner
// can use as they are, or fails with a message naming the line.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/desktop/Script.h"
#include "tests/fuzz/FuzzSupport.h"

using glyphmaze::host::ScriptCommand;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptCommand> commands;
    std::string error;
    const bool ok = glyphmaze::host::parseScript(text, commands, error);
    FUZZ_CHECK(ok ? error.empty() : error.find("script line ") == 0);
    int lastLine = 0;
    for (const ScriptCommand& c : commands) {
        FUZZ_CHECK(c.line > lastLine);
        lastLine = c.line;
        for (float a : c.args) FUZZ_CHECK(std::isfinite(a));
        if (c.kind == ScriptCommand::Kind::Wait) FUZZ_CHECK(c.args[0] >= 0);
        if (c.kind == ScriptCommand::Kind::Drag) FUZZ_CHECK(c.args[4] >= 0);
        if (c.kind == ScriptCommand::Kind::Shot || c.kind == ScriptCommand::Kind::Dump)
            FUZZ_CHECK(!c.file.empty());
    }
    return 0;
}
