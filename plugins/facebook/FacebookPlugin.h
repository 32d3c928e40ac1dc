#pragma once
// FacebookPlugin: the Facebook features as the game sees them — a share dialog for a link or a photo,
// and one listener that hears the outcomes. Every listener callback arrives on the engine's main thread,
// never from inside the call that caused it (always in a later frame).
//
//     plugins::FacebookPlugin* fb = plugins::FacebookPlugin::get();
//     fb->setListener(layer);         // not owned; unregister before the listener dies
//     fb->dialog(info);               // later: onSharedSuccess / onSharedFailed / onSharedCancel
//
// get() returns the desktop stand-in (DesktopFacebook) unless a test installed a double
// (FacebookDouble).

#include <memory>
#include <string>

namespace plugins {

/// What the Facebook plug-in reports. Every callback is optional (empty by default).
class FacebookListener {
  public:
    virtual ~FacebookListener() = default;
    virtual void onLogin(bool /*isLogin*/, const std::string& /*message*/) {}
    virtual void onPermission(bool /*isLogin*/, const std::string& /*message*/) {}
    virtual void onAPI(const std::string& /*key*/, const std::string& /*jsonData*/) {}
    virtual void onSharedSuccess(const std::string& /*message*/) {}
    virtual void onSharedFailed(const std::string& /*message*/) {}
    virtual void onSharedCancel() {}
    virtual void onFetchFriends(bool /*ok*/, const std::string& /*message*/) {}
    virtual void onInviteFriendsResult(bool /*result*/, const std::string& /*message*/) {}
    virtual void onGetUserInfo(const std::string& /*userName*/, const std::string& /*userId*/) {}
};

/// One share: a link (with its title, text and picture address) or a photo (a picture file).
struct FacebookShareInfo {
    enum class Type { LINK, PHOTO };
    Type type = Type::LINK;
    std::string link;
    std::string title;
    std::string text;
    /// LINK: the address of a picture on the web; PHOTO: the full path of a picture file.
    std::string image;
};

/// The Facebook application the plug-in acts for, handed over by the game at init().
struct FacebookSettings {
    std::string appId;
    /// The web page the desktop stand-in opens for a link share (the link goes in its query "u").
    std::string webSharePage = "https://www.facebook.com/sharer/sharer.php";
};

class FacebookPlugin {
  public:
    virtual ~FacebookPlugin() = default;

    virtual void init(const FacebookSettings& settings) = 0;
    /// The object that hears the callbacks (not owned; nullptr: nobody).
    virtual void setListener(FacebookListener* listener) = 0;
    virtual FacebookListener* getListener() const = 0;
    /// Opens the share dialog for `info`; the outcome goes to the listener in a later frame.
    virtual void dialog(const FacebookShareInfo& info) = 0;

    /// The process's Facebook plug-in (see plugins/common/PluginSlot.h). nullptr only during exit.
    static FacebookPlugin* get();
    /// Installed plug-in without making the default one.
    static FacebookPlugin* peek();
    /// Installs `plugin` (owned); nullptr goes back to the desktop stand-in.
    static void install(std::unique_ptr<FacebookPlugin> plugin);
};

}  // namespace plugins
