#pragma once
// The plans of the two level files: which board and how many words each level gets.
//
// Chapter levels rise gently: the first chapter plays 2 x 2 and 3 x 2 boards with one or two short words,
// boards and word counts grow over the chapters, each run of ten levels climbs to a peak and ends on an
// easier breather, and every fiftieth level is a small one. Words come from the most common lists first.
//
// The online file is played four puzzles a day by the daily challenge, so it is laid out in days: a small
// board, a medium one, a larger one and a big one, the big one growing over the first months. The match
// mode draws from it by size, and every size band has plenty.

#include "tools/levels/Generator.h"

namespace levels {

class Curve {
  public:
    /// The plan of chapter level `level` (1-based).
    static LevelSpec offline(int level);
    /// The plan of online puzzle `index` (0-based line of the file).
    static LevelSpec online(int index);
    /// The size index (into BoardSolver::supportedCounts) the chapter curve aims at before breathers.
    static double offlineBase(int level);
};

}  // namespace levels
