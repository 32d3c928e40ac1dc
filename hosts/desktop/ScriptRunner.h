#pragma once
// Runs parsed script commands against the headless driver.

#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "hosts/desktop/Script.h"

namespace glyphmaze::host {

class HeadlessDriver;

/// What the runner needs to know about the board in play, for `solve` and the autoplay.
class BoardAgent {
  public:
    virtual ~BoardAgent() = default;
    /// Whether a board is in play and some of its tiles are still moving (dropping in, falling, flying).
    virtual bool boardBusy() = 0;
    /// The finger path (design points, one per tile centre) that spells the board's next unsolved word
    /// and keeps the rest solvable; empty when no board is in play or every word is found.
    virtual std::vector<engine::Vec2> nextSwipe() = 0;
    /// The centre (design points) of the first shown picture whose file name ends with `image`; false
    /// when none is shown.
    virtual bool shownPicture(const std::string& image, engine::Vec2& centre) = 0;
};

/// Swipes a word along `points` (tile centres). A word of one tile is tapped twice: a tap selects the
/// tile, a tap on the last selected tile checks the word.
void swipeWord(HeadlessDriver& driver, const std::vector<engine::Vec2>& points);

/// Presses and releases `key` in one frame.
void pressKey(HeadlessDriver& driver, engine::KeyCode key);

/// One key press per letter of `word` (a-z, either case), one frame apart.
void typeWord(HeadlessDriver& driver, const std::string& word);

/// Waits (in simulated frames, at most `maxSeconds`) until no board is busy. True when still.
bool waitUntilBoardStill(HeadlessDriver& driver, BoardAgent& agent, float maxSeconds = 10);

/// Executes `commands` in order. Stops early when the game ends or the driver's frame limit is reached.
/// False, with `error` naming the script line, when a shot or dump cannot be written.
bool runScript(const std::vector<ScriptCommand>& commands, HeadlessDriver& driver, BoardAgent* agent,
               std::string& error);

}  // namespace glyphmaze::host
