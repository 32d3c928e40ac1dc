/*
 * Shows the letters being spelled in a box that grows with them, and warms up the font before they
 * are needed. loadTextureBackground builds the children, and showWordView then sizes the box,
 * places the letters and caption in it and ends in applyFit, which turns the stored limits into
 * the node's scale. Every child is checked for null before use, so a missing picture or font
 * leaves out only that part. drawLettersAhead is independent of any box and works only on the
 * font's glyphs.
 */
#include "game/board/WordFindWiew.h"

#include <algorithm>
#include <cctype>

#include "engine/text/FontFreeType.h"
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
    // Only the first successful creation adds a child. After that, an empty sheet key or an
    // unknown frame keeps the current picture.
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
        label_ = Label::createWithTTF("", kFontSFUMetaBold, kLetterSize, Size::ZERO, TextHAlignment::CENTER,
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
    // Empty text is never marked, so clearing the box also hides the caption.
    offBoard_ = !onBoard && !upper.empty();
    const float letters = kLetterWidth * static_cast<float>(upper.size());
    // The caption's share includes a margin on both sides. Three marked letters with a caption 200
    // wide give 135 + 232 = 367; the letters are then placed at x = -116 and the caption at 67.5,
    // each in the middle of its share.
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
    // The width has just changed, so the scale chosen for the previous text may no longer fit.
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
    // A width of 450 at scale 1 with a limit of 360 gives 0.8. A zero width never passes the test,
    // so the division cannot be by zero.
    if (fitWidth_ > 0 && width * scale > fitWidth_) scale = fitWidth_ / width;
    setScale(scale);
}

Size WordFindWiew::getShownSize() const {
    const float width = background_ ? background_->getContentSize().width : 0;
    return Size(width * getScaleX(), kBoxHeight * getScaleY());
}

void WordFindWiew::drawLettersAhead(Node* owner, const std::string& letters) {
    if (!owner) return;
    std::u32string capitals;
    for (unsigned char c : letters) {
        if (c >= 0x80 || !std::isalpha(c)) continue;  // letters beyond ASCII are left to the box
        const char32_t upper = static_cast<char32_t>(std::toupper(c));
        if (capitals.find(upper) == std::u32string::npos) capitals += upper;
    }
    FontFreeType* layout = FontFreeType::get(kFontSFUMetaBold, kLetterSize);
    if (!layout || capitals.empty()) return;
    // A label lays its text out with the font at its size and draws it from the font at frame pixels;
    // null here when that is the same font.
    FontFreeType* pictures = Label::pictureFont(layout, kFontSFUMetaBold, kLetterSize);
    if (pictures == layout) pictures = nullptr;
    // The lambda outlives this call, so it holds its own copy of the letters, and `next` keeps the
    // progress between steps.
    owner->scheduleIdle(
        [capitals, layout, pictures, next = size_t{0}]() mutable {
            // One letter measured or drawn a step; what is known already costs no step.
            for (; next < 2 * capitals.size(); ++next) {
                // Even indexes measure a letter and odd ones draw it: for "AB", 0 and 1 are A, 2
                // and 3 are B.
                const char32_t c = capitals[next / 2];
                const bool measure = next % 2 == 0;
                if (!pictures) {
                    if (!measure || layout->hasGlyph(c)) continue;
                    layout->glyph(c);
                } else if (measure) {
                    if (layout->hasMetrics(c)) continue;
                    layout->metrics(c);
                } else {
                    if (pictures->hasGlyph(c)) continue;
                    pictures->glyph(c);
                }
                // Returning skips the loop's own increment, so the finished index is passed here.
                return ++next < 2 * capitals.size();
            }
            return false;
        },
        "preview letters");
}
