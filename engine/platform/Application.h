#pragma once
// Application: the base of the game's application object, called by the host at the moments of the
// app's life (launch, background, foreground) and asked for its GL context attributes.
//
// One instance per process is the rule: getInstance() returns the most recently constructed one and
// is cleared when that one is destroyed. The host owns the object.
//
// openURL hands a web link to the desktop's browser, or a mail link (mailto: with one address) to its
// mail program. Only http, https and mailto links of printable ASCII are accepted (no spaces, no
// control characters); the link is passed to "xdg-open" as a single
// argument through posix_spawnp, never through a shell, so no character of it can run a command.
// Headless hosts and tests install a recorder, and then nothing is spawned.

#include <functional>
#include <string>

namespace engine {

/// Bits per channel of the GL surface the host should create.
struct GLContextAttrs {
    int r = 8;
    int g = 8;
    int b = 8;
    int a = 8;
    int depth = 24;
    int stencil = 8;
};

enum class LanguageType {
    ENGLISH,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN,
    VIETNAMESE
};

class Application {
  public:
    enum class Platform { Linux, Android, Web };

    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// The most recently constructed application, or nullptr.
    static Application* getInstance();

    /// Called once when the host is ready (GL view created); return false to abort start-up.
    virtual bool applicationDidFinishLaunching() = 0;
    /// The app went to the background (window minimised); called on the main thread.
    virtual void applicationDidEnterBackground() {}
    /// The app came back to the foreground.
    virtual void applicationWillEnterForeground() {}
    /// Called before the GL surface is created; overrides call setGLContextAttrs(). The base sets the
    /// defaults of GLContextAttrs.
    virtual void initGLContextAttrs() { setGLContextAttrs(GLContextAttrs{}); }
    /// The frame size changed (window resized), in pixels.
    virtual void applicationScreenSizeChanged(int /*width*/, int /*height*/) {}

    void setGLContextAttrs(const GLContextAttrs& attrs) { glContextAttrs_ = attrs; }
    const GLContextAttrs& getGLContextAttrs() const { return glContextAttrs_; }

    /// Opens an http(s) or mailto link (or hands it to the recorder). False, with a log line, for any
    /// other link or when the browser could not be started.
    virtual bool openURL(const std::string& url);
    /// Installs (or, with an empty function, removes) the recorder that receives every accepted
    /// link instead of the browser. Process-wide; tests remove it when done.
    static void setOpenURLRecorder(std::function<void(const std::string&)> recorder);
    /// Whether `url` would be accepted by openURL.
    static bool isValidURL(const std::string& url);
    /// Percent-encodes every byte outside RFC 3986's unreserved set (A–Z a–z 0–9 - . _ ~), for a value
    /// placed in a URL's query.
    static std::string encodeURLComponent(const std::string& value);

    /// The user's language, from LC_ALL, LC_MESSAGES or LANG ("de_DE.UTF-8" → GERMAN); ENGLISH
    /// when unknown.
    LanguageType getCurrentLanguage() const;
    /// The two-letter ISO 639 code of the same ("en" when unknown).
    std::string getCurrentLanguageCode() const;
    Platform getTargetPlatform() const;
    /// The game's version text.
    std::string getVersion() const;

  private:
    GLContextAttrs glContextAttrs_;
};

}  // namespace engine
