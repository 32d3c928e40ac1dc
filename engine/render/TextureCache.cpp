#include "engine/render/TextureCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"

// A browser page without shared memory has no threads: there the decode runs inside the request, and
// its completion still waits for the next frame's pass, as it would with the worker.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define ENGINE_DECODE_IN_REQUEST 1
#endif

namespace engine {
namespace {
TextureCache* gShared = nullptr;

// The most a picture file may hold; larger ones are refused unread.
constexpr off_t kMaxPictureFileBytes = off_t{256} * 1024 * 1024;

// Reads the whole file at `fullPath` (already resolved) without logging, for the worker: false with `error`
// set. FileUtils is not used here, as it logs its failures and log sinks belong to the main thread.
bool readQuietly(const std::string& fullPath, std::vector<uint8_t>& bytes, std::string& error) {
    const int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxPictureFileBytes;
    if (!ok) error = "not a regular file of a picture's size";
    bytes.assign(ok ? static_cast<size_t>(st.st_size) : 0, 0);
    size_t got = 0;
    while (ok && got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "file is shorter than it said";
            ok = false;
        } else {
            got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return ok;
}

// Reads and decodes one file for an asynchronous load. No logging here (it may run on the worker):
// errors travel with the result.
std::unique_ptr<Image> decodeForAsync(const std::string& fullPath, bool premultiplied,
                                      const std::atomic<bool>* cancel, std::string& error) {
    auto image = std::make_unique<Image>();
    std::vector<uint8_t> bytes;
    if (!readQuietly(fullPath, bytes, error)) return nullptr;
    if (bytes.empty()) {
        error = "empty file";
        return nullptr;
    }
    // Premultiplied while decoding, off the main thread where there is a worker; the texture then takes
    // the pixels as they are.
    if (!image->initWithImageData(bytes.data(), bytes.size(), &error,
                                  {.premultiply = !premultiplied, .cancel = cancel}))
        return nullptr;
    image->setPremultipliedAlpha(true);
    return image;
}
// The pixel size a PNG file announces, when its layout looks whole: the signature, a valid IHDR within
// the decoder's limits, chunks that fit the file, image data, and IEND at the end. A stand-in is only
// made for such a file, so a truncated or oversized picture still fails at its load.
bool wholePngSize(const std::vector<uint8_t>& bytes, int& width, int& height) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto word = [&bytes](size_t at) {
        return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
               (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
    };
    if (bytes.size() < 8 + 25 || std::memcmp(bytes.data(), kSignature, 8) != 0) return false;
    if (word(8) != 13 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
    const uint32_t w = word(16), h = word(20);
    if (w == 0 || h == 0 || w > static_cast<uint32_t>(Image::kMaxDimension) ||
        h > static_cast<uint32_t>(Image::kMaxDimension) || static_cast<int64_t>(w) * h > Image::kMaxPixels)
        return false;
    bool data = false;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const size_t length = word(at);
        if (length > bytes.size() - at - 12) return false;
        const char* type = reinterpret_cast<const char*>(bytes.data() + at + 4);
        if (std::memcmp(type, "IDAT", 4) == 0) data = true;
        if (std::memcmp(type, "IEND", 4) == 0) {
            if (!data) return false;
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            return true;
        }
        at += 12 + length;
    }
    return false;
}

// A new texture (one reference, the caller's) made from `image`, or nullptr.
template <typename ImageRef>
Texture2D* newTexture(ImageRef&& image) {
    auto* tex = new (std::nothrow) Texture2D();
    if (!tex || !tex->initWithImage(std::forward<ImageRef>(image))) {
        delete tex;
        return nullptr;
    }
    return tex;
}
}  // namespace

TextureCache* TextureCache::getInstance() {
    if (!gShared) gShared = new TextureCache();
    return gShared;
}

void TextureCache::destroyInstance() {
    delete gShared;
    gShared = nullptr;
}

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
    stopWorker();
    unschedulePump();
}

std::string TextureCache::keyFor(const std::string& path) const {
    if (path.empty()) return {};
    return FileUtils::getInstance()->fullPathForFilename(path);
}

Texture2D* TextureCache::addImage(const std::string& path, bool premultiplied) {
    std::string key = keyFor(path);
    if (key.empty()) {
        log("TextureCache: image \"%s\" not found", path.c_str());
        return nullptr;
    }
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    std::vector<uint8_t> bytes = FileUtils::getInstance()->getDataFromFile(key);
    Image image;
    std::string why;
    if (bytes.empty() ||
        !image.initWithImageData(bytes.data(), bytes.size(), &why, {.premultiply = !premultiplied})) {
        log("TextureCache: cannot load \"%s\": %s", path.c_str(), bytes.empty() ? "empty file" : why.c_str());
        return nullptr;
    }
    image.setPremultipliedAlpha(true);
    if (premultiplied) premultipliedFiles_.insert(key);
    return addImage(std::move(image), key);
}

Texture2D* TextureCache::addImage(const Image& image, const std::string& key) {
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    return keep(newTexture(image), key);
}

Texture2D* TextureCache::addImage(Image&& image, const std::string& key) {
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    return keep(newTexture(std::move(image)), key);
}

Texture2D* TextureCache::keep(Texture2D* tex, const std::string& key) {
    if (!tex) return nullptr;
    tex->setPath(key);
    tex->setContentScale(static_cast<float>(FileUtils::getInstance()->pictureSetOf(key)));
    textures_[key] = RefPtr<Texture2D>(tex);
    tex->release();  // the map's reference is the one that stays
    return tex;
}

void TextureCache::addImageAsync(const std::string& path, TextureCallback callback, bool premultiplied) {
    std::string key = keyFor(path);
    if (!key.empty()) {
        if (auto it = textures_.find(key); it != textures_.end()) {
            if (callback) callback(it->second.get());
            return;
        }
    }
    Pending p;
    p.id = nextId_++;
    p.key = key;
    p.name = path;
    p.frame = currentFrame();
    p.callback = std::move(callback);
    p.premultiplied = premultiplied;
    p.job = 0;
    bool standIn = false;
    if (!key.empty() && laterFiles_.count(key)) {
        // A stand-in completes like a decoded picture: the texture is filed now, found by the pass.
        std::vector<uint8_t> bytes;
        std::string ignored;
        int w = 0, h = 0;
        standIn = readQuietly(key, bytes, ignored) && wholePngSize(bytes, w, h) &&
                  makeStandIn(key, w, h, premultiplied);
    }
    if (!key.empty() && !standIn) {
        // One decode per file, however many requests wait for it.
        for (const Pending& other : pending_)
            if (other.key == key && other.job) p.job = other.job;
        if (!p.job) queueDecode(p.job = p.id, key, premultiplied);
        std::lock_guard<std::mutex> lock(mutex_);
        ++results_[p.job].users;
    }
    pending_.push_back(std::move(p));
    schedulePump();
}

void TextureCache::queueDecode(uint64_t job, const std::string& key, bool premultiplied) {
#ifdef ENGINE_DECODE_IN_REQUEST
    JobResult& r = results_[job];
    r.image = decodeForAsync(key, premultiplied, nullptr, r.error);
    r.finished = true;
#else
    startWorker();
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Job{job, key, premultiplied});
    results_[job] = JobResult{};
    jobReady_.notify_one();
#endif
}

void TextureCache::decodeLater(const std::string& path) {
    std::string key = keyFor(path);
    if (!key.empty()) laterFiles_.insert(std::move(key));
}

Texture2D* TextureCache::makeStandIn(const std::string& key, int width, int height, bool premultiplied) {
    Texture2D* tex = keep(new (std::nothrow) Texture2D(), key);
    if (!tex) return nullptr;
    if (premultiplied) premultipliedFiles_.insert(key);
    Later& later = later_.emplace_back();
    later.texture = RefPtr<Texture2D>(tex);
    later.key = key;
    later.width = width;
    later.height = height;
    later.premultiplied = premultiplied;
    if (laterStarted_) startDecode(later);
    return tex;
}

void TextureCache::startDecode(Later& later) {
    later.job = nextId_++;
    later.frame = currentFrame();
    queueDecode(later.job, later.key, later.premultiplied);
    schedulePump();
}

void TextureCache::startLaterDecodes() {
    laterStarted_ = true;
    for (Later& later : later_)
        if (!later.job) startDecode(later);
}

bool TextureCache::isStandIn(const Texture2D* texture) const {
    return std::any_of(later_.begin(), later_.end(),
                       [texture](const Later& l) { return l.texture.get() == texture; });
}

Size TextureCache::laterPixelSize(const Texture2D* texture) const {
    if (!texture) return {};
    for (const Later& l : later_)
        if (l.texture.get() == texture) return {static_cast<float>(l.width), static_cast<float>(l.height)};
    return {static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh())};
}

void TextureCache::landLaterDecodes(uint64_t pass) {
    // In request order, as completions: a stand-in waits for the ones before it.
    while (landingDue() && later_.front().frame < pass) {
        std::unique_ptr<Image> image;
        std::string error;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const uint64_t job = later_.front().job;
            if (waitForDecodes_) jobDone_.wait(lock, [&] { return results_[job].finished || quit_; });
            JobResult& r = results_[job];
            if (!r.finished) return;
            image = std::move(r.image);
            error = std::move(r.error);
            results_.erase(job);
        }
        Later later = std::move(later_.front());
        later_.pop_front();
        if (image && (image->getWidth() != later.width || image->getHeight() != later.height)) {
            image.reset();
            error = "its size differs from its header's";
        }
        Texture2D fresh;
        if (!image || !fresh.initWithImage(std::move(*image))) {
            log("TextureCache: cannot load \"%s\": %s", later.key.c_str(),
                error.empty() ? "no pixels" : error.c_str());
            continue;  // the empty stand-in stays: nothing is drawn from it
        }
        fresh.setContentScale(later.texture->getContentScale());
        later.texture->replaceWith(std::move(fresh));
    }
}

void TextureCache::unbindImageAsync(const std::string& path) {
    std::string key = keyFor(path);
    for (Pending& p : pending_)
        if (p.name == path || (!key.empty() && p.key == key)) p.callback = nullptr;
}

void TextureCache::unbindAllImageAsync() {
    for (Pending& p : pending_) p.callback = nullptr;
}

void TextureCache::processAsyncCompletions(uint64_t frame) {
    landLaterDecodes(frame);
    if (pending_.empty()) {
        if (!landingDue()) unschedulePump();
        return;
    }
    // Requests of earlier frames are due; with waiting on, their decodes are awaited here.
    std::vector<Pending> due;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (const Pending& p : pending_) {
            if (p.frame >= frame || !p.job) continue;
            if (waitForDecodes_) jobDone_.wait(lock, [&] { return results_[p.job].finished || quit_; });
        }
        while (!pending_.empty()) {
            Pending& p = pending_.front();
            if (p.frame >= frame) break;
            if (p.job && !results_[p.job].finished) break;  // keeps completion order = request order
            due.push_back(std::move(p));
            pending_.pop_front();
        }
    }
    for (Pending& p : due) {
        Texture2D* tex = nullptr;
        if (p.key.empty()) {
            log("TextureCache: image \"%s\" not found", p.name.c_str());
        } else if (auto it = textures_.find(p.key); it != textures_.end()) {
            tex = it->second.get();
        } else if (!p.job) {
            log("TextureCache: cannot load \"%s\": removed before its load completed", p.name.c_str());
        } else {
            std::unique_ptr<Image> image;
            std::string error;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                JobResult& r = results_[p.job];
                image = std::move(r.image);
                error = r.error;
            }
            if (image) {
                if (p.premultiplied) premultipliedFiles_.insert(p.key);
                tex = addImage(std::move(*image), p.key);
            } else {
                log("TextureCache: cannot load \"%s\": %s", p.name.c_str(), error.c_str());
            }
        }
        if (p.job) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (--results_[p.job].users <= 0) results_.erase(p.job);
        }
        // Keep the texture alive across a callback that might purge the cache.
        RefPtr<Texture2D> hold(tex);
        if (p.callback) p.callback(tex);
    }
    if (pending_.empty() && !landingDue()) unschedulePump();
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    std::string full = keyFor(key);
    if (full.empty()) return nullptr;
    auto it = textures_.find(full);
    return it == textures_.end() ? nullptr : it->second.get();
}

std::string TextureCache::getTextureFilePath(Texture2D* texture) const {
    for (const auto& [key, tex] : textures_)
        if (tex.get() == texture) return key;
    return {};
}

void TextureCache::removeTexture(Texture2D* texture) {
    std::erase_if(textures_, [texture](const auto& kv) { return kv.second.get() == texture; });
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (textures_.erase(key)) return;
    std::string full = keyFor(key);
    if (!full.empty()) textures_.erase(full);
}

int TextureCache::useCurrentPictureSet() {
    FileUtils* files = FileUtils::getInstance();
    // Moved entries change their keys: collect first, then re-file.
    std::vector<std::pair<std::string, std::string>> moves;  // old key → new key
    for (const auto& [key, texture] : textures_) {
        if (isStandIn(texture.get())) continue;  // its texels come from the set it was asked in
        const std::string name = files->pictureNameOf(key);
        if (name.empty()) continue;  // not a file of the resource folder
        const std::string now = files->fullPathForFilename(name);
        if (!now.empty() && now != key) moves.emplace_back(key, now);
    }
    int reloaded = 0;
    for (const auto& [from, to] : moves) {
        Texture2D* texture = textures_[from].get();
        std::vector<uint8_t> bytes = files->getDataFromFile(to);
        Image image;
        std::string why;
        if (bytes.empty() || !image.initWithImageData(bytes.data(), bytes.size(), &why,
                                                      {.premultiply = !premultipliedFiles_.count(from)})) {
            log("TextureCache: cannot load \"%s\": %s", to.c_str(),
                bytes.empty() ? "empty file" : why.c_str());
            continue;
        }
        image.setPremultipliedAlpha(true);
        Texture2D fresh;
        if (!fresh.initWithImage(std::move(image))) continue;
        fresh.setContentScale(static_cast<float>(files->pictureSetOf(to)));
        const Size was = texture->getContentSize(), will = fresh.getContentSize();
        if (std::fabs(was.width - will.width) > 0.5f || std::fabs(was.height - will.height) > 0.5f) {
            log("TextureCache: \"%s\" is %g x %g points, \"%s\" %g x %g: keeping the first", from.c_str(),
                was.width, was.height, to.c_str(), will.width, will.height);
            continue;
        }
        texture->replaceWith(std::move(fresh));
        texture->setPath(to);
        RefPtr<Texture2D> held = std::move(textures_[from]);
        textures_.erase(from);
        textures_[to] = std::move(held);
        if (premultipliedFiles_.erase(from)) premultipliedFiles_.insert(to);
        ++reloaded;
    }
    return reloaded;
}

size_t TextureCache::textureBytes() const {
    size_t bytes = 0;
    for (const auto& [key, texture] : textures_) bytes += texture->memoryBytes();
    return bytes;
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

void TextureCache::removeUnusedTextures() {
    std::erase_if(textures_, [](const auto& kv) { return kv.second->getReferenceCount() == 1; });
}

void TextureCache::startWorker() {
    if (worker_.joinable()) return;
    quit_ = false;
    cancelDecode_ = false;
    worker_ = std::thread([this] { workerLoop(); });
}

void TextureCache::stopWorker() {
    // Only the cache's end stops the worker: the picture it is decoding is wanted by no one any more, so
    // it is dropped at the next row instead of delaying the exit by a whole sheet.
    cancelDecode_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        jobs_.clear();
    }
    jobReady_.notify_all();
    jobDone_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void TextureCache::workerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            jobReady_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
            if (quit_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // No logging here: log sinks belong to the main thread. Errors travel with the result.
        std::string error;
        std::unique_ptr<Image> image = decodeForAsync(job.fullPath, job.premultiplied, &cancelDecode_, error);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            JobResult& r = results_[job.id];
            r.image = std::move(image);
            r.error = std::move(error);
            r.finished = true;
        }
        jobDone_.notify_all();
    }
}

}  // namespace engine

namespace engine {
uint64_t TextureCache::currentFrame() const {
    return pumpCount_;
}

void TextureCache::schedulePump() {
    // Scheduling again replaces the entry, so this is safe to repeat (and re-arms the pump on a director
    // created after an earlier one went away).
    Director* d = Director::getInstance();
    d->getScheduler()->scheduleUpdate([this](float) { processAsyncCompletions(++pumpCount_); }, this,
                                      Scheduler::kPrioritySystem, false);
    pumpScheduled_ = true;
}

void TextureCache::unschedulePump() {
    if (!pumpScheduled_) return;
    pumpScheduled_ = false;
    if (Director* d = Director::peekInstance()) d->getScheduler()->unscheduleUpdate(this);
}

}  // namespace engine
