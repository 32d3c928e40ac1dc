#pragma once
// GameStart: the one way the navigation screens start a game. Each call goes to GMCommon's scene
// switch of that mode (goToGameOffLine / goToGameChallenge), which records the game and replaces the
// running scene with its GameScene.
//
// While the game scene is not part of the build, the call still records the game in GMCommon (level
// and mode, as the switch does) and logs one line, so the screens and their tests behave the same.

class GameStart {
  public:
    /// Chapter level `level` (1-based), at once.
    static void offline(int level);
    /// Challenge puzzle number `counter` (the stored "indexchallenge").
    static void challenge(int counter);
};
