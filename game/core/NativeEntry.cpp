#include "game/core/NativeEntry.h"

#include <memory>

#include "engine/base/Log.h"
#include "game/core/GameApplication.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace {

std::unique_ptr<GameApplication>& holder() {
    static std::unique_ptr<GameApplication> application;
    return application;
}

}  // namespace

extern "C" void glyphmazeAppInit(JNIEnv* /*env*/) {
#ifdef __ANDROID__
    __android_log_print(ANDROID_LOG_DEBUG, "main", "glyphmazeAppInit: creating the application");
#else
    engine::log("main: glyphmazeAppInit: creating the application");
#endif
    // The engine knows one application at a time: the old one must be gone before the new one exists.
    holder().reset();
    holder() = std::make_unique<GameApplication>();
}

GameApplication* heldGameApplication() {
    return holder().get();
}

void releaseHeldGameApplication() {
    holder().reset();
}
