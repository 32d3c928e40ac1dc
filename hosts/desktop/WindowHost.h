#pragma once
// The window host: an SDL2 window in portrait, our software renderer's frame presented through an SDL
// texture, mouse and touch turned into the engine's touches, Escape and the Back key into KeyCode::BACK,
// minimise/restore into the application's background/foreground hooks.

#include <string>

namespace engine {
class Application;
}

namespace glyphmaze::host {

struct HostOptions;

/// Whether a display is available (DISPLAY or WAYLAND_DISPLAY set).
bool hasDisplay();

/// Creates the window, launches `app` in it and runs until the window is closed or the game ends.
/// Returns the process exit status.
int runWindow(const HostOptions& options, engine::Application& app);

}  // namespace glyphmaze::host
