#include "game/ui/GMButtonFrame.h"

#include "engine/base/Log.h"
#include "game/ui/GMImageManager.h"

namespace {

engine::SpriteFrame* frameOrLog(const std::string& key, const std::string& frame) {
    engine::SpriteFrame* f = GMImageManager::getInstance()->spriteFrame(key, frame);
    if (!f) engine::log("GMButtonFrame: no frame %s::%s", key.c_str(), frame.c_str());
    return f;
}

}  // namespace

void GMButtonFrame::loadFrameTextureNormal(const std::string& key, const std::string& frame) {
    if (engine::SpriteFrame* f = frameOrLog(key, frame)) loadTextureNormal(f);
}

void GMButtonFrame::loadFrameTexturePressed(const std::string& key, const std::string& frame) {
    if (engine::SpriteFrame* f = frameOrLog(key, frame)) loadTexturePressed(f);
}

void GMButtonFrame::loadFrameTextureDisabled(const std::string& key, const std::string& frame) {
    if (engine::SpriteFrame* f = frameOrLog(key, frame)) loadTextureDisabled(f);
}

bool GMButtonFrame::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    return engine::ui::Button::onTouchBegan(touch, event);
}
