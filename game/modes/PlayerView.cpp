/*
 * Builds one player's card out of sprites and labels and then updates it in place. setInfoPlayer
 * is the main way in: it stores the maximum and the value, builds whichever of the avatar and the
 * panel is not there yet, and refreshes the texts and bar of a panel that already stands. No child
 * pointer is kept; later calls find the parts by tag and skip those that were never made. The
 * alignment is read only while the panel is built, so setAlign has to come before the first
 * setInfoPlayer.
 */
#include "game/modes/PlayerView.h"

#include <cstdio>

#include "engine/scene/Label.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/ui/GMImageManager.h"

using namespace engine;

namespace {

// `fmt` must hold exactly one %d, since the compiler cannot check a format passed as a variable.
// snprintf cuts a longer text to 47 characters instead of writing past the buffer.
std::string format(const char* fmt, int a) {
    char text[48];
    std::snprintf(text, sizeof text, fmt, a);
    return text;
}

std::string countText(int value, int max) {
    char text[48];
    std::snprintf(text, sizeof text, "%d/%d", value, max);
    return text;
}

// A null parent, a missing child or a child that is not a Label leaves everything as it is, so
// callers need not know which parts of the card could be built.
void setText(Node* parent, int tag, const std::string& text) {
    if (auto* label = dynamic_cast<Label*>(parent ? parent->getChildByTag(tag) : nullptr))
        label->setString(text);
}

// May return null when the label cannot be made; callers check before placing it.
Label* whiteLabel(const std::string& text, float size) {
    Label* label = Label::createWithTTF(text, kFontAmerican, size);
    if (label) label->setTextColor(Color4B::WHITE);
    return label;
}

}  // namespace

bool PlayerView::init() {
    if (!Layer::init()) return false;
    align_ = kAlignOpponent;
    return true;
}

int PlayerView::percentFor(int value) const {
    const long long percent = static_cast<long long>(value) * 100 / maxExp_;
    return static_cast<int>(percent);
}

void PlayerView::setInfoPlayer(const Profile& profile) {
    // The maximum goes first because the bar and the count below are worked out from maxExp_, not
    // from profile.maxExp.
    setMaxEXP(profile.maxExp);
    setEXP(profile.exp);
    // The avatar comes before the panel, whose position depends on the avatar's width. If its
    // picture could not be loaded no child has the tag, and the next call tries again.
    if (!getChildByTag(kTagPlayerAvatarBg)) buildAvatar();
    if (getChildByTag(kTagPlayerInfoPanel)) {
        refreshPanel(profile);
    } else {
        buildPanel(profile);
    }
}

void PlayerView::buildAvatar() {
    Sprite* background = GMImageManager::getInstance()->sprite(kKey_Button, "bg_avatar.png");
    if (!background) return;
    background->setPosition(Vec2::ZERO);
    addChild(background, 2, kTagPlayerAvatarBg);
    if (Sprite* avatar = GMImageManager::getInstance()->sprite(kKey_Button, "icon_avatar.png")) {
        const Size s = background->getContentSize();
        avatar->setPosition(Vec2(s.width / 2, s.height / 2));
        background->addChild(avatar);
    }
}

void PlayerView::buildPanel(const Profile& profile) {
    GMImageManager* images = GMImageManager::getInstance();
    Sprite* panel = images->sprite(kKey_Button, "bg_info_player.png");
    if (!panel) return;
    const Size panelSize = panel->getContentSize();
    Node* avatar = getChildByTag(kTagPlayerAvatarBg);
    const float avatarW = avatar ? avatar->getContentSize().width : 0;
    if (align_ == kAlignPlayer) {
        // Measured from the avatar's centre. With an avatar 120 wide and a panel 300 wide this is
        // 60 + 100 = 160; the opponent's panel goes to -160.
        panel->setPosition(Vec2(avatarW / 2 + panelSize.width / 3, 0));
    } else {
        panel->setPosition(Vec2(-avatarW / 2 - panelSize.width / 3, 0));
        panel->setFlippedX(true);  // the picture only; its children are not mirrored
    }
    addChild(panel, 1, kTagPlayerInfoPanel);

    // The order must follow kTagName, kTagWin, kTagLost, because the loop tags the labels kTagName
    // + i and refreshPanel finds them by those tags.
    const std::string texts[] = {GMCommon::getString(profile.name, kTextLength),
                                 GMCommon::getString(format("Win: %d", profile.win), kTextLength),
                                 GMCommon::getString(format("Lost: %d", profile.lost), kTextLength)};
    // Three lines above the bar: at the bar's own height a third line would run into its frame.
    const float heights[] = {0.86f, 0.67f, 0.48f};
    for (int i = 0; i < 3; ++i) {
        Label* label = whiteLabel(texts[i], 32);
        if (!label) continue;
        label->setAnchorPoint(Vec2(0, 0.5f));
        label->setPosition(Vec2(0.2f * panelSize.width, heights[i] * panelSize.height));
        panel->addChild(label, 0, kTagName + i);
    }

    Sprite* frame = images->sprite(kKey_Button, "express_1.png");
    const float frameW = frame ? frame->getContentSize().width : 0;
    // In the panel's coordinates, shared by bar, frame and count so that they lie on one another.
    // A frame 300 wide puts them at x 210 for the player and 180 for the opponent; without a frame
    // x is 0.
    const Vec2 barPoint(frameW * (align_ == kAlignPlayer ? 0.7f : 0.6f), 0.2f * panelSize.height);
    if (Sprite* fill = images->sprite(kKey_Button, "express.png")) {
        if (ProgressTimer* bar = ProgressTimer::create(fill)) {
            bar->setType(ProgressTimer::Type::BAR);
            // With the midpoint at x 0 and a change rate of (1, 0), the fill grows from the left
            // edge and keeps its full height.
            bar->setMidpoint(Vec2(0, 1));
            bar->setBarChangeRate(Vec2(1, 0));
            bar->setPercentage(static_cast<float>(percentFor(profile.exp)));
            bar->setPosition(barPoint);
            panel->addChild(bar, 2, kTagBar);
        }
    }
    if (frame) {
        frame->setPosition(barPoint);
        panel->addChild(frame, 1);
    }
    if (Label* count = whiteLabel(countText(profile.exp, maxExp_), 26)) {
        count->setPosition(barPoint);
        panel->addChild(count, 3, kTagCount);
    }
}

void PlayerView::refreshPanel(const Profile& profile) {
    // Not checked for null: setInfoPlayer calls this only after finding the panel.
    Node* panel = getChildByTag(kTagPlayerInfoPanel);
    setText(panel, kTagName, GMCommon::getString(profile.name, kTextLength));
    setText(panel, kTagWin, GMCommon::getString(format("Win: %d", profile.win), kTextLength));
    setText(panel, kTagLost, GMCommon::getString(format("Lost: %d", profile.lost), kTextLength));
    if (auto* bar = dynamic_cast<ProgressTimer*>(panel->getChildByTag(kTagBar)))
        bar->setPercentage(static_cast<float>(percentFor(profile.exp)));
    setText(panel, kTagCount, countText(profile.exp, maxExp_));
}

void PlayerView::updateEXP(int value) {
    // Without a panel only the stored value changes. With a maximum of 1000, a value of 250 sets
    // the bar to 25 and the count to "250/1000".
    if (Node* panel = getChildByTag(kTagPlayerInfoPanel)) {
        if (auto* bar = dynamic_cast<ProgressTimer*>(panel->getChildByTag(kTagBar)))
            bar->setPercentage(static_cast<float>(percentFor(value)));
        setText(panel, kTagCount, countText(value, maxExp_));
    }
    setEXP(value);
}

void PlayerView::setCaption(const std::string& text) {
    if (auto* caption = dynamic_cast<Label*>(getChildByTag(kTagCaption))) {
        caption->setString(text);
        return;
    }
    Label* caption = Label::createWithTTF(text, kFontAmerican, 30, Size::ZERO, TextHAlignment::CENTER);
    if (!caption) return;
    caption->setTextColor(Color4B(74, 52, 13, 255));  // dark: the screens behind the cards are light
    Node* avatar = getChildByTag(kTagPlayerAvatarBg);
    // Uses the avatar's height, so the caption is best set after setInfoPlayer: later calls change
    // the text but not the place. An avatar 160 high puts it at y -102; with no avatar it goes to
    // -122.
    const float below = avatar ? avatar->getContentSize().height / 2 : 100;
    caption->setPosition(Vec2(0, -below - 22));
    addChild(caption, 3, kTagCaption);
}
