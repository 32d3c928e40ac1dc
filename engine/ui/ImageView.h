#pragma once
// ImageView: a widget that shows one picture, from an image file or a sprite frame.
//
// Size: by default the widget takes the picture's size. Once a caller sets a content size, or enables
// nine-patch stretching, the picture is stretched to the widget's size (as a nine-patch with scale 9:
// corners keep their size). Touch is off by default; switch it on to use it as a button-like image.
// An image that cannot be loaded logs one line and leaves the previous picture.

#include <string>

#include "engine/base/Ref.h"
#include "engine/ui/Widget.h"

namespace engine {
class Scale9Sprite;
class SpriteFrame;
}  // namespace engine

namespace engine::ui {

class ImageView : public Widget {
  public:
    ENGINE_CREATE_FUNC(ImageView)
    /// An image view showing `name`; nullptr only when allocation fails (a missing image logs).
    static ImageView* create(const std::string& name, TextureResType type = TextureResType::LOCAL);
    ~ImageView() override;
    bool init() override;
    std::string getTypeName() const override { return "ImageView"; }
    /// The picture's "sheet-key::frame" or file name.
    std::string getDumpImage() const override;

    void loadTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    /// Shows `frame` (retained); null: logged, nothing changes.
    void loadTexture(SpriteFrame* frame);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9_; }
    /// Nine-patch centre rectangle (points, y from the top of the picture); Rect::ZERO: the centre third.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }
    void setFlippedX(bool flipped);
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped);
    bool isFlippedY() const { return flippedY_; }
    /// The node that draws the picture (owned by the widget).
    Node* getVirtualRenderer() const;

  protected:
    ImageView() = default;
    void onSizeChanged() override;
    Size getVirtualRendererSize() const override;

  private:
    Scale9Sprite* renderer_ = nullptr;  // internal child
    bool scale9_ = false, flippedX_ = false, flippedY_ = false;
    Rect capInsets_;
};

}  // namespace engine::ui
