#pragma once
// Writing what the player sees: the last drawn frame as a PNG, the running scene's node tree as JSON.

#include <string>

namespace engine {
class Renderer;
}

namespace glyphmaze::host {

/// Writes the renderer's frame buffer to `path` as an RGB PNG. False with a log line on failure.
bool writeFramePng(const engine::Renderer& renderer, const std::string& path);

/// Writes the running scene's node tree (engine::dumpNodeTree) to `path`.
bool writeSceneDump(const std::string& path);

}  // namespace glyphmaze::host
