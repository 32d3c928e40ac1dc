#pragma once
// LoadingBar: a progress bar that shows `percent` (0 … 100) of its picture, growing from the left edge
// (Direction::LEFT) or from the right edge (Direction::RIGHT).
//
// Size: the picture's, unless a caller sets a content size or enables nine-patch stretching, which
// stretch the full bar to the widget's size. Without nine-patch the picture is cut at the percentage;
// with it, the visible part is a shorter nine-patch (its caps stay whole). Percentages outside 0 … 100
// are clamped. Touch is off.

#include <string>

#include "engine/ui/Widget.h"

namespace engine {
class Scale9Sprite;
class Sprite;
class SpriteFrame;
}  // namespace engine

namespace engine::ui {

class LoadingBar : public Widget {
  public:
    enum class Direction { LEFT, RIGHT };

    ENGINE_CREATE_FUNC(LoadingBar)
    static LoadingBar* create(const std::string& name, float percent = 0);
    static LoadingBar* create(const std::string& name, TextureResType type, float percent = 0);
    ~LoadingBar() override;
    bool init() override;
    std::string getTypeName() const override { return "LoadingBar"; }
    std::string getDumpImage() const override;

    void loadTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    /// Shows `frame` (retained); null: logged, nothing changes.
    void loadTexture(SpriteFrame* frame);
    void setDirection(Direction direction);
    Direction getDirection() const { return direction_; }
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9_; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }

  protected:
    LoadingBar() = default;
    void onSizeChanged() override;
    Size getVirtualRendererSize() const override;

  private:
    void layoutBar();

    Sprite* bar_ = nullptr;           // internal child: the cut picture (no nine-patch)
    Scale9Sprite* sliced_ = nullptr;  // internal child: the nine-patch bar
    Direction direction_ = Direction::LEFT;
    float percent_ = 0;
    bool scale9_ = false;
    Rect capInsets_;
};

}  // namespace engine::ui
