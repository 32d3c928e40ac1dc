#pragma once
// ItemChaper: one chapter row of the chapter list — the row picture and "Chapter N". The picture shows
// the chapter's state, computed from the stored "level" L when the number is set: cleared (every level
// of it is below L), open (it holds level L) or locked. The state is not refreshed afterwards.
//
// The row's content size is its picture's (605 × 147 with the generated artwork).

#include <string>

#include "engine/ui/Layout.h"

class GMImageViewFrame;

class ItemChaper : public engine::ui::Layout {
  public:
    ENGINE_CREATE_FUNC(ItemChaper)
    std::string getTypeName() const override { return "ItemChaper"; }

    /// Makes the picture with the locked look and sizes the row to it.
    bool init() override;

    /// Sets the chapter number (1-based), chooses its state picture from the stored "level" and adds
    /// the "Chapter N" label. Call once.
    void setChapter(int chapter);
    int getChapter() const { return chapter; }

    /// The row picture's frame name ("guanqia_clear.png", "guanqia.png" or "guanqia_lock.png").
    const std::string& getPictureFrame() const { return pictureFrame_; }

  protected:
    ItemChaper() = default;

  private:
    int chapter = 0;
    GMImageViewFrame* picture = nullptr;
    std::string pictureFrame_;
};
