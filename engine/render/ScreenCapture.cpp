/*
 * Queues a hook on the director that copies the renderer's pixels after a draw, encodes them as
 * PNG and writes the file. The name, the renderer and the write are all checked inside the hook,
 * so even a refused name is reported later, not during the call. Every outcome passes through
 * finish, which tolerates an empty callback.
 */
#include "engine/render/ScreenCapture.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace engine {

void captureScreen(std::function<void(bool, const std::string&)> done, const std::string& fileName) {
    Director::getInstance()->addAfterDrawHook([done = std::move(done), fileName] {
        const std::string path = FileUtils::getInstance()->getWritablePath() + fileName;
        auto finish = [&](bool ok) {
            if (done) done(ok, path);
        };
        // The test for ".." matches anywhere, so a name like "a..b.png" is refused too.
        if (fileName.empty() || fileName[0] == '/' || fileName.find("..") != std::string::npos) {
            log("ScreenCapture: file name \"%s\" refused", fileName.c_str());
            return finish(false);
        }
        Renderer* r = Director::getInstance()->getRenderer();
        if (!r) {
            log("ScreenCapture: nothing is drawn (no renderer)");
            return finish(false);
        }
        const int w = r->frameWidth(), h = r->frameHeight();
        Image image;
        // Widening w first keeps the byte count from overflowing int.
        std::vector<uint8_t> pixels(r->pixels(), r->pixels() + static_cast<size_t>(w) * h * 4);
        if (!image.initWithRawData(std::move(pixels), w, h, /*premultiplied=*/true)) return finish(false);
        std::vector<uint8_t> png = image.encodePNG();
        if (png.empty() || !FileUtils::getInstance()->writeDataToFile(png, path)) {
            log("ScreenCapture: cannot write \"%s\"", path.c_str());
            return finish(false);
        }
        finish(true);
    });
}

}  // namespace engine
