#pragma once
// ButtonCustom: a small button built on a layer — a nine-patch background with a pressed look, optional
// pictures overhanging its left and right edges, and a bitmap-font title. The gold counter and the level
// title of the play bar and the match screen's Play button are ButtonCustoms.
//
// Layout: every child sits around the layer's origin (its position is the button's centre); the layer's
// content size is the normal background's. A side picture's centre lies 40 % of its own width inside the
// layer's edge, so it overhangs the background a little.
//
// Children by tag: 1 normal background, 2 pressed background (hidden except while pressed), 3 title,
// 10 right picture; the left picture has no tag.
//
// Touch: the layer hears every touch (all at once) and hit-tests against the normal background only.
// A press that begins on the background shows the pressed look; its release restores the normal look
// and, when it is released on the background, runs the callback. A touch that began elsewhere does
// nothing. No sound is played.

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Layer.h"

namespace engine {
class Node;
class Sprite;
class Touch;
class Event;
}  // namespace engine

class ButtonCustom : public engine::Layer {
  public:
    static constexpr int kTagNormal = 1;
    static constexpr int kTagPressed = 2;
    static constexpr int kTagTitle = 3;
    static constexpr int kTagRight = 10;

    ENGINE_CREATE_FUNC(ButtonCustom)
    /// The layer and its touch listener (all touches at once, scene-graph priority).
    bool init() override;
    std::string getTypeName() const override { return "ButtonCustom"; }

    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

    virtual std::function<void()> getCallBackTouchEvent() const { return callBackTouchEvent_; }
    virtual void setCallBackTouchEvent(std::function<void()> callback) {
        callBackTouchEvent_ = std::move(callback);
    }
    /// Same as setCallBackTouchEvent.
    void addTouchEventListener(std::function<void()> callback) { setCallBackTouchEvent(std::move(callback)); }

    /// Adds `normal` (tag 1) and `pressed` (tag 2, hidden); the layer takes the normal one's size.
    /// Either may be null (then logged and left out).
    void loadTextures(engine::Node* normal, engine::Node* pressed);
    /// Adds `sprite` at x = its width × 0.4 − layer width × 0.5, corrected by GMCommon::autoScaleNode.
    void loadTextureLeft(engine::Sprite* sprite);
    /// Adds `sprite` (tag 10) at x = layer width × 0.5 − its width × 0.4, corrected by autoScaleNode.
    void loadTextureRight(engine::Sprite* sprite);
    /// Moves the right picture to x = layer width × 0.5 − its width × 0.4 + offset.x (y unchanged).
    /// Nothing without a right picture.
    void setPositionTextureRight(const engine::Vec2& offset);
    /// Sets the title's text; the first call creates the title (tag 3) from `fontFile` at (−5, 0),
    /// scaled 0.9.
    void setTitleTextBitmapFont(const std::string& text, const std::string& fontFile);
    /// Moves the title; nothing without one.
    void setPositionTitleTextBitmapFont(const engine::Vec2& position);
    /// The title's text ("" without one).
    std::string getTitleText() const;

    /// Whether the pressed look is showing.
    bool isPressed() const { return pressed_; }

  protected:
    ButtonCustom() = default;

  private:
    /// Whether the world point `location` lies on the normal background.
    bool hits(const engine::Vec2& location) const;
    void showPressed(bool pressed);

    std::function<void()> callBackTouchEvent_;
    bool pressed_ = false;
    int pressTouchId_ = -1;
};
