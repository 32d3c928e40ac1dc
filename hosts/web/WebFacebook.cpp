/*
 * Hands a photo share's picture to the page for download, then passes every share on to the
 * desktop dialog.
 */
#include "hosts/web/WebFacebook.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, gm_offer_download, (const char* path, const char* name), {
    Module["gmOfferDownload"](UTF8ToString(path), UTF8ToString(name));
});
// clang-format on

namespace glyphmaze::web {

void WebFacebook::dialog(const plugins::FacebookShareInfo& info) {
    if (info.type == plugins::FacebookShareInfo::Type::PHOTO && !info.image.empty()) {
        // Without a slash, npos + 1 wraps to 0 and the whole path becomes the name.
        std::string name = info.image.substr(info.image.find_last_of('/') + 1);
        gm_offer_download(info.image.c_str(), name.c_str());
    }
    plugins::DesktopFacebook::dialog(info);
}

}  // namespace glyphmaze::web
