#include "plugins/ads/SimulatedVideoCard.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/Log.h"
#include "engine/event/Event.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerKeyboard.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/event/Touch.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "plugins/ads/DesktopAds.h"

namespace plugins {

namespace {

engine::Label* makeText(const std::string& text, const std::string& font, float size, engine::Color4B color) {
    engine::Label* label = engine::Label::createWithTTF(text, font, size);
    if (label) label->setTextColor(color);
    return label;
}

// A coloured panel whose colour does not tint what is drawn on it.
engine::LayerColor* makePanel(engine::Color4B color, float w, float h) {
    engine::LayerColor* panel = engine::LayerColor::create(color, w, h);
    panel->setCascadeColorEnabled(false);
    panel->setCascadeOpacityEnabled(false);
    return panel;
}

}  // namespace

SimulatedVideoCard* SimulatedVideoCard::create(DesktopAds* owner, const std::string& placement, float seconds,
                                               const std::string& fontFile) {
    auto* card = new (std::nothrow) SimulatedVideoCard();
    if (card && card->initCard(owner, placement, seconds, fontFile)) {
        card->autorelease();
        return card;
    }
    delete card;
    return nullptr;
}

SimulatedVideoCard::~SimulatedVideoCard() {
    if (owner_) owner_->onCardGone(this);
}

bool SimulatedVideoCard::initCard(DesktopAds* owner, const std::string& placement, float seconds,
                                  const std::string& fontFile) {
    if (!initWithColor(engine::Color4B(0, 0, 0, 210))) return false;
    owner_ = owner;
    placement_ = placement;
    remaining_ = std::max(0.f, seconds);
    setName(kNodeName);
    // The cover is a dark veil: its colour and opacity must not darken the card drawn on it.
    setCascadeColorEnabled(false);
    setCascadeOpacityEnabled(false);

    total_ = remaining_;
    const engine::Size screen = getContentSize();
    // The card's picture (a framed player crossed by a "simulation" band) when the resources have it;
    // a plain panel otherwise. The texts and bars lie on its strips above and below the player.
    card_ = makePanel(engine::Color4B(38, 44, 64, 255), kCardWidth, kCardHeight);
    card_->setPosition((screen.width - kCardWidth) / 2, (screen.height - kCardHeight) / 2);
    addChild(card_);
    if (engine::Sprite* picture = engine::Sprite::create(kPictureFile)) {
        card_->setOpacity(0);
        picture->setPosition(kCardWidth / 2, kCardHeight / 2);
        card_->addChild(picture);
    }

    close_ = makePanel(engine::Color4B(190, 60, 48, 255), kCloseWidth, kCloseHeight);
    close_->setPosition(kCardWidth - kCloseWidth - 20, kCardHeight - kCloseHeight - 12);
    card_->addChild(close_);

    const engine::Color4B white(255, 255, 255, 255);
    const engine::Color4B grey(200, 196, 190, 255);
    bool fontOk = true;
    if (auto* title = makeText("SIMULATED VIDEO", fontFile, 30, engine::Color4B(255, 214, 90, 255))) {
        title->setAnchorPoint(engine::Vec2(0, 0.5f));
        title->setPosition(30, kCardHeight - 38);
        card_->addChild(title);
    } else {
        fontOk = false;
    }
    if (auto* note = makeText(
            std::string("No real advertisement: ") + DesktopAds::standInName() + " (\"" + placement + "\")",
            fontFile, 18, grey)) {
        note->setPosition(kCardWidth / 2, 90);
        card_->addChild(note);
    }
    if (auto* closeText = makeText("Close", fontFile, 26, white)) {
        closeText->setPosition(kCloseWidth / 2, kCloseHeight / 2);
        close_->addChild(closeText);
    }
    // How much of the "video" has played.
    if (auto* track = makePanel(engine::Color4B(20, 16, 14, 255), kBarWidth, kBarHeight)) {
        track->setPosition((kCardWidth - kBarWidth) / 2, 58);
        card_->addChild(track);
        progress_ = makePanel(engine::Color4B(240, 180, 40, 255), 0, kBarHeight);
        track->addChild(progress_);
    }
    countdown_ = makeText("", fontFile, 24, engine::Color4B(255, 220, 90, 255));
    if (countdown_) {
        countdown_->setPosition(kCardWidth / 2, 32);
        card_->addChild(countdown_);
    }
    if (!fontOk)
        engine::log("Ads: font %s not available; the simulated video has no texts", fontFile.c_str());
    refreshCountdown();

    // The card takes every touch, so the game below stays still while the "video" plays.
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch*, engine::Event*) { return !finished_; };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event*) {
        if (getCloseButtonRect().containsPoint(touch->getLocation())) closeEarly();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    // Back closes the card as its close button does, before anything under it hears the key.
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event* event) {
        if (key != engine::KeyCode::BACK || finished_) return;
        event->stopPropagation();
        closeEarly();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    scheduleUpdate();
    return true;
}

engine::Rect SimulatedVideoCard::getCloseButtonRect() const {
    engine::Vec2 lo = close_->convertToWorldSpace(engine::Vec2(0, 0));
    engine::Vec2 hi = close_->convertToWorldSpace(engine::Vec2(kCloseWidth, kCloseHeight));
    return engine::Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

std::string SimulatedVideoCard::getCountdownText() const {
    return countdown_ ? countdown_->getString() : std::string();
}

void SimulatedVideoCard::refreshCountdown() {
    if (progress_ && total_ > 0)
        progress_->setContentSize(engine::Size(kBarWidth * (1 - remaining_ / total_), kBarHeight));
    int seconds = static_cast<int>(std::ceil(remaining_ - 1e-4f));
    if (seconds == shownSeconds_) return;
    shownSeconds_ = seconds;
    if (countdown_) countdown_->setString("Reward in " + std::to_string(seconds) + " s");
}

void SimulatedVideoCard::update(float dt) {
    if (finished_) return;
    remaining_ -= dt;
    if (remaining_ <= 1e-4f) {
        remaining_ = 0;
        refreshCountdown();
        finish(true);
        return;
    }
    refreshCountdown();
}

void SimulatedVideoCard::closeEarly() {
    if (!finished_) finish(false);
}

void SimulatedVideoCard::finish(bool completed) {
    finished_ = true;
    unscheduleUpdate();
    retain();  // the owner's listener or removeFromParent may drop the last other reference
    DesktopAds* owner = owner_;
    owner_ = nullptr;
    if (owner) owner->onCardFinished(this, completed);
    if (getParent()) removeFromParent();
    release();
}

void SimulatedVideoCard::onExit() {
    // Taken away with its scene before the end: the video counts as closed early.
    if (!finished_) {
        finished_ = true;
        unscheduleUpdate();
        DesktopAds* owner = owner_;
        owner_ = nullptr;
        if (owner) owner->onCardFinished(this, false);
    }
    engine::LayerColor::onExit();
}

}  // namespace plugins
