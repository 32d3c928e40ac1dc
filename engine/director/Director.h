#pragma once
// Director: runs the scenes and the frame loop. A process-wide singleton (main thread only).
//
// One frame, mainLoop(dt):
//   1. input queued on the GLView since the last frame is dispatched, in arrival order (dropped while a
//      transition runs, so nothing acts twice);
//   2. a pending scene replacement takes effect (old scene: onExitTransitionDidStart, onExit, cleanup,
//      release; new scene: onEnter, onEnterTransitionDidFinish);
//   3. the scheduler runs (actions first, then per-frame updates, timers, main-thread functions);
//   4. if a renderer is set and this frame is to be drawn, the running scene is visited into it and
//      the after-draw hooks run;
//   5. the autorelease pool is drained.
//
// Screens. The view's scale picks the picture set (getContentScaleFactor): when it changes, the textures
// loaded so far move to the new set in place (TextureCache::useCurrentPictureSet) — at once, or, while
// asynchronous texture loads are pending, at the start of the first frame after they completed. Nodes
// placed by the visible area watch the view's geometry version.
//
// Drawing. With setDrawEveryFrame(true) (the default) every frame is drawn; with false, only frames for
// which requestDraw() was called or an after-draw hook is pending. Game behaviour is the same either way.
//
// Idle work (Scheduler::scheduleIdle). Each frame ends with one idle step, unless the host gives idle
// steps in moments of its own (setIdleStepsInFrames(false): the browser, between frames).
//
// Tests and hosts that restart call destroyInstance() (alias reset()): it ends the running scene,
// stops every action, timer and listener, drains the pool and frees the director; the next
// getInstance() builds a fresh one.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/Math.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class GLView;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

class Director {
  public:
    /// The director, created on first use.
    static Director* getInstance();
    /// The director if one exists, else nullptr (never creates one).
    static Director* peekInstance();
    static void destroyInstance();
    static void reset() { destroyInstance(); }

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // ---- scenes -----------------------------------------------------------------------------------------
    /// Runs the first scene at once (it enters immediately). With a scene already running it behaves
    /// like replaceScene().
    void runWithScene(Scene* scene);
    /// Replaces the running scene at the next frame boundary (step 2 of the frame). The last call before
    /// the boundary wins. The scene is retained until then.
    void replaceScene(Scene* scene);
    /// The running scene (a TransitionScene while a transition runs), or nullptr.
    Scene* getRunningScene() const { return runningScene_; }
    /// The scene waiting for the next frame boundary, or nullptr.
    Scene* getNextScene() const { return nextScene_; }
    /// Whether a transition scene is running.
    bool isInTransition() const;

    // ---- view and sizes ---------------------------------------------------------------------------------
    /// Sets the view (retained) and replaces any previous one.
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return view_; }
    /// The part of the design space the frame shows (GLView::getVisibleSize); zero without a view.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Rect getVisibleRect() const { return {getVisibleOrigin(), getVisibleSize()}; }
    /// The design resolution; zero without a view.
    Size getWinSize() const;
    /// Texels per design point of the picture set in use: 1, 2 or 3 (FileUtils' picture sets), picked
    /// from the frame's scale by pictureSetFor. 1 without a view.
    float getContentScaleFactor() const { return static_cast<float>(pictureSet_); }
    /// Frame pixels per design point (the view's larger axis scale); 1 without a view.
    float getFrameScale() const;
    /// The smallest picture set whose texels are drawn at most kSetMagnification frame pixels wide at
    /// `frameScale` frame pixels per design point; the largest set beyond that.
    static int pictureSetFor(float frameScale);
    /// 1: a set's texels are never enlarged by the screen, so pictures a game enlarges itself (up to 1.25
    /// for the largest board's tiles) stay sharp.
    static constexpr float kSetMagnification = 1.0f;
    /// The largest picture set whose files are there (default FileUtils::kMaxPictureSet): a host that
    /// fetches a set after start-up lowers it to 1 first and raises it when the set arrived; the textures
    /// then move to that set in place as for a change of scale.
    void setLargestPictureSet(int set);
    int getLargestPictureSet() const { return largestPictureSet_; }
    /// The set the frame's scale asks for, whatever setLargestPictureSet allows.
    int getWantedPictureSet() const;

    // ---- frame loop -------------------------------------------------------------------------------------
    /// Seconds per frame the host should aim for (default 1/60).
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return animationInterval_; }
    /// While stopped, mainLoop() only drains the pool (the app is in the background).
    void startAnimation() { animating_ = true; }
    void stopAnimation() { animating_ = false; }
    bool isAnimating() const { return animating_; }
    /// Asks the host to quit; hosts poll isEnded(). The scene keeps running until destroyInstance().
    void end() { ended_ = true; }
    bool isEnded() const { return ended_; }
    /// Withdraws an end() request: a host that cannot quit (a browser page) keeps the game running.
    void cancelEnd() { ended_ = false; }
    /// One frame of `dt` seconds (see the header comment).
    void mainLoop(float dt);
    /// Frames run by mainLoop() so far.
    uint64_t getTotalFrames() const { return totalFrames_; }
    /// dt of the current (or last) frame, seconds.
    float getDeltaTime() const { return deltaTime_; }

    // ---- drawing ----------------------------------------------------------------------------------------
    /// The renderer frames are drawn into (not owned; nullptr: nothing is drawn).
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* getRenderer() const { return renderer_; }
    void setIdleStepsInFrames(bool on) { idleStepsInFrames_ = on; }
    bool isIdleStepsInFrames() const { return idleStepsInFrames_; }
    void setDrawEveryFrame(bool all) { drawEveryFrame_ = all; }
    bool isDrawEveryFrame() const { return drawEveryFrame_; }
    /// Draws the next frame even when not drawing every frame.
    void requestDraw() { drawRequested_ = true; }
    /// Runs `hook` once, right after the next frame is drawn (and requests that draw). Screen capture
    /// reads the renderer's pixels here.
    void addAfterDrawHook(std::function<void()> hook);
    /// Draws the running scene now (if there is a renderer) and runs the pending after-draw hooks (they
    /// run even without a renderer, so a capture can report failure instead of waiting forever).
    void drawScene();

    // ---- services -----------------------------------------------------------------------------------------
    Scheduler* getScheduler() const { return scheduler_; }
    ActionManager* getActionManager() const { return actionManager_; }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_; }
    /// The shared texture cache (engine/render).
    TextureCache* getTextureCache() const;

  private:
    Director();
    ~Director();
    void setNextScene();
    void endRunningScene();
    void viewGeometryChanged();
    void followPictureSet();

    Scheduler* scheduler_ = nullptr;
    ActionManager* actionManager_ = nullptr;
    EventDispatcher* eventDispatcher_ = nullptr;
    GLView* view_ = nullptr;         // retained
    Renderer* renderer_ = nullptr;   // not owned
    Scene* runningScene_ = nullptr;  // retained
    Scene* nextScene_ = nullptr;     // retained
    std::vector<std::function<void()>> afterDrawHooks_;
    double animationInterval_ = 1.0 / 60;
    float deltaTime_ = 0;
    uint64_t totalFrames_ = 0;
    bool animating_ = true;
    bool ended_ = false;
    bool drawEveryFrame_ = true;
    bool idleStepsInFrames_ = true;
    bool drawRequested_ = false;
    int pictureSet_ = 1;
    int largestPictureSet_;           // FileUtils::kMaxPictureSet until a host lowers it
    bool pictureSetPending_ = false;  // the view's scale asks for another set, once loads are done
};

}  // namespace engine
