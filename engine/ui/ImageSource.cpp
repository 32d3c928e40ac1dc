/*
 * Resolves an image name to a sprite frame, taken from the frame cache for PLIST names and
 * otherwise wrapped around a whole cached texture; every miss, an empty name included, logs one
 * line.
 */
#include "engine/ui/ImageSource.h"

#include "engine/base/Log.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine::ui {

SpriteFrame* loadImageFrame(const std::string& name, TextureResType type, const char* who) {
    SpriteFrame* frame = nullptr;
    if (!name.empty()) {
        if (type == TextureResType::PLIST) {
            frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        } else if (Texture2D* texture = TextureCache::getInstance()->addImage(name)) {
            Size s = texture->getContentSize();
            // A 64 by 32 image gives Rect(0, 0, 64, 32).
            frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, s.width, s.height));
            if (frame) frame->setName(name);
        }
    }
    if (!frame) log("%s: cannot load image \"%s\"", who, name.c_str());
    return frame;
}

}  // namespace engine::ui
