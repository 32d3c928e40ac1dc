/*
 * Turns the manifest's text lines into entries and picks entries out by kind or by sheet.
 * loadManifest takes the first word of a line as its kind, which decides the fields that follow,
 * and stops at the first malformed line. The lookups return pointers into `entries`, so load first
 * and query afterwards: adding entries can leave earlier results dangling.
 */
#include "Manifest.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace assets {

std::vector<const ManifestEntry*> Manifest::ofKind(const std::string& kind) const {
    std::vector<const ManifestEntry*> out;
    for (const auto& e : entries)
        if (e.kind == kind) out.push_back(&e);
    return out;
}

// The kind is tested as well because a sheet's own entry keeps its key in the same field.
std::vector<const ManifestEntry*> Manifest::framesOf(const std::string& sheetKey) const {
    std::vector<const ManifestEntry*> out;
    for (const auto& e : entries)
        if (e.kind == "frame" && e.sheet == sheetKey) out.push_back(&e);
    return out;
}

namespace {

// "64x48" gives 64 and 48; "64" or "0x48" is refused.
bool parseSize(const std::string& text, int& w, int& h) {
    return std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

std::string rest(std::istringstream& in) {
    std::string word, out;
    while (in >> word) out += (out.empty() ? "" : " ") + word;
    return out;
}

}  // namespace

// Entries are appended to `out`, and those read before a malformed line stay there on failure.
bool loadManifest(const std::string& path, Manifest& out) {
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "manifest: cannot open %s\n", path.c_str());
        return false;
    }
    std::string text;
    int lineNo = 0;
    while (std::getline(file, text)) {
        ++lineNo;
        if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        std::istringstream in(text);
        ManifestEntry e;
        e.line = lineNo;
        // Blank and comment-only lines end here, already counted, so reported line numbers match
        // the file.
        if (!(in >> e.kind)) continue;
        bool ok = true;
        if (e.kind == "sheet") {
            ok = static_cast<bool>(in >> e.name >> e.sheet);
        } else if (e.kind == "frame" || e.kind == "image") {
            std::string size, flags;
            if (e.kind == "frame") ok = static_cast<bool>(in >> e.sheet);
            ok = ok && (in >> e.name >> size >> flags) && parseSize(size, e.width, e.height);
            // The flags word is required, but a word other than these two simply sets neither
            // flag.
            e.ninePatch = flags == "nine";
            e.palette = flags == "palette";
            e.screens = rest(in);
        } else if (e.kind == "font" || e.kind == "bmfont") {
            ok = static_cast<bool>(in >> e.name >> e.source);
            e.screens = rest(in);
        } else if (e.kind == "sound") {
            ok = static_cast<bool>(in >> e.name >> e.seconds) && e.seconds > 0;
            e.screens = rest(in);
        } else if (e.kind == "text") {
            ok = static_cast<bool>(in >> e.name);
            e.screens = rest(in);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "manifest: %s:%d: malformed entry\n", path.c_str(), lineNo);
            return false;
        }
        out.entries.push_back(std::move(e));
    }
    return true;
}

}  // namespace assets
