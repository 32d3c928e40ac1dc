#pragma once
// Helpers shared by the dialog, tutorial and match tests: where a node is on screen, and a tap on it
// through the real dispatcher.

#include <string>

#include "engine/base/Math.h"
#include "engine/scene/Node.h"
#include "engine/testing/Harness.h"
#include "engine/testing/RecordingAudioBackend.h"

namespace dialogtest {

/// The world point at the middle of `node`'s content rectangle.
inline engine::Vec2 centerOf(const engine::Node* node) {
    const engine::Size s = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
}

/// A tap (down, then up a frame later) on the middle of `node`.
inline void tapOn(engine::testing::Harness& h, const engine::Node* node) {
    const engine::Vec2 p = centerOf(node);
    h.tap(p.x, p.y);
}

/// How many times the effect `name` was played.
inline int effectCount(const engine::RecordingAudioBackend* audio, const std::string& name) {
    int n = 0;
    for (const auto& r : audio->recordsOf(engine::RecordingAudioBackend::Op::PlayEffect)) n += r.name == name;
    return n;
}

inline bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

/// How many children of `parent` carry `tag`.
inline int childrenWithTag(const engine::Node* parent, int tag) {
    int n = 0;
    for (const engine::Node* c : parent->getChildren()) n += c->getTag() == tag;
    return n;
}

}  // namespace dialogtest
