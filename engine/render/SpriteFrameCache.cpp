/*
 * Turns parsed sheet descriptions into named, reference-counted frames measured in points. The
 * calls that take a file first check whether it is already loaded, then obtain its description and
 * a texture and hand both to addSpriteFramesWithDictionary, which does the cutting; the
 * asynchronous call takes that last step in the texture cache's callback. Three containers work
 * together: frames by name, the names each file brought, and the files already loaded. The two
 * about files are keyed by loadedKey, so code that marks, asks or removes has to build its key
 * there.
 */
#include "engine/render/SpriteFrameCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine {
namespace {

// Null until the first getInstance and again after destroyInstance, so a later getInstance starts
// with an empty cache. Nothing locks it.
SpriteFrameCache* gShared = nullptr;

// Reads up to n numbers out of strings like "{{1,2},{3,4}}"; returns how many were found.
int parseNumbers(const std::string& s, float* out, int n) {
    int found = 0;
    const char* p = s.c_str();
    while (*p && found < n) {
        // The loop condition has already ruled out the terminating zero, which strchr would
        // otherwise find as part of the set.
        if (std::strchr("+-.0123456789", *p)) {
            char* end = nullptr;
            float v = std::strtof(p, &end);
            // A lone sign or dot starts no number and strtof then consumes nothing; stepping on by
            // hand keeps the loop from standing still.
            if (end == p) {
                ++p;
                continue;
            }
            // A number too large for a float, such as 1e999, becomes 0, so no infinity gets into
            // the frame arithmetic from here.
            out[found++] = std::isfinite(v) ? v : 0.f;
            p = end;
        } else {
            ++p;
        }
    }
    return found;
}

// Fewer than four numbers give the zero rectangle. Its empty size later gets the frame skipped,
// unless a format 3 spriteSize replaces that size.
Rect rectFrom(const Value& v) {
    float n[4] = {};
    return parseNumbers(v.asString(), n, 4) == 4 ? Rect(n[0], n[1], n[2], n[3]) : Rect::ZERO;
}

Vec2 pointFrom(const Value& v) {
    float n[2] = {};
    return parseNumbers(v.asString(), n, 2) == 2 ? Vec2(n[0], n[1]) : Vec2::ZERO;
}

// Unreadable text gives a zero size, which the caller takes as "not stated" and replaces with the
// stored part's size.
Size sizeFrom(const Value& v) {
    Vec2 p = pointFrom(v);
    return {p.x, p.y};
}

const Value* find(const ValueMap& m, const char* key) {
    auto it = m.find(key);
    return it == m.end() ? nullptr : &it->second;
}

// Only the last extension goes: "sheets/word.plist" gives "word", "a.b.plist" gives "a.b".
std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Texels per point of a description file: the picture set it was found in.
int descriptionSet(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(plist);
    // The result is used as a divisor, so a name that resolves to no file counts as set 1.
    return full.empty() ? 1 : files->pictureSetOf(full);
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!gShared) gShared = new SpriteFrameCache();
    return gShared;
}

void SpriteFrameCache::destroyInstance() {
    delete gShared;
    gShared = nullptr;
}

SpriteFrameCache::SpriteFrameCache() = default;

SpriteFrameCache::~SpriteFrameCache() {
    *alive_ = false;
}

// framesOfFile_ is kept along with the frames, so removeSpriteFramesFromFile still finds a file's
// names after this call.
bool SpriteFrameCache::init() {
    loadedFiles_.clear();
    return true;
}

// Using the resolved path lets two spellings of one file share a mark. A name that resolves to
// nothing is its own key, so a dictionary added under an invented name can still be tracked and
// removed.
std::string SpriteFrameCache::loadedKey(const std::string& plist) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    return full.empty() ? plist : full;
}

void SpriteFrameCache::markLoaded(const std::string& plist) {
    loadedFiles_.insert(loadedKey(plist));
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return loadedFiles_.count(loadedKey(plist)) > 0;
}

std::string SpriteFrameCache::textureFileFor(const std::string& plist, const ValueMap& dict,
                                             bool logFallback) {
    if (const Value* meta = find(dict, "metadata")) {
        if (const Value* name = find(meta->asValueMap(), "textureFileName")) {
            std::string file = name->asString();
            if (!file.empty()) {
                // The texture name is relative to the description: "word.png" named in
                // "sheets/word.plist" becomes "sheets/word.png".
                size_t slash = plist.find_last_of('/');
                return slash == std::string::npos ? file : plist.substr(0, slash + 1) + file;
            }
        }
    }
    // A dot before the last slash belongs to a directory, not an extension: "sheets.v2/word"
    // becomes "sheets.v2/word.png", while "sheets/word.plist" becomes "sheets/word.png".
    size_t dot = plist.find_last_of('.');
    size_t slash = plist.find_last_of('/');
    std::string texture =
        (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? plist
                                                                                 : plist.substr(0, dot)) +
        ".png";
    if (logFallback)
        log("SpriteFrameCache: \"%s\" names no texture, trying \"%s\"", plist.c_str(), texture.c_str());
    return texture;
}

bool SpriteFrameCache::texturePremultiplied(const ValueMap& dict) {
    const Value* meta = find(dict, "metadata");
    if (!meta) return false;
    const Value* p = find(meta->asValueMap(), "premultiplyAlpha");
    return p && p->asBool();
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    if (isSpriteFramesWithFileLoaded(plist)) return;
    FileUtils* fu = FileUtils::getInstance();
    // Checked apart from the empty dictionary below so that the log tells a missing file from an
    // unreadable one. None of these early returns marks the file, so a later call tries again.
    if (fu->fullPathForFilename(plist).empty()) {
        log("SpriteFrameCache: cannot find \"%s\"", plist.c_str());
        return;
    }
    ValueMap dict = fu->getValueMapFromFile(plist);
    if (dict.empty()) {
        log("SpriteFrameCache: \"%s\" holds no sheet description", plist.c_str());
        return;
    }
    std::string textureFile = textureFileFor(plist, dict);
    Texture2D* texture = TextureCache::getInstance()->addImage(textureFile, texturePremultiplied(dict));
    if (!texture) {
        log("SpriteFrameCache: cannot load texture \"%s\" of \"%s\"", textureFile.c_str(), plist.c_str());
        return;
    }
    addSpriteFramesWithDictionary(dict, texture, plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    if (isSpriteFramesWithFileLoaded(plist)) return;
    if (!texture) {
        log("SpriteFrameCache: no texture given for \"%s\"", plist.c_str());
        return;
    }
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(plist);
    if (dict.empty()) {
        log("SpriteFrameCache: \"%s\" holds no sheet description", plist.c_str());
        return;
    }
    addSpriteFramesWithDictionary(dict, texture, plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
    if (isSpriteFramesWithFileLoaded(plist)) return;
    Texture2D* texture = TextureCache::getInstance()->addImage(textureFileName);
    if (!texture) {
        log("SpriteFrameCache: cannot load texture \"%s\" of \"%s\"", textureFileName.c_str(), plist.c_str());
        return;
    }
    // The overload taking a texture repeats the loaded check, reads the description and does the
    // marking.
    addSpriteFramesWithFile(plist, texture);
}

void SpriteFrameCache::addSpriteFramesWithFileAsync(const std::string& plist,
                                                    std::function<void(bool)> done) {
    if (isSpriteFramesWithFileLoaded(plist)) {
        if (done) done(true);
        return;
    }
    FileUtils* fu = FileUtils::getInstance();
    if (fu->fullPathForFilename(plist).empty()) {
        log("SpriteFrameCache: cannot find \"%s\"", plist.c_str());
        if (done) done(false);
        return;
    }
    ValueMap dict = fu->getValueMapFromFile(plist);
    if (dict.empty()) {
        log("SpriteFrameCache: \"%s\" holds no sheet description", plist.c_str());
        if (done) done(false);
        return;
    }
    std::string textureFile = textureFileFor(plist, dict);
    // Only a weak pointer goes into the callback. It expires when the cache's own alive_ member is
    // destroyed; a captured shared_ptr would keep the flag alive and the test in the callback
    // would never fire.
    std::weak_ptr<bool> alive = alive_;
    // The callback is copied as a function object, so the description sits behind a shared pointer
    // instead of being copied with it. From here on dict is moved from and must be read through
    // shared, as the premultiplied flag below is.
    auto shared = std::make_shared<ValueMap>(std::move(dict));
    TextureCache::getInstance()->addImageAsync(
        textureFile,
        [this, alive, shared, plist, textureFile, done](Texture2D* texture) {
            // This comes before any use of the cache, since `this` may dangle by now; done is not
            // called in that case.
            if (alive.expired()) return;  // the cache went away while the texture was decoding
            if (!texture) {
                log("SpriteFrameCache: cannot load texture \"%s\" of \"%s\"", textureFile.c_str(),
                    plist.c_str());
                if (done) done(false);
                return;
            }
            // Two overlapping requests for one file both pass the check at the start. The one that
            // finishes second finds the file marked and only reports success.
            if (!isSpriteFramesWithFileLoaded(plist)) addSpriteFramesWithDictionary(*shared, texture, plist);
            if (done) done(true);
        },
        texturePremultiplied(*shared));
}

int SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dict, Texture2D* texture,
                                                    const std::string& plist) {
    if (!texture) return 0;
    const Value* framesValue = find(dict, "frames");
    if (!framesValue || framesValue->getType() != Value::Type::MAP) {
        log("SpriteFrameCache: \"%s\" has no frames", plist.c_str());
        return 0;
    }
    // A description without metadata or without a format entry is read as format 0.
    int format = 0;
    if (const Value* meta = find(dict, "metadata"))
        if (const Value* f = find(meta->asValueMap(), "format")) format = f->asInt();
    if (format < 0 || format > 3) {
        log("SpriteFrameCache: \"%s\" has unsupported format %d", plist.c_str(), format);
        return 0;
    }
    const std::string sheetKey = plist.empty() ? std::string() : baseName(plist);
    const std::string fileKey = plist.empty() ? std::string() : loadedKey(plist);
    // The description counts in the texels of its own picture set; the texture may come from another set
    // (a larger one missing a file), so its size is compared in the description's texels and the frames
    // are kept in points.
    // A stand-in has no texels yet: its frames are cut from the size they will have.
    const float k = plist.empty() ? texture->getContentScale() : static_cast<float>(descriptionSet(plist));
    // Example: a description from set 2 with a texture 100 texels wide at content scale 1 gives tw
    // = 100 * 2 / 1 = 200. A frame at x 20, 64 wide, ends at 84 and fits; in points it is at 10,
    // 32 wide.
    const Size texels = TextureCache::getInstance()->laterPixelSize(texture);
    const float tw = texels.width * k / texture->getContentScale(),
                th = texels.height * k / texture->getContentScale();
    int added = 0;
    for (const auto& [name, value] : framesValue->asValueMap()) {
        const ValueMap& f = value.asValueMap();
        auto get = [&f](const char* key) -> Value {
            const Value* v = find(f, key);
            return v ? *v : Value();
        };
        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size original;
        std::vector<std::string> aliases;
        if (format == 0) {
            rect = {get("x").asFloat(), get("y").asFloat(), get("width").asFloat(), get("height").asFloat()};
            offset = {get("offsetX").asFloat(), get("offsetY").asFloat()};
            // The sign of the original size is dropped, so -64 counts as 64.
            original = {std::fabs(get("originalWidth").asFloat()),
                        std::fabs(get("originalHeight").asFloat())};
        } else if (format == 1 || format == 2) {
            rect = rectFrom(get("frame"));
            // A "rotated" entry in a format 1 description is ignored.
            rotated = format == 2 && get("rotated").asBool();
            offset = pointFrom(get("offset"));
            original = sizeFrom(get("sourceSize"));
        } else {
            Size spriteSize = sizeFrom(get("spriteSize"));
            rect = rectFrom(get("textureRect"));
            // spriteSize wins over the size inside textureRect, which then supplies only the
            // origin.
            if (spriteSize.width > 0 && spriteSize.height > 0) rect.size = spriteSize;
            rotated = get("textureRotated").asBool();
            offset = pointFrom(get("spriteOffset"));
            original = sizeFrom(get("spriteSourceSize"));
            // The list gets a name so that it lives as long as the loop; looping over a vector
            // reached through a temporary Value could leave the loop with a dangling reference.
            const Value list = get("aliases");
            for (const Value& a : list.asValueVector()) aliases.push_back(a.asString());
        }
        // If either side is missing or not positive, the frame counts as having an original just
        // as large as its stored part.
        if (original.width <= 0 || original.height <= 0) original = rect.size;
        // rect.size stays unrotated; only the area covered in the texture swaps sides. A rotated
        // 30 x 10 frame covers 10 x 30.
        const float coverW = rotated ? rect.size.height : rect.size.width;
        const float coverH = rotated ? rect.size.width : rect.size.height;
        // The size test is written as a negation so that a NaN size fails too. A frame that ends
        // exactly on the texture's edge is accepted.
        if (!(rect.size.width > 0 && rect.size.height > 0) || rect.origin.x < 0 || rect.origin.y < 0 ||
            rect.origin.x + coverW > tw || rect.origin.y + coverH > th) {
            log("SpriteFrameCache: frame \"%s\" of \"%s\" lies outside its %g x %g texture", name.c_str(),
                plist.c_str(), tw, th);
            continue;
        }
        // Conversion to points waits until after the bounds check, because tw and th count the
        // description's texels.
        rect = Rect(rect.origin.x / k, rect.origin.y / k, rect.size.width / k, rect.size.height / k);
        offset = offset / k;
        original = Size(original.width / k, original.height / k);
        RefPtr<SpriteFrame> owned;
        SpriteFrame* frame = SpriteFrame::newWithTexture(texture, rect, rotated, offset, original);
        if (!frame) continue;
        owned = RefPtr<SpriteFrame>(frame);
        // The count goes from 1 (new) to 2 (owned) and back to 1 here; the map makes it 2 until
        // owned leaves scope.
        frame->release();  // `owned` holds it until the map does
        frame->setName(name);
        frame->setSheetKey(sheetKey);
        frames_[name] = RefPtr<SpriteFrame>(frame);
        if (!fileKey.empty()) framesOfFile_[fileKey].insert(name);
        for (const std::string& alias : aliases) {
            if (alias.empty()) continue;
            // An alias shares the same frame object, so getName on it still gives the main name.
            // Aliases do not add to the returned count.
            frames_[alias] = RefPtr<SpriteFrame>(frame);
            if (!fileKey.empty()) framesOfFile_[fileKey].insert(alias);
        }
        ++added;
    }
    // Missing frames or an unsupported format return earlier and leave the file unmarked. Frames
    // skipped one by one do not prevent the mark.
    if (!fileKey.empty()) loadedFiles_.insert(fileKey);
    return added;
}

// The name is not entered under any file. An entry already using it is replaced, and holders of
// the old frame keep that one.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame || name.empty()) return;
    frames_[name] = RefPtr<SpriteFrame>(frame);
}

// The pointer is borrowed: a caller that needs the frame after its entry may be removed must hold
// its own reference.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    framesOfFile_.clear();
    loadedFiles_.clear();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    frames_.erase(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    std::string key = loadedKey(plist);
    if (auto it = framesOfFile_.find(key); it != framesOfFile_.end()) {
        // Names already removed one by one are simply not found. A frame that a sprite still holds
        // outlives its entry here.
        for (const std::string& name : it->second) frames_.erase(name);
        framesOfFile_.erase(it);
    }
    loadedFiles_.erase(key);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    std::erase_if(frames_, [](const auto& kv) { return kv.second->getReferenceCount() == 1; });
}

}  // namespace engine
