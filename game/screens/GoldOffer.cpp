/*
 * Offers gold for watching a video and, on yes, closes the question and requests the video. The
 * payout arrives through the callback paid, which credits the gold, floats the amount over the
 * running scene and refreshes the offline control bar if that scene has one. No state is kept here
 * between calls; an open question is recognised by its node name.
 */
#include "game/screens/GoldOffer.h"

#include <string>

#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/UserData.h"
#include "game/modes/ControlLayerOffline.h"
#include "game/platform/GameAdmob.h"
#include "game/screens/DialogConfirm.h"
#include "game/ui/GMImageManager.h"

using namespace engine;

namespace {

constexpr int kRewardZOrder = 1001;  // above the video card while it leaves

void paid(int amount) {
    UserData::getInstance()->addGold(amount);
    GoldOffer::showReward(amount);
    Scene* running = Director::getInstance()->getRunningScene();
    if (auto* bar = running ? dynamic_cast<ControlLayerOffline*>(running->getChildByTag(kTagControlOffline))
                            : nullptr)
        bar->updateGold();
}

}  // namespace

void GoldOffer::offer(Node* parent) {
    // The name doubles as the guard: a second call on the same parent does nothing while the
    // question is still its child.
    if (!parent || parent->getChildByName(kOfferName)) return;
    GMCommon* common = GMCommon::getInstance();
    const Size design = Director::getInstance()->getWinSize();
    DialogConfirm* dialog = DialogConfirm::create();
    if (!dialog) return;
    dialog->setName(kOfferName);
    dialog->initDialog(common->getStringTutorialforKey("gold_offer"));
    dialog->setPosition(Vec2(design.width / 2, design.height / 2));
    // Removal may free the dialog, so nothing captured is used after it; watchVideo is static and
    // needs none.
    dialog->setCallBackYes([dialog] {
        dialog->removeFromParent();
        watchVideo();
    });
    parent->addChild(dialog, kRewardZOrder - 2);
    // Above the question's panel, so both are read together.
    common->showTips(common->getStringTutorialforKey("gold_short"), 1.5f,
                     Vec2(design.width / 2, design.height / 2 + 270));
}

void GoldOffer::watchVideo() {
    GameAdmob::getInstance()->showVideo(paid);
}

void GoldOffer::showReward(int amount) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene || amount <= 0) return;
    const Size design = Director::getInstance()->getWinSize();
    Node* reward = Node::create();
    if (!reward) return;
    reward->setName(kRewardName);
    // Lets the fade on the container reach the coin and the label.
    reward->setCascadeOpacityEnabled(true);
    Label* text = Label::createWithBMFont(kFontBitmap_Helvetica, "+" + std::to_string(amount));
    Sprite* coin = GMImageManager::getInstance()->sprite(kKey_Button, "JINQIAN.png");
    const float textW = text ? text->getContentSize().width * 1.5f : 0;
    const float coinW = coin ? coin->getContentSize().width : 0;
    if (coin) {
        // Each part shifts by half the other's width plus 6, which centres the pair with a gap of
        // 12. With a coin 40 wide and a scaled text 100 wide, the coin spans -76 to -36 and the
        // text -24 to 76.
        coin->setPosition(Vec2(-textW / 2 - 6, 0));
        reward->addChild(coin);
    }
    if (text) {
        text->setScale(1.5f);
        text->setPosition(Vec2(coinW / 2 + 6, 0));
        reward->addChild(text);
    }
    reward->setPosition(Vec2(design.width / 2, design.height / 2));
    scene->addChild(reward, kRewardZOrder);
    GMCommon::getInstance()->autoScaleNode(reward);
    // The 0.7 s delay plus the 0.5 s fade equals the 1.2 s rise, so the node has just faded out
    // when it is removed.
    reward->runAction(
        Sequence::create({Spawn::create(MoveBy::create(1.2f, Vec2(0, 140)),
                                        Sequence::create({DelayTime::create(0.7f), FadeOut::create(0.5f)})),
                          RemoveSelf::create()}));
}
