/*
 * Runs the game in an SDL2 window on the real clock. Sdl loads the library into a table of
 * function pointers, and Presenter holds the window, the SDL objects and the engine renderer whose
 * pixels are shown. runWindow sets these up, starts the application and then loops: it turns
 * waiting events into touches, keys and application hooks, steps the director by the measured time
 * and presents the frame. Presenter's width and height tie the parts together, since the buffers,
 * the view and the touch positions all follow the drawable size.
 */
#include "hosts/desktop/WindowHost.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/platform/Application.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/SdlMixerAudioBackend.h"
#include "engine/platform/SharedLibrary.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "hosts/desktop/FrameFiles.h"
#include "hosts/desktop/HostOptions.h"

namespace glyphmaze::host {
namespace {

// SDL2's functions, looked up when a window is asked for: a headless run never loads SDL2 and the
// forty-odd display and sound libraries it depends on.
#define GLYPHMAZE_SDL_FUNCTIONS(X) \
    X(SDL_CreateRenderer)          \
    X(SDL_CreateTexture)           \
    X(SDL_CreateWindow)            \
    X(SDL_DestroyRenderer)         \
    X(SDL_DestroyTexture)          \
    X(SDL_DestroyWindow)           \
    X(SDL_GetDisplayUsableBounds)  \
    X(SDL_GetError)                \
    X(SDL_GetPerformanceCounter)   \
    X(SDL_GetPerformanceFrequency) \
    X(SDL_GetRendererInfo)         \
    X(SDL_GetRendererOutputSize)   \
    X(SDL_GetWindowSize)           \
    X(SDL_Init)                    \
    X(SDL_PollEvent)               \
    X(SDL_Quit)                    \
    X(SDL_RenderClear)             \
    X(SDL_RenderCopy)              \
    X(SDL_RenderPresent)           \
    X(SDL_SetHint)                 \
    X(SDL_UpdateTexture)           \
    X(SDL_WaitEvent)               \
    X(SDL_WaitEventTimeout)

// Holds one pointer per name in the list above, under SDL's own name, so a call reads
// sdl.SDL_Init(...). The pointers may be null until load has returned true. A new SDL call needs
// its name added to the list first.
struct Sdl {
    static constexpr const char* kLibrary = "libSDL2-2.0.so.0";  // SDL2's name on Linux
    engine::SharedLibrary library;
// decltype takes the type from SDL's header without using the function itself, so the program
// needs no link to SDL.
#define GLYPHMAZE_SDL_POINTER(name) decltype(&::name) name = nullptr;
    GLYPHMAZE_SDL_FUNCTIONS(GLYPHMAZE_SDL_POINTER)
#undef GLYPHMAZE_SDL_POINTER

    bool load(std::string& error) {
        if (!library.open(kLibrary, error)) return false;
// #name turns the list entry into the symbol name to look up. The first one not found ends the
// load.
#define GLYPHMAZE_SDL_BIND(name) \
    if (!library.bind(name, #name, error)) return false;
        GLYPHMAZE_SDL_FUNCTIONS(GLYPHMAZE_SDL_BIND)
#undef GLYPHMAZE_SDL_BIND
        return true;
    }
};

// A GLView whose frame is the window's drawable size.
class WindowGLView : public engine::GLView {
  public:
    // The new view goes to autorelease, so the caller must not delete it; runWindow passes it
    // straight to the director.
    static WindowGLView* create(int w, int h) {
        auto* v = new WindowGLView();
        v->setFrameSize(static_cast<float>(w), static_cast<float>(h));
        v->autorelease();
        return v;
    }
};

// Owns the SDL handles and the engine renderer. Setup can stop half way, so the destructor tests
// each handle, and the Sdl it refers to must outlive it.
struct Presenter {
    explicit Presenter(const Sdl& s) : sdl(s) {}

    const Sdl& sdl;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::unique_ptr<engine::Renderer> renderer;
    // Size in pixels of the current texture and renderer; 0 until the first successful resize.
    int width = 0, height = 0;

    // Releases in the reverse order of creation: the texture belongs to the SDL renderer, and that
    // belongs to the window.
    ~Presenter() {
        if (texture) sdl.SDL_DestroyTexture(texture);
        if (sdlRenderer) sdl.SDL_DestroyRenderer(sdlRenderer);
        if (window) sdl.SDL_DestroyWindow(window);
    }

    // (Re)builds the frame buffer and texture for the window's drawable size.
    bool resize() {
        int w = 0, h = 0;
        sdl.SDL_GetRendererOutputSize(sdlRenderer, &w, &h);
        // With no drawable area the old buffers and size stay as they are.
        if (w <= 0 || h <= 0) return false;
        // An unchanged size keeps the buffers, so repeated size events cost little.
        if (w == width && h == height && texture) return true;
        if (texture) sdl.SDL_DestroyTexture(texture);
        // ABGR8888 describes a packed 32-bit value; on a little-endian machine its bytes lie in
        // memory as R, G, B, A. Streaming access suits a texture that is rewritten every frame.
        texture =
            sdl.SDL_CreateTexture(sdlRenderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!texture) {
            engine::log("Window: cannot create a %dx%d texture: %s", w, h, sdl.SDL_GetError());
            return false;
        }
        width = w;
        height = h;
        // The assignment frees the old renderer, so the director must be given the new pointer
        // before it draws again.
        renderer = std::make_unique<engine::Renderer>(w, h);
        auto* director = engine::Director::getInstance();
        director->setRenderer(renderer.get());
        if (auto* view = director->getOpenGLView())
            view->setFrameSize(static_cast<float>(w), static_cast<float>(h));
        return true;
    }

    void present() {
        // The pitch is the length of a row in bytes, at four bytes per pixel. The null rectangle
        // means the whole texture.
        sdl.SDL_UpdateTexture(texture, nullptr, renderer->pixels(), width * 4);
        sdl.SDL_RenderClear(sdlRenderer);
        sdl.SDL_RenderCopy(sdlRenderer, texture, nullptr, nullptr);
        sdl.SDL_RenderPresent(sdlRenderer);
    }

    // Window coordinates (points) → drawable pixels (differs on HiDPI screens).
    void toPixels(int x, int y, float& px, float& py) const {
        // In a window 450 points wide with 900 drawable pixels, x = 100 becomes 100 * 900 / 450 =
        // 200. The max keeps a zero window size from dividing.
        int ww = 1, wh = 1;
        sdl.SDL_GetWindowSize(window, &ww, &wh);
        px = static_cast<float>(x) * width / std::max(ww, 1);
        py = static_cast<float>(y) * height / std::max(wh, 1);
    }
};

// Small stable ids for SDL's 64-bit finger ids; the mouse is touch 0.
// The keys the game hears: Escape (the phone's Back key), the letters, Backspace, Tab and Enter. A letter
// pressed with Ctrl, Alt or the system key is a shortcut, not typing.
engine::KeyCode keyCodeOf(const SDL_Keysym& keysym) {
    switch (keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return engine::KeyCode::BACK;
        case SDLK_BACKSPACE:
            return engine::KeyCode::BACKSPACE;
        case SDLK_TAB:
            return engine::KeyCode::TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return engine::KeyCode::ENTER;
        default:
            break;
    }
    // SDL reports the same sym with or without Shift, so both cases give one code: SDLK_c is
    // SDLK_a + 2 and becomes A + 2.
    if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z && !(keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)))
        return static_cast<engine::KeyCode>(static_cast<int>(engine::KeyCode::A) + (keysym.sym - SDLK_a));
    return engine::KeyCode::NONE;
}

// Gives a known finger its id again and a new one the smallest free id from 1 up. With 1 and 2 in
// use a third finger gets 3; once finger 1 has been lifted and erased, the next gets 1.
int touchIdFor(std::unordered_map<SDL_FingerID, int>& ids, SDL_FingerID finger) {
    auto it = ids.find(finger);
    if (it != ids.end()) return it->second;
    int id = 1;
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (auto& [f, i] : ids)
            if (i == id) taken = true;
        // Leaves before the loop's ++id, which would otherwise step past the free id just found.
        if (!taken) break;
    }
    ids[finger] = id;
    return id;
}

}  // namespace

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (w && *w);
}

int runWindow(const HostOptions& options, engine::Application& app) {
    // Declared first and so destroyed last: the destructors of p and session call through its
    // pointers.
    Sdl sdl;
    if (std::string why; !sdl.load(why)) {
        engine::log("Window: cannot load %s: %s", Sdl::kLibrary, why.c_str());
        return 1;
    }
    // One stream of touches: no mouse events made from touches, no touches made from the mouse.
    sdl.SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    sdl.SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    sdl.SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
    if (sdl.SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        engine::log("Window: SDL cannot start: %s", sdl.SDL_GetError());
        return 1;
    }

    int winW = options.width, winH = options.height;
    if (!options.sizeGiven) {
        // Portrait 9:16, as tall as fits the screen.
        SDL_Rect usable{0, 0, 720, 1280};
        sdl.SDL_GetDisplayUsableBounds(0, &usable);
        // Nine tenths of the usable height, but at least 320. A usable height of 1000 gives 900,
        // and the width is 900 * 9 / 16 = 506 in whole numbers.
        winH = std::max(320, usable.h * 9 / 10);
        winW = winH * 9 / 16;
    }
    // Created once SDL_Init has succeeded, so every return from here on also shuts SDL down.
    struct SdlSession {
        const Sdl& sdl;
        ~SdlSession() { sdl.SDL_Quit(); }
    } session{sdl};  // destroyed after the presenter, so SDL outlives its objects
    Presenter p(sdl);
    p.window = sdl.SDL_CreateWindow("Glyphmaze", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!p.window) {
        engine::log("Window: cannot open a window: %s", sdl.SDL_GetError());
        return 1;
    }
    p.sdlRenderer = sdl.SDL_CreateRenderer(p.window, -1, SDL_RENDERER_PRESENTVSYNC);
    // Falls back to SDL's software renderer when none with vsync can be made.
    if (!p.sdlRenderer) p.sdlRenderer = sdl.SDL_CreateRenderer(p.window, -1, SDL_RENDERER_SOFTWARE);
    if (!p.sdlRenderer) {
        engine::log("Window: cannot create a renderer: %s", sdl.SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    sdl.SDL_GetRendererInfo(p.sdlRenderer, &info);
    // Asks what the renderer really provides, since the fallback did not request vsync; the loop
    // paces itself when it is absent.
    const bool vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;

    auto* director = engine::Director::getInstance();
    int dw = 0, dh = 0;
    sdl.SDL_GetRendererOutputSize(p.sdlRenderer, &dw, &dh);
    // Set before resize, which passes the drawable size on to the director's view. The max keeps
    // the first frame size above zero.
    director->setOpenGLView(WindowGLView::create(std::max(dw, 1), std::max(dh, 1)));
    if (!p.resize()) return 1;
    engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::SdlMixerAudioBackend>());
    // Real time: a frame never waits for a picture still decoding; it shows up a frame later instead.
    engine::TextureCache::getInstance()->setWaitForPendingDecodes(false);

    // By now the view, the renderer and the sound backend are in place for the game's start-up
    // code.
    app.initGLContextAttrs();
    if (!app.applicationDidFinishLaunching()) {
        engine::log("Window: the game did not start");
        return 1;
    }

    // Holds the fingers now on the screen; an entry goes when its finger is lifted.
    std::unordered_map<SDL_FingerID, int> fingers;
    // True between a begin and its end, so the game gets mouse moves and releases for a press it
    // has seen.
    bool mouseDown = false;
    bool minimised = false;
    const Uint64 freq = sdl.SDL_GetPerformanceFrequency();
    Uint64 last = sdl.SDL_GetPerformanceCounter();
    const double interval = director->getAnimationInterval();

    bool quit = false;
    long frames = 0;
    // A negative options.frames means no limit. Passes spent minimised do not count, as they skip
    // the increment.
    while (!quit && !director->isEnded() && (options.frames < 0 || frames < options.frames)) {
        auto* view = director->getOpenGLView();
        SDL_Event e;
        // While minimised nothing is drawn: block until something happens instead of spinning.
        bool have = minimised ? sdl.SDL_WaitEvent(&e) == 1 : sdl.SDL_PollEvent(&e) == 1;
        // Empties the queue before the frame. Just the first fetch can block; the later ones poll.
        while (have) {
            switch (e.type) {
                case SDL_QUIT:
                    quit = true;
                    break;
                case SDL_WINDOWEVENT:
                    // The flag makes the two hooks alternate: a repeated minimise, or the SHOWN
                    // event of a window that was not minimised, calls neither.
                    if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !minimised) {
                        minimised = true;
                        app.applicationDidEnterBackground();
                    } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED ||
                                e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                               minimised) {
                        minimised = false;
                        app.applicationWillEnterForeground();
                        // Restarts the clock, so the time spent minimised is not counted as part
                        // of the next frame.
                        last = sdl.SDL_GetPerformanceCounter();
                    } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        // Comes before the hook, so the game finds the new size already in the
                        // view.
                        p.resize();
                        app.applicationScreenSizeChanged(p.width, p.height);
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                case SDL_MOUSEMOTION: {
                    // Drops mouse events that SDL made from touches, which also arrive as finger
                    // events; a second guard beside the hint.
                    if (e.button.which == SDL_TOUCH_MOUSEID || e.motion.which == SDL_TOUCH_MOUSEID) break;
                    int id = 0;
                    float x, y;
                    if (e.type == SDL_MOUSEMOTION) {
                        // Movement without the button held is hovering, which a touch screen does
                        // not have.
                        if (!mouseDown) break;
                        p.toPixels(e.motion.x, e.motion.y, x, y);
                        view->handleTouchesMove(1, &id, &x, &y);
                    } else if (e.button.button == SDL_BUTTON_LEFT) {
                        p.toPixels(e.button.x, e.button.y, x, y);
                        if (e.type == SDL_MOUSEBUTTONDOWN && !mouseDown) {
                            mouseDown = true;
                            view->handleTouchesBegin(1, &id, &x, &y);
                        } else if (e.type == SDL_MOUSEBUTTONUP && mouseDown) {
                            mouseDown = false;
                            view->handleTouchesEnd(1, &id, &x, &y);
                        }
                    }
                    break;
                }
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    int id = touchIdFor(fingers, e.tfinger.fingerId);
                    // SDL gives finger positions as fractions from 0 to 1, so they are scaled
                    // directly without toPixels: 0.5 on a width of 1080 is 540.
                    float x = e.tfinger.x * p.width, y = e.tfinger.y * p.height;
                    if (e.type == SDL_FINGERDOWN)
                        view->handleTouchesBegin(1, &id, &x, &y);
                    else if (e.type == SDL_FINGERMOTION)
                        view->handleTouchesMove(1, &id, &x, &y);
                    else {
                        view->handleTouchesEnd(1, &id, &x, &y);
                        // Erased after the end has been sent, which frees the small id for the
                        // next finger.
                        fingers.erase(e.tfinger.fingerId);
                    }
                    break;
                }
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    // A held key repeats its down event; dropping the repeats leaves one press per
                    // key stroke.
                    if (e.key.repeat) break;
                    const engine::KeyCode key = keyCodeOf(e.key.keysym);
                    if (key != engine::KeyCode::NONE) view->handleKey(key, e.type == SDL_KEYDOWN);
                    break;
                }
                default:
                    break;
            }
            have = sdl.SDL_PollEvent(&e) == 1;
        }
        // Skips drawing and returns to the loop condition, which ends the loop on quit; when
        // minimised, the next pass blocks for an event.
        if (quit || minimised) continue;

        Uint64 now = sdl.SDL_GetPerformanceCounter();
        float dt = static_cast<float>(static_cast<double>(now - last) / static_cast<double>(freq));
        last = now;
        // After a stall the game slows down instead of jumping: a 2 s gap advances it by 0.1 s.
        director->mainLoop(std::clamp(dt, 0.0f, 0.1f));
        ++frames;
        p.present();
        if (!vsync) {
            // No vsync: wait for input or the next 60 Hz tick, whichever comes first (no busy loop).
            double spent =
                static_cast<double>(sdl.SDL_GetPerformanceCounter() - now) / static_cast<double>(freq);
            // With an interval of 1/60 s and 4 ms spent on the frame, 12.67 ms remain and the cast
            // gives 12. A late frame gives zero or less and skips the wait.
            int waitMs = static_cast<int>((interval - spent) * 1000);
            // With a null event pointer SDL leaves the event in the queue, so the poll above still
            // finds it.
            if (waitMs > 0 && sdl.SDL_WaitEventTimeout(nullptr, waitMs) == 1) {
                // An event arrived early; it is read at the top of the loop.
            }
        }
    }
    int status = 0;
    // Written while the director still has its renderer. Both files are attempted, and a failure
    // of either sets the exit status.
    if (!options.shot.empty() && !writeFramePng(*p.renderer, options.shot)) status = 1;
    if (!options.dump.empty() && !writeSceneDump(options.dump)) status = 1;
    // The director outlives this function, while p frees the renderer on return, so the pointer is
    // cleared first.
    director->setRenderer(nullptr);
    return status;
}

}  // namespace glyphmaze::host
