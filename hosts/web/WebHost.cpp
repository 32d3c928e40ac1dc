// The web host: runs the game in a browser page. Where the browser offers WebGL 2 the renderer hands
// each changed frame's commands to the GPU output (engine/render/web/GlOutput); otherwise, or with
// "?renderer=software" in the page's address, the engine's software renderer draws into a frame
// buffer that is put on the page's canvas (ImageData) after each animation frame that changed it; the
// page's pointer, wheel and key events and its history's Back (glyphmaze-pre.js) arrive here as
// touches, wheel scrolls and the Back key. Resources are loaded into the virtual file system at /res
// (what the home screen needs before main runs, the rest after the home screen shows); the writable
// folder /data lives on IndexedDB (mounted and loaded before main runs), so the store outlasts a reload.
//
// Start-up: main() sets the folders and asks the page to load the fonts; once they are loaded the page
// calls gm_launch with the canvas size, which starts the game and the frame loop.
//
// The browser may take the WebGL context away (a background tab on a phone, a GPU reset): the game then
// runs on without drawing until the context comes back, when the GPU output makes its objects again and
// a new renderer draws the next frame whole. A context that never comes back leaves the canvas as it is
// (a canvas that had a WebGL context cannot take a 2D one).
//
// A page cannot quit: when the game asks to end (Back on the bare home screen) the host withdraws the
// request and tells the page, which lets the browser's next Back leave the page.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/web/WebAudioBackend.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/web/GlOutput.h"
#include "engine/scene/Node.h"
#include "engine/scene/NodeDump.h"
#include "engine/scene/Scene.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "game/board/GameView.h"
#include "game/core/GameApplication.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "game/screens/GMLoadingScene.h"
#include "hosts/desktop/GameAgent.h"
#include "hosts/web/WebFacebook.h"
#include "plugins/facebook/FacebookPlugin.h"

// clang-format off
EM_JS(void, gm_present, (const uint8_t* pixels, int width, int height, int y0, int y1), {
    Module["gmPresent"](new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height, y0, y1);
});
// The GPU drew a changed frame on the canvas.
EM_JS(void, gm_presented, (), {
    Module["gmPresented"]();
});
EM_JS(int, gm_software_forced, (), {
    return new URLSearchParams(location.search).get("renderer") === "software" ? 1 : 0;
});
EM_JS(void, gm_info, (const char* line), {
    console.info(UTF8ToString(line));
});
EM_JS(void, gm_open_url, (const char* url), {
    // noopener: the opened page gets no handle on this one.
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});
EM_JS(void, gm_prepare, (), {
    Module["gmPrepare"]();
});
EM_JS(void, gm_back_done, (int ended), {
    Module["gmBackDone"](ended);
});
EM_JS(void, gm_home_shown, (), {
    Module["gmHomeShown"]();
});
EM_JS(void, gm_warn, (const char* line), {
    console.warn(UTF8ToString(line));
});
// Ordinary engine lines are for developers: the console's verbose level, not its warnings.
EM_JS(void, gm_log_line, (const char* line), {
    console.debug(UTF8ToString(line));
});
// Work waiting for spare time runs in the browser's idle moments, not in frames: a step only when the
// moment has more time left than the last step took, so no step makes a frame late.
EM_JS(void, gm_request_idle, (), {
    if (Module["gmIdleAsked"]) return;
    Module["gmIdleAsked"] = true;
    var ask = function(run) {
        if (typeof requestIdleCallback === "function") requestIdleCallback(run);
        else setTimeout(function() { run({timeRemaining: function() { return 8; }}); }, 50);
    };
    var last = Module["gmIdleStepMs"] || 4;
    var run = function(deadline) {
        var more = true;
        while (more && deadline.timeRemaining() > last) {
            var start = performance.now();
            more = Module["_gm_idle_step"]() !== 0;
            last = Math.max(1, performance.now() - start);
        }
        Module["gmIdleStepMs"] = last;
        if (more) ask(run);
        else Module["gmIdleAsked"] = false;
    };
    ask(run);
});
// clang-format on

namespace {

using glyphmaze::host::GameAgent;

class WebGLView : public engine::GLView {
  public:
    static WebGLView* create(int w, int h) {
        auto* v = new WebGLView();
        v->setFrameSize(static_cast<float>(w), static_cast<float>(h));
        v->autorelease();
        return v;
    }
};

// Links go to a new browser tab instead of a desktop program.
class WebApplication : public GameApplication {
  public:
    bool openURL(const std::string& url) override {
        if (!isValidURL(url)) return GameApplication::openURL(url);  // refuses it, with the log line
        gm_open_url(url.c_str());
        return true;
    }
};

struct Host {
    WebApplication app;
    std::unique_ptr<engine::web::GlOutput> gl;  // null: the software renderer's frames go on the canvas
    std::unique_ptr<engine::Renderer> renderer;
    int width = 0, height = 0;
    double last = 0;
    bool visible = true;
    bool presentNext = true;   // the canvas lost its picture (resized) or never had one
    bool backPending = false;  // a Back release waits for its frame
    bool homeShown = false;
    engine::WebAudioBackend* audio = nullptr;  // owned by the audio engine
    int stillFrames = 0;                       // frames in a row that changed nothing
    bool idle = false;             // the loop runs on a slow timer instead of every animation frame
    bool frozen = false;           // the debug hook stopped the game's time: no frames run
    std::vector<float> frameMs;    // what each frame cost (game and presenting), since the page last asked
    std::vector<float> presentMs;  // of that, putting it on the canvas
};

Host* gHost = nullptr;

// A new renderer of the canvas size: its first frame is drawn whole (and on the GPU its clip masks anew).
void startRenderer() {
    gHost->renderer = std::make_unique<engine::Renderer>(gHost->width, gHost->height);
    gHost->presentNext = true;
    if (gHost->gl) gHost->renderer->setGpuOutput(gHost->gl.get());
    engine::Director::getInstance()->setRenderer(gHost->renderer.get());
}

void resize(int w, int h) {
    w = std::clamp(w, 1, 4096);
    h = std::clamp(h, 1, 4096);
    if (w == gHost->width && h == gHost->height && gHost->renderer) return;
    gHost->width = w;
    gHost->height = h;
    // A resized canvas is cleared; the new renderer's first frame is drawn whole.
    if (gHost->gl) emscripten_set_canvas_element_size("#screen", w, h);
    startRenderer();
    if (auto* view = engine::Director::getInstance()->getOpenGLView())
        view->setFrameSize(static_cast<float>(w), static_cast<float>(h));
}

// True keeps the browser's default away, so that a lost context can be restored.
EM_BOOL contextLost(int, const void*, void*) {
    if (!gHost || !gHost->gl) return EM_FALSE;
    engine::log("Web: the WebGL context was lost; the game runs on without drawing");
    gHost->gl->contextLost();
    return EM_TRUE;
}

EM_BOOL contextRestored(int, const void*, void*) {
    if (!gHost || !gHost->gl || !gHost->gl->isLost()) return EM_FALSE;
    if (!gHost->gl->contextRestored()) return EM_TRUE;
    engine::log("Web: the WebGL context is back; the next frame is drawn whole");
    if (gHost->renderer) startRenderer();
    return EM_TRUE;
}

// The GPU output on a WebGL 2 context of the page's canvas, or null when the browser offers none. The
// context is made as the canvas is drawn whole every frame it changes (no preserved buffer), opaque.
std::unique_ptr<engine::web::GlOutput> makeGlOutput() {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = false;
    attrs.depth = false;
    attrs.stencil = false;
    attrs.antialias = false;
    attrs.premultipliedAlpha = true;
    attrs.preserveDrawingBuffer = false;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#screen", &attrs);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS)
        return nullptr;
    std::unique_ptr<engine::web::GlOutput> out = engine::web::GlOutput::create();
    if (!out) {
        emscripten_webgl_destroy_context(context);
        return out;
    }
    emscripten_set_webglcontextlost_callback("#screen", nullptr, EM_FALSE, contextLost);
    emscripten_set_webglcontextrestored_callback("#screen", nullptr, EM_FALSE, contextRestored);
    return out;
}

// A still screen needs no frame every display refresh: after half a second without a change the loop
// runs ten times a second (the game's timers still run; the first change brings full speed back), and
// the browser has nothing to composite. Input brings full speed back at once.
constexpr int kIdleAfterFrames = 30;
constexpr int kIdleIntervalMs = 100;

void wake() {
    if (!gHost) return;
    gHost->stillFrames = 0;
    if (!gHost->idle) return;
    gHost->idle = false;
    emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
}

void frame() {
    auto* director = engine::Director::getInstance();
    double now = emscripten_get_now();
    float dt = static_cast<float>((now - gHost->last) / 1000.0);
    gHost->last = now;
    if (!gHost->visible || gHost->frozen) return;
    director->mainLoop(std::clamp(dt, 0.0f, 0.1f));
    if (director->getScheduler()->hasIdleWork()) gm_request_idle();
    engine::Renderer& r = *gHost->renderer;
    // A still frame is not handed to the page, and a changed one only in its changed rows: putting a
    // frame on the canvas costs more than drawing what changed in it.
    const double drawn = emscripten_get_now();
    if (gHost->gl && r.frameChanged()) {
        // Drawn during mainLoop; the browser shows it after this callback (a lost context shows nothing).
        if (!gHost->gl->isLost()) gm_presented();
        wake();
    } else if (!gHost->gl && (r.frameChanged() || gHost->presentNext)) {
        int y0 = 0, y1 = r.frameHeight();
        if (!gHost->presentNext) r.changedRows(y0, y1);
        gHost->presentNext = false;
        gm_present(r.pixels(), r.frameWidth(), r.frameHeight(), y0, y1);
        wake();
    } else if (++gHost->stillFrames == kIdleAfterFrames && !gHost->idle) {
        gHost->idle = true;
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, kIdleIntervalMs);
    }
    const double end = emscripten_get_now();
    if (gHost->frameMs.size() < gHost->frameMs.capacity()) {  // no allocation in a frame
        gHost->frameMs.push_back(static_cast<float>(end - now));
        gHost->presentMs.push_back(static_cast<float>(end - drawn));
    }
    const bool ended = director->isEnded();
    if (ended) director->cancelEnd();
    if (gHost->backPending) {
        gHost->backPending = false;
        gm_back_done(ended ? 1 : 0);
    }
    if (!gHost->homeShown) {
        engine::Scene* scene = director->getRunningScene();
        if (scene && !dynamic_cast<GMLoadingScene*>(scene) && !director->isInTransition()) {
            gHost->homeShown = true;
            gm_home_shown();
        }
    }
}

// The scroll view a wheel over `point` (design points) moves: the last one drawn there, so a list in a
// dialog wins over one under it. Page views are left out: they snap to whole pages.
engine::ui::ScrollView* scrollViewAt(engine::Node* node, engine::Vec2 point, engine::ui::ScrollView* found) {
    if (!node->isVisible()) return found;
    auto* view = dynamic_cast<engine::ui::ScrollView*>(node);
    if (view && !dynamic_cast<engine::ui::PageView*>(node)) {
        const engine::Size s = node->getContentSize();
        const engine::Rect box = node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
        if (box.containsPoint(point)) found = view;
    }
    for (engine::Node* child : node->getChildren()) found = scrollViewAt(child, point, found);
    return found;
}

void appendPoint(std::string& out, engine::Vec2 design) {
    engine::Vec2 f = engine::Director::getInstance()->getOpenGLView()->convertDesignToFrame(design);
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%.1f,%.1f]", f.x, f.y);
    out += buf;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void gm_launch(int width, int height) {
    if (!gHost || gHost->renderer) return;
    auto* director = engine::Director::getInstance();
    // The larger picture sets come as packages of their own after the home screen (the page asks
    // gm_picture_set_wanted which): until one arrived the game has the 1x set.
    director->setLargestPictureSet(1);
    director->setIdleStepsInFrames(false);  // the page's idle moments run them (gm_idle_step)
    director->setOpenGLView(WebGLView::create(std::max(width, 1), std::max(height, 1)));
    if (!gm_software_forced()) {
        gHost->gl = makeGlOutput();
        if (!gHost->gl) gm_info("Web: no WebGL 2 on this page; the game draws in software");
    }
    resize(width, height);
    auto audio = std::make_unique<engine::WebAudioBackend>();
    gHost->audio = audio.get();
    engine::AudioEngine::getInstance()->setBackend(std::move(audio));
    engine::TextureCache::getInstance()->setWaitForPendingDecodes(false);
    plugins::FacebookPlugin::install(std::make_unique<glyphmaze::web::WebFacebook>());
    gHost->app.initGLContextAttrs();
    if (!gHost->app.applicationDidFinishLaunching()) {
        engine::log("Web: the game did not start");
        return;
    }
    gHost->frameMs.reserve(8192);
    gHost->presentMs.reserve(8192);
    gHost->last = emscripten_get_now();
    emscripten_set_main_loop(frame, 0, 0);
}

/// One step of the game's work for spare time (Scheduler::scheduleIdle); 1 while more waits.
EMSCRIPTEN_KEEPALIVE int gm_idle_step() {
    auto* director = engine::Director::peekInstance();
    if (!director || !gHost || !gHost->visible) return 0;
    engine::Scheduler* scheduler = director->getScheduler();
    return scheduler->runIdleStep() && scheduler->hasIdleWork() ? 1 : 0;
}

/// phase 0 down, 1 move, 2 up, 3 cancel; x, y in frame pixels from the top left.
EMSCRIPTEN_KEEPALIVE void gm_touch(int phase, int id, float x, float y) {
    wake();
    auto* director = engine::Director::peekInstance();
    auto* view = director ? director->getOpenGLView() : nullptr;
    if (!view) return;
    switch (phase) {
        case 0:
            view->handleTouchesBegin(1, &id, &x, &y);
            break;
        case 1:
            view->handleTouchesMove(1, &id, &x, &y);
            break;
        case 2:
            view->handleTouchesEnd(1, &id, &x, &y);
            break;
        default:
            view->handleTouchesCancel(1, &id, &x, &y);
            break;
    }
}

/// The Back key (Escape, or the browser's Back). After the frame that handles a release the page hears
/// gmBackDone(ended): 1 when the game asked to end (nothing was left to go back from).
EMSCRIPTEN_KEEPALIVE void gm_key_back(int pressed) {
    auto* director = engine::Director::peekInstance();
    auto* view = director ? director->getOpenGLView() : nullptr;
    if (!view || !gHost) return;
    wake();
    view->handleKey(engine::KeyCode::BACK, pressed != 0);
    if (!pressed) gHost->backPending = true;
}

/// A mouse wheel at (x, y) frame pixels from the top left, moved by (dx, dy) frame pixels (positive:
/// further right / down): scrolls the list under it.
EMSCRIPTEN_KEEPALIVE void gm_wheel(float x, float y, float dx, float dy) {
    auto* director = engine::Director::peekInstance();
    auto* view = director ? director->getOpenGLView() : nullptr;
    engine::Scene* scene = director ? director->getRunningScene() : nullptr;
    if (!view || !scene || director->isInTransition() || view->getScaleX() <= 0 || view->getScaleY() <= 0)
        return;
    wake();
    const engine::Vec2 at = view->convertFrameToDesign({x, y});
    if (engine::ui::ScrollView* list = scrollViewAt(scene, at, nullptr))
        list->scrollByWheel({dx / view->getScaleX(), dy / view->getScaleY()});
}

/// A typing key of the page: `code` is a letter's character code (either case), 8 Backspace, 9 Tab or
/// 13 Enter. Other codes are ignored.
EMSCRIPTEN_KEEPALIVE void gm_key(int code, int pressed) {
    engine::KeyCode key = engine::KeyCode::NONE;
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    if (code >= 'A' && code <= 'Z')
        key = static_cast<engine::KeyCode>(static_cast<int>(engine::KeyCode::A) + code - 'A');
    if (code == 8) key = engine::KeyCode::BACKSPACE;
    if (code == 9) key = engine::KeyCode::TAB;
    if (code == 13) key = engine::KeyCode::ENTER;
    auto* director = engine::Director::peekInstance();
    auto* view = director ? director->getOpenGLView() : nullptr;
    if (view && key != engine::KeyCode::NONE) view->handleKey(key, pressed != 0);
}

EMSCRIPTEN_KEEPALIVE void gm_resize(int width, int height) {
    if (!gHost || !gHost->renderer) return;
    wake();
    resize(width, height);
    gHost->app.applicationScreenSizeChanged(gHost->width, gHost->height);
}

EMSCRIPTEN_KEEPALIVE void gm_visible(int visible) {
    if (!gHost || !gHost->renderer || gHost->visible == (visible != 0)) return;
    gHost->visible = visible != 0;
    wake();
    if (gHost->visible) {
        gHost->app.applicationWillEnterForeground();
        gHost->last = emscripten_get_now();
    } else {
        gHost->app.applicationDidEnterBackground();
    }
}

/// What a test needs to play like a person, as JSON, positions in frame pixels: the stored level, the
/// picture set in use and the one the frame asks for, the last frame's largest magnification, the Play
/// now button, whether a board is in play (busy: tiles still moving; complete: all words found;
/// wordsStored: the words of the level in play the store holds as found), the finger path of the next
/// word, and the "Tap to continue" prompt.
EMSCRIPTEN_KEEPALIVE const char* gm_debug_state() {
    static std::string out;
    out = "{";
    if (!gHost || !gHost->renderer) return (out += "\"running\":false}").c_str();
    out += "\"running\":true";
    out += std::string(",\"renderer\":\"") + (gHost->gl ? "webgl" : "software") + "\"";
    if (gHost->gl) out += std::string(",\"contextLost\":") + (gHost->gl->isLost() ? "true" : "false");
    out += ",\"level\":" + std::to_string(engine::UserDefault::getInstance()->getIntegerForKey("level", 1));
    out += ",\"frame\":[" + std::to_string(gHost->width) + "," + std::to_string(gHost->height) + "]";
    auto* director = engine::Director::getInstance();
    out += ",\"pictureSet\":" + std::to_string(static_cast<int>(director->getContentScaleFactor()));
    out += ",\"wantedSet\":" + std::to_string(director->getWantedPictureSet());
    char magnification[32];
    std::snprintf(magnification, sizeof magnification, "%.3f", gHost->renderer->stats().maxMagnification);
    out += ",\"magnification\":" + std::string(magnification);
    GameView* view = GameAgent::currentGameView();
    out += ",\"board\":" + std::string(view ? "true" : "false");
    if (view) {
        GameAgent agent;
        const bool complete = view->isComplete(), busy = agent.boardBusy();
        out += ",\"complete\":" + std::string(complete ? "true" : "false");
        out += ",\"busy\":" + std::string(busy ? "true" : "false");
        out += ",\"wordsStored\":" + std::to_string(UserData::getInstance()->getVectorIntWordFills().size());
        out += ",\"swipe\":[";
        bool first = true;
        for (engine::Vec2 p : complete || busy ? std::vector<engine::Vec2>{} : agent.nextSwipe()) {
            if (!first) out += ",";
            first = false;
            appendPoint(out, p);
        }
        out += "]";
    }
    if (engine::Node* play = GameAgent::findByImage("playnow.png")) {
        out += ",\"playNow\":";
        appendPoint(out, GameAgent::worldCentre(play));
    }
    if (engine::Node* next = GameAgent::findByText("Tap to continue")) {
        out += ",\"tapToContinue\":";
        appendPoint(out, GameAgent::worldCentre(next));
    }
    out += "}";
    return out.c_str();
}

/// The picture of `path` (a full path) arrived in place of the blank stand-in the game loaded: the texture
/// cached for it takes the new texels (same size), so everything showing it shows the picture.
EMSCRIPTEN_KEEPALIVE void gm_reload_texture(const char* path) {
    engine::Texture2D* texture = engine::TextureCache::getInstance()->getTextureForKey(path);
    if (!texture) return;  // not loaded yet: its first load reads the picture
    std::vector<uint8_t> bytes = engine::FileUtils::getInstance()->getDataFromFile(path);
    engine::Image image;
    std::string why = "empty file";
    if (!bytes.empty() && image.initWithImageData(bytes.data(), bytes.size(), &why, {.premultiply = true}))
        why = "its size differs";
    if (image.isEmpty() || image.getWidth() != texture->getPixelsWide() ||
        image.getHeight() != texture->getPixelsHigh()) {
        gm_warn(
            ("Web: the picture \"" + std::string(path) + "\" cannot replace its stand-in: " + why).c_str());
        return;
    }
    image.setPremultipliedAlpha(true);
    texture->initWithImage(std::move(image));
}

/// The picture set (1, 2 or 3) the frame's scale asks for; the page fetches its package.
EMSCRIPTEN_KEEPALIVE int gm_picture_set_wanted() {
    return engine::Director::getInstance()->getWantedPictureSet();
}

/// The package of picture set `set` is in the file system: the textures move to it in place.
EMSCRIPTEN_KEEPALIVE void gm_picture_set_arrived(int set) {
    engine::FileUtils::getInstance()->forgetLookups();  // its files now come first
    engine::Director::getInstance()->setLargestPictureSet(set);
    if (gHost) gHost->presentNext = true;
}

/// The package with the game's sound effects is in the file system: each is decoded ahead (in idle time
/// once sound is allowed), so no first play waits for its decode. The music stays loaded on demand.
EMSCRIPTEN_KEEPALIVE void gm_effects_arrived() {
    engine::FileUtils::getInstance()->forgetLookups();  // the rest package's files are in
    SoundGame::getInstance()->preloadEffects();
}

/// The page's later packages are in the file system.
EMSCRIPTEN_KEEPALIVE void gm_files_arrived() {
    engine::FileUtils::getInstance()->forgetLookups();
    if (gHost && gHost->audio) gHost->audio->filesArrived();
}

/// What each frame since the last call cost in milliseconds, as JSON: {"frame": [...], "present":
/// [...]}, the second the part spent putting it on the canvas (for the benchmark).
EMSCRIPTEN_KEEPALIVE const char* gm_debug_frames() {
    static std::string out;
    out = "{";
    if (gHost) {
        char buf[32];
        for (const auto* list : {&gHost->frameMs, &gHost->presentMs}) {
            out += list == &gHost->frameMs ? "\"frame\":[" : "],\"present\":[";
            for (size_t i = 0; i < list->size(); ++i) {
                std::snprintf(buf, sizeof buf, "%s%.3f", i ? "," : "", static_cast<double>((*list)[i]));
                out += buf;
            }
        }
        out += "]";
        gHost->frameMs.clear();
        gHost->presentMs.clear();
    }
    return (out += "}").c_str();
}

/// Stops (1) or restarts (0) the game's frames, so that a test can look at one frame at leisure: the
/// canvas keeps what it shows.
EMSCRIPTEN_KEEPALIVE void gm_debug_freeze(int on) {
    if (!gHost || !gHost->renderer) return;
    gHost->frozen = on != 0;
    if (!gHost->frozen) gHost->last = emscripten_get_now();
}

/// The running scene as it stands, drawn once more by a software renderer of the frame's size: RGBA8,
/// premultiplied, top row first (tests compare it with what the GPU put on the canvas). Null before
/// the game runs.
EMSCRIPTEN_KEEPALIVE const uint8_t* gm_debug_software_frame() {
    static std::unique_ptr<engine::Renderer> software;
    if (!gHost || !gHost->renderer) return nullptr;
    software = std::make_unique<engine::Renderer>(gHost->width, gHost->height);
    auto* director = engine::Director::getInstance();
    director->setRenderer(software.get());
    director->drawScene();
    director->setRenderer(gHost->renderer.get());
    return software->pixels();
}

/// The running scene's node tree as JSON (the desktop host's --dump), "null" without one.
EMSCRIPTEN_KEEPALIVE const char* gm_debug_dump() {
    static std::string out;
    auto* director = engine::Director::peekInstance();
    engine::Scene* scene = director ? director->getRunningScene() : nullptr;
    out = scene ? engine::dumpNodeTree(scene) : "null";
    return out.c_str();
}

/// The centre, in frame pixels, of the first shown node whose image ends with `what` or whose text is
/// `what`, as "[x,y]"; "" when there is none.
EMSCRIPTEN_KEEPALIVE const char* gm_debug_find(const char* what) {
    static std::string out;
    out.clear();
    if (!gHost || !gHost->renderer || !what) return out.c_str();
    engine::Node* node = GameAgent::findByImage(what);
    if (!node) node = GameAgent::findByText(what);
    if (node) appendPoint(out, GameAgent::worldCentre(node));
    return out.c_str();
}

}  // extern "C"

int main() {
    engine::addLogSink([](const std::string& line) { gm_log_line(line.c_str()); });
    auto* files = engine::FileUtils::getInstance();
    files->setResourceRoot("/res");
    files->setWritablePath("/data");
    gHost = new Host();  // lives as long as the page
    gm_prepare();
    return 0;
}
