#pragma once
// GMImageViewFrame: an image view whose picture is a frame of the game's sprite sheets, asked for by
// sheet key and frame name through GMImageManager. Everything else is the engine's image view.

#include <string>

#include "engine/ui/ImageView.h"

class GMImageViewFrame : public engine::ui::ImageView {
  public:
    ENGINE_CREATE_FUNC(GMImageViewFrame)
    std::string getTypeName() const override { return "GMImageViewFrame"; }

    /// The picture: GMImageManager::spriteFrame(key, frame). A frame that is not registered logs one
    /// line and leaves the picture unchanged.
    void loadFrameTexture(const std::string& key, const std::string& frame);

    /// Passes the touch on to the engine's image view.
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;

  protected:
    GMImageViewFrame() = default;
};
