#pragma once
// SpriteFrameCache: sprite frames by name, read from sheet description files (XML property lists as
// written by texture packers).
//
// Description formats 0 to 3 are understood:
//   0  x, y, width, height, offsetX, offsetY, originalWidth, originalHeight
//   1  frame "{{x,y},{w,h}}", offset "{x,y}", sourceSize "{w,h}" (sourceColorRect is informative)
//   2  as 1, plus rotated
//   3  textureRect, spriteOffset, textureRotated, spriteSourceSize, spriteSize, aliases (more names)
// The texture is "metadata"/"textureFileName" resolved beside the description file, otherwise the
// description's own name with ".png". "metadata"/"premultiplyAlpha" marks texture data that is already
// premultiplied. A frame outside its texture or with an empty size is skipped with a log line; a
// malformed file adds nothing. Frames may be cut from a texture cache stand-in (a texture whose texels
// arrive later, TextureCache::decodeLater): they draw nothing until its texels land.
//
// Instances are independent: the shared one (getInstance) serves Sprite::createWithSpriteFrameName;
// a game may keep private caches, or subclass. The cache holds one reference on each frame.
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Value.h"

namespace engine {

class SpriteFrame;
class Texture2D;

class SpriteFrameCache {
  public:
    static SpriteFrameCache* getInstance();
    /// Destroys the shared cache and its frames (tests, shutdown).
    static void destroyInstance();

    SpriteFrameCache();
    virtual ~SpriteFrameCache();
    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    /// Forgets which description files were loaded (so they can be loaded again) but keeps every frame.
    virtual bool init();

    /// Reads `plist` and its texture (synchronously) and adds its frames. A file already loaded is skipped.
    void addSpriteFramesWithFile(const std::string& plist);
    /// Same, with the texture given instead of loaded.
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    /// Same, with the texture's file name given.
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    /// Reads `plist` now, decodes its texture on the texture cache's worker and adds the frames on the
    /// main thread in a later frame; then calls `done(true)`. `done(false)` (after a log line) when the
    /// description or the texture cannot be read. A file already loaded completes at once.
    void addSpriteFramesWithFileAsync(const std::string& plist, std::function<void(bool ok)> done);

    /// Adds the frames described by `dict` (a parsed description file) cut from `texture`. The frames'
    /// sheet key is the base name of `plist`; `plist`, when not empty, is then marked loaded.
    /// Returns the number of frames added.
    int addSpriteFramesWithDictionary(const ValueMap& dict, Texture2D* texture,
                                      const std::string& plist = "");

    /// The texture file a description names: its metadata textureFileName beside `plist`, or `plist`
    /// with its extension replaced by ".png". `logFallback` logs when the fallback is used.
    static std::string textureFileFor(const std::string& plist, const ValueMap& dict,
                                      bool logFallback = true);
    /// Whether the description marks its texture data as premultiplied already.
    static bool texturePremultiplied(const ValueMap& dict);

    /// Adds (or replaces) one frame under `name`.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    /// The frame called `name`, or nullptr (no log: callers decide).
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    /// Removes every frame (and the loaded-file marks).
    void removeSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    /// Removes the frames `plist` describes and its loaded mark.
    void removeSpriteFramesFromFile(const std::string& plist);
    /// Removes frames nobody else holds.
    void removeUnusedSpriteFrames();

    /// Every frame, by name in name order.
    const std::map<std::string, RefPtr<SpriteFrame>>& getSpriteFrames() const { return frames_; }

  protected:
    /// Marks `plist` loaded (subclasses that read descriptions themselves).
    void markLoaded(const std::string& plist);
    std::string loadedKey(const std::string& plist) const;

  private:
    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    std::map<std::string, std::set<std::string>> framesOfFile_;  // loaded key → frame names
    std::set<std::string> loadedFiles_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // async completions check it
};

}  // namespace engine
