#pragma once
// One answer row: a line of letter slots (WordFill) for one hidden word, centred on the screen width.
// Hints reveal its letters one at a time; finding the word reveals them all. The row also keeps the
// per-pass hint bookkeeping the game view uses to pick the next row for a hint.
//
// Ownership: created autoreleased and owned by the game view's list; `getLetterSlots()` holds
// non-owning pointers to the row's children.

#include <string>
#include <vector>

#include "engine/ui/Layout.h"
#include "game/board/WordFill.h"

class WordFills : public engine::ui::Layout {
  public:
    ENGINE_CREATE_FUNC(WordFills)

    bool init() override;
    /// The player has found the word.
    virtual bool getIsFounded() const { return isFounded_; }
    virtual void setIsFounded(bool on) { isFounded_ = on; }
    /// Number of letters of the word.
    virtual int getSizeWords() const { return sizeWords_; }
    virtual void setSizeWords(int n) { sizeWords_ = n; }
    /// The row received a hint letter in the current pass of hints.
    virtual bool getIsUseHint() const { return isUseHint_; }
    virtual void setIsUseHint(bool on) { isUseHint_ = on; }
    /// Hints have revealed the row's last letter; it takes no more hints.
    virtual bool getFinishHint() const { return finishHint_; }
    virtual void setFinishHint(bool on) { finishHint_ = on; }

    /// Builds one slot per letter: 70 × 70 boxes (55 × 55 from 10 letters on), 5 points apart, centred on
    /// the visible width. The row's content size is (step × length, slot height).
    void setWords(const std::string& word, bool centre);
    /// The word, lower case.
    std::string getWords() const { return word_; }
    /// Marks the word found: every slot shows its letter at full opacity; the row becomes visible.
    void showWordFills();
    /// Reveals the first hidden letter, dimmed (opacity 180); nothing when every letter is shown.
    void showHintLetter();
    /// Takes the found word back (an undo): the row is no longer found; the letters hints had shown stay
    /// shown, dimmed, and the others are empty boxes again. The hint bookkeeping is kept.
    void hideWordFills();

    const std::vector<WordFill*>& getLetterSlots() const { return letterSlots_; }

  private:
    std::string word_;
    int sizeWords_ = 0;
    bool isFounded_ = false;
    bool isUseHint_ = false;
    bool finishHint_ = false;
    size_t hintLetters_ = 0;              // slots revealed by hints, from the first
    std::vector<WordFill*> letterSlots_;  // children
};
