#pragma once
// Shared pieces of the widget tests: a harness-run scene and a recorder of widget events.

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "engine/ui/Widget.h"

namespace uitest {

using engine::ui::Widget;
using Type = Widget::TouchEventType;

/// Records a widget's touch events and clicks as a compact string: "B" began, "M" moved, "E" ended,
/// "C" canceled, "K" click.
struct Recorder {
    std::string log;
    void attach(Widget* w) {
        w->addTouchEventListener([this](engine::Ref*, Type t) {
            log += t == Type::BEGAN ? "B" : t == Type::MOVED ? "M" : t == Type::ENDED ? "E" : "C";
        });
        w->addClickEventListener([this](engine::Ref*) { log += "K"; });
    }
    /// The log without the moves, which depend on how many frames a drag takes.
    std::string withoutMoves() const {
        std::string s;
        for (char c : log)
            if (c != 'M') s += c;
        return s;
    }
};

/// A touch-enabled plain widget of `size`, anchored at its bottom-left corner at `pos`.
inline Widget* makeTarget(engine::Size size, engine::Vec2 pos) {
    Widget* w = Widget::create();
    w->setTouchEnabled(true);
    w->setAnchorPoint(engine::Vec2::ZERO);
    w->setContentSize(size);
    w->setPosition(pos);
    return w;
}

/// A harness with a running empty scene.
struct Stage {
    engine::testing::Harness h;
    engine::Scene* scene = nullptr;
    Stage() {
        scene = engine::Scene::create();
        h.runWithScene(scene);
        h.step();
    }
};

}  // namespace uitest
