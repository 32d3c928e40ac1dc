#pragma once
// GMImageManager: the game's sprite sheets. Each sheet is loaded once, asynchronously, and its frames are
// then handed out by the pair (sheet key, frame name), registered under the composed name
// key + "::" + frame, so two sheets may hold frames of the same name:
//
//     GMImageManager::getInstance()->sprite(kKey_Word, "a.png");
//
// Loading. load_plist(path, key, done) parses the sheet's description file (a property list naming its
// texture and frames) in a private frame cache, separate from the engine's shared one, loads the texture
// through the engine's asynchronous texture cache, and, on the main thread once the texture has arrived,
// registers the frames and calls done(path, key) exactly once.
//  - The private cache keeps the frames of every sheet loaded before, and each completed sheet registers
//    every frame the cache holds under its own key (keeping names registered earlier). So a frame of an
//    earlier sheet is also found under the key of any sheet completed after it — "buttons" frames are
//    found under "shop" when "shop.plist" follows "buttons.plist" — but never the other way round.
//  - When the texture is already in the engine's texture cache, the load completes inside the call and
//    done runs before load_plist returns. Each load's completion is bound to its own sheet before the
//    texture is asked for, so it never runs another sheet's done.
//  - A second load_plist of a loaded path logs its first line and does nothing else (done is not called);
//    one made while the same path is still loading adds its done to that load.
//  - A sheet that cannot be loaded (description missing or not a sheet, texture missing or undecodable)
//    is logged in one line in the sprite-frame cache's words; done is never called, `failed` (when given)
//    is called once instead, maybe inside the call. A later load_plist of that path tries again.
//
// Missing pictures. sprite() and frameOrReport() log a picture that is not there once per run, the first
// time it is asked for, so a missing frame costs one line however many tiles name it.
//
// Ownership: the manager holds one reference on every registered frame and on each sheet's texture, for
// the life of the process (until the singleton is destroyed). Frames and textures stay valid meanwhile.
// sprite() returns a new autoreleased sprite. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "game/core/Singleton.h"

namespace engine {
class Sprite;
class SpriteFrame;
class Texture2D;
}  // namespace engine

/// One sheet queued by the loading scene: its description file and the key it is registered under.
struct GMPlistLoadingData {
    std::string path;  ///< e.g. "word.plist"
    std::string key;   ///< e.g. "word"
};

class GMImageManager : public Singleton<GMImageManager> {
  public:
    using LoadDone = std::function<void(const std::string& path, const std::string& key)>;

    ~GMImageManager() override;

    /// Starts loading one sheet (see the header comment). An empty `key` registers under `path`. `failed`
    /// is called (with the same path and key) instead of `done` when the sheet cannot be loaded.
    void load_plist(const std::string& path, const std::string& key, LoadDone done, LoadDone failed = {});

    /// The frame registered as key + "::" + frame, or null.
    engine::SpriteFrame* spriteFrame(const std::string& key, const std::string& frame) const;
    /// The frame registered under the composed `name`, or null (no log).
    engine::SpriteFrame* spriteFrame(const std::string& name) const;

    /// sprite(key + "::" + frame).
    engine::Sprite* sprite(const std::string& key, const std::string& frame) const;
    /// A new autoreleased sprite of the frame registered as `name`, else of the image file `name`; null
    /// when neither exists, after logging "Sprite with resource [%s] not created." (once per name).
    engine::Sprite* sprite(const std::string& name) const;
    /// The frame registered as key + "::" + frame, or null after the same line as sprite() (once per name).
    engine::SpriteFrame* frameOrReport(const std::string& key, const std::string& frame) const;

    /// True once `path` has been loaded and registered.
    bool isSheetLoaded(const std::string& path) const;
    /// The texture of a loaded sheet, or null.
    engine::Texture2D* sheetTexture(const std::string& path) const;
    /// Number of registered composed names.
    size_t frameCount() const { return frames_.size(); }

  private:
    friend class Singleton<GMImageManager>;
    GMImageManager();

    class PrivateSheetCache;
    struct PendingLoad {
        std::string key;
        std::vector<LoadDone> dones;
        std::vector<LoadDone> faileds;
    };
    /// Logs that `name` could not be made into a sprite, the first time only.
    void reportMissing(const std::string& name) const;

    /// Registers the cache's frames under the pending load's key, marks the sheet loaded with its
    /// texture and calls the load's dones.
    void onSheetLoaded(const std::string& path, engine::Texture2D* texture);
    void onSheetFailed(const std::string& path);

    std::map<std::string, engine::RefPtr<engine::SpriteFrame>> frames_;
    std::map<std::string, engine::RefPtr<engine::Texture2D>> sheetTextures_;
    std::map<std::string, PendingLoad> pending_;
    mutable std::set<std::string> reportedMissing_;
    std::unique_ptr<PrivateSheetCache> frameCache_;
};
