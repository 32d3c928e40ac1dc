#pragma once
// AndroidHelper: the game's own road into the Java host activity. Each operation calls one static method
// of the host class "com/tessera/libs/DirectorLib" through JNI (engine::JniHelper looks it up and gives
// the thread's environment):
//
//   operation                   host method           JNI signature             result
//   onCheckInternet()           "onCheckInternet"     ()Z                       host's answer
//   onLoginFacebook()           "onLoginFacebook"     ()V                       only with a connection
//   onAdmob(int)                "onAdmob"             (I)V                      only with a connection
//   onMoreGame()                "onMoreGame"          ()V
//   ExitGame()                  "ExitGame"            ()V
//   onFaceBook(text)            "onFaceBook"          (Ljava/lang/String;)V
//   isRateApp()                 "isRateApp"           ()Z                       false without a connection
//   onRateApp()                 "onRateApp"           ()V
//   onSendMail(text)            "onSendMail"          (Ljava/lang/String;)V
//   isAppInstalled(text)        "isAppInstalled"      (Ljava/lang/String;)Z     host's answer
//   callbackInstallApp(text)    "callbackInstallApp"  (Ljava/lang/String;)V
//   openURL(text)               "openURL"             (Ljava/lang/String;)V
//   getEmailFaceBook()          "getEmailFaceBook"    ()Ljava/lang/String;      host's text
//
// Each operation also exists as an exported C function named after it plus "JNI" (onSendMailJNI, ...),
// which makes exactly one host call; the connectivity checks of onLoginFacebook, onAdmob and isRateApp
// live in the AndroidHelper operations only.
//
// Failure rules (the desktop has no JVM, so there every operation takes them):
//  - a null text calls nothing: isAppInstalled answers true, the others nothing;
//  - a host class or method that cannot be found is not an error and is not logged: booleans answer
//    false, getEmailFaceBookJNI "" and AndroidHelper::getEmailFaceBook "NoNameFind";
//  - a host method that throws: the exception is cleared with one log line and the default is answered.
// Texts travel as UTF-8 (any characters); every local reference made is released before returning.
//
// onSendMail without a host method (the desktop, the browser) opens a mail to the support address
// instead, through the application's checked link opener (GameConfig::supportMailUrl, the text as its
// subject).
// Synchronous, on the calling thread (the game calls from the main thread); no state is kept.

#include <string>

class AndroidHelper {
  public:
    /// The host class every operation calls.
    static constexpr const char* kHostClass = "com/tessera/libs/DirectorLib";
    /// What getEmailFaceBook answers when the host has no such method.
    static constexpr const char* kNoEmail = "NoNameFind";

    static bool onCheckInternet();
    static void onLoginFacebook();
    static void onAdmob(int value);
    static void onMoreGame();
    static void ExitGame();
    static void onFaceBook(const char* text);
    static bool isRateApp();
    static void onRateApp();
    static void onSendMail(const char* text);
    static bool isAppInstalled(const char* text);
    static void callbackInstallApp(const char* text);
    static void openURL(const char* text);
    static std::string getEmailFaceBook();
};

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"  // the host contract returns a C++ text
#endif
extern "C" {
__attribute__((visibility("default"))) bool onCheckInternetJNI();
__attribute__((visibility("default"))) void onLoginFacebookJNI();
__attribute__((visibility("default"))) void onAdmobJNI(int value);
__attribute__((visibility("default"))) void onMoreGameJNI();
__attribute__((visibility("default"))) void ExitGameJNI();
__attribute__((visibility("default"))) void onFaceBookJNI(const char* text);
__attribute__((visibility("default"))) bool isRateAppJNI();
__attribute__((visibility("default"))) void onRateAppJNI();
__attribute__((visibility("default"))) void onSendMailJNI(const char* text);
__attribute__((visibility("default"))) bool isAppInstalledJNI(const char* text);
__attribute__((visibility("default"))) void callbackInstallAppJNI(const char* text);
__attribute__((visibility("default"))) void openURLJNI(const char* text);
__attribute__((visibility("default"))) std::string getEmailFaceBookJNI();
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
