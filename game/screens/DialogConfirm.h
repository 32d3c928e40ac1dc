#pragma once
// DialogConfirm: a yes/no question with a caller-supplied Yes action, drawn around the layer's origin
// (the opener places it at the centre of the screen) over its own dark, modal backdrop.
//
//     DialogConfirm* d = DialogConfirm::create();
//     d->initDialog("Do you want exit game? You will be lost.");
//     d->setPosition(visible / 2);
//     parent->addChild(d);
//     d->setCallBackYes([d] { ...; d->removeFromParent(); });
//
// Yes runs the action (nothing when none is set); the dialog does not remove itself, the action is
// expected to. No removes the dialog from its parent. Neither plays a click sound.

#include <functional>
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"

class GMButtonFrame;

class DialogConfirm : public engine::Layer {
  public:
    ENGINE_CREATE_FUNC(DialogConfirm)
    ~DialogConfirm() override;
    /// Backdrop, panel, the question ("Ok" until initDialog) and the two buttons.
    bool init() override;
    std::string getTypeName() const override { return "DialogConfirm"; }

    /// Sets the question's text.
    void initDialog(const std::string& text);
    /// Replaces the Yes action (owned by the dialog).
    void setCallBackYes(std::function<void()> callback);

    engine::Label* getMessageLabel() const { return messageLabel; }
    GMButtonFrame* getYesButton() const { return yesButton_; }
    GMButtonFrame* getNoButton() const { return noButton_; }

  protected:
    DialogConfirm() = default;

  private:
    std::function<void()> callBackYes;
    engine::Label* messageLabel = nullptr;
    GMButtonFrame* yesButton_ = nullptr;
    GMButtonFrame* noButton_ = nullptr;
};
