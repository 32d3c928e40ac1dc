#include "game/board/WordFindWiew.h"

#include <algorithm>
#include <cctype>

#include "game/core/GMConstants.h"
#include "game/ui/GMImageManager.h"

using namespace engine;

namespace {
constexpr float kLetterWidth = 45.0f;
constexpr float kBoxHeight = 70.0f;
constexpr float kCaptionSize = 28.0f;
constexpr float kCaptionMargin = 16.0f;  // between the letters and the caption, and after the caption
}  // namespace

bool WordFindWiew::init() {
    return Sprite::init();
}

void WordFindWiew::loadTextureBackground(const std::string& sheetKey, const std::string& name) {
    if (!background_) {
        if (!sheetKey.empty()) {
            background_ = Scale9Sprite::createWithSpriteFrame(
                GMImageManager::getInstance()->spriteFrame(sheetKey, name));
        } else {
            background_ = Scale9Sprite::create(name);
        }
        if (background_) addChild(background_, 1);
    } else if (!sheetKey.empty()) {
        if (SpriteFrame* frame = GMImageManager::getInstance()->spriteFrame(sheetKey, name)) {
            background_->setSpriteFrame(frame);
        }
    }
    if (!label_) {
        label_ = Label::createWithTTF("", kFontSFUMetaBold, 60, Size::ZERO, TextHAlignment::CENTER,
                                      TextVAlignment::TOP);
        if (label_) {
            label_->setTextColor(kLetterColor);
            addChild(label_, 2);
        }
    }
    if (!caption_) {
        caption_ = Label::createWithTTF(kOffBoardCaption, kFontSFUMetaBold, kCaptionSize, Size::ZERO,
                                        TextHAlignment::CENTER, TextVAlignment::TOP);
        if (caption_) {
            caption_->setTextColor(kOffBoardColor);
            caption_->setVisible(false);
            addChild(caption_, 2);
        }
    }
}

void WordFindWiew::showWordView(const std::string& text, bool onBoard) {
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    offBoard_ = !onBoard && !upper.empty();
    const float letters = kLetterWidth * static_cast<float>(upper.size());
    const float caption = offBoard_ && caption_ ? caption_->getContentSize().width + 2 * kCaptionMargin : 0;
    const float width = letters + caption;
    if (background_) background_->setContentSize(Size(width, kBoxHeight));
    if (label_) {
        label_->setString(upper);
        label_->setTextColor(offBoard_ ? kOffBoardColor : kLetterColor);
        label_->setPositionX(-width / 2 + letters / 2);
    }
    if (caption_) {
        caption_->setVisible(offBoard_);
        caption_->setPositionX(width / 2 - caption / 2);
    }
    applyFit();
}

void WordFindWiew::setFit(float scale, float maxWidth) {
    fitScale_ = scale;
    fitWidth_ = maxWidth;
    applyFit();
}

void WordFindWiew::applyFit() {
    float scale = fitScale_;
    // Letters are drawn wider than their box share for some glyphs: the label counts too.
    float width = background_ ? background_->getContentSize().width : 0;
    if (label_ && !offBoard_) width = std::max(width, label_->getContentSize().width);
    if (fitWidth_ > 0 && width * scale > fitWidth_) scale = fitWidth_ / width;
    setScale(scale);
}

Size WordFindWiew::getShownSize() const {
    const float width = background_ ? background_->getContentSize().width : 0;
    return Size(width * getScaleX(), kBoxHeight * getScaleY());
}
