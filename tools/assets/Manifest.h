// The asset manifest: every sheet, frame, image, font and sound the game names, read from manifest.txt.
// The generators build exactly what it lists; the tests hold the resource folder and the game's code to it.
#pragma once

#include <string>
#include <vector>

namespace assets {

struct ManifestEntry {
    std::string kind;   // "sheet", "frame", "image", "font", "bmfont", "sound" or "text"
    std::string name;   // frame name, or file name relative to the resource folder (sounds: inside sound/)
    std::string sheet;  // frames: the sheet key; sheets: the key they register under
    int width = 0;      // frames and images: size in design points
    int height = 0;
    bool ninePatch = false;  // stretched by its centre third: never trimmed
    bool palette = false;    // images: written with at most 256 colours (writePalettePng)
    std::string source;      // fonts: the face file copied or rendered
    double seconds = 0;      // sounds: length
    std::string screens;     // the screens that use it, comma-separated
    int line = 0;            // line in the manifest, for messages
};

struct Manifest {
    std::vector<ManifestEntry> entries;

    // Entries of one kind, in manifest order.
    std::vector<const ManifestEntry*> ofKind(const std::string& kind) const;
    // Frames of one sheet key, in manifest order.
    std::vector<const ManifestEntry*> framesOf(const std::string& sheetKey) const;
};

// Reads the manifest file. On a malformed line writes one "manifest: ..." line to stderr and returns false.
bool loadManifest(const std::string& path, Manifest& out);

}  // namespace assets
