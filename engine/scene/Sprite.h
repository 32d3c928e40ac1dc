#pragma once
// Sprite: a node that draws one picture — a whole image file, a rectangle of a texture, or a frame of a
// sprite sheet (trimmed and rotated frames included).
//
// The content size is the picture's original (untrimmed) size; setting another content size stretches
// the picture to it. The anchor is the middle. Colour and opacity (as displayed, with the parents'
// cascade) tint the picture. The sprite holds a reference on its frame and texture.

#include <string>

#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"  // complete: the inline constructor destroys a RefPtr of it
#include "engine/scene/Node.h"

namespace engine {

class Texture2D;

class Sprite : public Node {
  public:
    /// A sprite without a picture (draws nothing until given a frame or texture).
    static Sprite* create();
    /// The image file `file` (through the texture cache); nullptr, logged, when it cannot be loaded.
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    /// A frame of the shared SpriteFrameCache; nullptr, logged, when there is no such frame.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);

    bool init() override;
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& frameName);

    /// Shows `frame` (null: nothing). The content size becomes the frame's original size.
    virtual void setSpriteFrame(SpriteFrame* frame);
    /// Shows the frame `frameName` of the shared cache; logs and changes nothing when it is missing.
    void setSpriteFrame(const std::string& frameName);
    /// The frame shown (for a sprite made from a file or texture, a frame of that rectangle).
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    /// Shows the whole of `texture` (null: nothing). The content size becomes the texture's size.
    virtual void setTexture(Texture2D* texture);
    /// Shows the image file `file`; logs and changes nothing when it cannot be loaded.
    void setTexture(const std::string& file);
    Texture2D* getTexture() const;
    /// Shows the rectangle `rect` (texels) of the current texture; the content size becomes its size.
    virtual void setTextureRect(const Rect& rect, bool rotated = false);
    /// The frame's rectangle in its texture (texels).
    Rect getTextureRect() const;

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedY() const { return flippedY_; }

    void setBlendMode(BlendMode mode) { blend_ = mode; }
    BlendMode getBlendMode() const { return blend_; }
    /// Whether a content size other than the picture's stretches the picture (default true). When
    /// false the picture keeps its size, centred in the content.
    void setStretchEnabled(bool on) { stretch_ = on; }
    bool isStretchEnabled() const { return stretch_; }

    void draw(Renderer* renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;
    std::string getTypeName() const override { return "Sprite"; }
    /// "sheet-key::frame" for a frame of a sheet, else the image file's name (or the frame's name).
    std::string getDumpImage() const override;

    /// The colour quads are drawn with: displayed colour and opacity.
    Color4B quadColor() const;

  protected:
    friend class ProgressTimer;  // draws a part of its sprite's picture
    Sprite() = default;
    ~Sprite() override;

    /// new, then `initFn`; autoreleased on success, deleted and nullptr on failure.
    template <class Fn>
    static Sprite* make(Fn&& initFn) {
        auto* p = new (std::nothrow) Sprite();
        if (p && initFn(p)) {
            p->autorelease();
            return p;
        }
        delete p;
        return nullptr;
    }

    /// Draws the part `sub` of the picture (points of the original picture, y up) into the local
    /// rectangle `dest`. Parts outside the stored (trimmed) area are cut away. For nine-patches and bars.
    void drawPicturePart(Renderer* renderer, const AffineTransform& nodeToWorld, const Rect& sub,
                         const Rect& dest, Color4B color) const;

    RefPtr<SpriteFrame> frame_;
    std::string fileName_;  // the image file the picture came from, for the tree dump
    bool flippedX_ = false, flippedY_ = false;
    bool stretch_ = true;
    BlendMode blend_ = BlendMode::NORMAL;
};

}  // namespace engine
