#pragma once
// Texture2D: an image in the renderer's own format — RGBA8 with premultiplied alpha, top row first —
// shared by sprites, frames and labels through reference counting.
//
// Texel coordinates (used by the renderer's quads) count texels from the top-left corner: u to the right,
// v downwards. A texture is premultiplied exactly once, when it is made from an Image that is not
// premultiplied already.
//
// Content scale. A picture has a size in design points and, in the set it was loaded from, 1, 2 or 3
// texels per point (FileUtils' picture sets). Sizes in points (getContentSize, SpriteFrame rects) stay the
// same whichever set is loaded; only the texels change.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/PixelBuffer.h"

namespace engine {

class Image;

class Texture2D : public Ref {
  public:
    Texture2D() = default;
    ~Texture2D() override = default;

    /// Copies the image, premultiplying alpha unless the image says it is premultiplied already.
    bool initWithImage(const Image& image);
    /// The same, but takes the image's pixels without copying when they are premultiplied already (the
    /// image is left empty then).
    bool initWithImage(Image&& image);
    /// Takes `pixels` (w × h RGBA8, top row first). `premultiplied` says whether colour is already
    /// multiplied by alpha; if not, it is premultiplied here.
    bool initWithData(std::vector<uint8_t> pixels, int width, int height, bool premultiplied);
    /// An autoreleased texture made from `image`, or nullptr.
    static Texture2D* createWithImage(const Image& image);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    /// Size in points: texels divided by the content scale.
    Size getContentSize() const {
        return {static_cast<float>(width_) / contentScale_, static_cast<float>(height_) / contentScale_};
    }
    /// Texels per point (default 1). Non-positive values are refused.
    float getContentScale() const { return contentScale_; }
    void setContentScale(float texelsPerPoint) {
        if (texelsPerPoint > 0) contentScale_ = texelsPerPoint;
    }
    /// Takes the texels, size and content scale of `other` (left empty), keeping this object, so every
    /// sprite and frame that holds it draws the new texels (the texture cache switching picture sets).
    void replaceWith(Texture2D&& other);

    /// The picture at half the width and height (rounded up), each texel the average of the two to four
    /// it stands for: the renderer draws pictures shown at half their size or less from it, since
    /// bilinear filtering of the full texels would skip some. Made on first use and again after the
    /// texels change; null below 2 × 2 texels. Its content scale is half this one's. A renderer drawing
    /// on a GPU never asks: the GPU samples its own mip levels (engine/render/GpuOutput.h).
    const Texture2D* halfLevel() const;
    /// Bytes of the texels and of the half levels made so far.
    size_t memoryBytes() const;

    /// Premultiplied RGBA8 texels, row by row; `getTexels()[y * width + x]` holds r in the low byte.
    const uint32_t* getTexels() const { return texels_.data(); }
    /// Writable texels for textures that are filled after creation (glyph atlases). Call
    /// `updateOpacity()` after changing them.
    uint32_t* getMutableTexels() {
        ++version_;
        return texels_.data();
    }
    /// True when every texel has alpha 255 (lets the renderer copy instead of blend).
    bool isOpaque() const { return opaque_; }
    void updateOpacity();
    /// Changes whenever the texels may have changed (init, getMutableTexels, updateOpacity) or how they
    /// are drawn (setSoftDetail), so caches of what was drawn from them know when to redo it.
    uint64_t getVersion() const { return version_; }

    /// Whether the picture holds no detail finer than a design point (a soft glow). On frames of at least
    /// 1.5 pixels per design point the renderer then draws it, when large and turning, from samples taken
    /// one per 2 × 2 pixels and magnified (a quarter of the turning samples, the same look). Off by
    /// default; a change counts as a new version.
    void setSoftDetail(bool soft) {
        if (soft == softDetail_) return;
        softDetail_ = soft;
        ++version_;
    }
    bool softDetail() const { return softDetail_; }

    /// Always true: the texels are premultiplied (kept for callers that ask).
    bool hasPremultipliedAlpha() const { return true; }

    /// The key the texture cache knows it by (its full path), or empty.
    const std::string& getPath() const { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }

  private:
    /// Takes w × h RGBA8 bytes (validated by the caller), premultiplying unless they are already.
    void assign(const uint8_t* rgba, int width, int height, bool premultiplied);

    PixelBuffer texels_;
    int width_ = 0, height_ = 0;
    float contentScale_ = 1;
    bool opaque_ = false;
    bool softDetail_ = false;
    uint64_t version_ = 0;
    std::string path_;
    mutable RefPtr<Texture2D> half_;  // made by halfLevel()
    mutable uint64_t halfVersion_ = 0;
};

}  // namespace engine
