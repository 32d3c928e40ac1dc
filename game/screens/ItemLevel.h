#pragma once
// ItemLevel: one level row of an open level block in the chapter list — the row background, "Level N"
// and, by state: finished (a finished mark and a restart button), playable (a start button) or locked
// (the label only). Both buttons start the row's level.

#include <string>

#include "engine/ui/Layout.h"

class GMButtonFrame;
class GMImageViewFrame;

class ItemLevel : public engine::ui::Layout {
  public:
    ENGINE_CREATE_FUNC(ItemLevel)
    std::string getTypeName() const override { return "ItemLevel"; }

    /// Makes the background with the locked look ("anse.png") and sizes the row to it.
    bool init() override;

    virtual int getChapter() const { return chapter; }
    virtual void setChapter(int value) { chapter = value; }

    /// Stores the level number (1-based) and adds its "Level N" label. Call once.
    void setLevel(int value);
    int getLevel() const { return level; }

    /// A level already won: lit background, the finished mark and a restart button.
    void setFinished();
    /// The newest unlocked level: lit background and a start button.
    void setPlaying();

    /// The row picture's frame name ("anse.png" locked, "ch_light.png" finished or playable).
    const std::string& getPictureFrame() const { return pictureFrame_; }
    /// The restart or start button, or nullptr on a locked row.
    GMButtonFrame* getButton() const { return button_; }

  protected:
    ItemLevel() = default;

  private:
    /// Switches the background to the lit look and adds the button that starts this level.
    void addStartButton(const char* normal, const char* pressed);
    void setPicture(const char* frame);

    int level = 0;
    GMImageViewFrame* picture = nullptr;
    int chapter = 0;
    std::string pictureFrame_;
    GMButtonFrame* button_ = nullptr;
};
