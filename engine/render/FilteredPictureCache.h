#pragma once
// Pictures the renderer has filtered at their destination size, kept between frames so that a scaled
// picture drawn the same way again (board tiles and letters, stretched panels) costs a copy instead of
// bilinear filtering. Private to engine/render; one per Renderer.
//
// A picture is found by its key: texture and texel version, the texel rectangle sampling stays in, the
// destination size in pixels and the 16.16 texel coordinates of its first and last rows' first pixels
// (the sub-pixel phase and the scale). Each picture also keeps every row's coordinates, and the renderer
// uses a row only when the span it draws starts at exactly those, so a kept row is always the row it
// would filter. Pictures hold a reference to their texture, so that its address never becomes another
// texture's while they are kept.
//
// Memory: at most `capacity` bytes of pixels and row coordinates. The least recently used pictures are
// dropped to make room, but never for a picture of the same frame; pictures unused for a second of
// frames, and pictures of textures nobody else holds, are dropped within the next 16 frames.

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Texture2D;

struct FilteredPictureKey {
    const Texture2D* texture;
    uint64_t version;
    int tu0, tv0, tu1, tv1;  // texel rectangle, inclusive
    int width, height;       // destination pixels
    int du;                  // 16.16 texels per pixel along a row
    int u0, v0, u1, v1;      // 16.16 coordinates of the first pixel of the first and last rows
    bool operator==(const FilteredPictureKey&) const = default;
};

struct FilteredPicture {
    FilteredPictureKey key;
    RefPtr<Texture2D> texture;
    std::vector<int> rowU, rowV;   // 16.16 coordinates of each row's first pixel
    std::vector<uint32_t> pixels;  // width × height filtered premultiplied texels, before any colour
    uint64_t lastUsed = 0;         // frame
    size_t bytes = 0;
};

class FilteredPictureCache {
  public:
    using Key = FilteredPictureKey;
    using Picture = FilteredPicture;

    explicit FilteredPictureCache(size_t capacity) : capacity_(capacity) {}

    /// Starts a frame: every kSweepFrames frames, drops pictures unused for over kMaxIdleFrames frames
    /// and pictures of textures only the cache still holds.
    void beginFrame();
    /// The picture kept for `key`, made the most recently used, or null.
    Picture* find(const Key& key);
    /// Whether `key` was asked for and missed before. Pictures are kept from their second sighting, so a
    /// picture that moves or changes every frame never fills the cache.
    bool seenBefore(const Key& key);
    /// A new picture for `key` with storage for its rows (contents unset), after dropping the least
    /// recently used pictures not drawn in this frame to make room; null when there is still no room or
    /// when it would take more than half the capacity.
    Picture* insert(const Key& key, Texture2D* texture);

    size_t bytes() const { return bytes_; }
    size_t capacity() const { return capacity_; }
    /// Changes the byte cap, dropping pictures until they fit.
    void setCapacity(size_t bytes);
    size_t size() const { return pictures_.size(); }
    void clear();

    static constexpr uint64_t kMaxIdleFrames = 60;
    static constexpr uint64_t kSweepFrames = 16;

  private:
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    void evictOldest();
    void erase(std::list<Picture>::iterator it);

    size_t capacity_;
    size_t bytes_ = 0;
    uint64_t frame_ = 0;
    std::list<Picture> pictures_;  // most recently used first
    std::unordered_map<Key, std::list<Picture>::iterator, KeyHash> index_;
    struct Seen {
        uint64_t hash = 0;
        uint64_t when = 0;  // 0: empty
    };
    std::vector<Seen> seen_ = std::vector<Seen>(4096);  // hashes of recent misses
    uint64_t seenClock_ = 0;
};

}  // namespace engine
