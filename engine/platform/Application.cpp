/*
 * Gives the game its link to the host system: the current application object, opening links in a
 * browser, the user's language and the platform. openURL() checks a link first, then passes it to
 * a recorder if one is set, and otherwise starts a separate program for it. The language calls
 * read the locale variables and look the result up in one shared table, falling back to English.
 */
#include "engine/platform/Application.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/base/Log.h"

extern char** environ;

namespace engine {
namespace {

std::atomic<Application*> gInstance{nullptr};

// Longer links are refused: no store or web page the game opens comes near this.
constexpr size_t kMaxURLLength = 2048;
// The most characters of a refused link a log line shows.
constexpr size_t kShownUrlChars = 200;

struct Recorder {
    std::mutex mutex;
    std::function<void(const std::string&)> fn;
};

// A function-local static is built on first use and only once, even with several threads, so it
// does not depend on the order in which globals are initialised.
Recorder& recorder() {
    static Recorder r;
    return r;
}

// Only `s` is lowered, so `prefix` must be given in lower case.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// The link travels as a single argument with no command line built from it, so characters such as
// '&' need no quoting here. True means that the program was started, not that a page opened.
bool spawnBrowser(const std::string& url) {
#if defined(__EMSCRIPTEN__)
    // A page cannot start programs: the web host overrides openURL with the browser's own window.open.
    (void)url;
    log("Application: this build cannot start a browser for a link");
    return false;
#else
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The browser must not read the game's input, and must start with ordinary signal handling.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Copies, because argv wants writable character pointers.
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // Returns the error code itself instead of setting errno, hence strerror(rc) below.
    int rc = posix_spawnp(&pid, "xdg-open", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        log("Application: cannot start xdg-open to open a link: %s", std::strerror(rc));
        return false;
    }
    // xdg-open may run as long as the browser does; reap it off the main thread so it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        // Tried again when a signal interrupts the wait; the exit status is not used.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
#endif
}

struct LanguageCode {
    const char* code;
    LanguageType type;
};

constexpr LanguageCode kLanguages[] = {
    {"en", LanguageType::ENGLISH},   {"zh", LanguageType::CHINESE},    {"fr", LanguageType::FRENCH},
    {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},
    {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},
    {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE},
    {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},
    {"tr", LanguageType::TURKISH},   {"uk", LanguageType::UKRAINIAN},  {"ro", LanguageType::ROMANIAN},
    {"bg", LanguageType::BULGARIAN}, {"vi", LanguageType::VIETNAMESE},
};

// Takes the first variable that is set and not empty, and does not go on to the next if its value
// is no use. "pt_BR.UTF-8" gives "pt"; "C" has one letter and gives an empty string.
std::string localeLanguage() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            std::string s;
            // Reads up to three letters, so that a three-letter code such as "fil" is told apart
            // and dropped rather than cut down to "fi".
            for (const char* p = v; *p && std::isalpha(static_cast<unsigned char>(*p)) && s.size() < 3; ++p)
                s += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
            // The table knows Norwegian as "nb" alone, so the other two codes are mapped to it.
            if (s == "no" || s == "nn") s = "nb";
            if (s.size() == 2) return s;
            return {};
        }
    }
    return {};
}

}  // namespace

Application::Application() {
    gInstance.store(this);
}

Application::~Application() {
    Application* self = this;
    // Clears the pointer only if it still names this object, so destroying an older instance
    // leaves a newer one in place. The local copy is needed because a failed exchange writes the
    // value it found into it.
    gInstance.compare_exchange_strong(self, nullptr);
}

Application* Application::getInstance() {
    return gInstance.load();
}

bool Application::isValidURL(const std::string& url) {
    if (url.empty() || url.size() > kMaxURLLength) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f) return false;  // spaces, control characters, raw non-ASCII
    if (startsWithNoCase(url, "mailto:")) {
        // One address, local part and domain both present; header fields may follow after '?'.
        const size_t query = url.find('?');
        const std::string address = url.substr(7, query == std::string::npos ? query : query - 7);
        const size_t at = address.find('@');
        // The '@' must have text on both sides. A second '@' or a list separator is refused, so
        // "a@b,c@d" does not pass as one address.
        return at != std::string::npos && at > 0 && at + 1 < address.size() &&
               address.find_first_of("@,;/:", at + 1) == std::string::npos &&
               address.find_first_of(",;/:") == std::string::npos;
    }
    size_t schemeLength = 0;
    if (startsWithNoCase(url, "https://")) {
        schemeLength = 8;
    } else if (startsWithNoCase(url, "http://")) {
        schemeLength = 7;
    } else {
        return false;
    }
    // The host part must not be empty ("https://" or "https:///path").
    size_t hostEnd = url.find_first_of("/?#", schemeLength);
    if (hostEnd == std::string::npos) hostEnd = url.size();
    return hostEnd > schemeLength;
}

// While a recorder is set, valid links go to it and no browser starts; an empty function restores
// the browser.
void Application::setOpenURLRecorder(std::function<void(const std::string&)> fn) {
    auto& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.fn = std::move(fn);
}

bool Application::openURL(const std::string& url) {
    if (!isValidURL(url)) {
        log("Application: refusing to open \"%s\" (only http, https and mailto links are opened)",
            printable(url, kShownUrlChars).c_str());
        return false;
    }
    // Copied under the lock and called outside it, so a recorder may itself call openURL() or
    // setOpenURLRecorder() without a deadlock.
    std::function<void(const std::string&)> fn;
    {
        auto& r = recorder();
        std::lock_guard<std::mutex> lock(r.mutex);
        fn = r.fn;
    }
    if (fn) {
        fn(url);
        return true;
    }
    return spawnBrowser(url);
}

LanguageType Application::getCurrentLanguage() const {
    std::string code = localeLanguage();
    for (const auto& l : kLanguages)
        if (code == l.code) return l.type;
    return LanguageType::ENGLISH;
}

std::string Application::getCurrentLanguageCode() const {
    std::string code = localeLanguage();
    // Looks in the same table as getCurrentLanguage(), so an unlisted code gives "en" here and
    // ENGLISH there.
    for (const auto& l : kLanguages)
        if (code == l.code) return code;
    return "en";
}

Application::Platform Application::getTargetPlatform() const {
#if defined(__EMSCRIPTEN__)
    return Platform::Web;
#elif defined(__ANDROID__)
    return Platform::Android;
#else
    return Platform::Linux;
#endif
}

std::string Application::getVersion() const {
    return "1.0";
}

// Meant for one component, not a whole link, since ':' and '/' are escaped too. A space (0x20)
// becomes "%20", and a UTF-8 character is escaped byte by byte: C3 A9 becomes "%C3%A9".
std::string Application::encodeURLComponent(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Unsigned, so that bytes from 0x80 up give an index within kHex instead of a negative one.
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace engine
