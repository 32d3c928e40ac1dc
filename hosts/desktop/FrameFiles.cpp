/*
 * Saves the renderer's current pixels as a picture and the running scene's node tree as text,
 * reporting failure through the return value.
 */
#include "hosts/desktop/FrameFiles.h"

#include <fstream>
#include <vector>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/NodeDump.h"
#include "engine/scene/Scene.h"

namespace glyphmaze::host {

bool writeFramePng(const engine::Renderer& renderer, const std::string& path) {
    // The cast comes first so that the whole product is computed in size_t. At four bytes a pixel,
    // 720 by 1280 gives 3,686,400 bytes.
    const size_t bytes = size_t(renderer.frameWidth()) * renderer.frameHeight() * 4;
    // The renderer is const and keeps its buffer, so the image is given a copy it can take over.
    std::vector<uint8_t> pixels(renderer.pixels(), renderer.pixels() + bytes);
    engine::Image img;
    if (!img.initWithRawData(std::move(pixels), renderer.frameWidth(), renderer.frameHeight(), true)) {
        engine::log("Host: cannot read the frame for %s", path.c_str());
        return false;
    }
    return img.saveToFile(path, true);
}

bool writeSceneDump(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        engine::log("Host: cannot write %s", path.c_str());
        return false;
    }
    out << engine::dumpNodeTree(engine::Director::getInstance()->getRunningScene()) << "\n";
    return static_cast<bool>(out);
}

}  // namespace glyphmaze::host
