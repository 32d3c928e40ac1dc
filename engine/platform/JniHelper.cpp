/*
 * Converts text between UTF-8 and UTF-16 and hands out the Java environment of the calling thread.
 * The conversions are plain loops that need no VM and are compiled in both builds. The rest hangs
 * on one cached VM pointer: it must be stored through onLoad or setJavaVM before getEnv can
 * succeed, and the method lookup goes through getEnv. String functions take the environment from
 * their caller and leave no exception pending behind them. In a build without JNI the same
 * functions exist but only report failure.
 */
#include "engine/platform/JniHelper.h"

#include <pthread.h>

#include <atomic>

#include "engine/base/Log.h"

namespace engine {

// UTF-8 → UTF-16; every malformed sequence (bad lead byte, missing continuation, overlong form,
// surrogate code point, beyond U+10FFFF) becomes one U+FFFD.
std::u16string JniHelper::utf8ToUtf16(const std::string& text) {
    std::u16string out;
    // Enough for any input: each unit written uses up at least one byte, and a surrogate pair uses
    // four, so the string never regrows.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        char32_t cp = 0;
        size_t len = 0;
        // Smallest code point that needs this length; a smaller result is an overlong form. For
        // example C0 80 decodes to 0, below 0x80, and is replaced.
        char32_t min = 0;
        if (c < 0x80) {
            out += static_cast<char16_t>(c);
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            cp = c & 0x1f;
            len = 2;
            min = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            cp = c & 0x0f;
            len = 3;
            min = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            cp = c & 0x07;
            len = 4;
            min = 0x10000;
        } else {
            out += u'\xfffd';
            ++i;
            continue;
        }
        // Stops at the first byte that is not a continuation, so that byte is decoded afresh. E2
        // 82 41 ends with k = 2: one U+FFFD for the first two bytes, then "A".
        size_t k = 1;
        for (; k < len && i + k < n && (s[i + k] & 0xc0) == 0x80; ++k) cp = (cp << 6) | (s[i + k] & 0x3f);
        if (k < len) {  // truncated sequence: replace what was consumed
            out += u'\xfffd';
            i += k;
            continue;
        }
        // Advance before the range check, so a complete but invalid sequence is skipped whole and
        // yields a single U+FFFD.
        i += len;
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            out += u'\xfffd';
        } else if (cp >= 0x10000) {
            // Surrogate pair: F0 9F 98 80 gives 0x1F600, less 0x10000 is 0xF600, whose upper ten
            // bits make D83D and lower ten bits DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xd800 + (cp >> 10));
            out += static_cast<char16_t>(0xdc00 + (cp & 0x3ff));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// UTF-16 → UTF-8 (standard, not Java's modified form); unpaired surrogates become U+FFFD.
std::string JniHelper::utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    auto put = [&out](char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        // A high surrogate counts only with a low one right after it; the length test comes first
        // so that a high surrogate at the end of the text falls through to the replacement branch.
        if (u >= 0xd800 && u <= 0xdbff && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
            text[i + 1] <= 0xdfff) {
            put(0x10000 + ((static_cast<char32_t>(u) - 0xd800) << 10) + (text[i + 1] - 0xdc00));
            // The low surrogate has been consumed with its partner; without this step it would
            // come round again as an unpaired one.
            ++i;
        } else if (u >= 0xd800 && u <= 0xdfff) {
            put(0xfffd);
        } else {
            put(u);
        }
    }
    return out;
}

#if defined(ENGINE_HAVE_JNI)

namespace {

// Atomic because any thread may call getEnv, or run the detach at its end, while another sets the
// VM.
std::atomic<JavaVM*> gVm{nullptr};
pthread_key_t gDetachKey;
// The key is shared by the whole process and must be created once only, whichever thread attaches
// first.
pthread_once_t gDetachOnce = PTHREAD_ONCE_INIT;

// Runs when a thread that getEnv() attached ends: a thread must not exit while attached.
void detachThread(void*) {
    if (JavaVM* vm = gVm.load()) vm->DetachCurrentThread();
}

void makeDetachKey() {
    pthread_key_create(&gDetachKey, detachThread);
}

// A call made with an exception pending is undefined behaviour in JNI: clear it first.
void clearPending(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionClear();
}

}  // namespace

jint JniHelper::onLoad(JavaVM* vm) {
    setJavaVM(vm);
    return JNI_VERSION_1_6;
}

void JniHelper::setJavaVM(JavaVM* vm) {
    gVm.store(vm);
}

JavaVM* JniHelper::getJavaVM() {
    return gVm.load();
}

JNIEnv* JniHelper::getEnv() {
    JavaVM* vm = gVm.load();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    // A thread that is already attached returns here without setting the key, so threads attached
    // by Java or by the host are never detached by this code.
    if (rc == JNI_OK) return env;
    if (rc != JNI_EDETACHED) {
        log("JniHelper: GetEnv failed (%d)", static_cast<int>(rc));
        return nullptr;
    }
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
        log("JniHelper: cannot attach this thread to the Java VM");
        return nullptr;
    }
    pthread_once(&gDetachOnce, makeDetachKey);
    pthread_setspecific(gDetachKey, env);  // non-null value: detachThread runs at thread exit
    return env;
}

bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature) {
    // Reset first, so on every failure path the caller sees null fields and not those of an
    // earlier lookup.
    info = JniMethodInfo{};
    if (!className || !methodName || !signature) return false;
    JNIEnv* env = getEnv();
    if (!env) return false;
    clearPending(env);
    jclass cls = env->FindClass(className);
    if (!cls) {
        clearPending(env);  // NoClassDefFoundError
        return false;
    }
    jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
    if (!method) {
        clearPending(env);  // NoSuchMethodError
        // The caller gets no class reference on failure, so it is released here; otherwise
        // repeated misses on a long-lived native thread would pile up local references.
        env->DeleteLocalRef(cls);
        return false;
    }
    info.env = env;
    info.classID = cls;
    info.methodID = method;
    return true;
}

jstring JniHelper::newStringUTF(JNIEnv* env, const std::string& text) {
    if (!env) return nullptr;
    std::u16string u = utf8ToUtf16(text);
    static_assert(sizeof(char16_t) == sizeof(jchar));
    // The length is passed explicitly in UTF-16 units, which is why embedded NULs survive.
    jstring s = env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
    if (!s) clearPending(env);  // OutOfMemoryError
    return s;
}

std::string JniHelper::jstring2string(JNIEnv* env, jstring str) {
    if (!env) return {};
    // Typically called right after a Call...ObjectMethod: a method that threw leaves its exception
    // pending, and no further JNI call is allowed until it is handled.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        log("JniHelper: a Java exception was pending when reading a string; cleared");
    }
    if (!str) return {};
    jsize n = env->GetStringLength(str);
    std::u16string u(static_cast<size_t>(n), u'\0');
    // The region call copies into our own buffer, so there is nothing to release afterwards,
    // whichever way the function returns.
    if (n > 0) env->GetStringRegion(str, 0, n, reinterpret_cast<jchar*>(u.data()));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return {};
    }
    return utf16ToUtf8(u);
}

#else  // built without jni.h: nothing to talk to

jint JniHelper::onLoad(JavaVM*) {
    return -1;
}
void JniHelper::setJavaVM(JavaVM*) {}
JavaVM* JniHelper::getJavaVM() {
    return nullptr;
}
JNIEnv* JniHelper::getEnv() {
    return nullptr;
}
// Clears the result as the JNI build does, so callers find null fields in either build.
bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char*, const char*, const char*) {
    info = JniMethodInfo{};
    return false;
}
jstring JniHelper::newStringUTF(JNIEnv*, const std::string&) {
    return nullptr;
}
std::string JniHelper::jstring2string(JNIEnv*, jstring) {
    return {};
}

#endif

}  // namespace engine
