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
// A frame that is not registered logs one line and leaves that picture unchanged.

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

  protected:
    GMButtonFrame() = default;
};
