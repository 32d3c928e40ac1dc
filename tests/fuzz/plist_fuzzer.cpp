// Property lists as the game reads them: the tutorial texts (every value read as text) and sprite-sheet
// descriptions (the frames cut from a texture). Any bytes give a map or nothing; any map gives frames
// that lie inside their texture, or none.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr int kTextureSide = 64;

engine::Texture2D* sheetTexture() {
    static engine::Texture2D* texture = [] {
        auto* t = new engine::Texture2D();
        t->initWithData(std::vector<uint8_t>(size_t(kTextureSide) * kTextureSide * 4, 0x80), kTextureSide,
                        kTextureSide, false);
        return t;  // lives for the whole run
    }();
    return texture;
}

// Reads every value the way the game's consumers do, at any depth.
void readAll(const engine::Value& v, int depth) {
    (void)v.asString();
    (void)v.asInt();
    (void)v.asFloat();
    (void)v.asBool();
    if (depth > 8) return;
    if (v.getType() == engine::Value::Type::MAP)
        for (const auto& [key, child] : v.asValueMap()) readAll(child, depth + 1);
    if (v.getType() == engine::Value::Type::VECTOR)
        for (const engine::Value& child : v.asValueVector()) readAll(child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::ValueMap dict =
        engine::FileUtils::getInstance()->getValueMapFromData(reinterpret_cast<const char*>(data), size);
    if (dict.empty()) return 0;
    for (const auto& [key, value] : dict) readAll(value, 0);

    engine::AutoreleasePool pool;
    (void)engine::SpriteFrameCache::textureFileFor("sheets/fuzz.plist", dict, false);
    (void)engine::SpriteFrameCache::texturePremultiplied(dict);
    engine::SpriteFrameCache cache;
    const int added = cache.addSpriteFramesWithDictionary(dict, sheetTexture(), "fuzz.plist");
    FUZZ_CHECK(added >= 0 && static_cast<size_t>(added) <= cache.getSpriteFrames().size());
    for (const auto& [name, frame] : cache.getSpriteFrames()) {
        const engine::Rect& r = frame->getRect();
        FUZZ_CHECK(std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && r.size.width > 0 &&
                   r.size.height > 0);
        // Every corner of the picture (in its own, upright space) maps inside the texture.
        const float w = r.size.width, h = r.size.height;
        for (engine::Vec2 corner :
             {engine::Vec2(0, 0), engine::Vec2(w, 0), engine::Vec2(0, h), engine::Vec2(w, h)}) {
            engine::Vec2 t = frame->texelAt(corner);
            FUZZ_CHECK(t.x >= -0.01f && t.y >= -0.01f && t.x <= kTextureSide + 0.01f &&
                       t.y <= kTextureSide + 0.01f);
        }
        (void)frame->trimmedRectInOriginal();
        engine::Sprite* sprite = engine::Sprite::createWithSpriteFrame(frame.get());
        FUZZ_CHECK(sprite != nullptr);
        (void)sprite->getBoundingBox();
    }
    return 0;
}
