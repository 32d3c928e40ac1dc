#pragma once
// TextureCache: loads each image file once and hands out the shared texture.
//
// Keys are the full paths that FileUtils resolves names to, so "a.png" and the absolute path of the same
// file find one texture. The cache holds one reference on every texture until it is removed or purged.
//
// Picture sets. Names resolve in FileUtils' picture set in use, and a texture loaded from a set's file
// gets that set's content scale (texels per point). useCurrentPictureSet() moves every texture loaded
// from a file to the set now in use, in place: the same Texture2D objects take the new file's texels, so
// the sprites, frames and fonts that hold them draw the new set without knowing.
//
// Asynchronous loads decode on one worker thread and complete on the main thread, in the director's
// scheduler pass (at system priority, first among the updates), exactly once per request, in request order.
// A load completes in the first scheduler pass after the request: a request made during a frame's updates,
// timers or completions (the usual case, e.g. a completion starting the next load) completes in the next
// frame; one made between frames completes in the next frame's pass. An image already in the cache
// completes at once, inside the call. A load that fails completes with nullptr (after one log line). By
// default the main thread waits in that pass for a decode that is still running, so completion frames are
// deterministic (headless runs and tests); a window host may call setWaitForPendingDecodes(false) and let
// slow decodes complete in whichever later pass they finish.
//
// Later decodes. A file marked with decodeLater() is not decoded when an asynchronous load asks for it:
// once its header and chunk layout look whole, the load completes as usual (in the next pass) with a
// stand-in, a texture without texels that the renderer draws nothing from, cached under the file's key;
// laterPixelSize() tells the size its texels will have, so sheet frames can be cut from it at once.
// startLaterDecodes() then decodes every stand-in's file on the worker, and the texels land in the same
// texture object, in request order, in the passes that follow (with waiting on: all in the next pass).
// A file that fails the check loads as any other (and fails with its usual line); one that only fails
// while decoding later keeps its empty stand-in, with one log line. pendingAsyncCount() counts stand-ins
// whose texels have not landed, so a picture set change waits for them.
//
// Main thread only, except the worker inside.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace engine {

class Image;
class Texture2D;

class TextureCache {
  public:
    /// The shared cache, created on first use.
    static TextureCache* getInstance();
    /// Stops the worker (pending completions are dropped), releases every texture and destroys the
    /// shared cache; the next getInstance() starts empty. For tests and shutdown.
    static void destroyInstance();

    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// Loads (or finds) the texture of the image file `path` (a name FileUtils resolves). `premultiplied`
    /// says the file already holds premultiplied colour, so it is not multiplied again. nullptr, with
    /// one log line, when the file is missing or not a readable PNG. The cache owns the result.
    Texture2D* addImage(const std::string& path, bool premultiplied = false);
    /// Adds a texture made from an image under `key` (or returns the one already there).
    Texture2D* addImage(const Image& image, const std::string& key);
    /// The same, taking the image's pixels when they are premultiplied (no copy of a whole sheet).
    Texture2D* addImage(Image&& image, const std::string& key);

    using TextureCallback = std::function<void(Texture2D*)>;
    /// Loads `path` on the worker; `callback` runs on the main thread with the texture (nullptr on
    /// failure) during a later frame, or at once if the texture is cached already.
    void addImageAsync(const std::string& path, TextureCallback callback, bool premultiplied = false);
    /// Forgets the callbacks of pending loads of `path` (the decode itself still finishes and is cached).
    void unbindImageAsync(const std::string& path);
    void unbindAllImageAsync();
    /// Number of asynchronous loads not completed yet, stand-ins waiting for their texels included.
    size_t pendingAsyncCount() const { return pending_.size() + later_.size(); }

    /// Makes later asynchronous loads of `path` (a name FileUtils resolves) complete with a stand-in (see
    /// above). Has no effect on a file cached already.
    void decodeLater(const std::string& path);
    /// Starts decoding the stand-ins' files; stand-ins made afterwards start at once.
    void startLaterDecodes();
    /// Whether `texture` is a stand-in whose texels have not landed.
    bool isStandIn(const Texture2D* texture) const;
    /// The texels `texture` has, or for a stand-in the texels it will have (width, height).
    Size laterPixelSize(const Texture2D* texture) const;

    /// The texture cached for `key` (a name or a full path), or nullptr.
    Texture2D* getTextureForKey(const std::string& key) const;
    /// The key `texture` is cached under, or "".
    std::string getTextureFilePath(Texture2D* texture) const;

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    /// Releases every texture (textures still used by nodes live on until those let go).
    void removeAllTextures();
    /// Releases the textures nobody else holds.
    void removeUnusedTextures();
    size_t textureCount() const { return textures_.size(); }
    /// Decoded size of the cached textures: 4 bytes per texel, their half levels included (for memory
    /// figures).
    size_t textureBytes() const;

    /// Reloads every texture that was loaded from a picture file from FileUtils' picture set in use (see
    /// above), where that set's file differs from the one loaded. A file whose size in points differs
    /// from the loaded one's (a set not made from the same pictures) is not taken, with a log line.
    /// Returns the number of textures reloaded.
    int useCurrentPictureSet();

    /// Whether the frame after a request waits for its decode (default true; see above).
    void setWaitForPendingDecodes(bool wait) { waitForDecodes_ = wait; }

    /// Runs completions that are due: those requested before pass number `pass`. Called by the director's
    /// scheduler once per frame while loads are pending (scheduled automatically).
    void processAsyncCompletions(uint64_t pass);

  private:
    /// Files `tex` (a new texture holding one reference, or nullptr) under `key`; returns it.
    Texture2D* keep(Texture2D* tex, const std::string& key);

    struct Job {
        uint64_t id = 0;
        std::string fullPath;
        bool premultiplied = false;
    };
    struct JobResult {
        std::unique_ptr<Image> image;  // null when decoding failed
        std::string error;
        bool finished = false;
        int users = 0;  // pending requests waiting for this decode
    };
    struct Pending {
        uint64_t id = 0;
        uint64_t job = 0;    // decode this request waits for; 0 when the name did not resolve
        std::string key;     // full path, "" when the name did not resolve
        std::string name;    // as asked for, for log lines
        uint64_t frame = 0;  // frame of the request
        TextureCallback callback;
        bool premultiplied = false;
    };
    /// A stand-in waiting for its texels.
    struct Later {
        RefPtr<Texture2D> texture;
        std::string key;
        int width = 0, height = 0;
        bool premultiplied = false;
        uint64_t job = 0;    // its decode, 0 until started
        uint64_t frame = 0;  // pass in which the decode started
    };

    std::string keyFor(const std::string& path) const;
    /// Starts decoding `key` as job `job` (on the worker, or at once where there is none).
    void queueDecode(uint64_t job, const std::string& key, bool premultiplied);
    /// Makes the stand-in of `key` (already checked) and files it.
    Texture2D* makeStandIn(const std::string& key, int width, int height, bool premultiplied);
    /// Queues the decode of `later` on the worker.
    void startDecode(Later& later);
    /// Whether the front stand-in's decode has started (the pump must keep running).
    bool landingDue() const { return !later_.empty() && later_.front().job; }
    /// Puts landed texels into their stand-ins (see processAsyncCompletions).
    void landLaterDecodes(uint64_t pass);
    void startWorker();
    void stopWorker();
    void workerLoop();
    void schedulePump();
    void unschedulePump();
    uint64_t currentFrame() const;

    std::unordered_map<std::string, RefPtr<Texture2D>> textures_;
    std::unordered_set<std::string> premultipliedFiles_;  // keys of files that hold premultiplied colour
    std::deque<Pending> pending_;
    std::unordered_set<std::string> laterFiles_;  // keys marked by decodeLater
    std::deque<Later> later_;                     // stand-ins in request order
    bool laterStarted_ = false;
    uint64_t nextId_ = 1;
    bool waitForDecodes_ = true;
    bool pumpScheduled_ = false;
    uint64_t pumpCount_ = 0;  // scheduler passes that ran the pump

    // Shared with the worker.
    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::condition_variable jobDone_;
    std::deque<Job> jobs_;
    std::unordered_map<uint64_t, JobResult> results_;
    bool quit_ = false;
    std::atomic<bool> cancelDecode_{false};  // set when the cache goes: the worker drops its picture
    std::thread worker_;
};

}  // namespace engine
