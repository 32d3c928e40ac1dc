#pragma once
// Reuse of the unchanged start of a frame (a private helper of Renderer).
//
// Most game frames begin like the one before: the background, the board and the panels are drawn by the
// same commands, and only the last few (a moving finger trail, star bursts) differ. FrameReuse keeps a
// snapshot of the frame buffer as it stood after the first S commands of an earlier frame, together with
// those commands (by value). When a frame's first S commands are equal to them, the renderer starts from
// the snapshot and rasterises only commands S… — the pixels are the same as drawing everything, because
// rasterising is a pure function of the commands and the pixels already there.
//
// The snapshot holds only the rows that the commands after it draw on (at most 9/16 of the frame, to
// bound the memory); on the other rows the frame buffer itself still holds the snapshot's pixels, and
// restoring it copies only the rectangle the previous frame changed after its start.
//
// When to take a snapshot. A frame's prefix is "stable" when the last three frames share it (the shorter
// of the common prefixes with the previous frame this frame and last frame: one changing command in the
// middle of a frame, now here, now there, does not move the snapshot back and forth). A snapshot is taken
// (or moved further) at the stable length L when
//   - L is longer than the part this frame already reused,
//   - the commands added by it cover at least 1/32 of the frame (bounding boxes), and
//   - the commands before L cover at least as many pixels (bounding boxes) as the rows drawn by the
//     commands after L, which is what restoring the snapshot copies each frame (copying a pixel costs
//     no more than drawing it: the cheapest picture, 1:1 and opaque, is itself a copy), and
//   - those rows fit the budget.
// A frame that neither starts from the snapshot nor takes one drops it, so a screen that changes as a
// whole costs one comparison of its command list per frame and no copies; so does a frame whose later
// commands draw on more rows than the budget (it still starts from the snapshot).
//
// Stale pictures are impossible by construction: commands are compared with their texture's address and
// version (texel updates bump it), and the snapshot holds a reference to every texture of its commands,
// so no address is reused while it is kept; clipped commands are compared with their clip's mask build
// (masks are rebuilt under a new stamp) and bounds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Texture2D;

/// Everything the pixels of one command depend on besides the pixels under it. No padding: compared
/// with memcmp, so equal keys are equal bit for bit (floats included).
struct QuadKey {
    const Texture2D* texture;              ///< null for a fill
    uint64_t version;                      ///< the texture's texel version
    float x[4], y[4];                      ///< corners in frame pixels
    float uo, dudx, dudy, vo, dvdx, dvdy;  ///< texel mapping
    int32_t tu0, tv0, tu1, tv1;            ///< texel rectangle sampled
    uint32_t color;                        ///< premultiplied
    uint32_t blend;
    int32_t clip;                ///< clip slot, -1 when unclipped
    int32_t clipRect;            ///< the clip is its bounds (no mask)
    uint64_t clipStamp;          ///< the clip mask's build, 0 without a mask
    int32_t cx0, cy0, cx1, cy1;  ///< the clip's bounds (0 when unclipped)
    int32_t bx0, by0, bx1, by1;  ///< pixels the command may write, half-open
};
static_assert(sizeof(QuadKey) == 144, "QuadKey must have no padding");

/// What the whole frame depends on besides its commands.
struct FrameKey {
    int32_t width, height;
    uint32_t clear;   ///< the premultiplied clear colour when the frame is cleared, else 0
    int32_t cleared;  ///< 1 when the frame starts from the clear colour (no full-frame background)
    float transform[6];
};
static_assert(sizeof(FrameKey) == 40, "FrameKey must have no padding");

class FrameReuse {
  public:
    /// For a frame buffer of width × height pixels.
    FrameReuse(int width, int height);

    /// The current frame's commands, emptied: the renderer appends them in drawing order, then calls
    /// start().
    std::vector<QuadKey>& beginKeys() {
        keys_.clear();
        return keys_;
    }

    /// Decides how the current frame starts. When the snapshot applies, copies it into `frame` where the
    /// frame buffer no longer holds it, sets `pixels` to the pixel count of the reused commands and
    /// returns their number; otherwise returns 0 and the renderer draws everything. `frame` holds the
    /// previous frame's pixels on entry.
    size_t start(const FrameKey& key, uint32_t* frame, int64_t& pixels);
    /// After the renderer rasterised command `index` (drawing order); `pixels` counts this frame's
    /// pixels so far. Takes the snapshot when this is its planned end.
    void drawn(size_t index, uint32_t* frame, int64_t pixels);
    /// Ends the frame (after the last command).
    void finish();
    /// Forgets the snapshot and the previous frame (releases memory and texture references). The next
    /// frame is drawn whole.
    void reset();

    /// Pixels of the current frame that came from the snapshot instead of being drawn (0 without reuse).
    int64_t reusedPixels() const { return reusedPixels_; }

  private:
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
        bool empty() const { return x0 >= x1 || y0 >= y1; }
        void add(const Box& b);
    };
    static Box drawnBox(const QuadKey& k);
    static size_t commonPrefix(const std::vector<QuadKey>& a, size_t limit, const std::vector<QuadKey>& b);
    int budgetRows() const { return height_ * 9 / 16; }
    int markTail(size_t from);
    bool storeTail(const uint32_t* frame);
    void copyDirty(uint32_t* frame, bool toFrame);
    void dropSnapshot();
    void take(size_t length, uint32_t* frame, int64_t pixels);

    int width_, height_;
    std::vector<QuadKey> keys_, previous_;
    FrameKey key_{}, previousKey_{};
    bool havePrevious_ = false;
    size_t previousCommon_ = 0;  // the previous frame's common prefix with the one before it
    size_t currentCommon_ = 0;   // this frame's common prefix with the previous one

    // The snapshot: the frame buffer after the first snapKeys_.size() commands of a frame with snapKey_,
    // for the rows whose rowSlot_ is not -1 (snapshot_ row rowSlot_[y] holds frame row y), and that
    // prefix's pixel count.
    bool haveSnapshot_ = false;
    FrameKey snapKey_{};
    std::vector<QuadKey> snapKeys_;
    std::vector<RefPtr<Texture2D>> snapTextures_;  // held so no address is another texture's
    std::vector<uint32_t> snapshot_;
    std::vector<int32_t> rowSlot_;
    int storedRows_ = 0;
    int64_t snapPixels_ = 0;
    // Where the frame buffer may differ from the snapshot (what was drawn after the frame's start).
    Box dirty_;
    std::vector<uint8_t> tailRows_;  // scratch: rows the later commands draw on

    size_t reused_ = 0;  // commands this frame took from the snapshot
    size_t takeAt_ = 0;  // planned snapshot length this frame (0: none)
    bool tookThisFrame_ = false;
    bool overBudget_ = false;  // this frame draws on rows the snapshot does not hold
    int64_t reusedPixels_ = 0;
};

}  // namespace engine
