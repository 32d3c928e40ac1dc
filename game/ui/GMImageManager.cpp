#include "game/ui/GMImageManager.h"

#include <utility>

#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlistParser.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"

using namespace engine;

// The manager's own frame cache: parses one sheet description at a time and loads its texture through
// the engine's asynchronous texture cache. It keeps the frames of every sheet it has loaded.
class GMImageManager::PrivateSheetCache : public SpriteFrameCache {
  public:
    /// Called once when the load of `path` ends: with the sheet's texture once its frames were added,
    /// with null when its texture could not be loaded.
    using LoadFinish = std::function<void(Texture2D* texture)>;

    PrivateSheetCache() = default;
    ~PrivateSheetCache() override = default;

    /// Binds the completion of `path`'s load (replacing an earlier one of the same path). Bound before the
    /// load starts, so a load that completes inside addAsyncImageWithFile still finds it.
    void setCallBackOnLoadFinish(const std::string& path, LoadFinish callback) {
        callbacks_[path] = std::move(callback);
    }
    bool hasCallBackOnLoadFinish(const std::string& path) const { return callbacks_.count(path) > 0; }
    void clearCallBackOnLoadFinish(const std::string& path) { callbacks_.erase(path); }

    /// Starts loading the sheet `path`. False when it stopped at once (no such file, not a sheet); the
    /// completion is then never called. A texture already cached completes inside this call.
    bool addAsyncImageWithFile(const std::string& path) {
        FileUtils* files = FileUtils::getInstance();
        if (files->fullPathForFilename(path).empty()) {
            log("SpriteFrameCache: cannot find \"%s\"", path.c_str());
            return false;
        }
        if (isSpriteFramesWithFileLoaded(path)) {
            finish(path, textureOfSheet(path));
            return true;
        }
        // Parsed here rather than by FileUtils, so a damaged description costs one line, naming the sheet.
        const std::string text = files->getStringFromFile(path);
        Value root;
        std::string why;
        if (!PlistParser::parse(text.data(), text.size(), root, &why)) {
            log("SpriteFrameCache: \"%s\" is not a sheet description (%s)", path.c_str(), why.c_str());
            return false;
        }
        plistData_ = root.getType() == Value::Type::MAP ? std::move(root.asValueMap()) : ValueMap();
        if (plistData_.empty()) {
            log("SpriteFrameCache: \"%s\" holds no sheet description", path.c_str());
            return false;
        }
        auto description = std::make_shared<ValueMap>(plistData_);
        std::string textureFile = textureFileFor(path, *description);
        std::weak_ptr<bool> alive = alive_;
        TextureCache::getInstance()->addImageAsync(
            textureFile,
            [this, alive, description, path, textureFile](Texture2D* texture) {
                if (alive.expired()) return;  // the manager went away while the texture was decoding
                if (!texture) {
                    log("SpriteFrameCache: cannot load texture \"%s\" of \"%s\"", textureFile.c_str(),
                        path.c_str());
                    finish(path, nullptr);
                    return;
                }
                if (!isSpriteFramesWithFileLoaded(path))
                    addSpriteFramesWithDictionary(*description, texture, path);
                finish(path, texture);
            },
            texturePremultiplied(*description));
        return true;
    }

    /// Every frame this cache holds, by frame name in name order.
    const std::map<std::string, RefPtr<SpriteFrame>>& getFramesList() const { return getSpriteFrames(); }
    /// The description of the sheet read last.
    const ValueMap& getPlistData() const { return plistData_; }

  private:
    void finish(const std::string& path, Texture2D* texture) {
        auto it = callbacks_.find(path);
        if (it == callbacks_.end()) return;
        // Take the callback out first: it may start the next sheet, which binds a new one.
        LoadFinish callback = std::move(it->second);
        callbacks_.erase(it);
        if (callback) callback(texture);
    }

    // The texture of the first frame (in name order) that came from `path`.
    Texture2D* textureOfSheet(const std::string& path) const {
        std::string base = path.substr(path.find_last_of('/') + 1);
        base = base.substr(0, base.find_last_of('.'));
        for (const auto& [name, frame] : getSpriteFrames()) {
            if (frame->getSheetKey() == base) return frame->getTexture();
        }
        return nullptr;
    }

    ValueMap plistData_;
    std::map<std::string, LoadFinish> callbacks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

GMImageManager::GMImageManager() : frameCache_(std::make_unique<PrivateSheetCache>()) {}

GMImageManager::~GMImageManager() = default;

void GMImageManager::load_plist(const std::string& path, const std::string& key, LoadDone done,
                                LoadDone failed) {
    log("init load resource :: %s :: %s", path.c_str(), key.c_str());
    if (sheetTextures_.count(path)) return;
    if (auto it = pending_.find(path); it != pending_.end()) {
        if (done) it->second.dones.push_back(std::move(done));
        if (failed) it->second.faileds.push_back(std::move(failed));
        return;
    }
    frameCache_->init();
    PendingLoad& load = pending_[path];
    load.key = key;
    if (done) load.dones.push_back(std::move(done));
    if (failed) load.faileds.push_back(std::move(failed));
    frameCache_->setCallBackOnLoadFinish(path, [this, path](Texture2D* texture) {
        if (texture) {
            onSheetLoaded(path, texture);
        } else {
            onSheetFailed(path);
        }
    });
    if (!frameCache_->addAsyncImageWithFile(path)) {
        frameCache_->clearCallBackOnLoadFinish(path);
        onSheetFailed(path);
    }
}

void GMImageManager::onSheetLoaded(const std::string& path, Texture2D* texture) {
    auto node = pending_.extract(path);
    if (node.empty()) return;
    PendingLoad load = std::move(node.mapped());
    const std::string& prefix = load.key.empty() ? path : load.key;
    const auto& list = frameCache_->getFramesList();
    for (const auto& [name, frame] : list)
        frames_.emplace(prefix + "::" + name, frame);  // keeps earlier names
    // The sheet's own texture: the first frame of the list in name order may belong to an earlier sheet.
    sheetTextures_[path] = texture;
    for (const LoadDone& done : load.dones) done(path, load.key);
}

void GMImageManager::onSheetFailed(const std::string& path) {
    auto node = pending_.extract(path);
    if (node.empty()) return;
    // Extracted first: a failure callback may start the next sheet, or this one again.
    PendingLoad load = std::move(node.mapped());
    for (const LoadDone& failed : load.faileds) failed(path, load.key);
}

SpriteFrame* GMImageManager::spriteFrame(const std::string& key, const std::string& frame) const {
    return spriteFrame(key + "::" + frame);
}

SpriteFrame* GMImageManager::spriteFrame(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

Sprite* GMImageManager::sprite(const std::string& key, const std::string& frame) const {
    return sprite(key + "::" + frame);
}

Sprite* GMImageManager::sprite(const std::string& name) const {
    Sprite* result = nullptr;
    if (SpriteFrame* frame = spriteFrame(name)) {
        result = Sprite::createWithSpriteFrame(frame);
    } else if (FileUtils::getInstance()->isFileExist(name)) {
        result = Sprite::create(name);
    }
    if (!result) reportMissing(name);
    return result;
}

SpriteFrame* GMImageManager::frameOrReport(const std::string& key, const std::string& frame) const {
    const std::string name = key + "::" + frame;
    SpriteFrame* found = spriteFrame(name);
    if (!found) reportMissing(name);
    return found;
}

void GMImageManager::reportMissing(const std::string& name) const {
    if (reportedMissing_.insert(name).second) log("Sprite with resource [%s] not created.", name.c_str());
}

bool GMImageManager::isSheetLoaded(const std::string& path) const {
    return sheetTextures_.count(path) > 0;
}

Texture2D* GMImageManager::sheetTexture(const std::string& path) const {
    auto it = sheetTextures_.find(path);
    return it == sheetTextures_.end() ? nullptr : it->second.get();
}
