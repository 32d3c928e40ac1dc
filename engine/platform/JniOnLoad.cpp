// The JNI_OnLoad of a shared library that a JVM loads (see JniHelper.h for how it gets linked in).
#include "engine/platform/JniHelper.h"

#if defined(ENGINE_HAVE_JNI)

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    return engine::JniHelper::onLoad(vm);
}

#endif
