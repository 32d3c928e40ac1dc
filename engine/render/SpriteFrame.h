#pragma once
// SpriteFrame: one picture cut from a texture — its rectangle, whether the sheet packer stored it rotated,
// and how it was trimmed.
//
// A frame stands for an original picture of `originalSize` points. Only its non-transparent part, of
// `rect.size`, is stored; `offset` is how far the centre of that part lies from the centre of the original
// (points, x right, y up). `rect.origin` is the top-left corner of the stored part in the texture. A
// rotated frame is stored turned 90° clockwise, so it covers rect.size.height × rect.size.width points.
// Everything is in points, which the texture's content scale turns into texels (texelAt), so a frame
// stays the same when its texture is loaded from another picture set.

#include <string>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace engine {

class Texture2D;

class SpriteFrame : public Ref {
  public:
    /// An autoreleased frame of the whole rectangle `rect` of `texture` (untrimmed, unrotated).
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    /// An autoreleased frame with every field given; nullptr when `texture` is null.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize);
    /// Like createWithTexture, but not autoreleased: the caller owns the one reference (caches use it, so
    /// their frames never wait in an autorelease pool).
    static SpriteFrame* newWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                       const Size& originalSize);
    /// A frame of the image file `fileName` (through the texture cache); nullptr when it cannot be loaded.
    static SpriteFrame* create(const std::string& fileName, const Rect& rect);

    ~SpriteFrame() override;

    Texture2D* getTexture() const { return texture_; }
    void setTexture(Texture2D* texture);
    const Rect& getRect() const { return rect_; }
    void setRect(const Rect& rect) { rect_ = rect; }
    bool isRotated() const { return rotated_; }
    void setRotated(bool rotated) { rotated_ = rotated; }
    const Vec2& getOffset() const { return offset_; }
    void setOffset(const Vec2& offset) { offset_ = offset; }
    const Size& getOriginalSize() const { return originalSize_; }
    void setOriginalSize(const Size& size) { originalSize_ = size; }

    /// The frame's name in its sheet ("a.png"), empty for frames made in code.
    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    /// The sheet it came from: the description file's base name ("word" for "sheets/word.plist").
    const std::string& getSheetKey() const { return sheetKey_; }
    void setSheetKey(std::string key) { sheetKey_ = std::move(key); }

    /// Where the point `local` of the stored part (points from its bottom-left corner, y up) lies in the
    /// texture, in texels (u right, v down): points times the texture's content scale. Handles rotated
    /// frames.
    Vec2 texelAt(const Vec2& local) const;
    /// The stored part's place inside the original picture: origin from the original's bottom-left.
    Rect trimmedRectInOriginal() const;

    SpriteFrame* clone() const;

  private:
    SpriteFrame() = default;
    bool init(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
              const Size& originalSize);

    Texture2D* texture_ = nullptr;  // retained
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    std::string name_;
    std::string sheetKey_;
};

}  // namespace engine
