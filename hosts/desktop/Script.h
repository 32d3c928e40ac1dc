#pragma once
// The headless runner's script language: one command per line, '#' starts a comment, coordinates are
// design points of the 720×1280 space.
//
//   wait S                  advance S simulated seconds
//   tap X Y                 touch down, then up one frame later, at (X, Y)
//   down X Y | move X Y | up X Y
//   drag X1 Y1 X2 Y2 [S]    touch down, move in steps of one frame for S seconds (default 0.3), touch up
//   key back                press and release the Back key
//   key enter|backspace|tab|escape   press and release that key
//   type WORD               one key press per letter (a-z, either case), one frame apart
//   solve                   swipe the board's next unsolved word along a path that keeps the rest solvable
//   press IMAGE             tap the centre of the first shown picture whose file name ends with IMAGE
//                           (buttons pinned to the screen's edges move with its shape; a tap does not)
//   shot FILE               capture the screen to FILE
//   dump FILE               write the running scene's node tree as JSON to FILE
//
// Limits: one wait lasts at most kMaxWaitSeconds, one drag at most kMaxDragSeconds; a line may not hold a
// NUL byte. A line beyond them is refused like any bad line.

#include <string>
#include <vector>

#include "engine/event/KeyCode.h"

namespace glyphmaze::host {

struct ScriptCommand {
    enum class Kind { Wait, Tap, Down, Move, Up, Drag, KeyBack, Key, Type, Solve, Press, Shot, Dump };
    Kind kind = Kind::Wait;
    float args[5] = {0, 0, 0, 0, 0};  ///< seconds, or x y, or x1 y1 x2 y2 seconds
    std::string file;                 ///< shot / dump target; the letters of `type`; `press`'s picture
    engine::KeyCode key = engine::KeyCode::NONE;  ///< the key of `key enter|backspace|tab|escape`
    int line = 0;                                 ///< 1-based source line, for messages
};

/// The longest wait one command may ask for: an hour of simulated time.
inline constexpr float kMaxWaitSeconds = 3600.f;
/// The longest drag one command may ask for.
inline constexpr float kMaxDragSeconds = 60.f;

/// Parses a whole script. On the first bad line returns false with `error` naming the line number and
/// its text; `out` then holds the commands before it.
bool parseScript(const std::string& text, std::vector<ScriptCommand>& out, std::string& error);

}  // namespace glyphmaze::host
