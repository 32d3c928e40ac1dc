/*
 * Looks a sheet frame up by key and name and gives it to the engine's image view; an unknown frame
 * returns early, before the current picture is touched.
 */
#include "game/ui/GMImageViewFrame.h"

#include "engine/base/Log.h"
#include "game/ui/GMImageManager.h"

void GMImageViewFrame::loadFrameTexture(const std::string& key, const std::string& frame) {
    engine::SpriteFrame* f = GMImageManager::getInstance()->spriteFrame(key, frame);
    if (!f) {
        engine::log("GMImageViewFrame: no frame %s::%s", key.c_str(), frame.c_str());
        return;
    }
    loadTexture(f);
}

void GMImageViewFrame::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    engine::ui::ImageView::onTouchEnded(touch, event);
}
