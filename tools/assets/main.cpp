// glyphmaze-assets: builds the game's pictures and sounds from the manifest.
//
//   glyphmaze-assets art   --manifest FILE --res DIR --font ROLE=FILE... [--contact FILE]
//   glyphmaze-assets sound --manifest FILE --res DIR --wav-dir DIR
//
// "art" writes every sheet (plist + atlas), every image file and the bitmap fonts into the resource
// folder, once per picture set (the root: 1x; "2x/", "3x/": the same files at two and three times the
// texels, drawn from the same painters), plus a contact sheet of every 1x frame and image for review. "sound"
// writes the WAV effects into DIR/sound and the sources of the MP3s (encoded by the build with lame) into the
// wav folder.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Art.h"
#include "BmFontWriter.h"
#include "Manifest.h"
#include "Packer.h"
#include "Paint.h"
#include "PngFile.h"
#include "Synth.h"

namespace fs = std::filesystem;
using namespace assets;

namespace {

// Plain strings where empty means the option was not given; a repeated option replaces the earlier
// value.
struct Options {
    std::string command, manifest, res, contact, wavDir;
    // Role name to font file. Giving --font again with another role adds an entry.
    std::map<std::string, std::string> fonts;
};

// Reads the command from argv[1], then key and value pairs from argv[2] on. Which commands exist
// is checked in main; here only --manifest and --res are required. A font value is split at its
// first equals sign, so serif=a=b.ttf means role serif and file a=b.ttf.
bool parseArgs(int argc, char** argv, Options& o) {
    if (argc < 2) return false;
    o.command = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--manifest")
            o.manifest = v;
        else if (k == "--res")
            o.res = v;
        else if (k == "--contact")
            o.contact = v;
        else if (k == "--wav-dir")
            o.wavDir = v;
        else if (k == "--font" && v.find('=') != std::string::npos)
            o.fonts[v.substr(0, v.find('='))] = v.substr(v.find('=') + 1);
        else {
            // A --font value without an equals sign lands here too.
            std::fprintf(stderr, "glyphmaze-assets: unknown option %s\n", k.c_str());
            return false;
        }
    }
    return !o.manifest.empty() && !o.res.empty();
}

// Renders one picture at its manifest size times `scale` texels per point (the painter draws in points);
// nullptr (after a message) when no painter knows the name.
cairo_surface_t* render(const ManifestEntry& e, int scale) {
    auto it = painters().find(e.name);
    if (it == painters().end()) {
        std::fprintf(stderr, "glyphmaze-assets: manifest line %d: no painter draws %s\n", e.line,
                     e.name.c_str());
        return nullptr;
    }
    // A 100 x 40 entry at scale 3 gets 300 x 120 texels, while the cairo_scale below lets the
    // painter keep drawing in a 100 x 40 space.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, e.width * scale, e.height * scale);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    it->second(cr, e.width, e.height);
    // A cairo context keeps its first error, so one check after the painter covers the whole
    // drawing, including a surface that could not be created. It has to be read before the context
    // is destroyed.
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    if (st != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "glyphmaze-assets: drawing %s at %dx failed: %s\n", e.name.c_str(), scale,
                     cairo_status_to_string(st));
        cairo_surface_destroy(s);
        return nullptr;
    }
    // The caller owns the surface and must destroy it.
    return s;
}

// One cell of the contact sheet. The image is borrowed: runArt keeps the 1x surfaces alive until
// the sheet and the mock-ups are written.
struct Tile {
    // `label` is the manifest name, also used to find pictures for the mock-ups; `where` is the
    // sheet's name, or "file" for a picture with its own file.
    std::string label, where;
    cairo_surface_t* image;
};

void writeContactSheet(const std::string& path, const std::vector<Tile>& tiles) {
    const int cell = 190, cols = 10, header = 70;
    // Rounds up: 23 tiles give (23 + 9) / 10 = 3 rows, and no tiles leave just the header.
    const int rows = static_cast<int>((tiles.size() + cols - 1) / cols);
    cairo_surface_t* sheet =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, cols * cell, header + rows * cell);
    cairo_t* cr = cairo_create(sheet);
    setColour(cr, rgb(60, 44, 30));
    cairo_paint(cr);
    TextStyle title{Face::Heavy, 30, palette::kCream, {}, 0, {}, 0, false};
    drawText(cr, "Glyphmaze assets: " + std::to_string(tiles.size()) + " pictures", 20, header / 2.0, title,
             0);
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Integer division and remainder place the cell: tile 23 is in column 3, row 2, so x = 570
        // and y = 70 + 380 = 450.
        const double x = (i % cols) * cell, y = header + (i / cols) * cell;
        // The picture area is 170 x 138; the rest of the cell's height is for the two lines of
        // text.
        const double box = cell - 20, boxH = cell - 52;
        // Checkerboard shows transparency.
        for (int cy = 0; cy < boxH; cy += 10)
            for (int cx = 0; cx < box; cx += 10) {
                // Squares at the edge are trimmed to the area: the last row starts at 130 and is 8
                // high instead of 10.
                cairo_rectangle(cr, x + 10 + cx, y + 8 + cy, std::min(10.0, box - cx),
                                std::min(10.0, boxH - cy));
                setColour(cr, ((cx + cy) / 10) % 2 ? rgb(120, 120, 120) : rgb(150, 150, 150));
                cairo_fill(cr);
            }
        const double iw = cairo_image_surface_get_width(tiles[i].image),
                     ih = cairo_image_surface_get_height(tiles[i].image);
        // Shrinks to fit but does not enlarge, because of the 1.0. A 720 x 1280 picture gets
        // min(0.236, 0.108), so its height decides.
        const double k = std::min({box / iw, boxH / ih, 1.0});
        cairo_save(cr);
        // The move comes before the scaling, so the centring offsets are in sheet pixels and use
        // the scaled size iw * k by ih * k.
        cairo_translate(cr, x + 10 + (box - iw * k) / 2, y + 8 + (boxH - ih * k) / 2);
        cairo_scale(cr, k, k);
        cairo_set_source_surface(cr, tiles[i].image, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        TextStyle name{Face::Sans, 15, palette::kWhite, {}, 0, {}, 0, false};
        name.size = fitSize(tiles[i].label, name, cell - 12);
        drawText(cr, tiles[i].label, x + cell / 2.0, y + cell - 32, name);
        TextStyle where{Face::Sans, 12, rgb(230, 200, 140), {}, 0, {}, 0, false};
        char size[32];
        std::snprintf(size, sizeof size, "  %gx%g", iw, ih);
        drawText(cr, tiles[i].where + size, x + cell / 2.0, y + cell - 14, where);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(sheet, path.c_str());
    cairo_surface_destroy(sheet);
}

// Review mock-ups: a few screens composed from the pictures at their screen positions (720x1280, y up
// like the game's design space), so sizes and the palette can be judged together.
void writeMockups(const std::string& dir, const std::map<std::string, cairo_surface_t*>& pics) {
    // Draws a picture with its anchor point at (x, y). `ax` and `ay` are fractions of its size,
    // counted from the left and from the bottom, so 0.5, 0.5 is the centre and 0.5, 1 the middle
    // of the top edge.
    auto put = [&](cairo_t* cr, const std::string& name, double x, double y, double ax = 0.5, double ay = 0.5,
                   double sx = 1, double sy = 1) {
        auto it = pics.find(name);
        // A picture that is not in the map is left out and the rest of the screen is still drawn.
        if (it == pics.end()) return;
        const double w = cairo_image_surface_get_width(it->second),
                     h = cairo_image_surface_get_height(it->second);
        cairo_save(cr);
        cairo_translate(cr, x, 1280 - y);
        cairo_scale(cr, sx, sy);
        // The offset lies inside the scaling, so the anchor stays put at any sx and sy. Cairo's y
        // runs down, hence 1 - ay: with ay = 0 the offset is -h and the bottom edge sits on y.
        cairo_set_source_surface(cr, it->second, -w * ax, -h * (1 - ay));
        cairo_paint(cr);
        cairo_restore(cr);
    };
    auto label = [&](cairo_t* cr, const std::string& t, double x, double y, double size, Rgb c,
                     Face f = Face::Serif) {
        TextStyle s{f, size, c, {}, 0, {}, 0, false};
        drawText(cr, t, x, 1280 - y, s);
    };
    // Runs `body` on a fresh 720 x 1280 surface and writes the result into `dir`. The calls in a
    // body paint in order, so later pictures cover earlier ones.
    auto screen = [&](const std::string& file, auto&& body) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 720, 1280);
        cairo_t* cr = cairo_create(s);
        body(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, (dir + "/" + file).c_str());
        cairo_surface_destroy(s);
    };
    screen("assets-mock-home.png", [&](cairo_t* cr) {
        put(cr, "login_bg1.png", 360, 640);
        put(cr, "cao.png", 360, 1280, 0.5, 1);
        put(cr, "logo.png", 360, 1120);
        put(cr, "playnow.png", 200, 800);
        put(cr, "level.png", 520, 800);
        put(cr, "multplayer.png", 360, 600);
        put(cr, "challenge.png", 360, 460);
        put(cr, "bg_bottom.png", 0, -50, 0, 0);
        for (int i = 0; i < 4; ++i)
            put(cr, std::vector<std::string>{"settings.png", "face.png", "video.png", "moregame.png"}[i],
                90 + 180 * i, 80);
    });
    screen("assets-mock-game.png", [&](cairo_t* cr) {
        put(cr, "login_bg1.png", 360, 640);
        const int rows = 4, cols = 4;
        // 640 / 4 gives tiles of 160, and left = 40 centres the board.
        const double tile = (720 - 80) / rows, left = (720 - cols * tile) / 2;
        const double top = 1280 * 0.87;
        // The frame reaches 25 past the tiles on each side: 690 wide, centred at x = 40 - 25 + 345
        // = 360, with scale 690 / 150 = 4.6.
        put(cr, "bg_board.png", left - 25 + (cols * tile + 50) / 2, top + 25 - (rows * tile + 50) / 2, 0.5,
            0.5, (cols * tile + 50) / 150.0, (rows * tile + 50) / 150.0);
        // Sixteen letters, one per cell; a larger grid needs a longer string.
        const char* letters = "glyphmazewordsun";
        for (int i = 0; i < rows * cols; ++i) {
            // Row 0 is at the top, and y falls as i grows: cell 6 is column 2, row 1, so cx = 440
            // and cy = 1113.6 - 240 = 873.6.
            double cx = left + (i % cols) * tile + tile / 2, cy = top - (i / cols) * tile - tile / 2;
            double k = tile / 128.0;
            put(cr, i == 5 || i == 6 ? "bg_word_on_board_press.png" : "bg_word_on_board.png", cx, cy, 0.5,
                0.5, k, k);
            put(cr, std::string(1, letters[i]) + ".png", cx, cy, 0.5, 0.5, k, k);
        }
        put(cr, "TISHI_BROWN.png", 360, top + 60, 0.5, 0.5, 90 / 60.0, 1);
        label(cr, "LY", 360, top + 60, 54, palette::kCream, Face::Heavy);
        put(cr, "entrance_bg.png", 360, 280, 0.5, 0.5, 700 / 120.0, 268 / 120.0);
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 5; ++i) {
                // Five columns of 75 centred on the screen, x = 210 to 510, in rows at y = 360,
                // 280 and 200. The first row also gets a tile and a letter in each place.
                double x = (720 - 75 * 5) / 2.0 + i * 75 + 37.5, y = 280 + 80 - r * 80;
                put(cr, "bg_w_show.png", x, y);
                if (r == 0) {
                    put(cr, "bg_word_on_board.png", x, y, 0.5, 0.5, 70 / 128.0, 70 / 128.0);
                    put(cr, std::string(1, "glyph"[i]) + ".png", x, y, 0.5, 0.5, 70 / 128.0, 70 / 128.0);
                }
            }
        put(cr, "bg_top.png", 360, 1280, 0.5, 1);
        put(cr, "img_money.png", 110, 1280 - 32, 0.5, 0.5, 200 / 66.0, 1);
        put(cr, "JINQIAN.png", 10 + 22, 1280 - 32);
        label(cr, "500", 120, 1280 - 32, 30, palette::kWhite, Face::Helvetica);
        put(cr, "img_money.png", 720 - 95, 1280 - 32, 0.5, 0.5, 180 / 66.0, 1);
        put(cr, "btn_setting_top.png", 720 - 5 - 22, 1280 - 32);
        label(cr, "Lv 7", 720 - 105, 1280 - 32, 30, palette::kWhite, Face::Helvetica);
        const char* bar[4] = {"hint.png", "pause.png", "askFriend.png", "reset.png"};
        for (int i = 0; i < 4; ++i) put(cr, bar[i], 50 + 66 + 160 * i, 15 + 66);
    });
    screen("assets-mock-win.png", [&](cairo_t* cr) {
        put(cr, "login_bg1.png", 360, 640);
        // Darkens what is drawn so far, so it must come after the background and before the
        // pictures that should stay bright.
        cairo_set_source_rgba(cr, 0, 0, 0, 200 / 255.0);
        cairo_paint(cr);
        put(cr, "a_win.png", 360, 820);
        put(cr, "wing2.png", 360, 900);
        put(cr, "cloud_bule.png", 360, 880, 0.5, 0.5, 0.8, 0.8);
        put(cr, "cloud_white.png", 360, 870);
        put(cr, "Banners_deepred.png", 360, 800);
        put(cr, "words_levelclear.png", 360, 850);
        put(cr, "tips_bg.png", 360, 400);
        label(cr, "Tap to continue", 360, 400, 40, rgb(255, 255, 0));
        put(cr, "B_blue.png", 360, 520, 0.5, 0.5, 250 / 96.0, 90 / 96.0);
        label(cr, "Share", 360, 524, 32, palette::kWhite);
    });
}

int runArt(const Options& o, const Manifest& m) {
    const std::pair<const char*, Face> roles[] = {
        {"serif", Face::Serif}, {"sans", Face::Sans}, {"heavy", Face::Heavy}, {"helvetica", Face::Helvetica}};
    // Each of the four roles must be given and load before anything is drawn, since a missing one
    // ends the run with 1.
    for (const auto& [role, f] : roles) {
        auto it = o.fonts.find(role);
        if (it == o.fonts.end() || !loadFace(f, it->second)) {
            std::fprintf(stderr, "glyphmaze-assets: font role %s missing\n", role);
            releaseFaces();
            return 1;
        }
    }
    // From here on a failure clears `ok` and the work goes on, so one run can report several
    // problems and still return 1.
    bool ok = true;
    std::vector<Tile> contact;
    std::vector<cairo_surface_t*> owned;  // the 1x pictures, kept for the contact sheet
    // The picture sets: the 1x set at the root, the 2x and 3x sets in their folders, the same files.
    const std::string dirs[kSets] = {o.res, o.res + "/2x", o.res + "/3x"};
    for (const std::string& d : dirs) fs::create_directories(d);
    for (const ManifestEntry* sheet : m.ofKind("sheet")) {
        std::vector<SheetFrame> frames;
        for (const ManifestEntry* f : m.framesOf(sheet->sheet)) {
            SheetFrame frame{f->name, {}, !f->ninePatch};
            bool drawn = true;
            // render comes before `&& drawn`, so each scale is tried even after one has failed.
            // Index k - 1 holds scale k, here and in `dirs`.
            for (int k = 1; k <= kSets; ++k) drawn = (frame.sets[k - 1] = render(*f, k)) != nullptr && drawn;
            if (!drawn) {
                ok = false;
                // Frees the scales that did succeed. The frame is dropped, and the sheet is still
                // written from the others.
                for (cairo_surface_t* s : frame.sets)
                    if (s) cairo_surface_destroy(s);
                continue;
            }
            // `owned` takes over the 1x surface; the tile and the frame hold the same pointer and
            // must not destroy it.
            owned.push_back(frame.sets[0]);
            contact.push_back({f->name, sheet->sheet, frame.sets[0]});
            frames.push_back(frame);
        }
        // Swaps the extension and keeps any folder in the name: ui.plist becomes ui.png.
        const std::string texture = fs::path(sheet->name).replace_extension(".png").string();
        // writeSheet stands to the left of &&, so an earlier failure does not skip it.
        ok = writeSheet(dirs, sheet->name, texture, frames) && ok;
        // The larger sets' pictures are done with once their sheets are written.
        for (const SheetFrame& f : frames)
            for (int k = 2; k <= kSets; ++k) cairo_surface_destroy(f.sets[k - 1]);
    }
    for (const ManifestEntry* img : m.ofKind("image")) {
        for (int k = 1; k <= kSets; ++k) {
            cairo_surface_t* s = render(*img, k);
            if (!s) {
                ok = false;
                break;
            }
            const std::string path = dirs[k - 1] + "/" + img->name;
            // The manifest name may contain folders of its own, which have to exist in each set.
            fs::create_directories(fs::path(path).parent_path());
            if (!(img->palette ? writePalettePng(s, path) : writePng(s, path))) ok = false;
            // Larger scales are finished once written; the 1x surface goes on to `owned` for the
            // contact sheet.
            if (k > 1) {
                cairo_surface_destroy(s);
                continue;
            }
            owned.push_back(s);
            contact.push_back({img->name, "file", s});
        }
    }
    for (const ManifestEntry* f : m.ofKind("bmfont")) {
        const fs::path p = fs::path(f->name);
        std::string fontDirs[kSets];
        for (int k = 0; k < kSets; ++k) {
            fontDirs[k] = (fs::path(dirs[k]) / p.parent_path()).string();
            fs::create_directories(fontDirs[k]);
        }
        // The size is the number after the last dash of the file name: digits-48.fnt gives 48.
        // Without a dash it is 32; text that is not a number reads as 0 and is raised to 8.
        int px = 32;
        if (auto dash = p.stem().string().rfind('-'); dash != std::string::npos)
            px = std::max(8, std::atoi(p.stem().string().c_str() + dash + 1));
        ok = writeBitmapFont(face(Face::Helvetica), fontDirs, p.stem().string(), px) && ok;
    }
    if (!o.contact.empty()) {
        writeContactSheet(o.contact, contact);
        std::map<std::string, cairo_surface_t*> pics;
        // emplace keeps the first picture of a name, and sheet frames were added before image
        // files, so a frame wins over a file with the same name.
        for (const Tile& t : contact) pics.emplace(t.label, t.image);
        writeMockups(fs::path(o.contact).parent_path().string(), pics);
    }
    // The tiles in `contact` point at these surfaces, so they can go only after both review
    // outputs are written.
    for (cairo_surface_t* s : owned) cairo_surface_destroy(s);
    releaseFaces();
    return ok ? 0 : 1;
}

int runSound(const Options& o, const Manifest& m) {
    bool ok = true;
    fs::create_directories(fs::path(o.res) / "sound");
    if (!o.wavDir.empty()) fs::create_directories(o.wavDir);
    for (const ManifestEntry* e : m.ofKind("sound")) {
        Sound s = synthesise(e->name, e->seconds);
        // An empty result means the name is unknown or the length gave no samples. The entry is
        // skipped and the others are still written.
        if (s.samples.empty()) {
            std::fprintf(stderr, "glyphmaze-assets: manifest line %d: no synthesiser for %s\n", e->line,
                         e->name.c_str());
            ok = false;
            continue;
        }
        // The extension in the manifest chooses the place: hint.wav goes to DIR/sound/hint.wav,
        // while button.mp3 becomes button.wav in the wav folder.
        fs::path out = fs::path(e->name).extension() == ".wav"
                           ? fs::path(o.res) / "sound" / e->name
                           : fs::path(o.wavDir) / fs::path(e->name).replace_extension(".wav");
        ok = writeWav(out.string(), s) && ok;
    }
    return ok ? 0 : 1;
}

}  // namespace

// Exit codes: 2 for a bad command line, 1 when the manifest does not load or some output failed, 0
// when everything was written.
int main(int argc, char** argv) {
    Options o;
    if (!parseArgs(argc, argv, o) || (o.command != "art" && o.command != "sound")) {
        std::fprintf(
            stderr,
            "usage: glyphmaze-assets art --manifest FILE --res DIR --font ROLE=FILE... [--contact FILE]\n"
            "       glyphmaze-assets sound --manifest FILE --res DIR --wav-dir DIR\n");
        return 2;
    }
    Manifest m;
    if (!loadManifest(o.manifest, m)) return 1;
    return o.command == "art" ? runArt(o, m) : runSound(o, m);
}
