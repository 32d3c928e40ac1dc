#pragma once
// Where widgets get their pictures: an image name is either an image file (TextureResType::LOCAL, loaded
// through the texture cache) or a frame of the shared sprite-frame cache (TextureResType::PLIST).

#include <string>

#include "engine/ui/Widget.h"

namespace engine {
class SpriteFrame;
}

namespace engine::ui {

/// The frame for `name`: the whole image file (named after the file, for the tree dump) or the cached
/// frame. On failure logs "<who>: cannot load image "<name>"" and returns nullptr. The result is
/// autoreleased or owned by the cache: retain it to keep it.
SpriteFrame* loadImageFrame(const std::string& name, TextureResType type, const char* who);

}  // namespace engine::ui
