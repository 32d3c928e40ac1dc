#include "game/board/WordFindWiew.h"

#include <algorithm>
#include <cctype>

#include "game/core/GMConstants.h"
#include "game/ui/GMImageManager.h"

using namespace engine;

namespace {
constexpr float kLetterWidth = 45.0f;
constexpr float kBoxHeight = 70.0f;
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
            label_->setTextColor(Color4B(255, 246, 203, 255));
            addChild(label_, 2);
        }
    }
}

void WordFindWiew::showWordView(const std::string& text) {
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (background_)
        background_->setContentSize(Size(kLetterWidth * static_cast<float>(upper.size()), kBoxHeight));
    if (label_) label_->setString(upper);
}
