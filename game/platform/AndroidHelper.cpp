/*
 * Carries each operation through three levels: the AndroidHelper methods add conditions and
 * fallbacks, the exported C functions bind a host method's name, and the call helpers do the JNI
 * work for one signature each. A helper looks the method up afresh, calls it, then clears an
 * exception before using the result. In a build without JNI the helpers are replaced by stubs that
 * answer as if the method were not found, so the two upper levels are the same in both builds.
 */
#include "game/platform/AndroidHelper.h"

#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/JniHelper.h"
#include "game/core/GameConfig.h"

namespace {

// JNI signatures: argument types in parentheses, then the result, with V for void and Z for
// boolean. Each must agree with the CallStatic...Method function used with it.
constexpr const char* kVoid = "()V";
constexpr const char* kBool = "()Z";
constexpr const char* kVoidText = "(Ljava/lang/String;)V";
constexpr const char* kBoolText = "(Ljava/lang/String;)Z";
constexpr const char* kText = "()Ljava/lang/String;";

#if defined(ENGINE_HAVE_JNI)

using engine::JniHelper;
using engine::JniMethodInfo;

// One looked-up host method; releases the class reference the lookup made.
class HostMethod {
  public:
    // The name is kept as a bare pointer for the log line, so it must outlive this object; the
    // callers here pass string literals. env(), cls() and id() may be used only after found() has
    // answered true.
    HostMethod(const char* name, const char* signature) : name_(name) {
        found_ = JniHelper::getStaticMethodInfo(info_, AndroidHelper::kHostClass, name, signature);
    }
    // Native code that runs long without returning to Java does not get its local references
    // freed, so the class reference is given back after each call.
    ~HostMethod() {
        if (found_) info_.env->DeleteLocalRef(info_.classID);
    }
    // A copy would release the same class reference a second time.
    HostMethod(const HostMethod&) = delete;
    HostMethod& operator=(const HostMethod&) = delete;

    bool found() const { return found_; }
    JNIEnv* env() const { return info_.env; }
    jclass cls() const { return info_.classID; }
    jmethodID id() const { return info_.methodID; }

    /// True (after clearing it, with a log line) when the call just made left an exception.
    bool threw() const {
        // Must directly follow the host call: with an exception pending, most JNI functions may
        // not be called, and the call's result means nothing.
        if (!info_.env->ExceptionCheck()) return false;
        info_.env->ExceptionClear();
        engine::log("AndroidHelper: %s.%s threw an exception; ignored", AndroidHelper::kHostClass, name_);
        return true;
    }

  private:
    const char* name_;
    JniMethodInfo info_;
    bool found_ = false;
};

// A local Java string for the call; released when it goes.
class JavaText {
  public:
    JavaText(JNIEnv* env, const char* text) : env_(env), str_(JniHelper::newStringUTF(env, text)) {}
    ~JavaText() {
        if (str_) env_->DeleteLocalRef(str_);
    }
    JavaText(const JavaText&) = delete;
    JavaText& operator=(const JavaText&) = delete;
    jstring get() const { return str_; }

  private:
    JNIEnv* env_;
    jstring str_;
};

// Looks the method up without calling it, so that onSendMail can choose its road beforehand. Name
// and signature must both match.
bool hostHas(const char* name, const char* signature) {
    HostMethod m(name, signature);
    return m.found();
}

void callVoid(const char* name) {
    HostMethod m(name, kVoid);
    if (!m.found()) return;
    m.env()->CallStaticVoidMethod(m.cls(), m.id());
    // The answer is not needed, but the check is: it clears an exception that would otherwise
    // still be pending at the next JNI call.
    m.threw();
}

void callVoidInt(const char* name, int value) {
    HostMethod m(name, "(I)V");
    if (!m.found()) return;
    // The arguments are variadic, so the compiler does not convert them to the type the signature
    // names; the cast makes it the jint that "I" stands for.
    m.env()->CallStaticVoidMethod(m.cls(), m.id(), static_cast<jint>(value));
    m.threw();
}

void callVoidText(const char* name, const char* text) {
    if (!text) return;
    HostMethod m(name, kVoidText);
    if (!m.found()) return;
    JavaText arg(m.env(), text);
    if (!arg.get()) return;
    m.env()->CallStaticVoidMethod(m.cls(), m.id(), arg.get());
    m.threw();
}

bool callBool(const char* name) {
    HostMethod m(name, kBool);
    if (!m.found()) return false;
    const jboolean answer = m.env()->CallStaticBooleanMethod(m.cls(), m.id());
    if (m.threw()) return false;
    return answer != JNI_FALSE;
}

// Does not check `text` itself; isAppInstalledJNI, its only caller, turns null away first.
bool callBoolText(const char* name, const char* text) {
    HostMethod m(name, kBoolText);
    if (!m.found()) return false;
    JavaText arg(m.env(), text);
    if (!arg.get()) return false;
    const jboolean answer = m.env()->CallStaticBooleanMethod(m.cls(), m.id(), arg.get());
    if (m.threw()) return false;
    return answer != JNI_FALSE;
}

/// False when the host method cannot be found; otherwise `out` is its text ("" for null or a throw).
bool callText(const char* name, std::string& out) {
    // Cleared first, so that `out` holds nothing from before on any of the ways out.
    out.clear();
    HostMethod m(name, kText);
    if (!m.found()) return false;
    auto answer = static_cast<jstring>(m.env()->CallStaticObjectMethod(m.cls(), m.id()));
    // Still true, because the method exists: getEmailFaceBook then answers "" and not kNoEmail.
    // The check comes before `answer` is read.
    if (m.threw()) return true;
    if (answer) {
        out = JniHelper::jstring2string(m.env(), answer);
        m.env()->DeleteLocalRef(answer);
    }
    return true;
}

#else  // no JNI in this build: every host call takes the not-found road

// This answer sends onSendMail to the system's mail program.
bool hostHas(const char*, const char*) {
    return false;
}
void callVoid(const char*) {}
void callVoidInt(const char*, int) {}
void callVoidText(const char*, const char*) {}
bool callBool(const char*) {
    return false;
}
bool callBoolText(const char*, const char*) {
    return false;
}
bool callText(const char*, std::string& out) {
    out.clear();
    return false;
}

#endif

}  // namespace

extern "C" {

bool onCheckInternetJNI() {
    return callBool("onCheckInternet");
}
void onLoginFacebookJNI() {
    callVoid("onLoginFacebook");
}
void onAdmobJNI(int value) {
    callVoidInt("onAdmob", value);
}
void onMoreGameJNI() {
    callVoid("onMoreGame");
}
void ExitGameJNI() {
    callVoid("ExitGame");
}
void onFaceBookJNI(const char* text) {
    callVoidText("onFaceBook", text);
}
bool isRateAppJNI() {
    return callBool("isRateApp");
}
void onRateAppJNI() {
    callVoid("onRateApp");
}
void onSendMailJNI(const char* text) {
    callVoidText("onSendMail", text);
}
bool isAppInstalledJNI(const char* text) {
    if (!text) return true;
    return callBoolText("isAppInstalled", text);
}
void callbackInstallAppJNI(const char* text) {
    callVoidText("callbackInstallApp", text);
}
void openURLJNI(const char* text) {
    callVoidText("openURL", text);
}
std::string getEmailFaceBookJNI() {
    std::string text;
    callText("getEmailFaceBook", text);
    return text;
}

}  // extern "C"

bool AndroidHelper::onCheckInternet() {
    return onCheckInternetJNI();
}

void AndroidHelper::onLoginFacebook() {
    // callBool also answers false when onCheckInternet is missing or throws, so the login is
    // skipped in those cases too.
    if (onCheckInternet()) onLoginFacebookJNI();
}

void AndroidHelper::onAdmob(int value) {
    if (onCheckInternet()) onAdmobJNI(value);
}

void AndroidHelper::onMoreGame() {
    onMoreGameJNI();
}
void AndroidHelper::ExitGame() {
    ExitGameJNI();
}
void AndroidHelper::onFaceBook(const char* text) {
    onFaceBookJNI(text);
}

bool AndroidHelper::isRateApp() {
    if (!onCheckInternetJNI()) return false;
    return isRateAppJNI();
}

void AndroidHelper::onRateApp() {
    onRateAppJNI();
}
void AndroidHelper::onSendMail(const char* text) {
    // Checked here as well as in callVoidText, because the mail road below uses the text without
    // passing through that helper.
    if (!text) return;
    // Asked first because onSendMailJNI does not report whether it found a method. Once the method
    // exists the mail is the host's affair: if it throws, the fallback is not tried.
    if (hostHas("onSendMail", kVoidText)) {
        onSendMailJNI(text);
        return;
    }
    // No host to write the mail: the system's mail program gets it, through the checked link opener.
    if (engine::Application* app = engine::Application::getInstance())
        app->openURL(GameConfig::supportMailUrl(text));
}
bool AndroidHelper::isAppInstalled(const char* text) {
    return isAppInstalledJNI(text);
}
void AndroidHelper::callbackInstallApp(const char* text) {
    callbackInstallAppJNI(text);
}
void AndroidHelper::openURL(const char* text) {
    openURLJNI(text);
}

std::string AndroidHelper::getEmailFaceBook() {
    std::string text;
    // Goes to callText directly, since getEmailFaceBookJNI drops the result that tells a missing
    // method from an empty text.
    if (!callText("getEmailFaceBook", text)) return kNoEmail;
    return text;
}
