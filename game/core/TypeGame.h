#pragma once
// The mode a game is played in. Stored as an int in the progress store and passed to the level lookup;
// 0 means "no game started yet" and is never one of the enumerators.

enum TYPEGAME {
    OFFLINE = 1,    ///< chapter levels, from the offline level file by level number
    ONLINE = 2,     ///< timed match, a random online puzzle sized by the player's experience
    CHALLENGE = 3,  ///< daily challenge, the online puzzles in order of the challenge counter
};
