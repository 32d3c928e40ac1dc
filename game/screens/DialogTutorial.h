#pragma once
// DialogTutorial: the how-to-play dialog — eight pages swiped sideways in a page view, each with a
// picture, a title and a text from "tutorial.xml", and a row of eight dots (tags 0 to 7) of which the
// current page's is lit ("page.png"; the others "page1.png"). Drawn around its own origin, which lies
// at the settings dialog's origin; the settings dialog makes it once (tag 1119) and shows it again.
// Closing only hides it, so it reopens on the page it was left on. Touches on its panel do not reach
// the settings dialog below.

#include <string>

#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"

class GMButtonFrame;

class DialogTutorial : public engine::ui::Layout {
  public:
    static constexpr int kPageCount = 8;
    static constexpr const char* kDotLit = "page.png";
    static constexpr const char* kDotDark = "page1.png";

    ENGINE_CREATE_FUNC(DialogTutorial)
    ~DialogTutorial() override;
    bool init() override;
    std::string getTypeName() const override { return "DialogTutorial"; }

    /// Page-turn listener of the page view: moves the lit dot to the page now shown.
    void pageViewEvent(engine::Ref* sender, engine::ui::PageView::EventType type);

    int getCurrentPage() const { return currentPage; }
    engine::ui::PageView* getPageView() const { return pageView_; }
    GMButtonFrame* getCloseButton() const { return closeButton_; }

  protected:
    DialogTutorial() = default;

  private:
    void setDot(int index, const char* file);

    int currentPage = 0;
    engine::ui::PageView* pageView_ = nullptr;
    GMButtonFrame* closeButton_ = nullptr;
};
