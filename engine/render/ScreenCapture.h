#pragma once
// Screen capture: writes the next drawn frame to a PNG in the writable folder.

#include <functional>
#include <string>

namespace engine {

/// Captures the next frame the director draws (asking it to draw that frame even when it draws only
/// frames that are needed) into `fileName` inside FileUtils' writable folder, then calls
/// `done(succeeded, fullPath)` on the main thread, right after that frame. `fileName` must be a plain
/// relative name (no "..", not absolute). Fails (done(false, path), one log line) when there is no
/// renderer, the name is refused or the folder cannot be written.
void captureScreen(std::function<void(bool succeeded, const std::string& fullPath)> done,
                   const std::string& fileName);

}  // namespace engine
