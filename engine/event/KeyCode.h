#pragma once
// Key codes of keyboard events. BACK (the phone's back button) and ESCAPE are the same key, value 6.

namespace engine {

enum class KeyCode : int {
    NONE = 0,
    PAUSE = 1,
    SCROLL_LOCK = 2,
    PRINT = 3,
    SYSREQ = 4,
    BREAK = 5,
    ESCAPE = 6,
    BACK = ESCAPE,
    BACKSPACE = 7,
    TAB = 8,
    ENTER = 9,
    SPACE = 10,
    MENU = 11,
    LEFT_ARROW = 12,
    RIGHT_ARROW = 13,
    UP_ARROW = 14,
    DOWN_ARROW = 15,
    KEY_0 = 20,  // KEY_0 .. KEY_9 are consecutive
    KEY_9 = 29,
    A = 30,  // A .. Z are consecutive
    Z = 55,
};

}  // namespace engine
