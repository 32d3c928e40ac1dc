/*
 * Lays out an answer word as a row of letter slots and switches them between hidden, hinted and
 * found. Hints reveal slots from the left and are counted, so that taking a found word back can
 * hide the other letters and leave the hinted ones dimmed.
 */
#include "game/board/WordFills.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/director/Director.h"
#include "engine/render/TextureCache.h"

using namespace engine;

namespace {
constexpr int kLongWord = 10;  // from this length on the slots are small
constexpr float kGap = 5.0f;
constexpr uint8_t kHintOpacity = 180;
}  // namespace

bool WordFills::init() {
    if (!ui::Layout::init()) return false;
    isFounded_ = false;
    finishHint_ = false;
    isUseHint_ = false;
    // Loaded with the rows, so the frame a word is found in does not read and decode it.
    Director::getInstance()->getTextureCache()->addImage(WordFill::kStarPicture);
    return true;
}

void WordFills::setWords(const std::string& word, bool centre) {
    for (WordFill* slot : letterSlots_) slot->removeFromParent();
    letterSlots_.clear();
    word_ = word;
    std::transform(word_.begin(), word_.end(), word_.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    setSizeWords(static_cast<int>(word_.size()));
    const float width = Director::getInstance()->getWinSize().width;
    const float n = static_cast<float>(word_.size());
    float step = WordFill::kSlotSize + kGap;
    float h = WordFill::kSlotSize;
    for (size_t i = 0; i < word_.size(); ++i) {
        WordFill* slot = WordFill::create();
        if (!slot) continue;
        char letter[2] = {word_[i], 0};
        slot->setWord(letter);
        if (word_.size() >= kLongWord)
            slot->setContentSize(Size(WordFill::kSmallSlotSize, WordFill::kSmallSlotSize));
        step = slot->getContentSize().width + kGap;
        h = slot->getContentSize().height;
        // Each slot is centred in its step. Five letters on a width of 720: step 75, left (720 -
        // 375) / 2 = 172.5, first centre at x 210. Ten letters use small slots and a step of 60.
        float left = centre ? (width - step * n) * 0.5f : 0.0f;
        slot->setPosition(Vec2(left + static_cast<float>(i) * step + step * 0.5f, h * 0.5f));
        addChild(slot);
        letterSlots_.push_back(slot);
    }
    setContentSize(Size(step * n, h));
}

void WordFills::showWordFills() {
    for (WordFill* slot : letterSlots_) {
        slot->showWordTexture();
        // Follows the reveal, which creates the pictures the opacity acts on; 255 also undoes the
        // dimming of hinted letters.
        slot->setOpacity(255);
        slot->setIsFounded(true);
    }
    setIsFounded(true);
    setVisible(true);
}

void WordFills::showHintLetter() {
    auto it = std::find_if(letterSlots_.begin(), letterSlots_.end(),
                           [](WordFill* slot) { return !slot->getIsFounded(); });
    if (it == letterSlots_.end()) return;
    (*it)->showWordTexture();
    (*it)->setOpacity(kHintOpacity);
    (*it)->setIsFounded(true);
    // Index of the slot plus one: with slots 0 and 1 already shown, slot 2 is revealed and the
    // count becomes 3.
    hintLetters_ = static_cast<size_t>(it - letterSlots_.begin()) + 1;
    setIsUseHint(true);
    if (it + 1 == letterSlots_.end()) setFinishHint(true);
}

void WordFills::hideWordFills() {
    for (size_t i = 0; i < letterSlots_.size(); ++i) {
        WordFill* slot = letterSlots_[i];
        // With 2 hinted letters in a word of 5, slots 0 and 1 stay shown but dimmed and slots 2 to
        // 4 are hidden, so the next hint reveals slot 2.
        if (i < hintLetters_) {
            slot->setOpacity(kHintOpacity);
            slot->setIsFounded(true);
        } else {
            slot->hideWordTexture();
        }
    }
    setIsFounded(false);
}
