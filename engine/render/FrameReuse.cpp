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

FrameReuse::FrameReuse(int width, int height)
    : width_(width),
      height_(height),
      rowSlot_(static_cast<size_t>(height), -1),
      tailRows_(static_cast<size_t>(height)) {
    // As the renderer's command lists: steady frames of the usual size allocate nothing.
    keys_.reserve(1024);
    previous_.reserve(1024);
    snapKeys_.reserve(1024);
    snapTextures_.reserve(64);
    // Reserved, not touched: only the rows stored become resident.
    snapshot_.reserve(static_cast<size_t>(budgetRows()) * static_cast<size_t>(width_));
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

// Marks in tailRows_ the rows that commands from `from` on can change; returns how many.
int FrameReuse::markTail(size_t from) {
    tailRows_.assign(static_cast<size_t>(height_), 0);
    for (size_t i = from; i < keys_.size(); ++i) {
        const Box b = drawnBox(keys_[i]);
        if (!b.empty())
            std::memset(&tailRows_[static_cast<size_t>(b.y0)], 1, static_cast<size_t>(b.y1 - b.y0));
    }
    int n = 0;
    for (uint8_t r : tailRows_) n += r;
    return n;
}

// Stores in the snapshot the rows marked in tailRows_ it does not hold yet, copied from the frame buffer
// (only called while that holds the snapshot's image everywhere). False when that would pass the budget.
bool FrameReuse::storeTail(const uint32_t* frame) {
    const size_t w = static_cast<size_t>(width_);
    for (int y = 0; y < height_; ++y) {
        if (!tailRows_[static_cast<size_t>(y)] || rowSlot_[static_cast<size_t>(y)] >= 0) continue;
        if (storedRows_ >= budgetRows()) return false;
        rowSlot_[static_cast<size_t>(y)] = storedRows_++;
        snapshot_.resize(static_cast<size_t>(storedRows_) * w);  // within the reserved budget
        std::memcpy(&snapshot_[static_cast<size_t>(storedRows_ - 1) * w], frame + static_cast<size_t>(y) * w,
                    w * 4);
    }
    return true;
}

// Copies the dirty rectangle between the frame buffer and the snapshot. Rows the snapshot does not hold
// were not drawn over since it was taken, so they need no copy.
void FrameReuse::copyDirty(uint32_t* frame, bool toFrame) {
    const size_t w = static_cast<size_t>(width_), n = static_cast<size_t>(dirty_.x1 - dirty_.x0) * 4;
    for (int y = dirty_.y0; y < dirty_.y1; ++y) {
        const int slot = rowSlot_[static_cast<size_t>(y)];
        if (slot < 0) continue;
        uint32_t* f = frame + static_cast<size_t>(y) * w + dirty_.x0;
        uint32_t* kept = &snapshot_[static_cast<size_t>(slot) * w + dirty_.x0];
        if (toFrame)
            std::memcpy(f, kept, n);
        else
            std::memcpy(kept, f, n);
    }
}

void FrameReuse::dropSnapshot() {
    haveSnapshot_ = false;
    snapKeys_.clear();
    snapTextures_.clear();
    std::fill(rowSlot_.begin(), rowSlot_.end(), -1);
    storedRows_ = 0;
    snapshot_.clear();  // the capacity stays: a steady frame allocates nothing
}

void FrameReuse::take(size_t length, uint32_t* frame, int64_t pixels) {
    if (reused_ > 0) {
        // Moving the snapshot further: it already holds the first reused_ commands, and the frame differs
        // from it only where this frame has drawn since, on rows it holds (stored at start()).
        copyDirty(frame, false);
    } else {
        dropSnapshot();
        snapKey_ = key_;
        markTail(length);
        storeTail(frame);  // within the budget: start() checked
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

size_t FrameReuse::start(const FrameKey& key, uint32_t* frame, int64_t& pixels) {
    key_ = key;
    reused_ = 0;
    takeAt_ = 0;
    tookThisFrame_ = false;
    overBudget_ = false;
    reusedPixels_ = 0;

    currentCommon_ =
        havePrevious_ && sameKey(key, previousKey_) ? commonPrefix(keys_, keys_.size(), previous_) : 0;
    const size_t stable = std::min(currentCommon_, previousCommon_);

    const size_t s = snapKeys_.size();
    if (haveSnapshot_ && s <= keys_.size() && sameKey(key, snapKey_) &&
        commonPrefix(keys_, s, snapKeys_) == s) {
        copyDirty(frame, true);
        dirty_ = {};
        reused_ = s;
        pixels = snapPixels_;
        reusedPixels_ = snapPixels_;
        // The frame buffer now holds the snapshot's image everywhere; the rows this frame's tail draws on
        // must be kept too, or the next frame could not restore them.
        markTail(s);
        overBudget_ = !storeTail(frame);
    } else {
        dirty_ = {0, 0, width_, height_};
    }

    if (stable > reused_ && !overBudget_) {
        int64_t added = 0, before = 0;
        for (size_t i = 0; i < stable; ++i) {
            const Box b = drawnBox(keys_[i]);
            const int64_t a = area(b.x0, b.y0, b.x1, b.y1);
            before += a;
            if (i >= reused_) added += a;
        }
        const int tail = markTail(stable);
        const int64_t restore = static_cast<int64_t>(tail) * width_;
        const int64_t frameArea = static_cast<int64_t>(width_) * height_;
        if (added * 32 >= frameArea && before >= restore && tail <= budgetRows()) takeAt_ = stable;
    }
    return reused_;
}

void FrameReuse::drawn(size_t index, uint32_t* frame, int64_t pixels) {
    dirty_.add(drawnBox(keys_[index]));
    if (index + 1 == takeAt_) take(takeAt_, frame, pixels);
}

void FrameReuse::finish() {
    // Without a start from the snapshot or a new one, the frame buffer no longer holds the snapshot's image
    // outside its rows; over the budget, it has drawn on rows the snapshot does not hold.
    if (haveSnapshot_ && ((reused_ == 0 && !tookThisFrame_) || overBudget_)) dropSnapshot();
    previousCommon_ = currentCommon_;
    std::swap(previous_, keys_);
    previousKey_ = key_;
    havePrevious_ = true;
}

void FrameReuse::reset() {
    *this = FrameReuse(width_, height_);
}

}  // namespace engine
