// The native half of the JniHelper test, built as a shared library that a real JVM loads (see
// CMakeLists.txt here). The folder is also globbed into engine_tests, where this file is empty.
#if defined(GLYPHMAZE_JNI_TEST_LIBRARY) && defined(ENGINE_HAVE_JNI)

#include <string>
#include <thread>

#include "engine/platform/JniHelper.h"

using engine::JniHelper;
using engine::JniMethodInfo;

namespace {

// Slash-separated, the form JNI class lookup expects. The exported function's name spells the same
// class with underscores, so a renamed harness means changing both.
constexpr const char* kClass = "glyphmaze/test/JniHarness";

// Collects failures as text instead of stopping at the first, so one run reports every broken
// check; empty text means all passed.
struct Checks {
    JNIEnv* env;
    std::string failures;

    // The exception test comes first and clears what it finds, because most JNI calls are not
    // allowed while one is pending and later checks would suffer. One call can add two lines, one
    // for the exception and one for the false condition.
    void expect(bool ok, const std::string& what) {
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            failures += "unexpected pending exception at: " + what + "\n";
        }
        if (!ok) failures += "failed: " + what + "\n";
    }
};

// Calls a static String -> boolean method of the harness.
bool callStringPredicate(JNIEnv* env, const char* method, jstring arg) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, kClass, method, "(Ljava/lang/String;)Z")) return false;
    jboolean r = info.env->CallStaticBooleanMethod(info.classID, info.methodID, arg);
    // A thrown exception is only noted here and stays pending, so the caller's expect() also
    // reports and clears it.
    bool thrown = env->ExceptionCheck();
    env->DeleteLocalRef(info.classID);
    return !thrown && r == JNI_TRUE;
}

// Returns -1 when the lookup fails or the call throws.
int callThreadCount(JNIEnv* env) {
    JniMethodInfo info;
    if (!JniHelper::getStaticMethodInfo(info, kClass, "threadCount", "()I")) return -1;
    jint n = info.env->CallStaticIntMethod(info.classID, info.methodID);
    if (env->ExceptionCheck()) n = -1;
    env->DeleteLocalRef(info.classID);
    return n;
}

}  // namespace

extern "C" JNIEXPORT jstring JNICALL Java_glyphmaze_test_JniHarness_runChecks(JNIEnv* env, jclass) {
    Checks c{env, ""};
    c.expect(JniHelper::getJavaVM() != nullptr, "JNI_OnLoad cached the VM");
    c.expect(JniHelper::getEnv() == env, "getEnv on the VM's own thread");

    // A present static method is found and called.
    JniMethodInfo info;
    bool found = JniHelper::getStaticMethodInfo(info, kClass, "add", "(II)I");
    c.expect(found && info.env == env && info.classID && info.methodID, "add(II)I found");
    if (found) {
        jint sum = info.env->CallStaticIntMethod(info.classID, info.methodID, 2, 40);
        c.expect(sum == 42, "add(2, 40) == 42");
        env->DeleteLocalRef(info.classID);
    }

    // Missing class, method or wrong signature: false, nothing pending, info left empty.
    const char* missing[][3] = {
        {"glyphmaze/test/NoSuchClass", "add", "(II)I"},
        {kClass, "noSuchMethod", "()V"},
        {kClass, "add", "(I)I"},
        {kClass, "echo", "(Ljava/lang/String;)I"},
        {"com/tessera/libs/DirectorLib", "onSendMail", "(Ljava/lang/String;)V"},
    };
    for (const auto& m : missing) {
        // Fresh for each case, so values from an earlier lookup cannot affect the emptiness check.
        JniMethodInfo none;
        bool ok = JniHelper::getStaticMethodInfo(none, m[0], m[1], m[2]);
        // Recorded before clearing, so a leaked exception counts against this case.
        bool pending = env->ExceptionCheck();
        if (pending) env->ExceptionClear();
        std::string what = std::string(m[0]) + "." + m[1] + m[2];
        c.expect(!ok && !pending && !none.env && !none.classID && !none.methodID, "missing " + what);
    }
    JniMethodInfo nulls;
    c.expect(!JniHelper::getStaticMethodInfo(nulls, nullptr, "add", "(II)I"), "null class name");
    c.expect(!JniHelper::getStaticMethodInfo(nulls, kClass, nullptr, "(II)I"), "null method name");

    // An exception left pending by earlier code does not break the lookup.
    env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), "left over");
    JniMethodInfo after;
    bool afterOk = JniHelper::getStaticMethodInfo(after, kClass, "add", "(II)I");
    // The exception test is evaluated before expect() runs and clears anything, so a lookup that
    // succeeds but leaves the old exception pending still fails.
    c.expect(afterOk && !env->ExceptionCheck(), "lookup with an exception pending");
    if (afterOk) env->DeleteLocalRef(after.classID);

    // Strings: non-BMP characters and NULs survive both ways; invalid UTF-8 becomes U+FFFD.
    const std::string sample = std::string("A\xc3\xa9\xf0\x9f\x98\x80") + '\0' + "z";
    jstring js = JniHelper::newStringUTF(env, sample);
    // A and é take one unit each, the emoji a surrogate pair, NUL and z one each: 1 + 1 + 2 + 1 +
    // 1 = 6.
    c.expect(js && env->GetStringLength(js) == 6, "sample is 6 UTF-16 units in Java");
    c.expect(callStringPredicate(env, "isSample", js), "Java sees the sample unchanged");
    env->DeleteLocalRef(js);
    JniMethodInfo sampleInfo;
    if (JniHelper::getStaticMethodInfo(sampleInfo, kClass, "sample", "()Ljava/lang/String;")) {
        auto back =
            static_cast<jstring>(env->CallStaticObjectMethod(sampleInfo.classID, sampleInfo.methodID));
        // Compares all 9 bytes, including the embedded NUL. JNI's modified UTF-8 would differ,
        // since it writes NUL as two bytes and the emoji as six.
        c.expect(JniHelper::jstring2string(env, back) == sample, "jstring2string gives standard UTF-8");
        env->DeleteLocalRef(back);
        env->DeleteLocalRef(sampleInfo.classID);
    } else {
        c.expect(false, "sample() found");
    }
    jstring bad = JniHelper::newStringUTF(env, "\xff");
    c.expect(callStringPredicate(env, "isReplacementChar", bad), "invalid UTF-8 becomes U+FFFD");
    env->DeleteLocalRef(bad);
    c.expect(JniHelper::jstring2string(env, nullptr).empty(), "null jstring gives \"\"");

    // Another native thread is attached on demand and detached when it ends.
    int before = callThreadCount(env);
    // The worker keeps its own failure text because Checks holds this thread's JNIEnv, which is
    // not valid on another thread. It is read only after join(), so it needs no lock.
    std::string threadFailures;
    int during = -1;
    std::thread worker([&] {
        JNIEnv* mine = JniHelper::getEnv();
        if (!mine || mine == env) {
            threadFailures += "failed: getEnv attaches a new thread\n";
            return;
        }
        JniMethodInfo t;
        if (!JniHelper::getStaticMethodInfo(t, kClass, "add", "(II)I")) {
            threadFailures += "failed: lookup from an attached thread\n";
            return;
        }
        if (t.env->CallStaticIntMethod(t.classID, t.methodID, 1, 1) != 2)
            threadFailures += "failed: call from thread\n";
        t.env->DeleteLocalRef(t.classID);
        // Counted while the worker is still attached. An early return leaves it at -1.
        during = callThreadCount(mine);
    });
    // Thread-exit cleanup has finished once join() returns, so the last count below can expect the
    // detachment.
    worker.join();
    c.failures += threadFailures;
    // With 5 threads before, this wants 6, and the next check 5 again. If both counts failed, -1
    // == 0 is false, so the error still shows.
    c.expect(during == before + 1, "the attached thread is visible to Java");
    c.expect(callThreadCount(env) == before, "the thread was detached when it ended");

    return env->NewStringUTF(c.failures.c_str());  // ASCII only
}

#endif
