/*
 * Adds the stretched panel at the dialog's origin, then the close button over its corner, and
 * hands the button back for the caller to attach a handler.
 */
#include "game/screens/DialogFrame.h"

#include "engine/scene/Scale9Sprite.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/ui/GMButtonFrame.h"

using namespace engine;

GMButtonFrame* DialogFrame::addPanelWithClose(Node* dialog, const Size& panelSize, float closeInset,
                                              int closeTag) {
    if (Scale9Sprite* panel = Scale9Sprite::create("dialog.png")) {
        panel->setContentSize(panelSize);
        dialog->addChild(panel);
    }
    GMButtonFrame* close = GMButtonFrame::create();
    if (!close) return nullptr;
    close->loadFrameTextureNormal(kKey_Button, "CLOSE_0.png");
    close->loadFrameTexturePressed(kKey_Button, "CLOSE_1.png");
    close->setTouchEnabled(true);
    // The size is read once the frames are loaded. For a 600 × 450 panel, an inset of 0.2 and an
    // 80 × 80 button, the centre lands at (300 - 16, 225 - 16) = (284, 209).
    const Size s = close->getContentSize();
    close->setPosition(
        Vec2(panelSize.width / 2 - s.width * closeInset, panelSize.height / 2 - s.height * closeInset));
    close->setTag(closeTag);
    dialog->addChild(close);
    GMCommon::getInstance()->autoScaleNode(close);
    return close;
}
