#include "game/screens/GMLoadingScene.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/screens/HomeScene.h"
#include "game/ui/GMImageManager.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

namespace {
constexpr const char* kUpdateKey = "updateLoading";
constexpr const char* kLoadedLine = "GMLoadingScene::load res success :: %s :: %s";
}  // namespace

bool GMLoadingScene::isShownByHome(const std::string& path) {
    return path == kPath_Buton;
}

// The part of the loading chain that may outlive the scene. Completions hold it, never the scene itself:
// while `scene` is set they go to the scene's callbackLoadingRes; once it is cleared they load `rest`.
struct GMLoadingScene::Chain {
    GMLoadingScene* scene = nullptr;
    SheetLoader loader;
    std::deque<GMPlistLoadingData> rest;  // filled when the scene leaves with sheets still queued
};

GMLoadingScene::GMLoadingScene() : chain_(std::make_shared<Chain>()) {}

GMLoadingScene::~GMLoadingScene() {
    detachChain();
}

GMLoadingScene* GMLoadingScene::createScene() {
    auto* scene = new GMLoadingScene();
    if (scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool GMLoadingScene::init() {
    if (!Scene::init()) return false;
    allLoaded = false;
    loadingStarted = false;
    loadingTime = 0;
    shownPercent = 0;

    Director* director = Director::getInstance();
    const Size design = director->getWinSize();
    const Vec2 centre(design.width * 0.5f, design.height * 0.5f);

    // Plain image files: no sheet is loaded yet.
    if (Sprite* background = Sprite::create("login_bg1.png")) {
        background->setPosition(centre);
        addChild(background);
        ScreenEdges::cover(background);
    }
    if (Sprite* logo = Sprite::create("logo.png")) {
        logo->setPosition(centre + Vec2(0, 200));
        addChild(logo);
        GMCommon::getInstance()->autoScaleNode(logo);
    }
    loadingLabel = Label::createWithTTF("Loading 0 %", kFontAmerican, 28);
    if (loadingLabel) {
        loadingLabel->setTextColor(Color4B::WHITE);
        loadingLabel->setPosition(Vec2(384, 50));
        addChild(loadingLabel);
    }

    schedule([this](float dt) { updateLoading(dt); }, kUpdateKey);

    chain_->scene = this;
    chain_->loader = makeSheetLoader();
    return true;
}

GMLoadingScene::SheetLoader GMLoadingScene::makeSheetLoader() const {
    return [](const std::string& path, const std::string& key, LoadDone done, LoadDone failed) {
        GMImageManager* images = GMImageManager::getInstance();
        // The manager ignores a second request for a loaded sheet; the chain must still move on.
        if (images->isSheetLoaded(path)) {
            done(path, key);
            return;
        }
#ifndef __EMSCRIPTEN__
        // The browser's start package already holds blank stand-ins for these, swapped in place later.
        if (!isShownByHome(path)) {
            // Every sheet's texture has its description's name (the manifest's rule).
            TextureCache::getInstance()->decodeLater(SpriteFrameCache::textureFileFor(path, {}, false));
        }
#endif
        images->load_plist(path, key, std::move(done), std::move(failed));
    };
}

void GMLoadingScene::initLoadResource() {
    loadQueue.push_back({kPath_Buton, kKey_Button});
    loadQueue.push_back({kPath_Shop, kKey_Shop});
    loadQueue.push_back({kPath_Word, kKey_Word});
    loadQueue.push_back({kPath_Stage, kKey_Stage});
    loadQueue.push_back({kPath_UI_Word, kKey_UI_Word});
    loadQueue.push_back({kPath_Daily, kKey_Daily});
    callbackLoadingRes("", "");
}

void GMLoadingScene::callbackLoadingRes(const std::string& path, const std::string& key) {
    if (!path.empty()) log(kLoadedLine, path.c_str(), key.c_str());
    startNextSheet();
}

void GMLoadingScene::skipLoadingRes(const std::string&, const std::string&) {
    startNextSheet();
}

void GMLoadingScene::startNextSheet() {
    if (loadQueue.empty()) {
        allLoaded = true;
        return;
    }
    GMPlistLoadingData next = loadQueue.front();
    loadQueue.pop_front();
    // The completion may run inside this call (a cached texture, a sheet refused at once) or on a later
    // frame; once the scene has left it continues the chain instead.
    std::shared_ptr<Chain> chain = chain_;
    chain->loader(
        next.path, next.key,
        [chain](const std::string& p, const std::string& k) {
            if (chain->scene) {
                chain->scene->callbackLoadingRes(p, k);
                return;
            }
            log(kLoadedLine, p.c_str(), k.c_str());
            loadNext(chain);
        },
        [chain](const std::string& p, const std::string& k) {
            if (chain->scene) {
                chain->scene->skipLoadingRes(p, k);
                return;
            }
            loadNext(chain);
        });
}

void GMLoadingScene::loadNext(const std::shared_ptr<Chain>& chain) {
    if (chain->rest.empty() || !chain->loader) return;
    GMPlistLoadingData next = chain->rest.front();
    chain->rest.pop_front();
    std::shared_ptr<Chain> keep = chain;
    chain->loader(
        next.path, next.key,
        [keep](const std::string& p, const std::string& k) {
            log(kLoadedLine, p.c_str(), k.c_str());
            loadNext(keep);
        },
        [keep](const std::string&, const std::string&) { loadNext(keep); });
}

void GMLoadingScene::startLoading() {
    if (loadingStarted) return;
    loadingStarted = true;
    initLoadResource();
}

void GMLoadingScene::updateLoading(float dt) {
    // Not in init: the first frame shows no sheet, and a headless run waits for a decode requested before.
    startLoading();
    loadingTime += dt;
    const float percent = std::min(loadingTime * 100.f / kMaxLoadingSeconds, 100.f);
    const int whole = static_cast<int>(percent);
    if (whole != shownPercent) {
        shownPercent = whole;
        setLabelPercent(whole);
    }
    if (allLoaded || percent >= 100.f) {
        unschedule(kUpdateKey);
        loadFinish();
    }
}

void GMLoadingScene::setLabelPercent(int percent) {
    if (!loadingLabel) return;
    char text[32];
    std::snprintf(text, sizeof text, "Loading %d %%", percent);
    loadingLabel->setString(text);
}

void GMLoadingScene::detachChain() {
    if (!chain_ || !chain_->scene) return;
    chain_->scene = nullptr;
    chain_->rest = std::move(loadQueue);
    loadQueue.clear();
}

void GMLoadingScene::loadFinish() {
    // A sheet still in flight now completes into the chain, which loads the rest for later screens (a
    // scene leaving before its first update starts the chain first).
    startLoading();
    const bool inFlight = !allLoaded;
    detachChain();
    if (inFlight) log("GMLoadingScene: leaving before every sheet arrived; the rest keep loading");
    if (HomeScene* home = HomeScene::create()) Director::getInstance()->replaceScene(home);
    startLaterDecodesAfterHomeFrame(chain_);
}

void GMLoadingScene::startLaterDecodesAfterHomeFrame(const std::shared_ptr<Chain>& chain) {
    // The home screen enters in the next frame and draws in it; the pictures it does not show are decoded
    // from the frame after that, so they never delay its first frame.
    // The entry holds the chain, so its address (the entry's key) stays unique while it waits.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    auto passes = std::make_shared<int>(0);
    scheduler->scheduleUpdate(
        [chain, passes](float) {
            if (++*passes < 2) return;
            TextureCache::getInstance()->startLaterDecodes();
            Director::getInstance()->getScheduler()->unscheduleUpdate(chain.get());
        },
        chain.get(), 0, false);
}
