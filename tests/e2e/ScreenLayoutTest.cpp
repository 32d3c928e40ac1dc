// The layout of every screen, read from its node tree the way the renderer draws it. On each screen of
// the table, every label a player can see must
//  - lie inside the screen (and every button too),
//  - lie inside its panel: the nearest ancestor that shows a picture (a tip's pill, a button, a card),
//  - overlap no other label and no button but its own (a passing tip or reward may lie over buttons),
//  - never be lifted over a dialog's or an outcome's veil by its draw order alone.
// A label under a veil or a tip drawn after it counts as covered; a label clipped away by a list or page view
// is not seen at all (one partly clipped is checked by its seen part).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/UserData.h"
#include "game/modes/ControlLayerOnline.h"
#include "game/screens/DialogTutorial.h"
#include "game/screens/GoldOffer.h"
#include "plugins/ads/SimulatedVideoCard.h"
#include "tests/e2e/FlowWorld.h"

namespace {

using engine::Node;
using engine::Rect;

constexpr float kSlack = 1;  // design points a box may pass an edge by (rounding of glyph boxes)
constexpr float kScreenW = 720, kScreenH = 1280;

Rect worldBox(const Node* n) {
    const engine::Size s = n->getContentSize();
    return n->getNodeToWorldTransform().apply(Rect(0, 0, s.width, s.height));
}

bool inside(const Rect& inner, const Rect& outer) {
    return inner.getMinX() >= outer.getMinX() - kSlack && inner.getMaxX() <= outer.getMaxX() + kSlack &&
           inner.getMinY() >= outer.getMinY() - kSlack && inner.getMaxY() <= outer.getMaxY() + kSlack;
}

bool overlap(const Rect& a, const Rect& b) {
    return std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX()) > kSlack &&
           std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY()) > kSlack;
}

Rect intersection(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.getMinX(), b.getMinX()), y0 = std::max(a.getMinY(), b.getMinY());
    const float x1 = std::min(a.getMaxX(), b.getMaxX()), y1 = std::min(a.getMaxY(), b.getMaxY());
    return Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}

bool isAncestor(const Node* a, const Node* n) {
    for (; n; n = n->getParent())
        if (n == a) return true;
    return false;
}

std::string describe(const Node* n, const Rect& box) {
    std::string what = n->getDumpText().empty() ? n->getTypeName() + " " + n->getDumpImage()
                                                : "\"" + n->getDumpText() + "\"";
    char at[96];
    std::snprintf(at, sizeof at, " [%.0f…%.0f × %.0f…%.0f]", box.getMinX(), box.getMaxX(), box.getMinY(),
                  box.getMaxY());
    return what + at;
}

/// One drawn node: its box as seen (clipped), its place in the tree walk and in the draw order.
struct Drawn {
    const Node* node;
    Rect box;
    size_t visit;
    size_t draw = 0;
};

/// The shown nodes in tree order (local z, then arrival), with each clipping list's rectangle applied.
void walk(const Node* n, const Rect& clip, std::vector<Drawn>& out) {
    if (!n->isVisible()) return;
    Rect childClip = clip;
    if (auto* layout = dynamic_cast<const engine::ui::Layout*>(n); layout && layout->isClippingEnabled())
        childClip = intersection(clip, worldBox(n));
    std::vector<const Node*> kids(n->getChildren().begin(), n->getChildren().end());
    std::stable_sort(kids.begin(), kids.end(), [](const Node* a, const Node* b) {
        if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
        return a->getOrderOfArrival() < b->getOrderOfArrival();
    });
    size_t k = 0;
    for (; k < kids.size() && kids[k]->getLocalZOrder() < 0; ++k) walk(kids[k], childClip, out);
    out.push_back({n, intersection(worldBox(n), clip), out.size()});
    for (; k < kids.size(); ++k) walk(kids[k], childClip, out);
}

bool isLabel(const Node* n) {
    if (!dynamic_cast<const engine::Label*>(n) || n->getDisplayedOpacity() == 0) return false;
    const std::string& t = n->getDumpText();
    return t.find_first_not_of(" \t\n") != std::string::npos;
}

/// What hides the labels drawn before it: a dark layer (a dialog's backdrop, an outcome, the video
/// cover), a dialog's modal area of any opacity (it lies on an opaque panel), or a tip's pill.
bool isVeil(const Node* n) {
    return (dynamic_cast<const engine::LayerColor*>(n) && n->getDisplayedOpacity() >= 100) ||
           n->getTypeName() == "DialogBackdrop" || n->getName() == GMCommon::kTipName;
}

/// Whether `n` belongs to a passing overlay (a tip, a reward rising), which may lie over buttons.
bool inOverlay(const Node* n) {
    for (; n; n = n->getParent())
        if (n->getName() == GMCommon::kTipName || n->getName() == GoldOffer::kRewardName) return true;
    return false;
}

/// The nearest ancestor that shows a picture.
const Node* panelOf(const Node* label) {
    for (const Node* p = label->getParent(); p; p = p->getParent()) {
        const engine::Size s = p->getContentSize();
        if (!p->getDumpImage().empty() && s.width > 0 && s.height > 0) return p;
    }
    return nullptr;
}

/// Every layout fault on the running screen, one line each.
std::vector<std::string> layoutFaults() {
    std::vector<std::string> faults;
    const Node* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return {"no running scene"};
    std::vector<Drawn> drawn;
    walk(scene, Rect(-1e6f, -1e6f, 2e6f, 2e6f), drawn);
    // The renderer's order: global z first, then the tree walk.
    std::vector<size_t> order(drawn.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return drawn[a].node->getGlobalZOrder() < drawn[b].node->getGlobalZOrder();
    });
    for (size_t i = 0; i < order.size(); ++i) drawn[order[i]].draw = i;

    const Rect screen(0, 0, kScreenW, kScreenH);
    std::vector<const Drawn*> labels, buttons, veils;
    for (const Drawn& d : drawn) {
        // A label clipped away entirely by its list is not seen.
        if (isLabel(d.node) && d.box.size.width > 0 && d.box.size.height > 0) labels.push_back(&d);
        if (dynamic_cast<const engine::ui::Button*>(d.node)) buttons.push_back(&d);
        if (isVeil(d.node)) veils.push_back(&d);
    }
    for (const Drawn* b : buttons)
        if (!inside(b->box, screen)) faults.push_back("button off the screen: " + describe(b->node, b->box));

    std::vector<const Drawn*> seen;
    for (const Drawn* l : labels) {
        bool covered = false;
        for (const Drawn* v : veils) {
            if (!overlap(l->box, v->box) || isAncestor(v->node, l->node)) continue;
            if (v->draw > l->draw) {
                covered = true;
            } else if (v->visit > l->visit) {
                faults.push_back("drawn over the veil of " + v->node->getParent()->getTypeName() +
                                 " by its global z-order: " + describe(l->node, l->box));
            }
        }
        if (!covered) seen.push_back(l);
    }
    for (size_t i = 0; i < seen.size(); ++i) {
        const Drawn* l = seen[i];
        if (!inside(l->box, screen)) faults.push_back("label off the screen: " + describe(l->node, l->box));
        if (const Node* panel = panelOf(l->node); panel && !inside(l->box, worldBox(panel)))
            faults.push_back("label outside its panel " + describe(panel, worldBox(panel)) + ": " +
                             describe(l->node, l->box));
        for (size_t j = i + 1; j < seen.size(); ++j) {
            if (overlap(l->box, seen[j]->box))
                faults.push_back("labels overlap: " + describe(l->node, l->box) + " and " +
                                 describe(seen[j]->node, seen[j]->box));
        }
        for (const Drawn* b : buttons) {
            if (isAncestor(b->node, l->node) || !overlap(l->box, b->box) || inOverlay(l->node)) continue;
            bool hidden = false;  // a button under a veil drawn after it does not count
            for (const Drawn* v : veils)
                hidden |= v->draw > b->draw && !isAncestor(v->node, b->node) && overlap(v->box, b->box);
            if (!hidden)
                faults.push_back("label over a button " + describe(b->node, b->box) + ": " +
                                 describe(l->node, l->box));
        }
    }
    return faults;
}

class ScreenLayoutTest : public e2e::FlowWorld {
  public:
    // The table's steps drive the game through these.
    using FlowWorld::ads;
    using FlowWorld::advance;
    using FlowWorld::driver;
    using FlowWorld::imageIn;
    using FlowWorld::runningScene;
    using FlowWorld::solveBoard;
    using FlowWorld::tapImage;
    using FlowWorld::tapText;
    using FlowWorld::waitFor;

    static UserData* user() { return UserData::getInstance(); }
    static GMCommon* common() { return GMCommon::getInstance(); }
    static ControlLayerOnline* matchBar() {
        engine::Node* s = runningScene();
        return s ? dynamic_cast<ControlLayerOnline*>(s->getChildByTag(kTagControlOnline)) : nullptr;
    }

    void chapterLevel(int level) {
        user()->setLevel(level);
        common()->goToGameOffLine(level);
        advance(0.5f);
    }
    void startMatch() {
        ASSERT_TRUE(tapImage("multplayer.png"));
        advance(1.2f);  // the opponent roll settles
        ASSERT_TRUE(tapText("Play -20"));
        ASSERT_TRUE(waitFor([] { return matchBar() != nullptr; }, 2));
        advance(0.2f);
    }
    void openTutorialPage(int page) {
        ASSERT_TRUE(tapImage("settings.png"));
        ASSERT_TRUE(tapImage("arrow.png"));
        auto* tutorial = dynamic_cast<DialogTutorial*>(findType("DialogTutorial"));
        ASSERT_NE(tutorial, nullptr);
        tutorial->getPageView()->setCurrentPageIndex(page);
        advance(0.2f);
    }
    /// Calendar → Play → every word: the challenge outcome.
    void winTodaysChallenge() {
        ASSERT_TRUE(tapImage("challenge.png"));
        ASSERT_TRUE(tapText("Play"));
        ASSERT_TRUE(solveBoard());
        advance(1);
    }
    void finishTodayBut(int left) {
        user()->setLevelChallenge(kYear, kMonth, kDay, UserData::kChallengesPerDay + 1 - left);
    }
};

struct ScreenCase {
    const char* name;
    std::function<void(ScreenLayoutTest&)> reach;  // from the home screen
};

std::vector<ScreenCase> screenCases() {
    using T = ScreenLayoutTest;
    std::vector<ScreenCase> cases = {
        {"Home", [](T&) {}},
        {"HomeSettings", [](T& t) { ASSERT_TRUE(t.tapImage("settings.png")); }},
        {"BoardSmall", [](T& t) { ASSERT_TRUE(t.tapImage("playnow.png")); }},
        {"BoardThreeRows", [](T& t) { t.chapterLevel(6); }},
        {"Board8x8", [](T& t) { t.chapterLevel(1759); }},
        {"Swipe",
         [](T& t) {
             t.chapterLevel(1759);
             t.driver().touchDown({100, 1000});
             t.advance(0.1f);
             for (float x = 100; x <= 620; x += 40) {
                 t.driver().touchMove({x, 1000});
                 t.advance(1 / 60.f);
             }
         }},
        {"Pause",
         [](T& t) {
             ASSERT_TRUE(t.tapImage("playnow.png"));
             ASSERT_TRUE(t.tapImage("pause.png"));
         }},
        {"SettingsFromPause",
         [](T& t) {
             ASSERT_TRUE(t.tapImage("playnow.png"));
             ASSERT_TRUE(t.tapImage("pause.png"));
             ASSERT_TRUE(t.tapImage("st_1.png"));
         }},
        {"HintWithoutGold",
         [](T& t) {
             t.user()->setGold(119);
             ASSERT_TRUE(t.tapImage("playnow.png"));
             ASSERT_TRUE(t.tapImage("hint.png", nullptr, 0.2f));
         }},
        {"OutcomeChapter",
         [](T& t) {
             ASSERT_TRUE(t.tapImage("playnow.png"));
             ASSERT_TRUE(t.solveBoard());
             t.advance(1);
         }},
        {"OutcomeChallenge", [](T& t) { ASSERT_NO_FATAL_FAILURE(t.winTodaysChallenge()); }},
        {"OutcomeChallengeDayFinished",
         [](T& t) {
             t.finishTodayBut(1);
             ASSERT_NO_FATAL_FAILURE(t.winTodaysChallenge());
         }},
        {"MatchScreen",
         [](T& t) {
             ASSERT_TRUE(t.tapImage("multplayer.png"));
             t.advance(1.2f);
         }},
        {"MatchScreenWithoutGold",
         [](T& t) {
             t.user()->setGold(19);
             ASSERT_TRUE(t.tapImage("multplayer.png"));
             t.advance(1.2f);
             ASSERT_TRUE(t.tapText("Play -20", nullptr, 0.2f));
         }},
        {"MatchGame", [](T& t) { ASSERT_NO_FATAL_FAILURE(t.startMatch()); }},
        {"MatchConfirm",
         [](T& t) {
             ASSERT_NO_FATAL_FAILURE(t.startMatch());
             ASSERT_TRUE(t.tapImage("back.png"));
         }},
        {"OutcomeMatchWon",
         [](T& t) {
             ASSERT_NO_FATAL_FAILURE(t.startMatch());
             ASSERT_TRUE(t.solveBoard());
             t.advance(1);
         }},
        {"OutcomeMatchLost",
         [](T& t) {
             ASSERT_NO_FATAL_FAILURE(t.startMatch());
             ASSERT_TRUE(
                 t.waitFor([] { return T::matchBar()->getOutcome() != ControlLayerOnline::Outcome::NONE; },
                           30 + 90.0f * 12));
             t.advance(1);
         }},
        {"ChapterList",
         [](T& t) {
             t.user()->setLevel(3);
             ASSERT_TRUE(t.tapImage("level.png"));
             ASSERT_TRUE(t.tapText("Chapter 1"));
         }},
        {"Calendar", [](T& t) { ASSERT_TRUE(t.tapImage("challenge.png")); }},
        {"CalendarSeptember",
         [](T& t) {
             ASSERT_TRUE(t.tapImage("challenge.png"));
             for (int i = 0; i < 4; ++i) t.driver().tap({350, 1120}), t.advance(0.2f);
         }},
        {"CalendarDayFinished",
         [](T& t) {
             t.finishTodayBut(0);
             ASSERT_TRUE(t.tapImage("challenge.png"));
             ASSERT_TRUE(t.tapText("Play", nullptr, 0.2f));
         }},
        {"CalendarPastDayOfAFinishedDay",
         [](T& t) {
             t.finishTodayBut(0);
             ASSERT_TRUE(t.tapImage("challenge.png"));
             ASSERT_TRUE(t.tapText("3", t.imageIn(t.runningScene(), "Ddaily.png"), 0.2f));
             ASSERT_TRUE(t.tapText("Play", nullptr, 0.2f));
         }},
        {"CalendarDayToCome",
         [](T& t) {
             ASSERT_TRUE(t.tapImage("challenge.png"));
             ASSERT_TRUE(t.tapText("28", nullptr, 0.2f));
         }},
        {"VideoCard",
         [](T& t) {
             auto* card = plugins::SimulatedVideoCard::create(nullptr, "rewarded", 5, kFontAmerican);
             ASSERT_NE(card, nullptr);
             t.runningScene()->addChild(card, 1000);
             t.advance(0.5f);
         }},
        {"VideoReward",
         [](T& t) {
             ASSERT_TRUE(t.tapImage("video.png"));
             t.ads->triggerReward("rewarded", 50);
             t.ads->triggerDismiss("rewarded");
             t.advance(0.3f);
         }},
    };
    for (int page = 0; page < DialogTutorial::kPageCount; ++page) {
        static const char* const names[] = {"Tutorial1", "Tutorial2", "Tutorial3", "Tutorial4",
                                            "Tutorial5", "Tutorial6", "Tutorial7", "Tutorial8"};
        cases.push_back({names[page], [page](T& t) { ASSERT_NO_FATAL_FAILURE(t.openTutorialPage(page)); }});
    }
    return cases;
}

class ScreenLayout : public ScreenLayoutTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenLayout, EveryLabelFitsItsPanelAndTheScreenAndOverlapsNoOther) {
    ASSERT_NO_FATAL_FAILURE(GetParam().reach(*this));
    std::string report;
    for (const std::string& fault : layoutFaults()) report += "\n  " + fault;
    EXPECT_TRUE(report.empty()) << "on " << screen() << ":" << report;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenLayout, ::testing::ValuesIn(screenCases()),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

}  // namespace
