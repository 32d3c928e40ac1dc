/*
 * Lays out the settings panel from top to bottom and connects each control to a handler method.
 * The saved choices live in UserData; the switches are only pictures of them, read once in init
 * and changed afterwards by the handlers. A switch handler flips the saved value, finds its
 * picture by tag to swap the frame, and for sound and music passes the new value on to SoundGame.
 * Closing only hides the dialog, so it and the tutorial it opens are kept for the next time.
 */
#include "game/screens/DialogSetting.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/Application.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/GameConfig.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "game/platform/AndroidHelper.h"
#include "game/platform/FacebookLayer.h"
#include "game/screens/DialogBackdrop.h"
#include "game/screens/DialogFrame.h"
#include "game/screens/DialogTutorial.h"
#include "game/ui/BackKeyHandler.h"
#include "game/ui/GMButtonFrame.h"
#include "game/ui/GMImageViewFrame.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

namespace {

constexpr float kPanelWidth = 600, kPanelHeight = 850;
constexpr float kRowX = -230, kSwitchX = 180;
// The separators fall at y 250, 150, 50 and -50, and each row's label sits 40 above its line, at
// 290, 190, 90 and -10.
constexpr float kFirstSeparatorY = 250, kRowSpacing = 100, kLabelAbove = 40;

// Used both when a switch is built and when it is flipped, so the two places cannot show different
// pictures for the same value.
const char* switchFrame(bool on) {
    return on ? "open.png" : "open_0.png";
}

// Asks SoundGame, not UserData, whether sound is on, so a handler that changes the setting clicks
// according to the state before the change.
void click() {
    SoundGame* sound = SoundGame::getInstance();
    if (sound->getSoundOn()) sound->playEffect(kSoundButton);
}

// Runs `handler` when a touch ends on `widget`.
template <class W>
void onRelease(W* widget, DialogSetting* dialog, void (DialogSetting::*handler)()) {
    // The dialog is captured as a plain pointer; the widgets wired here are its own children.
    widget->addTouchEventListener([dialog, handler](Ref*, ui::Widget::TouchEventType type) {
        if (type == ui::Widget::TouchEventType::ENDED) (dialog->*handler)();
    });
}

}  // namespace

DialogSetting::~DialogSetting() = default;

bool DialogSetting::init() {
    if (!Sprite::init()) return false;
    GMCommon* common = GMCommon::getInstance();
    if (DialogBackdrop* backdrop = DialogBackdrop::createCovering(200)) {
        addChild(backdrop);
        ScreenEdges::fill(backdrop);  // the whole screen, wherever the dialog stands, on any screen
    }
    if (GMButtonFrame* close =
            DialogFrame::addPanelWithClose(this, Size(kPanelWidth, kPanelHeight), 0.25f, kTagClose)) {
        onRelease(close, this, &DialogSetting::onClose);
    }
    if (Scale9Sprite* titleBar = Scale9Sprite::create("top_dialog.png")) {
        titleBar->setContentSize(Size(507, 63));
        titleBar->setAnchorPoint(Vec2(0.5f, 0.5f));
        // The bar's centre is a quarter of its height below the panel's top edge: 425 - 15.75 =
        // 409.25. Its upper edge is then at 440.75 and stands 15.75 above the panel.
        titleBar->setPosition(Vec2(0, kPanelHeight / 2 - 63 * 0.25f));
        if (Label* title = Label::createWithBMFont(kFontBitmap_Helvetica, "Settings")) {
            // A child's position counts from the bar's lower-left corner, so half the bar's size
            // is its middle.
            title->setPosition(Vec2(507 / 2.0f, 63 / 2.0f));
            titleBar->addChild(title);
        }
        addChild(titleBar);
        common->autoScaleNode(titleBar);
    }

    const char* rows[] = {"Sound", "Music", "Notification", "How to play"};
    // Kept after the loop because the switches and the arrow are placed at the same heights as
    // their labels.
    float labelY[4] = {};
    for (int i = 0; i < 4; ++i) {
        const float separatorY = kFirstSeparatorY - kRowSpacing * static_cast<float>(i);
        if (Scale9Sprite* line = Scale9Sprite::create("line_setting.png")) {
            line->setContentSize(Size(500, 7));
            line->setAnchorPoint(Vec2(0.5f, 0.5f));
            line->setPosition(Vec2(0, separatorY));
            addChild(line);
        }
        labelY[i] = separatorY + kLabelAbove;
        if (Label* label =
                Label::createWithTTF(rows[i], kFontAmerican, 36, Size::ZERO, TextHAlignment::CENTER)) {
            label->setTextColor(Color4B::WHITE);
            // Anchored at the left edge, so that captions of different lengths all start at kRowX.
            label->setAnchorPoint(Vec2(0, 0.5f));
            label->setPosition(Vec2(kRowX, labelY[i]));
            addChild(label);
            common->autoScaleNode(label);
        }
    }

    // The order of these calls must match the order of rows, since labelY is indexed by row.
    UserData* user = UserData::getInstance();
    addSwitch(kTagSound, labelY[0], user->getSound(), &DialogSetting::onSound);
    addSwitch(kTagMusic, labelY[1], user->getMusic(), &DialogSetting::onMusic);
    addSwitch(kTagNotify, labelY[2], user->getNotify(), &DialogSetting::onNotify);

    float arrowY = labelY[3];
    if (GMButtonFrame* arrow = GMButtonFrame::create()) {
        arrow->loadFrameTextureNormal(kKey_Button, "arrow.png");
        arrow->loadFrameTexturePressed(kKey_Button, "arrowd_0.png");
        arrow->setTouchEnabled(true);
        arrow->setPosition(Vec2(kSwitchX, arrowY));
        arrow->setTag(kTagArrow);
        onRelease(arrow, this, &DialogSetting::onHowToPlay);
        addChild(arrow);
        common->autoScaleNode(arrow);
    }

    // Everything below the rows hangs from the arrow's height: -10 gives -170 for the first pair
    // of buttons and -290 for the second. At 100 high, the pairs are 20 apart and the lowest edge,
    // -340, stays inside the panel's -425.
    const float contactY = arrowY - 160;
    const float rateY = contactY - 120;
    addButton(kTagContact, "B_green.png", "B_green_0.png", "Contact Us", Vec2(-140, contactY),
              &DialogSetting::onContactUs);
    addButton(kTagShare, "B_blue.png", "B_blue_1.png", "Share", Vec2(140, contactY), &DialogSetting::onShare);
    addButton(kTagRate, "B_orange.png", "B_orange_0.png", "Rate", Vec2(-140, rateY), &DialogSetting::onRate);
    addButton(kTagInvite, "B_blue.png", "B_blue_1.png", "Invite", Vec2(140, rateY), &DialogSetting::onInvite);
    // Back goes through onClose, so it clicks like the close button.
    BackKeyHandler::attachClose(this, [this] { onClose(); });
    return true;
}

// The view holds no on/off state, only the picture chosen here. The tag is needed later: the
// handlers find the view by it to change the picture. When the view cannot be created the row
// simply has no switch.
GMImageViewFrame* DialogSetting::addSwitch(int tag, float y, bool on, void (DialogSetting::*handler)()) {
    GMImageViewFrame* view = GMImageViewFrame::create();
    if (!view) return nullptr;
    view->loadFrameTexture(kKey_Button, switchFrame(on));
    view->setTouchEnabled(true);
    view->setPosition(Vec2(kSwitchX, y));
    view->setTag(tag);
    onRelease(view, this, handler);
    addChild(view);
    GMCommon::getInstance()->autoScaleNode(view);
    return view;
}

// The size is fixed at 220 × 100 whatever the artwork's own size. At x 140 and -140 a pair covers
// 30 to 250 on either side, which leaves a gap of 60 between them. Unlike the switches, these
// buttons are not passed to autoScaleNode.
GMButtonFrame* DialogSetting::addButton(int tag, const char* normal, const char* pressed, const char* title,
                                        Vec2 position, void (DialogSetting::*handler)()) {
    GMButtonFrame* b = GMButtonFrame::create();
    if (!b) return nullptr;
    b->loadFrameTextureNormal(kKey_Button, normal);
    b->loadFrameTexturePressed(kKey_Button, pressed);
    b->setScale9Enabled(true);
    b->setContentSize(Size(220, 100));
    b->setTitleFontName(kFontAmerican);
    b->setTitleFontSize(32);
    b->setTitleColor(Color3B::WHITE);
    b->setTitleText(title);
    b->setPosition(position);
    b->setTag(tag);
    onRelease(b, this, handler);
    addChild(b);
    return b;
}

void DialogSetting::onClose() {
    click();
    setVisible(false);
}

void DialogSetting::onSound() {
    // Clicks before SoundGame learns the new value, so switching sound off is still heard and
    // switching it on is silent.
    click();
    UserData* user = UserData::getInstance();
    const bool on = !user->getSound();
    user->setSound(on);
    // The cast gives null when the switch was never built; the setting is flipped and applied all
    // the same.
    if (auto* view = dynamic_cast<GMImageViewFrame*>(getChildByTag(kTagSound)))
        view->loadFrameTexture(kKey_Button, switchFrame(on));
    SoundGame::getInstance()->setSoundOn(on);
}

void DialogSetting::onMusic() {
    click();
    UserData* user = UserData::getInstance();
    const bool on = !user->getMusic();
    user->setMusic(on);
    if (auto* view = dynamic_cast<GMImageViewFrame*>(getChildByTag(kTagMusic)))
        view->loadFrameTexture(kKey_Button, switchFrame(on));
    // The flag is set before playMusic is called, and playMusic receives the new value in both
    // directions, not just when music is turned on.
    SoundGame::getInstance()->setMusicOn(on);
    SoundGame::getInstance()->playMusic(on);
}

void DialogSetting::onNotify() {
    click();
    UserData* user = UserData::getInstance();
    const bool on = !user->getNotify();
    // This only stores the choice and changes the picture; no notification is scheduled or
    // cancelled here.
    user->setNotify(on);
    if (auto* view = dynamic_cast<GMImageViewFrame*>(getChildByTag(kTagNotify)))
        view->loadFrameTexture(kKey_Button, switchFrame(on));
}

void DialogSetting::onHowToPlay() {
    // Made on the first request and then kept as a child under its tag, so later requests only
    // show it again. There is no click here, unlike the other rows.
    if (Node* tutorial = getChildByTag(kTagDialogTutorial)) {
        tutorial->setVisible(true);
        return;
    }
    DialogTutorial* tutorial = DialogTutorial::create();
    if (!tutorial) {
        log("DialogSetting: the tutorial could not be built");
        return;
    }
    addChild(tutorial, 0, kTagDialogTutorial);
}

void DialogSetting::onContactUs() {
    click();
    AndroidHelper::onSendMail(kFeedbackText);
}

void DialogSetting::onShare() {
    click();
    // The layer is fetched for the scene running at the moment of the tap, not for the dialog;
    // without one, the tap does nothing beyond the click.
    if (FacebookLayer* layer = FacebookLayer::getOrCreate(Director::getInstance()->getRunningScene()))
        layer->onShareLink(nullptr);
}

void DialogSetting::onRate() {
    click();
    Application* app = Application::getInstance();
    if (!app) {
        log("DialogSetting: no application to open the store page with");
        return;
    }
    app->openURL(GameConfig::detailsPageUrl(GameConfig::kPackageName));
}

void DialogSetting::onInvite() {
    // An invitation is the game's link, shared the same way as Share.
    onShare();
}
