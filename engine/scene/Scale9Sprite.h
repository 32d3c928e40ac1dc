#pragma once
// Scale9Sprite: a sprite drawn as a nine-patch. The cap insets mark the picture's centre rectangle
// (points, x from the left, y from the TOP of the original picture); the corners keep their size, the
// edges stretch along one axis and the centre along both when the content size changes. A content size
// smaller than the corners shrinks the corners proportionally. Default insets: the centre third.
//
// With RenderingType::SIMPLE the picture is stretched as a whole, like a plain Sprite. Trimmed frames are
// sliced in their original picture's coordinates; slices that fall in the trimmed-away margin draw nothing.

#include "engine/scene/Sprite.h"

namespace engine {

class Scale9Sprite : public Sprite {
  public:
    enum class RenderingType { SIMPLE, SLICE };

    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& frameName);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& frameName, const Rect& capInsets);

    bool initWithSpriteFrame(SpriteFrame* frame) override;
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);

    /// Keeps explicitly set insets (clamped to the new picture); default insets follow the new picture.
    void setSpriteFrame(SpriteFrame* frame) override;
    using Sprite::setSpriteFrame;

    /// Rect::ZERO restores the default (centre third).
    void setCapInsets(const Rect& insets);
    const Rect& getCapInsets() const { return insets_; }
    /// Same as setContentSize (the size the nine-patch is stretched to).
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }
    /// The picture's own (original) size.
    Size getOriginalSize() const;

    void setRenderingType(RenderingType type) { type_ = type; }
    RenderingType getRenderingType() const { return type_; }

    void draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;
    std::string getTypeName() const override { return "Scale9Sprite"; }

  protected:
    Scale9Sprite() = default;
    template <class Fn>
    static Scale9Sprite* make9(Fn&& initFn) {
        auto* p = new (std::nothrow) Scale9Sprite();
        if (p && initFn(p)) {
            p->autorelease();
            return p;
        }
        delete p;
        return nullptr;
    }

  private:
    Rect defaultInsets() const;
    Rect clampedInsets() const;

    Rect insets_;
    bool insetsGiven_ = false;
    RenderingType type_ = RenderingType::SLICE;
};

}  // namespace engine
