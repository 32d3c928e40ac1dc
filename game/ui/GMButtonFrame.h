#pragma once
// GMButtonFrame: a button whose pictures are frames of the game's sprite sheets, asked for by sheet key
// and frame name through GMImageManager:
//
//     GMButtonFrame* b = GMButtonFrame::create();
//     b->loadFrameTextureNormal(kKey_Button, "hint.png");
//     b->loadFrameTexturePressed(kKey_Button, "hint.png");
//     b->addClickEventListener([](engine::Ref*) { ... });
//
// Everything else is the engine's button. It plays no sound: each screen's callback plays "button.mp3".
// A frame that is not registered logs one line and leaves that picture unchanged. When it is the normal
// picture, the button shows a plain stand-in instead — a light face of 170 × 80 points (or of the size
// the button already has) titled with the frame's name — so it can still be found and pressed; its dump
// image names the picture it stands for.

#include <string>

#include "engine/ui/Button.h"

class GMButtonFrame : public engine::ui::Button {
  public:
    ENGINE_CREATE_FUNC(GMButtonFrame)
    std::string getTypeName() const override { return "GMButtonFrame"; }

    /// The normal picture: GMImageManager::spriteFrame(key, frame).
    void loadFrameTextureNormal(const std::string& key, const std::string& frame);
    /// The pressed picture.
    void loadFrameTexturePressed(const std::string& key, const std::string& frame);
    /// The disabled picture.
    void loadFrameTextureDisabled(const std::string& key, const std::string& frame);

    /// Passes the touch on to the engine's button.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;

    /// The normal picture's "sheet::frame", or the one its stand-in stands for.
    std::string getDumpImage() const override;

  protected:
    GMButtonFrame() = default;

  private:
    void showStandIn(const std::string& key, const std::string& frame);

    std::string standInImage_;             // "" while the real picture shows
    engine::Node* standInFace_ = nullptr;  // child when made
};
