#include "engine/render/FrameReuse.h"

#include <algorithm>
#include <cstring>

#include "engine/render/Texture2D.h"

namespace engine {

namespace {

bool sameKey(const FrameKey& a, const FrameKey& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

int64_t area(int x0, int y0, int x1, int y1) {
    return x0 < x1 && y0 < y1 ? static_cast<int64_t>(x1 - x0) * (y1 - y0) : 0;
}

}  // namespace

FrameReuse::FrameReuse() {
    // As the renderer's command lists: steady frames of the usual size allocate nothing.
    keys_.reserve(1024);
    previous_.reserve(1024);
    snapKeys_.reserve(1024);
    snapTextures_.reserve(64);
}

void FrameReuse::Box::add(const Box& b) {
    if (b.empty()) return;
    if (empty()) {
        *this = b;
        return;
    }
    x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
}

// The pixels a command can change: its bounds, cut to its clip's.
FrameReuse::Box FrameReuse::drawnBox(const QuadKey& k) {
    Box b{k.bx0, k.by0, k.bx1, k.by1};
    if (k.clip >= 0) {
        b.x0 = std::max(b.x0, k.cx0), b.y0 = std::max(b.y0, k.cy0);
        b.x1 = std::min(b.x1, k.cx1), b.y1 = std::min(b.y1, k.cy1);
    }
    return b.empty() ? Box{} : b;
}

size_t FrameReuse::commonPrefix(const std::vector<QuadKey>& a, size_t limit, const std::vector<QuadKey>& b) {
    const size_t n = std::min({limit, a.size(), b.size()});
    size_t i = 0;
    while (i < n && std::memcmp(&a[i], &b[i], sizeof(QuadKey)) == 0) ++i;
    return i;
}

FrameReuse::Rows FrameReuse::tailRows(size_t from) const {
    Rows rows;
    for (size_t i = from; i < keys_.size(); ++i) {
        const Box b = drawnBox(keys_[i]);
        if (b.empty()) continue;
        if (rows.empty()) {
            rows = {b.y0, b.y1};
        } else {
            rows.y0 = std::min(rows.y0, b.y0);
            rows.y1 = std::max(rows.y1, b.y1);
        }
    }
    return rows;
}

// Makes the snapshot cover `rows` too. Only called while the frame buffer holds the snapshot's image
// everywhere, so the rows can be copied from it.
void FrameReuse::growReach(Rows rows, const uint32_t* frame) {
    if (rows.empty() || (!reach_.empty() && rows.y0 >= reach_.y0 && rows.y1 <= reach_.y1)) return;
    if (!reach_.empty()) rows = {std::min(rows.y0, reach_.y0), std::max(rows.y1, reach_.y1)};
    reach_ = rows;
    const size_t offset = static_cast<size_t>(rows.y0) * width_;
    const size_t count = static_cast<size_t>(rows.y1 - rows.y0) * width_;
    snapshot_.resize(count);
    std::memcpy(snapshot_.data(), frame + offset, count * 4);
}

void FrameReuse::take(size_t length, const uint32_t* frame, int64_t pixels) {
    if (reused_ > 0) {
        // Moving the snapshot further: it already holds the first reused_ commands, and the frame differs
        // from it only where this frame has drawn since (inside the reach, grown at start()).
        for (int y = dirty_.y0; y < dirty_.y1; ++y)
            std::memcpy(&snapshot_[static_cast<size_t>(y - reach_.y0) * width_ + dirty_.x0],
                        frame + static_cast<size_t>(y) * width_ + dirty_.x0,
                        static_cast<size_t>(dirty_.x1 - dirty_.x0) * 4);
    } else {
        snapKeys_.clear();
        snapTextures_.clear();
        snapKey_ = key_;
        reach_ = {};
        growReach(tailRows(length), frame);
    }
    for (size_t i = snapKeys_.size(); i < length; ++i) {
        const QuadKey& k = keys_[i];
        snapKeys_.push_back(k);
        // Held only to keep the address unique; never written through.
        if (k.texture && (snapTextures_.empty() || snapTextures_.back().get() != k.texture))
            snapTextures_.emplace_back(const_cast<Texture2D*>(k.texture));
    }
    snapPixels_ = pixels;
    haveSnapshot_ = true;
    tookThisFrame_ = true;
    dirty_ = {};
}

size_t FrameReuse::start(const FrameKey& key, uint32_t* frame, int width, int height, int64_t& pixels) {
    width_ = width;
    height_ = height;
    key_ = key;
    reused_ = 0;
    takeAt_ = 0;
    tookThisFrame_ = false;
    reusedPixels_ = 0;

    currentCommon_ =
        havePrevious_ && sameKey(key, previousKey_) ? commonPrefix(keys_, keys_.size(), previous_) : 0;
    const size_t stable = std::min(currentCommon_, previousCommon_);

    const size_t s = snapKeys_.size();
    const bool restorable = dirty_.empty() || (dirty_.y0 >= reach_.y0 && dirty_.y1 <= reach_.y1);
    if (haveSnapshot_ && restorable && s <= keys_.size() && sameKey(key, snapKey_) &&
        commonPrefix(keys_, s, snapKeys_) == s) {
        for (int y = dirty_.y0; y < dirty_.y1; ++y)
            std::memcpy(frame + static_cast<size_t>(y) * width_ + dirty_.x0,
                        &snapshot_[static_cast<size_t>(y - reach_.y0) * width_ + dirty_.x0],
                        static_cast<size_t>(dirty_.x1 - dirty_.x0) * 4);
        dirty_ = {};
        reused_ = s;
        growReach(tailRows(s), frame);
        pixels = snapPixels_;
        reusedPixels_ = snapPixels_;
    } else {
        dirty_ = {0, 0, width_, height_};
    }

    if (stable > reused_) {
        int64_t added = 0, before = 0;
        for (size_t i = 0; i < stable; ++i) {
            const Box b = drawnBox(keys_[i]);
            const int64_t a = area(b.x0, b.y0, b.x1, b.y1);
            before += a;
            if (i >= reused_) added += a;
        }
        const Rows tail = tailRows(stable);
        const int64_t restore = static_cast<int64_t>(std::max(0, tail.y1 - tail.y0)) * width_;
        const int64_t frameArea = static_cast<int64_t>(width_) * height_;
        if (added * 32 >= frameArea && before >= restore) takeAt_ = stable;
    }
    return reused_;
}

void FrameReuse::drawn(size_t index, const uint32_t* frame, int64_t pixels) {
    dirty_.add(drawnBox(keys_[index]));
    if (index + 1 == takeAt_) take(takeAt_, frame, pixels);
}

void FrameReuse::finish() {
    if (reused_ == 0 && !tookThisFrame_ && haveSnapshot_) {
        // The frame buffer no longer holds the snapshot's image outside its reach: it cannot be used.
        // The pixel buffer keeps its capacity (a steady frame allocates nothing).
        haveSnapshot_ = false;
        snapKeys_.clear();
        snapTextures_.clear();
        reach_ = {};
    }
    previousCommon_ = currentCommon_;
    std::swap(previous_, keys_);
    previousKey_ = key_;
    havePrevious_ = true;
}

void FrameReuse::reset() {
    *this = FrameReuse();
}

}  // namespace engine
