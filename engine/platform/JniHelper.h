#pragma once
// JniHelper: the engine's road to Java when the library runs inside a JVM.
//
// The JavaVM is cached when the JVM loads the library (JNI_OnLoad, see below) or given by the host
// with setJavaVM(). getEnv() returns the calling thread's JNIEnv, attaching the thread to the VM if
// needed (it is detached again when the thread ends).
//
// JNI_OnLoad: engine/platform/JniOnLoad.cpp defines the exported JNI_OnLoad, which calls
// JniHelper::onLoad(). It sits in the static engine library, whose members are linked only when
// referenced, so executables never carry it. A shared library that a JVM loads pulls it in by
// linking with "-Wl,--undefined=JNI_OnLoad"; a library with its own JNI_OnLoad simply calls
// JniHelper::onLoad() from it instead.
//
// Strings: newStringUTF and jstring2string convert between UTF-8 and Java's UTF-16 themselves, so
// any byte sequence is safe (embedded NULs and characters outside the BMP survive; invalid UTF-8
// becomes U+FFFD). JNI's own "modified UTF-8" functions are never used.
//
// Without jni.h at build time (ENGINE_HAVE_JNI undefined) the types below are opaque stand-ins and
// every operation reports failure.

#include <string>

#if defined(ENGINE_HAVE_JNI)
#include <jni.h>
#else
struct JavaVM_;
struct JNIEnv_;
typedef JavaVM_ JavaVM;
typedef JNIEnv_ JNIEnv;
class _jclass;
class _jstring;
struct _jmethodID;
typedef _jclass* jclass;
typedef _jstring* jstring;
typedef _jmethodID* jmethodID;
typedef int jint;
#endif

namespace engine {

struct JniMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;  // a local reference: the caller deletes it (env->DeleteLocalRef)
    jmethodID methodID = nullptr;
};

class JniHelper {
  public:
    /// Caches the VM; returns the JNI version the library needs (JNI_OnLoad's result).
    static jint onLoad(JavaVM* vm);
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();

    /// The calling thread's environment, attaching the thread when needed; nullptr without a VM.
    static JNIEnv* getEnv();

    /// Looks up a static method, e.g. ("com/tessera/libs/DirectorLib", "onSendMail",
    /// "(Ljava/lang/String;)V"). On success fills `info` (env, a local class reference, method id)
    /// and returns true. Returns false, with no Java exception left pending, when there is no VM,
    /// an argument is null, or the class or method does not exist.
    static bool getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature);

    /// A new local Java string holding `text` (UTF-8, any bytes); nullptr without an env.
    static jstring newStringUTF(JNIEnv* env, const std::string& text);
    /// The UTF-8 text of a Java string; "" for null. A Java exception left pending (by the call that
    /// returned `str`) is cleared first, with a log line.
    static std::string jstring2string(JNIEnv* env, jstring str);
    /// Same, using the calling thread's environment.
    static std::string jstring2string(jstring str) { return jstring2string(getEnv(), str); }

    /// UTF-8 ↔ UTF-16 as used by the two functions above (exposed for tests and other bridges).
    static std::u16string utf8ToUtf16(const std::string& text);
    static std::string utf16ToUtf8(const std::u16string& text);
};

}  // namespace engine
