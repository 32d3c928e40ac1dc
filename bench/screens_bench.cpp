// Frame time of the real game screens at 720 × 1280, 1080 × 2340 and 1440 × 3200 (the game relaunched
// at each size, so each uses its own picture set), headless, update + draw, side by side with peers on
// the same draw list and with the full-screen blend floor, all in the same run:
//
//   home      the home screen after the real launch (GameApplication, loading scene, six sheets)
//   swipe     an 8 × 8 chapter level with a finger moving back and forth along a word's path
//   outcome   the outcome screen over the solved board, the last word's star bursts running
//   chapters  the chapter list while a finger drags it up and down
//   calendar  the daily calendar
//
// Each iteration steps the director once (input, scheduler, visit, rasterise) and times that frame;
// the frame's quads are recorded (Renderer::recordInto) and, after each block of kReuseBlock frames,
// replayed back to back through our renderer alone, SDL2's software renderer and cairo
// (bench/ReplayPeers.h), and one full-screen blend pass is timed per frame. The renderer's frame reuse is
// on in blocks of kReuseBlock frames and off in the blocks between, so both are measured on the same
// screen in one run.
//
// Two settings serve scripts/bench-work, which counts instructions (valgrind) instead of timing, for a
// figure this shared machine's load does not move: SCREENS_FRAMES=N runs exactly N frames of each
// screen instead of a second's worth, and SCREENS_GAME_ONLY=1 runs only the game's frames, reuse on
// (no peers, no reuse-off blocks; SCREENS_REUSE=0 with it: reuse off, every frame drawn whole).
// Counters are medians over the iterations (but frame_mean_ms):
//
//   frame_ms        the game frame as the game runs it (reuse on; goal < 2)
//   frame_mean_ms   its mean (the frames that redraw much, e.g. when the swipe's selection changes)
//   frame_off_ms    the game frame drawn whole (reuse off)   own_ms    our renderer on the replayed list
//   sdl_ms/cairo_ms the peers on the same list               vs_sdl    sdl_ms / frame_off_ms (goal ≥ 1.5)
//   floor_ms        covered pixels / blend-pass pixel rate   floor_x   frame_off_ms / floor_ms (goal ≤ 6)
//   reuse_px        pixels of a reuse-on frame taken from the kept copy instead of drawn
//   kept_hidden_px  of those, the ones not even copied back: a later opaque picture replaces them
//   hidden_Mpix     of Mpix, those a frame drawn whole left undrawn under later opaque pictures
//
// vs_sdl and floor_x are taken on the whole frame: the peers draw the whole list, so that is the same
// work; frame_ms is what a player's frame costs.
//
// Benchmarks are named BM_Screen/<screen>/<width>x<height>. It ends with the decoded bytes of the
// textures the screens used at each size (for the memory goal).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/ReplayPeers.h"
#include "engine/director/Director.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/text/BMFont.h"
#include "engine/text/FontFreeType.h"
#include "engine/ui/ListView.h"
#include "game/board/GameView.h"
#include "game/board/WordFill.h"
#include "game/board/WordFills.h"
#include "game/core/GMCommon.h"
#include "game/core/GameApplication.h"
#include "game/core/Singleton.h"
#include "game/core/UserData.h"
#include "game/screens/ChapterView.h"
#include "game/screens/HomeScene.h"
#include "hosts/desktop/GameAgent.h"
#include "hosts/desktop/HeadlessDriver.h"

using namespace engine;
using glyphmaze::host::GameAgent;
using glyphmaze::host::HeadlessDriver;

namespace {

struct FrameSize {
    int width, height;
};
constexpr FrameSize kSizes[] = {{720, 1280}, {1080, 2340}, {1440, 3200}};
// Frames per block of reuse on, then off. The first frame after turning reuse on draws whole and the
// second keeps rows for the next ones (as after any change of screen): 2 in kReuseBlock reuse-on
// frames pay that, which the median ignores and the mean does not.
constexpr int kReuseBlock = 60;

bool gameOnly() {
    const char* v = std::getenv("SCREENS_GAME_ONLY");
    return v && *v && *v != '0';
}

// With SCREENS_GAME_ONLY, SCREENS_REUSE=0 draws every game frame whole (for profiling frame_off_ms).
bool gameReuse() {
    const char* v = std::getenv("SCREENS_REUSE");
    return !v || *v != '0';
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void steps(HeadlessDriver& d, int n) {
    for (int i = 0; i < n; ++i) d.step();
}

double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The whole game, launched once as the headless host launches it.
struct World {
    std::string dataDir;
    std::unique_ptr<GameApplication> app;
    std::unique_ptr<HeadlessDriver> driver;
    Renderer* renderer = nullptr;
    std::vector<DrawRecord> records;
    FrameSize size{0, 0};
    size_t wanted = 0;    // index in kSizes of the size the benchmark running asks for
    bool failed = false;  // the launch at `size` did not reach the home screen
    std::vector<std::pair<FrameSize, size_t>> peakTextureBytes;  // per size, in launch order

    // Launched at `at` (relaunched from scratch when another size is running).
    bool at(FrameSize wanted) {
        if (driver && size.width == wanted.width && size.height == wanted.height) return true;
        if (failed && size.width == wanted.width && size.height == wanted.height) return false;
        shutdown();
        size = wanted;
        const auto t0 = Clock::now();
        failed = !launch();
        std::fprintf(stderr, "screens_bench: launch at %dx%d to the home screen %s in %.1f ms\n", size.width,
                     size.height, failed ? "FAILED" : "ok", msSince(t0));
        if (failed) driver.reset();
        peakTextureBytes.emplace_back(size, 0);
        return !failed;
    }

    bool launch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "glyphmaze-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return false;
        dataDir = pattern;
        FileUtils::getInstance()->setResourceRoot(GLYPHMAZE_RES_DIR);
        FileUtils::getInstance()->setWritablePath(dataDir);
        app = std::make_unique<GameApplication>();
        app->setRandomSeed(7);
        app->setStartDate(2026, 3, 14);
        driver = std::make_unique<HeadlessDriver>(size.width, size.height, true);
        renderer = Director::getInstance()->getRenderer();
        app->initGLContextAttrs();
        if (!app->applicationDidFinishLaunching()) return false;
        for (int i = 0; i < 2000 && !runningIs<HomeScene>(); ++i) driver->step();
        driver->step();
        return runningIs<HomeScene>();
    }

    // Ends the run as a process exit would, every service and singleton included.
    void shutdown() {
        if (driver) noteTextures();
        driver.reset();
        Director::destroyInstance();
        app.reset();
        resetAllSingletonsForTesting();
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        BMFont::purgeCache();
        FontFreeType::purgeCache();
        UserDefault::destroyInstance();
        AudioEngine::destroyInstance();
        std::error_code ignored;
        if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ignored);
        dataDir.clear();
    }

    template <class T>
    static bool runningIs() {
        return dynamic_cast<T*>(Director::getInstance()->getRunningScene()) != nullptr;
    }
    template <class T>
    static T* shownLayer() {
        Scene* s = Director::getInstance()->getRunningScene();
        if (!s) return nullptr;
        for (Node* child : s->getChildren())
            if (auto* t = dynamic_cast<T*>(child)) return t;
        return nullptr;
    }

    void home() {
        Director::getInstance()->replaceScene(HomeScene::create());
        steps(*driver, 2);
    }
    void noteTextures() {
        if (!peakTextureBytes.empty())
            peakTextureBytes.back().second =
                std::max(peakTextureBytes.back().second, TextureCache::getInstance()->textureBytes());
    }
};

World& world() {
    static World w;
    return w;
}

// Keeps a finger on the list, dragging it 24 points per frame up and down over 480 points.
struct ListDrag {
    Vec2 anchor;
    int frame = 0;
    void begin(HeadlessDriver& d, Vec2 at) {
        anchor = at;
        d.touchDown(at);
    }
    void next(HeadlessDriver& d) {
        ++frame;
        const int phase = frame % 40;
        const float offset = static_cast<float>(phase < 20 ? phase : 40 - phase) * 24.f;
        // touchMove steps the frame itself: it is the timed frame.
        d.touchMove(anchor + Vec2(0, offset));
    }
};

// One screen's benchmark: `prepare` brings the game there (untimed); `frame` runs one timed frame;
// `refresh` (untimed, optional) restores the screen's moving state every `refreshEvery` frames.
void runScreen(benchmark::State& state, const char* name, const std::function<bool()>& prepare,
               const std::function<void()>& frame, const std::function<void()>& refresh = {},
               int refreshEvery = 0) {
    World& w = world();
    if (!w.at(kSizes[w.wanted])) {
        state.SkipWithError("the game did not launch");
        return;
    }
    const int kW = w.size.width, kH = w.size.height;
    if (!prepare()) {
        state.SkipWithError("could not reach the screen");
        return;
    }
    bench::OwnReplay own(kW, kH);
    bench::SdlReplay sdl(kW, kH);
    bench::CairoReplay cairo(kW, kH);
    Renderer blend(kW, kH);
    blend.setFrameReuse(false);  // the same pass every time: it must be drawn, not reused
    std::vector<uint8_t> veilPx(static_cast<size_t>(kW) * kH * 4);
    for (size_t i = 0; i < veilPx.size(); i += 4) veilPx[i] = 200, veilPx[i + 1] = 100, veilPx[i + 3] = 128;
    Image veilImage;
    veilImage.initWithRawData(std::move(veilPx), kW, kH);
    RefPtr<Texture2D> veil(Texture2D::createWithImage(veilImage));
    const QuadVertex full[4] = {
        {{0, 0}, {0, 0}},
        {{static_cast<float>(kW), 0}, {static_cast<float>(kW), 0}},
        {{0, static_cast<float>(kH)}, {0, static_cast<float>(kH)}},
        {{static_cast<float>(kW), static_cast<float>(kH)}, {static_cast<float>(kW), static_cast<float>(kH)}}};

    w.renderer->recordInto(&w.records);
    std::vector<double> frameMs, frameOffMs, ownMs, sdlMs, cairoMs, blendMs, floorMs, reusedPx, keptHiddenPx;
    // The peers replay a block's draw lists after the block, so that each game frame follows the game's
    // own frame, as in play, not three other renderers that have filled the caches with their buffers.
    struct Kept {
        std::vector<DrawRecord> records;
        std::vector<RefPtr<Texture2D>> textures;  // held so the list's pictures outlive the block
        int64_t covered;
    };
    std::vector<Kept> kept;
    // Each peer replays the whole block back to back, as the game drew it.
    auto replayKept = [&] {
        if (gameOnly()) {
            kept.clear();
            return;
        }
        for (const Kept& k : kept) {
            const auto t0 = Clock::now();
            own.replay(k.records);
            ownMs.push_back(msSince(t0));
        }
        if (sdl.ok())
            for (const Kept& k : kept) {
                const auto t0 = Clock::now();
                sdl.replay(k.records);
                sdlMs.push_back(msSince(t0));
            }
        for (const Kept& k : kept) {
            const auto t0 = Clock::now();
            cairo.replay(k.records);
            cairoMs.push_back(msSince(t0));
        }
        for (const Kept& k : kept) {
            const auto t0 = Clock::now();
            blend.beginFrame(AffineTransform::identity());
            blend.drawQuad(veil.get(), full, Color4B::WHITE);
            blend.endFrame();
            const double b = msSince(t0);
            blendMs.push_back(b);
            floorMs.push_back(static_cast<double>(k.covered) / (static_cast<double>(kW) * kH) * b);
        }
        kept.clear();
    };
    int64_t covered = 0, hidden = 0;
    int quads = 0, n = 0;
    for (auto _ : state) {
        const bool reuse = gameOnly() ? gameReuse() : (n / kReuseBlock) % 2 == 0;
        if ((refresh && refreshEvery > 0 && n > 0 && n % refreshEvery == 0) ||
            reuse != w.renderer->frameReuse()) {
            state.PauseTiming();
            if (refresh && refreshEvery > 0 && n > 0 && n % refreshEvery == 0) refresh();
            if (reuse != w.renderer->frameReuse()) replayKept();
            w.renderer->setFrameReuse(reuse);
            state.ResumeTiming();
        }
        ++n;
        auto t0 = Clock::now();
        frame();
        const double f = msSince(t0);
        state.PauseTiming();
        if (reuse) {
            frameMs.push_back(f);
            reusedPx.push_back(static_cast<double>(w.renderer->reusedPixels()));
            keptHiddenPx.push_back(static_cast<double>(w.renderer->stats().hiddenKeptPixels));
        } else {
            frameOffMs.push_back(f);
            hidden = w.renderer->stats().hiddenPixels;
        }
        covered = w.renderer->stats().pixels;
        quads = w.renderer->stats().quads;
        Kept k{w.records, {}, covered};
        for (const DrawRecord& r : k.records)
            if (r.texture && (k.textures.empty() || k.textures.back().get() != r.texture))
                k.textures.emplace_back(const_cast<Texture2D*>(r.texture));
        kept.push_back(std::move(k));
        w.noteTextures();
        state.ResumeTiming();
    }
    replayKept();  // the loop's timing has ended
    w.renderer->recordInto(nullptr);
    w.renderer->setFrameReuse(true);
    if (std::getenv("BENCH_DEBUG")) {
        for (const DrawRecord& r : w.records) {
            const auto& c = r.corners;
            const float sx = std::hypot(c[1].pos.x - c[0].pos.x, c[1].pos.y - c[0].pos.y) /
                             std::max(1e-3f, std::hypot(c[1].uv.x - c[0].uv.x, c[1].uv.y - c[0].uv.y));
            const float sy = std::hypot(c[2].pos.x - c[0].pos.x, c[2].pos.y - c[0].pos.y) /
                             std::max(1e-3f, std::hypot(c[2].uv.x - c[0].uv.x, c[2].uv.y - c[0].uv.y));
            std::fprintf(stderr, "%s tex=%p %dx%d pos=(%.1f,%.1f)-(%.1f,%.1f) scale=%.3f,%.3f a=%d clip=%d\n",
                         name, static_cast<const void*>(r.texture),
                         r.texture ? r.texture->getPixelsWide() : 0,
                         r.texture ? r.texture->getPixelsHigh() : 0, c[2].pos.x, c[2].pos.y, c[1].pos.x,
                         c[1].pos.y, sx, sy, r.color.a, r.clipped);
        }
    }
    const double fm = median(frameMs), fo = median(frameOffMs), sm = median(sdlMs), cm = median(cairoMs),
                 fl = median(floorMs);
    state.counters["frame_ms"] = fm;
    state.counters["frame_mean_ms"] = mean(frameMs);
    state.counters["frame_off_ms"] = fo;
    state.counters["own_ms"] = median(ownMs);
    state.counters["sdl_ms"] = sm;
    state.counters["cairo_ms"] = cm;
    state.counters["blend_ms"] = median(blendMs);
    state.counters["floor_ms"] = fl;
    state.counters["vs_sdl"] = fo > 0 ? sm / fo : 0;
    state.counters["vs_cairo"] = fo > 0 ? cm / fo : 0;
    state.counters["floor_x"] = fl > 0 ? fo / fl : 0;
    state.counters["reuse_px"] = median(reusedPx);
    state.counters["kept_hidden_px"] = median(keptHiddenPx);
    state.counters["quads"] = quads;
    state.counters["Mpix"] = static_cast<double>(covered) / 1e6;
    state.counters["hidden_Mpix"] = static_cast<double>(hidden) / 1e6;
    // One frame of each peer for a look: build/<preset>/bench/screen_<name>_{game,sdl,cairo}.png.
    auto save = [&](const std::string& suffix, const uint8_t* px, bool bgra) {
        std::vector<uint8_t> copy(px, px + static_cast<size_t>(kW) * kH * 4);
        if (bgra)
            for (size_t i = 0; i < copy.size(); i += 4) std::swap(copy[i], copy[i + 2]);
        Image img;
        img.initWithRawData(std::move(copy), kW, kH, true);
        img.saveToFile(std::string("screen_") + name + "_" + std::to_string(kW) + "x" + std::to_string(kH) +
                       "_" + suffix + ".png");
    };
    save("game", w.renderer->pixels(), false);
    if (sdl.ok()) save("sdl", static_cast<const uint8_t*>(sdl.pixels()), true);
    save("cairo", cairo.pixels(), true);
}

void BM_Screen_Home(benchmark::State& state) {
    World& w = world();
    runScreen(
        state, "home",
        [&] {
            w.home();
            return World::runningIs<HomeScene>();
        },
        [&] { w.driver->step(); });
}

// Opens the 8 × 8 level; with `solveAll`, swipes every word.
bool openBoard(bool solveAll) {
    World& w = world();
    const int level = GameAgent::firstChapterLevelWith(64);
    if (level == 0) return false;
    UserData::getInstance()->setLevel(level);
    GMCommon::getInstance()->goToGameOffLine(level);
    steps(*w.driver, 3);
    GameAgent agent;
    if (!GameAgent::currentGameView()) return false;
    if (!solveAll) return true;
    for (int guard = 0; guard < 100; ++guard) {
        for (int i = 0; i < 600 && agent.boardBusy(); ++i) w.driver->step();
        std::vector<Vec2> path = agent.nextSwipe();
        if (path.empty()) break;
        w.driver->swipe(path);
    }
    return true;
}

// A finger on a word's path (tile centres, design points), moving along it at kSpeed points a frame to
// its end and back, over and over, so the selection grows and shrinks as it goes and never completes.
struct PathSwipe {
    static constexpr float kSpeed = 12;
    std::vector<Vec2> path;
    float length = 0, travelled = 0;
    bool begin(HeadlessDriver& d, std::vector<Vec2> points) {
        path = std::move(points);
        if (path.size() < 2) return false;
        for (size_t i = 1; i < path.size(); ++i) length += path[i].distance(path[i - 1]);
        d.touchDown(path.front());
        return length > 0;
    }
    Vec2 at(float s) const {
        for (size_t i = 1; i < path.size(); ++i) {
            const float seg = path[i].distance(path[i - 1]);
            if (s <= seg) return path[i - 1] + (path[i] - path[i - 1]) * (s / seg);
            s -= seg;
        }
        return path.back();
    }
    void next(HeadlessDriver& d) {
        travelled += kSpeed;
        // To the end and back; it turns a little before the end, so the last letter never completes
        // the word.
        const float span = length - kSpeed, phase = std::fmod(travelled, 2 * span);
        d.touchMove(at(phase < span ? phase : 2 * span - phase));  // steps the timed frame
    }
};

void BM_Screen_Swipe(benchmark::State& state) {
    World& w = world();
    PathSwipe swipe;
    runScreen(
        state, "swipe",
        [&] {
            if (!openBoard(false)) return false;
            GameAgent agent;
            for (int i = 0; i < 600 && agent.boardBusy(); ++i) w.driver->step();
            return swipe.begin(*w.driver, agent.nextSwipe());
        },
        [&] { swipe.next(*w.driver); });
    w.driver->touchUp(swipe.path.empty() ? Vec2(0, 0) : swipe.path.front());
}

// The revealed slots of the word found last, whose bursts the outcome screen shows.
std::vector<WordFill*> lastWordSlots() {
    GameView* view = GameAgent::currentGameView();
    if (!view || view->getFoundIndices().empty()) return {};
    const int last = view->getFoundIndices().back();
    if (last < 0 || last >= static_cast<int>(view->getWordFills().size())) return {};
    return view->getWordFills()[static_cast<size_t>(last)]->getLetterSlots();
}

void BM_Screen_Outcome(benchmark::State& state) {
    World& w = world();
    runScreen(
        state, "outcome",
        [&] {
            if (!openBoard(true)) return false;
            // The outcome layer arrives 0.5 s after the last word; the bursts are still in flight then.
            for (int i = 0; i < 120; ++i) {
                w.driver->step();
                if (GameView* view = GameAgent::currentGameView())
                    for (Node* child : view->getChildren())
                        if (child->getTypeName() == "GameWin") return !lastWordSlots().empty();
            }
            return false;
        },
        [&] { w.driver->step(); },
        // Bursts emit for 0.2 s and live up to 2 s: start them again every 0.5 s of frames.
        [] {
            for (WordFill* slot : lastWordSlots()) slot->runParticale();
        },
        30);
}

void BM_Screen_Chapters(benchmark::State& state) {
    World& w = world();
    ListDrag drag;
    runScreen(
        state, "chapters",
        [&] {
            w.home();
            w.driver->tap(Vec2(520, 800));  // Levels
            steps(*w.driver, 2);
            ChapterView* view = World::shownLayer<ChapterView>();
            if (!view) return false;
            ui::ListView* list = view->getListView();
            const Size size = list->getContentSize();
            const Vec2 middle = list->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.3f));
            drag.begin(*w.driver, middle);
            return true;
        },
        [&] { drag.next(*w.driver); });
    w.driver->touchUp(drag.anchor);
}

void BM_Screen_Calendar(benchmark::State& state) {
    World& w = world();
    runScreen(
        state, "calendar",
        [&] {
            w.home();
            w.driver->tap(Vec2(360, 460));  // Daily challenge
            steps(*w.driver, 2);
            return World::shownLayer<Node>() != nullptr &&
                   World::shownLayer<Node>()->getTypeName() == "DailyView";
        },
        [&] { w.driver->step(); });
}

// A second of frames, or exactly SCREENS_FRAMES of them.
void frames(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond);
    const char* n = std::getenv("SCREENS_FRAMES");
    if (n && std::atoi(n) > 0)
        b->Iterations(std::atoi(n));
    else
        b->MinTime(1.0);
}

// Every screen at each size in turn, so the game is launched once per size.
void registerScreens() {
    struct Screen {
        const char* name;
        void (*fn)(benchmark::State&);
    } screens[] = {{"home", BM_Screen_Home},
                   {"swipe", BM_Screen_Swipe},
                   {"outcome", BM_Screen_Outcome},
                   {"chapters", BM_Screen_Chapters},
                   {"calendar", BM_Screen_Calendar}};
    for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i)
        for (const Screen& screen : screens) {
            const std::string name = std::string("BM_Screen/") + screen.name + "/" +
                                     std::to_string(kSizes[i].width) + "x" + std::to_string(kSizes[i].height);
            benchmark::RegisterBenchmark(name.c_str(), [fn = screen.fn, i](benchmark::State& state) {
                world().wanted = static_cast<size_t>(i);
                fn(state);
            })->Apply(frames);
        }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerScreens();
    World& w = world();
    benchmark::RunSpecifiedBenchmarks();
    w.shutdown();
    for (const auto& [size, bytes] : w.peakTextureBytes)
        std::printf("texture_bytes_peak %dx%d %zu (%.1f MB)\n", size.width, size.height, bytes,
                    bytes / 1048576.0);
    benchmark::Shutdown();
    return 0;
}
