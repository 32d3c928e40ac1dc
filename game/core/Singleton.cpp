#include "game/core/Singleton.h"

#include <utility>
#include <vector>

namespace {

// Reset functions of the instances created so far, in creation order.
std::vector<void (*)()>& resets() {
    static std::vector<void (*)()> list;
    return list;
}

}  // namespace

void singleton_detail::registerReset(void (*reset)()) {
    resets().push_back(reset);
}

void resetAllSingletonsForTesting() {
    // A destructor may touch another singleton (and so create it again); keep going until none is left.
    while (!resets().empty()) {
        std::vector<void (*)()> batch = std::move(resets());
        resets().clear();
        for (auto it = batch.rbegin(); it != batch.rend(); ++it) (*it)();
    }
}
