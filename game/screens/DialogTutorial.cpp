/*
 * Builds a panel centred on the node's own origin, with a touch blocker, a close button, a title
 * bar, a horizontal page view and a row of dots. init() assembles it once; closing or the back key
 * only hides the node, so page and dots keep their state. Page turns come back through
 * pageViewEvent, which finds dots by tag and uses currentPage to know which one to darken.
 */
#include "game/screens/DialogTutorial.h"

#include <cstdio>

#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/screens/DialogBackdrop.h"
#include "game/screens/DialogFrame.h"
#include "game/screens/ItemViewTutorial.h"
#include "game/ui/BackKeyHandler.h"
#include "game/ui/GMButtonFrame.h"

using namespace engine;

namespace {

constexpr float kPanelWidth = 600, kPanelHeight = 850;
constexpr float kViewWidth = 540, kViewHeight = 700;

// `format` must hold exactly one %d; a result longer than 63 characters is cut.
std::string numbered(const char* format, int n) {
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

}  // namespace

DialogTutorial::~DialogTutorial() = default;

bool DialogTutorial::init() {
    if (!Layout::init()) return false;
    GMCommon* common = GMCommon::getInstance();

    // Invisible: keeps touches on the panel from reaching the settings dialog underneath.
    if (DialogBackdrop* blocker = DialogBackdrop::create(0, kPanelWidth, kPanelHeight)) {
        blocker->setPosition(Vec2(-kPanelWidth / 2, -kPanelHeight / 2));
        addChild(blocker);
    }
    closeButton_ = DialogFrame::addPanelWithClose(this, Size(kPanelWidth, kPanelHeight), 0.25f, -1);
    if (closeButton_) {
        closeButton_->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
            if (type == ui::Widget::TouchEventType::ENDED) setVisible(false);
        });
    }
    if (Scale9Sprite* titleBar = Scale9Sprite::create("top_dialog.png")) {
        titleBar->setContentSize(Size(507, 63));
        titleBar->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Before scaling, the centre lies 15.75 below the panel's top edge, at 409.25, so a
        // quarter of the 63-high bar sticks out above the panel.
        titleBar->setPosition(Vec2(0, kPanelHeight / 2 - 63 * 0.25f));
        if (Label* title = Label::createWithBMFont(kFontBitmap_Helvetica, "How to play")) {
            title->setPosition(Vec2(507 / 2.0f, 63 / 2.0f));
            titleBar->addChild(title);
        }
        addChild(titleBar);
        common->autoScaleNode(titleBar);
    }

    pageView_ = ui::PageView::create();
    if (!pageView_) return false;
    pageView_->setDirection(ui::ScrollView::Direction::HORIZONTAL);
    pageView_->setContentSize(Size(kViewWidth, kViewHeight));
    pageView_->addEventListener(
        [this](Ref* sender, ui::PageView::EventType type) { pageViewEvent(sender, type); });
    addChild(pageView_);
    pageView_->setPosition(Vec2(-kViewWidth / 2, -kViewHeight / 2));

    for (int n = 1; n <= kPageCount; ++n) {
        ItemViewTutorial* page = ItemViewTutorial::create();
        if (!page) continue;  // fewer pages; the dots stay
        page->setContentImg(numbered("tu%d.png", n));
        page->setTitle(common->getStringTutorialforKey(numbered("tutorial_title_%d", n)));
        page->setContentText(common->getStringTutorialforKey(numbered("tutorial_content_%d", n)));
        pageView_->addPage(page);
    }

    for (int i = 0; i < kPageCount; ++i) {
        Sprite* dot = Sprite::create(kDotDark);
        if (!dot) continue;
        addChild(dot);
        if (i == 0) dot->setTexture(kDotLit);
        common->autoScaleNode(dot);
        // The tag is the zero-based page index setDot searches by, while picture and text names
        // count from 1: dot 0 belongs to tu1.png.
        dot->setTag(i);
        const float w = dot->getContentSize().width;
        // For a dot 20 wide, the first sits at x = -80 and the eighth at 60, all at y = -365.
        dot->setPosition(Vec2(static_cast<float>(i + 1) * w - 100, 60 - kPanelHeight * 0.5f));
    }
    currentPage = 0;
    BackKeyHandler::attachClose(this, [this] { setVisible(false); });
    return true;
}

void DialogTutorial::pageViewEvent(Ref*, ui::PageView::EventType type) {
    if (type != ui::PageView::EventType::TURNING || !pageView_) return;
    const int page = static_cast<int>(pageView_->getCurrentPageIndex());
    // Darkening comes first, so a turn that ends on the same page still leaves its dot lit.
    setDot(currentPage, kDotDark);
    setDot(page, kDotLit);
    currentPage = page;
}

void DialogTutorial::setDot(int index, const char* file) {
    // A dot that failed to load has no tagged child; the cast then gives null and the turn goes on
    // without it.
    if (auto* dot = dynamic_cast<Sprite*>(getChildByTag(index)))
        dot->setTexture(file);  // through the texture cache
}
