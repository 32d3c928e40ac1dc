#include "plugins/ads/SimulatedVideoCard.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/Log.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/event/Touch.h"
#include "engine/scene/Label.h"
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

    const engine::Size screen = getContentSize();
    card_ = makePanel(engine::Color4B(38, 44, 64, 255), kCardWidth, kCardHeight);
    card_->setPosition((screen.width - kCardWidth) / 2, (screen.height - kCardHeight) / 2);
    addChild(card_);

    close_ = makePanel(engine::Color4B(200, 70, 60, 255), kCloseWidth, kCloseHeight);
    close_->setPosition(kCardWidth - kCloseWidth - 16, kCardHeight - kCloseHeight - 16);
    card_->addChild(close_);

    const engine::Color4B white(255, 255, 255, 255);
    const engine::Color4B grey(180, 186, 200, 255);
    bool fontOk = true;
    if (auto* title = makeText("SIMULATED VIDEO", fontFile, 40, white)) {
        title->setPosition(kCardWidth / 2, kCardHeight - 150);
        card_->addChild(title);
    } else {
        fontOk = false;
    }
    if (auto* note = makeText(
            std::string("No real advertisement: ") + DesktopAds::standInName() + " (\"" + placement + "\")",
            fontFile, 20, grey)) {
        note->setPosition(kCardWidth / 2, kCardHeight - 200);
        card_->addChild(note);
    }
    if (auto* closeText = makeText("Close", fontFile, 28, white)) {
        closeText->setPosition(kCloseWidth / 2, kCloseHeight / 2);
        close_->addChild(closeText);
    }
    countdown_ = makeText("", fontFile, 32, engine::Color4B(255, 220, 90, 255));
    if (countdown_) {
        countdown_->setPosition(kCardWidth / 2, 80);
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
