#pragma once
// ChapterView: the chapter list. Chapters are rows of a vertical list, appended in batches of 30 when
// the player reaches the bottom; tapping a chapter row opens the block of its five levels directly
// beneath it (tag kTagOpenLevelBlock), tapping it again closes the block, and tapping another chapter
// moves the block there. Finished levels can be replayed and the newest one played; locked levels have
// no button. Every state comes from the stored "level" L when the rows are built.
//
// The layer is the only child of a plain scene (the home screen's Levels button and the pause dialog's
// chapter button open it). Its home button returns to a new HomeScene, its back button starts level L.
//
// Item indices: chapter c's row is at index c − 1 while no block is open above it; an open block under
// chapter c is item c, which shifts every later row by one.

#include <string>

#include "engine/scene/Layer.h"
#include "engine/ui/ListView.h"

class ItemChaper;

class ChapterView : public engine::Layer {
  public:
    /// Chapters appended per batch.
    static constexpr int kChaptersPerBatch = 30;
    /// Levels per chapter.
    static constexpr int kLevelsPerChapter = 5;

    ENGINE_CREATE_FUNC(ChapterView)
    std::string getTypeName() const override { return "ChapterView"; }

    /// Builds the screen and the first 30 chapters; false when the layer fails to initialise.
    bool init() override;
    /// Appends `count` chapter rows numbered from firstChapterIndex + 1, then shows the first of them
    /// in the middle of the list (below an open block, when one sits above it).
    void initChapters(int count);
    /// Opens the level block of `chapter` (1-based) beneath its row, closing any other block first.
    void insertLayoutLevel(int chapter);
    /// Removes the open level block, if any (expandedChapter is the caller's business).
    void removeLevelLayout();
    /// The list's selection handler: a released tap on a chapter row opens or closes its block.
    void selectedItemEvent(engine::Ref* sender, engine::ui::ListView::EventType type);
    /// The list's scroll handler: reaching the bottom appends the next 30 chapters.
    void selectedItemEventScrollView(engine::Ref* sender, engine::ui::ScrollView::EventType type);

    int getExpandedChapter() const { return expandedChapter; }
    int getFirstChapterIndex() const { return firstChapterIndex; }
    engine::ui::ListView* getListView() const { return listView; }
    /// The open level block, or nullptr.
    engine::ui::Layout* getLevelLayout() const;

  protected:
    ChapterView() = default;

  private:
    int expandedChapter = -1;
    engine::ui::Layout* levelLayout = nullptr;
    int firstChapterIndex = 0;
    bool loadingMore = false;
    engine::ui::ListView* listView = nullptr;
};
