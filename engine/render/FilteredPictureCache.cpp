#include "engine/render/FilteredPictureCache.h"

#include "engine/render/Texture2D.h"

namespace engine {

size_t FilteredPictureCache::KeyHash::operator()(const Key& k) const {
    uint64_t h = reinterpret_cast<uintptr_t>(k.texture) ^ (k.version * 0x9e3779b97f4a7c15ull);
    for (int v : {k.tu0, k.tv0, k.tu1, k.tv1, k.width, k.height, k.du, k.u0, k.v0, k.u1, k.v1}) {
        h ^= static_cast<uint32_t>(v);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    return static_cast<size_t>(h);
}

void FilteredPictureCache::beginFrame() {
    ++frame_;
    // The sweep walks every picture; once every kSweepFrames frames is soon enough to free memory.
    if (frame_ % kSweepFrames != 0) return;
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        auto next = std::next(it);
        if (frame_ - it->lastUsed > kMaxIdleFrames || it->texture->getReferenceCount() == 1) erase(it);
        it = next;
    }
}

FilteredPictureCache::Picture* FilteredPictureCache::find(const Key& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    pictures_.splice(pictures_.begin(), pictures_, found->second);
    found->second->lastUsed = frame_;
    return &*found->second;
}

bool FilteredPictureCache::seenBefore(const Key& key) {
    // Each hash has two slots; a new one takes the slot written longer ago. With one slot, two pictures
    // sharing it would push each other out every frame and neither would ever be kept.
    const uint64_t h = KeyHash{}(key);
    Seen& a = seen_[h % seen_.size()];
    Seen& b = seen_[(h >> 32 ^ h * 0x9e3779b97f4a7c15ull) % seen_.size()];
    if ((a.hash == h && a.when) || (b.hash == h && b.when)) return true;
    Seen& older = a.when <= b.when ? a : b;
    older.hash = h;
    older.when = ++seenClock_;
    return false;
}

FilteredPictureCache::Picture* FilteredPictureCache::insert(const Key& key, Texture2D* texture) {
    if (key.width <= 0 || key.height <= 0) return nullptr;
    const size_t bytes = static_cast<size_t>(key.width) * key.height * sizeof(uint32_t) +
                         static_cast<size_t>(key.height) * 2 * sizeof(int) + sizeof(Picture);
    if (bytes > capacity_ / 2) return nullptr;
    if (auto found = index_.find(key); found != index_.end()) erase(found->second);
    // Only pictures not drawn in this frame make room: when one frame's pictures alone overflow the cap,
    // dropping the oldest would drop the ones the next frame draws first, and no picture would ever be
    // found again (pictures are drawn in the same order every frame). Those that fit are kept instead.
    while (bytes_ + bytes > capacity_ && !pictures_.empty() && pictures_.back().lastUsed != frame_)
        evictOldest();
    if (bytes_ + bytes > capacity_) return nullptr;
    pictures_.emplace_front();
    Picture& p = pictures_.front();
    p.key = key;
    p.texture = texture;
    p.rowU.resize(static_cast<size_t>(key.height));
    p.rowV.resize(static_cast<size_t>(key.height));
    p.pixels.resize(static_cast<size_t>(key.width) * key.height);
    p.lastUsed = frame_;
    p.bytes = bytes;
    bytes_ += bytes;
    index_.emplace(key, pictures_.begin());
    return &p;
}

void FilteredPictureCache::setCapacity(size_t bytes) {
    capacity_ = bytes;
    while (bytes_ > capacity_ && !pictures_.empty()) evictOldest();
}

void FilteredPictureCache::clear() {
    index_.clear();
    pictures_.clear();
    bytes_ = 0;
}

void FilteredPictureCache::evictOldest() {
    erase(std::prev(pictures_.end()));
}

void FilteredPictureCache::erase(std::list<Picture>::iterator it) {
    bytes_ -= it->bytes;
    index_.erase(it->key);
    pictures_.erase(it);
}

}  // namespace engine
