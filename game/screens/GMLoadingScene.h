#pragma once
// GMLoadingScene: the first scene of a run. It shows the background, the logo and "Loading N %" while the
// six sprite sheets load one after another through GMImageManager, then replaces itself with the home
// screen — on the first frame after the last sheet has arrived, or at the latest on the frame on which
// the percentage reaches 100.
//
// The percentage measures time, not sheets: 10 % per second of accumulated frame time, so it reaches
// 100 % after 10 s. A fast start leaves while it still shows a low value; it never jumps to 100 %.
//
// A damaged sheet. A sheet that cannot be loaded (its description or texture missing or damaged) is
// skipped: its loader has logged why, and the chain goes on with the next one, so one bad sheet costs
// only its own pictures. Skipped sheets count as arrived for leaving the scene.
//
// Leaving early. When the scene leaves at 100 % while a sheet is still loading, the sheets left in the
// queue are handed to a small chain object that outlives the scene: the pending completion then reaches
// that chain, never the departed scene, and the chain goes on loading the remaining sheets in order for
// the screens that follow. A sheet whose completion never arrives stops the chain there.
//
// Pictures after the home screen. The frames of every sheet are registered before the home screen, so any
// screen can be built at once, but only the sheets the home screen shows are decoded before it: the
// others load as texture cache stand-ins (TextureCache::decodeLater) whose texels are decoded from the
// frame after the home screen's first frame on. A screen opened in those few frames draws their pictures
// blank until they land; headless runs wait for them in the next frame.
//
// Main thread only.

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Scene.h"
#include "game/ui/GMImageManager.h"  // GMPlistLoadingData, the queue entry

namespace engine {
class Label;
}

class GMLoadingScene : public engine::Scene {
  public:
    /// Seconds until the percentage reaches 100 and the scene leaves whatever has loaded.
    static constexpr float kMaxLoadingSeconds = 10.f;

    /// Completion of one sheet load: called once, on the main thread, with the load's path and key.
    using LoadDone = std::function<void(const std::string& path, const std::string& key)>;
    /// Starts loading one sheet and calls `done` when its frames are registered, or `failed` when the
    /// sheet cannot be loaded (after logging why) — one of them at most once, maybe never.
    using SheetLoader =
        std::function<void(const std::string& path, const std::string& key, LoadDone done, LoadDone failed)>;

    /// The scene, autoreleased, or nullptr when init() fails.
    static GMLoadingScene* createScene();
    std::string getTypeName() const override { return "GMLoadingScene"; }

    /// Builds the screen and schedules updateLoading every frame; loading starts at the first update, so
    /// the first frame waits for no sheet (it shows none).
    bool init() override;
    /// Fills the queue with the six sheets in their loading order and starts the chain.
    void initLoadResource();
    /// Completion of one sheet (path "" starts the chain and logs nothing): logs it, then starts the next
    /// sheet, or marks everything loaded when the queue is empty.
    void callbackLoadingRes(const std::string& path, const std::string& key);
    /// A sheet that could not be loaded: starts the next one (or marks everything loaded) without a line
    /// of its own; the loader has said what was wrong.
    void skipLoadingRes(const std::string& path, const std::string& key);
    /// Per frame: starts loading on the first call (initLoadResource), accumulates time, updates the label
    /// when the whole percent changes, and leaves when all sheets have arrived or the percentage has
    /// reached 100.
    void updateLoading(float dt);
    /// Detaches the loading chain from this scene and replaces the running scene with a new home screen
    /// (without a transition; nothing happens when the home screen cannot be built).
    void loadFinish();

    /// Whether the home screen shows frames of the sheet `path` (its texture is then decoded before it).
    static bool isShownByHome(const std::string& path);

    /// The whole percentage the label shows.
    int getShownPercent() const { return shownPercent; }
    bool isAllLoaded() const { return allLoaded; }
    engine::Label* getLoadingLabel() const { return loadingLabel; }

  protected:
    GMLoadingScene();
    ~GMLoadingScene() override;

    /// How sheets are loaded: GMImageManager::load_plist. Tests substitute a loader they complete by
    /// hand. The loader is also used by the chain after the scene has left, so it must not capture the
    /// scene.
    virtual SheetLoader makeSheetLoader() const;
    /// Shows `percent` on the label; called only when the whole percent changes.
    virtual void setLabelPercent(int percent);

  private:
    struct Chain;
    /// Starts the front sheet of `chain`'s queue with a completion bound to the chain.
    static void loadNext(const std::shared_ptr<Chain>& chain);
    /// Takes the front of loadQueue and starts it, or marks everything loaded when the queue is empty.
    void startNextSheet();
    /// Hands the queue to the chain and cuts the chain's link to this scene.
    void detachChain();
    /// initLoadResource, once.
    void startLoading();
    /// Starts the texture cache's later decodes two frame passes from now (scheduled on the director, as
    /// the scene is leaving; keyed by `chain`).
    static void startLaterDecodesAfterHomeFrame(const std::shared_ptr<Chain>& chain);

    engine::Label* loadingLabel = nullptr;
    float loadingTime = 0;
    int shownPercent = 0;
    std::deque<GMPlistLoadingData> loadQueue;
    bool allLoaded = false;
    bool loadingStarted = false;

    std::shared_ptr<Chain> chain_;
};
