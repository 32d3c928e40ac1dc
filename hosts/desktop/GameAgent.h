#pragma once
// GameAgent: what the headless host knows about the running game — the board in play (for `solve`, the
// autoplay and the monkey's invariants) and where the buttons a player would press are.

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "hosts/desktop/ScriptRunner.h"

namespace engine {
class Node;
}
class GameView;

namespace glyphmaze::host {

class HeadlessDriver;

class GameAgent : public BoardAgent {
  public:
    /// The game view of the running scene (tag 1110), or nullptr (no game, or a transition running).
    static GameView* currentGameView();

    bool boardBusy() override;
    std::vector<engine::Vec2> nextSwipe() override;
    bool shownPicture(const std::string& image, engine::Vec2& centre) override;

    /// The first node, in visit order from the running scene, that is shown (it and all its ancestors
    /// visible) and satisfies `pred`; nullptr when none.
    static engine::Node* findShown(const std::function<bool(const engine::Node*)>& pred);
    /// The centre of a node's world bounding box, in design points.
    static engine::Vec2 worldCentre(const engine::Node* node);
    /// The running scene's type; for a plain scene holding one screen layer (chapter list, calendar,
    /// match screen), that layer's type. "" without a scene.
    static std::string shownScreen();
    /// The first chapter level (1-based) whose grid has `letters` letters, or 0.
    static int firstChapterLevelWith(size_t letters);
    /// A shown node whose dump text is `text` / whose dump image ends with `image`.
    static engine::Node* findByText(const std::string& text);
    static engine::Node* findByImage(const std::string& image);
};

/// Plays `levels` levels from wherever the game stands: taps the home screen's Play now, swipes every
/// word of each board along a solving path, and taps on through each outcome screen. Returns the number
/// of levels won (fewer when the game ends or gets stuck; a stuck board is logged).
int autoplay(HeadlessDriver& driver, int levels);

}  // namespace glyphmaze::host
