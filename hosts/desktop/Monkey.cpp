/*
 * Drives the game with random input and compares the stored progress before and after each event.
 * One seeded generator supplies both the choice of event and its details. Broken rules are logged
 * and counted, and the run goes on to the requested number of events or until the driver ends.
 */
#include "hosts/desktop/Monkey.h"

#include <random>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "game/core/GMCommon.h"
#include "game/core/Singleton.h"
#include "game/core/UserData.h"
#include "hosts/desktop/HeadlessDriver.h"

namespace glyphmaze::host {
namespace {

struct Progress {
    int gold = 0, level = 0, stars = 0;
};

Progress readProgress() {
    auto* data = Singleton<UserData>::getInstance();
    auto* common = Singleton<GMCommon>::getInstance();
    const auto& t = common->getDateTime();
    // The tm fields count years from 1900 and months from 0, so 124 and 0 become 2024 and January.
    return {data->getGold(), data->getLevel(), data->getStar(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday)};
}

// Gold moves by words (+10 each), hints (−120), matches (±20), challenge bonuses (+20) and video
// rewards: all multiples of ten within a plausible range for one event's aftermath.
bool plausibleGoldChange(int delta) {
    // A negative multiple of ten also leaves remainder 0, so -120 passes; 15 fails the first test
    // and -250 the range.
    return delta % 10 == 0 && delta >= -240 && delta <= 1000;
}

}  // namespace

MonkeyReport runMonkey(HeadlessDriver& driver, int events, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<float> x(0, 720), y(0, 1280), unit(0, 1);
    MonkeyReport report;
    Progress before = readProgress();
    auto violation = [&](const std::string& what) {
        // Only the first message is kept in the report; later ones raise the count and go to the
        // log.
        if (report.violations++ == 0) report.firstViolation = what;
        engine::log("Monkey: event %d: %s", report.events, what.c_str());
    };
    for (int i = 0; i < events && !driver.ended(); ++i) {
        float r = unit(rng);
        // One draw picks the kind: 55% taps, 20% drags, 5% Back and 20% waits. A Back drawn on the
        // home screen does nothing but still counts as an event.
        if (r < 0.55f) {
            driver.tap({x(rng), y(rng)});
        } else if (r < 0.75f) {
            driver.drag({x(rng), y(rng)}, {x(rng), y(rng)}, 0.1f + unit(rng) * 0.4f);
        } else if (r < 0.80f) {
            auto* scene = engine::Director::getInstance()->getRunningScene();
            if (scene && scene->getTypeName() != "HomeScene") driver.pressBack();
        } else {
            driver.advance(0.1f + unit(rng) * 0.9f);
        }
        ++report.events;
        Progress now = readProgress();
        if (now.level < before.level) violation("level went down");
        if (now.stars < 0 || now.stars > 3) violation("stars out of range");
        if (!plausibleGoldChange(now.gold - before.gold))
            violation("gold changed by " + std::to_string(now.gold - before.gold));
        // Each event is measured against the one before, so a single bad jump in gold is reported
        // once and not again after every later event.
        before = now;
    }
    return report;
}

}  // namespace glyphmaze::host
