/*
 * Lays out a question over a dark backdrop with two answers, and ties each answer to a click
 * listener. The layout is built once in init with a placeholder text; initDialog and
 * setCallBackYes fill in the question and the action afterwards, in either order. The Yes listener
 * looks up the action at the moment of the click, so it can be set after the dialog is on screen.
 */
#include "game/screens/DialogConfirm.h"

#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/scene/Scale9Sprite.h"
#include "game/core/GMConstants.h"
#include "game/screens/DialogBackdrop.h"
#include "game/ui/BackKeyHandler.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

namespace {

constexpr float kPanelWidth = 600, kPanelHeight = 400;

// The buttons are 200 wide and stand at x 140 and -140, so they cover 40 to 240 and -240 to -40,
// within the panel's half width of 300. When this returns null, init leaves that button out and
// its getter returns null.
GMButtonFrame* makeButton(const char* title, Vec2 position) {
    GMButtonFrame* b = GMButtonFrame::create();
    if (!b) return nullptr;
    b->loadFrameTextureNormal(kKey_Button, "buy.png");
    b->loadFrameTexturePressed(kKey_Button, "buy_0.png");
    b->setScale9Enabled(true);
    b->setContentSize(Size(200, 73));
    b->setTitleFontName(kFontAmerican_San);
    b->setTitleFontSize(28);
    b->setTitleText(title);
    b->setPosition(position);
    return b;
}

}  // namespace

DialogConfirm::~DialogConfirm() = default;

bool DialogConfirm::init() {
    if (!Layer::init()) return false;
    if (DialogBackdrop* backdrop = DialogBackdrop::createCovering(100)) {
        addChild(backdrop);
        ScreenEdges::fill(backdrop);  // the whole screen, wherever the dialog stands, on any screen
    }
    if (Scale9Sprite* panel = Scale9Sprite::create("dialog.png")) {
        panel->setContentSize(Size(kPanelWidth, kPanelHeight));
        panel->setPosition(Vec2::ZERO);
        addChild(panel);
    }
    // The 500 × 100 box keeps 50 points free on either side of the 600-wide panel, and its lower
    // edge at -50 stays above the buttons, whose tops are at -63.5.
    messageLabel = Label::createWithTTF("Ok", kFontAmerican_San, 34, Size(500, 100), TextHAlignment::CENTER,
                                        TextVAlignment::CENTER);
    if (messageLabel) {
        messageLabel->setTextColor(Color4B::WHITE);
        messageLabel->setPosition(Vec2::ZERO);
        addChild(messageLabel);
    }

    yesButton_ = makeButton("YES", Vec2(140, -100));
    if (yesButton_) {
        yesButton_->addClickEventListener([this](Ref*) {
            // The action usually removes this dialog: keep it and the action alive until it returns.
            RefPtr<DialogConfirm> keep(this);
            // A copy is called because the action may itself call setCallBackYes, which would
            // otherwise destroy the function while it runs.
            std::function<void()> action = callBackYes;
            if (action) action();
        });
        addChild(yesButton_);
    }
    noButton_ = makeButton("NO", Vec2(-140, -100));
    if (noButton_) {
        noButton_->addClickEventListener([this](Ref*) { removeFromParent(); });
        addChild(noButton_);
    }
    // Back answers No.
    BackKeyHandler::attachClose(this, [this] {
        // Removal can drop the last reference to the dialog, so it is held until this handler
        // ends.
        RefPtr<DialogConfirm> keep(this);
        removeFromParent();
    });
    return true;
}

void DialogConfirm::initDialog(const std::string& text) {
    if (messageLabel) messageLabel->setString(text);
}

void DialogConfirm::setCallBackYes(std::function<void()> callback) {
    callBackYes = std::move(callback);
}
