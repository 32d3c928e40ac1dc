// The JVM's road into the game's bridge for the end-to-end check (test/com/tessera/libs/BridgeCheck):
// each native hands its Java arguments to one AndroidHelper operation, texts as UTF-8 and a Java
// null as an absent text, and returns booleans as the raw byte of the native bool.

#include <jni.h>

#include <cstring>
#include <string>

#include "engine/platform/JniHelper.h"
#include "game/platform/AndroidHelper.h"

using engine::JniHelper;

namespace {

// A Java text as the bridge takes it: absent for null, else its UTF-8 bytes.
class NativeText {
  public:
    // A null text leaves utf8_ empty, so present_ alone tells it from an empty Java string: null
    // yields a null pointer from get(), "" yields a pointer to an empty text.
    NativeText(JNIEnv* env, jstring text) : present_(text != nullptr) {
        if (present_) utf8_ = JniHelper::jstring2string(env, text);
    }
    // The pointer belongs to this object and is valid only while the object lives.
    const char* get() const { return present_ ? utf8_.c_str() : nullptr; }

  private:
    bool present_;
    std::string utf8_;
};

// Copies the byte instead of converting the value, so Java can see a byte other than 0 or 1 if the
// bridge returns one. Going through unsigned char keeps the result in 0 to 255: a byte of 0xFF
// would arrive as 255, not -1.
jint raw(bool value) {
    unsigned char byte = 0;
    // The copy takes exactly one byte, so a platform with a wider bool must fail to build here.
    static_assert(sizeof(bool) == 1);
    std::memcpy(&byte, &value, 1);
    return byte;
}

jstring toJava(JNIEnv* env, const std::string& text) {
    return JniHelper::newStringUTF(env, text);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tessera_libs_BridgeCheck_onCheckInternet(JNIEnv*, jclass) {
    return raw(AndroidHelper::onCheckInternet());
}
JNIEXPORT void JNICALL Java_com_tessera_libs_BridgeCheck_onLoginFacebook(JNIEnv*, jclass) {
    AndroidHelper::onLoginFacebook();
}
JNIEXPORT void JNICALL Java_com_tessera_libs_BridgeCheck_onAdmob(JNIEnv*, jclass, jint value) {
    AndroidHelper::onAdmob(value);
}
JNIEXPORT void JNICALL Java_com_tessera_libs_BridgeCheck_onMoreGame(JNIEnv*, jclass) {
    AndroidHelper::onMoreGame();
}
JNIEXPORT void JNICALL Java_com_tessera_libs_BridgeCheck_exitGame(JNIEnv*, jclass) {
    AndroidHelper::ExitGame();
}
JNIEXPORT void JNICALL Java_com_tessera_libs_BridgeCheck_onFaceBook(JNIEnv* env, jclass, jstring text) {
    // The temporary NativeText lives until the end of the full expression, so its pointer holds
    // for the whole call and dies right after it.
    AndroidHelper::onFaceBook(NativeText(env, text).get());
}
JNIEXPORT jint JNICALL Java_com_tessera_libs_BridgeCheck_isRateApp(JNIEnv*, jclass) {
    return raw(AndroidHelper::isRateApp());
}
JNIEXPORT void JNICALL Java_com_tessera_libs_BridgeCheck_onRateApp(JNIEnv*, jclass) {
    AndroidHelper::onRateApp();
}
JNIEXPORT void JNICALL Java_com_tessera_libs_BridgeCheck_onSendMail(JNIEnv* env, jclass, jstring text) {
    AndroidHelper::onSendMail(NativeText(env, text).get());
}
JNIEXPORT jint JNICALL Java_com_tessera_libs_BridgeCheck_isAppInstalled(JNIEnv* env, jclass, jstring text) {
    return raw(AndroidHelper::isAppInstalled(NativeText(env, text).get()));
}
JNIEXPORT void JNICALL Java_com_tessera_libs_BridgeCheck_callbackInstallApp(JNIEnv* env, jclass,
                                                                            jstring text) {
    AndroidHelper::callbackInstallApp(NativeText(env, text).get());
}
JNIEXPORT void JNICALL Java_com_tessera_libs_BridgeCheck_openURL(JNIEnv* env, jclass, jstring text) {
    AndroidHelper::openURL(NativeText(env, text).get());
}
JNIEXPORT jstring JNICALL Java_com_tessera_libs_BridgeCheck_getEmailFaceBook(JNIEnv* env, jclass) {
    return toJava(env, AndroidHelper::getEmailFaceBook());
}
JNIEXPORT jint JNICALL Java_com_tessera_libs_BridgeCheck_onCheckInternetJNI(JNIEnv*, jclass) {
    // The unqualified name picks the free function, not the AndroidHelper member, so Java can
    // reach both entries separately.
    return raw(onCheckInternetJNI());
}
JNIEXPORT jint JNICALL Java_com_tessera_libs_BridgeCheck_isRateAppJNI(JNIEnv*, jclass) {
    return raw(isRateAppJNI());
}
JNIEXPORT jstring JNICALL Java_com_tessera_libs_BridgeCheck_getEmailFaceBookJNI(JNIEnv* env, jclass) {
    return toJava(env, getEmailFaceBookJNI());
}

// Runs the 13 AndroidHelper operations in each round inside a single native call. Local references
// are released only when a native returns to Java, so one left behind per round would add up: 1000
// rounds would hold 1000. Zero or negative rounds make no calls.
JNIEXPORT void JNICALL Java_com_tessera_libs_BridgeCheck_hammer(JNIEnv* env, jclass, jint rounds,
                                                                jstring text) {
    // Converted once and kept in a named object, so the same pointer serves all rounds.
    const NativeText t(env, text);
    for (jint i = 0; i < rounds; ++i) {
        AndroidHelper::onCheckInternet();
        AndroidHelper::onLoginFacebook();
        AndroidHelper::onAdmob(i);
        AndroidHelper::onMoreGame();
        AndroidHelper::ExitGame();
        AndroidHelper::onFaceBook(t.get());
        AndroidHelper::isRateApp();
        AndroidHelper::onRateApp();
        AndroidHelper::onSendMail(t.get());
        AndroidHelper::isAppInstalled(t.get());
        AndroidHelper::callbackInstallApp(t.get());
        AndroidHelper::openURL(t.get());
        AndroidHelper::getEmailFaceBook();
    }
}

// Each pass leaves one local reference in this native's frame. JNI promises room for 16 by
// default, so a count of 20 goes past that; the references go away when the native returns.
JNIEXPORT void JNICALL Java_com_tessera_libs_BridgeCheck_leakOnPurpose(JNIEnv* env, jclass, jint count) {
    for (jint i = 0; i < count; ++i) JniHelper::newStringUTF(env, "kept");  // never deleted, on purpose
    AndroidHelper::onCheckInternet();  // the next JNI call notices the frame is over capacity
}

}  // extern "C"
