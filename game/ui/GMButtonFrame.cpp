/*
 * Resolves sheet frames through GMImageManager and hands them to the engine's button, falling back
 * to a plain titled face when the normal picture has no frame. Loading the normal picture switches
 * between the two looks: a found frame hides the face and empties standInImage_, a missing one
 * fills it and shows the face. getDumpImage reads that same string to choose its answer.
 */
#include "game/ui/GMButtonFrame.h"

#include "engine/base/Log.h"
#include "engine/scene/LayerColor.h"
#include "game/core/GMConstants.h"
#include "game/ui/GMImageManager.h"

namespace {

const engine::Size kStandInSize(170, 80);
const engine::Color4B kStandInFace(236, 214, 170, 255);
const engine::Color3B kStandInInk(70, 42, 16);
constexpr float kStandInFontSize = 26.f;
constexpr int kStandInZ = engine::ui::Widget::kRendererZOrder;  // with the pictures, below the title

engine::SpriteFrame* frameOrLog(const std::string& key, const std::string& frame) {
    engine::SpriteFrame* f = GMImageManager::getInstance()->spriteFrame(key, frame);
    if (!f) engine::log("GMButtonFrame: no frame %s::%s", key.c_str(), frame.c_str());
    return f;
}

}  // namespace

void GMButtonFrame::loadFrameTextureNormal(const std::string& key, const std::string& frame) {
    if (engine::SpriteFrame* f = frameOrLog(key, frame)) {
        loadTextureNormal(f);
        standInImage_.clear();
        if (standInFace_) standInFace_->setVisible(false);
        return;
    }
    showStandIn(key, frame);
}

void GMButtonFrame::showStandIn(const std::string& key, const std::string& frame) {
    // A button without its picture is still a button: a plain face of a finger's size, named by the
    // picture it stands for, so the player can still find and press it.
    standInImage_ = key + "::" + frame;
    // Cuts the extension at the last dot, so "hint.png" gives "hint"; without a dot rfind returns
    // npos and the whole name stays.
    const std::string name = frame.substr(0, frame.rfind('.'));
    // A size the button already has is kept; the default applies when either side is zero or less.
    if (getContentSize().width <= 0 || getContentSize().height <= 0) setContentSize(kStandInSize);
    // The face is created once and reused by later calls. If creation fails, the title below is
    // still set.
    if (!standInFace_ && (standInFace_ = engine::LayerColor::create(kStandInFace)))
        addChild(standInFace_, kStandInZ);
    if (standInFace_) {
        standInFace_->setContentSize(getContentSize());
        standInFace_->setVisible(true);
    }
    setTitleFontName(kFontAmerican);
    setTitleFontSize(kStandInFontSize);
    setTitleColor(kStandInInk);
    setTitleText(name);
}

std::string GMButtonFrame::getDumpImage() const {
    return standInImage_.empty() ? Button::getDumpImage() : standInImage_;
}

void GMButtonFrame::loadFrameTexturePressed(const std::string& key, const std::string& frame) {
    if (engine::SpriteFrame* f = frameOrLog(key, frame)) loadTexturePressed(f);
}

void GMButtonFrame::loadFrameTextureDisabled(const std::string& key, const std::string& frame) {
    if (engine::SpriteFrame* f = frameOrLog(key, frame)) loadTextureDisabled(f);
}

bool GMButtonFrame::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    return engine::ui::Button::onTouchBegan(touch, event);
}
