// The asset manifest against the assembled resource folder and against the game's code: every listed
// picture, font and sound exists after the build, each sheet holds exactly its listed frames, the sounds
// start promptly and cleanly, and every resource name the game's sources spell is one the pipeline makes,
// taken from the sheet that holds it.
// GCC 12 at -O2 reports a false "may be used uninitialized" inside <regex>'s std::function members.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Image.h"

namespace fs = std::filesystem;

namespace {

// Three roots set by the build: the assembled resources, the source tree with the manifest and the
// game, and the build folder that holds the WAV files behind the MP3s.
const fs::path kRes = GLYPHMAZE_RES_DIR;
const fs::path kSource = GLYPHMAZE_SOURCE_DIR;
const fs::path kBinary = GLYPHMAZE_BINARY_DIR;

// One manifest line. Fields that a kind does not use stay empty or zero: only frames and images
// have a size, and only sounds have a length in seconds.
struct Entry {
    std::string kind, name, sheet;  // sheet: frames' sheet key, sheets' own key
    int width = 0, height = 0;
    double seconds = 0;
};

// Read independently of the generator, so a fault in its reader cannot hide here.
std::vector<Entry> readManifest() {
    std::vector<Entry> out;
    std::ifstream in(kSource / "tools/assets/manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        // Comments are cut before the line is split, so a line with nothing else yields no first
        // word and is skipped below, as a blank one is.
        if (auto h = line.find('#'); h != std::string::npos) line.erase(h);
        std::istringstream s(line);
        Entry e;
        if (!(s >> e.kind)) continue;
        std::string size, rest;
        // A sheet line gives its file and then its key, while a frame line gives the sheet key
        // first and then its own name. Swapping the two would file frames under their own names.
        if (e.kind == "sheet") s >> e.name >> e.sheet;
        if (e.kind == "frame") s >> e.sheet >> e.name >> size;
        if (e.kind == "image") s >> e.name >> size;
        if (e.kind == "font" || e.kind == "bmfont" || e.kind == "text") s >> e.name;
        if (e.kind == "sound") s >> e.name >> e.seconds;
        // "64x32" gives width 64 and height 32. A malformed size leaves a zero, which IsWellFormed
        // rejects for frames and images.
        if (!size.empty()) std::sscanf(size.c_str(), "%dx%d", &e.width, &e.height);
        out.push_back(e);
    }
    return out;
}

const std::vector<Entry>& manifest() {
    // Read once, on the first call. Later calls share the same list, so callers may keep
    // references into it.
    static const std::vector<Entry> m = readManifest();
    return m;
}

std::vector<Entry> ofKind(const std::string& kind) {
    std::vector<Entry> out;
    for (const auto& e : manifest())
        if (e.kind == kind) out.push_back(e);
    return out;
}

// A property-list dictionary's children as (key, value node) pairs.
std::map<std::string, pugi::xml_node> dictEntries(pugi::xml_node dict) {
    // Keys and values are siblings in turn, so each value is the node right after its key. A
    // repeated key keeps its last value, and a missing dictionary gives an empty map.
    std::map<std::string, pugi::xml_node> out;
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key"))
        out[k.text().as_string()] = k.next_sibling();
    return out;
}

// Reads just the start of the file: the 8-byte signature, the 8-byte chunk header, then width and
// height as big-endian numbers at offsets 16 and 20. Bytes 0, 0, 2, 208 give 2 * 256 + 208 = 720.
// On false, w and h are left as they were.
bool pngSize(const fs::path& p, int& w, int& h) {
    std::ifstream in(p, std::ios::binary);
    unsigned char b[24] = {};
    if (!in.read(reinterpret_cast<char*>(b), 24) || b[1] != 'P' || b[2] != 'N' || b[3] != 'G') return false;
    w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
    h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
    return true;
}

struct Wav {
    int channels = 0, rate = 0;
    std::vector<float> samples;  // interleaved
    // A frame is one sample for each channel. Zero channels gives zero frames instead of a
    // division by zero.
    size_t frames() const { return channels ? samples.size() / channels : 0; }
    // The frame must be below frames(). In stereo, frame 3 reads samples 6 and 7.
    float at(size_t frame) const {  // loudest channel's magnitude
        float m = 0;
        for (int c = 0; c < channels; ++c) m = std::max(m, std::fabs(samples[frame * channels + c]));
        return m;
    }
};

// Walks the RIFF chunks and keeps 16-bit samples only. The format chunk must come before the data,
// because bits is still zero until it is read; other files end with no samples and return false.
bool readWav(const fs::path& p, Wav& w) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> d((std::istreambuf_iterator<char>(in)), {});
    if (d.size() < 44 || std::string(d.data(), 4) != "RIFF" || std::string(d.data() + 8, 4) != "WAVE")
        return false;
    size_t pos = 12;
    int bits = 0;
    while (pos + 8 <= d.size()) {
        std::string id(d.data() + pos, 4);
        uint32_t len;
        // WAV numbers are little-endian and are copied as they stand, so this relies on a
        // little-endian host. Copying also avoids unaligned reads.
        std::memcpy(&len, d.data() + pos + 4, 4);
        // A chunk that claims to reach past the end of the file rejects the whole file, so the
        // copies below stay inside the buffer.
        if (pos + 8 + len > d.size()) return false;
        if (id == "fmt ") {
            uint16_t ch, bps;
            uint32_t rate;
            // Offsets count from the chunk's start, whose header takes 8 bytes: channels are at 2
            // in the body, the rate at 4 and the bit depth at 14.
            std::memcpy(&ch, d.data() + pos + 10, 2);
            std::memcpy(&rate, d.data() + pos + 12, 4);
            std::memcpy(&bps, d.data() + pos + 22, 2);
            w.channels = ch;
            w.rate = static_cast<int>(rate);
            bits = bps;
        } else if (id == "data" && bits == 16) {
            for (size_t i = 0; i + 1 < len; i += 2) {
                int16_t v;
                std::memcpy(&v, d.data() + pos + 8 + i, 2);
                // Scales to the range from -1 up to just under 1: -32768 becomes -1.0 and 16384
                // becomes 0.5.
                w.samples.push_back(v / 32768.0f);
            }
        }
        // Chunks start at even offsets, so an odd length is followed by a padding byte: a length
        // of 5 moves on by 8 + 5 + 1 = 14.
        pos += 8 + len + (len & 1);
    }
    return w.channels > 0 && !w.samples.empty();
}

// ------------------------------------------------------------------------------------- source scan

// Known sheet keys by constant; the game's own constant header, when present, overrides the table.
std::map<std::string, std::string> sheetKeyConstants(const fs::path& gameDir) {
    std::map<std::string, std::string> keys = {{"kKey_Button", "buttons"},   {"kKey_Shop", "shop"},
                                               {"kKey_Word", "word"},        {"kKey_Stage", "stage"},
                                               {"kKey_UI_Word", "UI_words"}, {"kKey_Daily", "daily"}};
    // Captures the constant's name and its quoted value from a definition such as kKey_Word =
    // "word". Constants missing from the table are added, and known ones are replaced.
    std::regex def(R"re((kKey_\w+)\s*=\s*"([^"]*)")re");
    if (!fs::exists(gameDir)) return keys;
    for (const auto& f : fs::recursive_directory_iterator(gameDir)) {
        if (!f.is_regular_file()) continue;
        std::ifstream in(f.path());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        for (std::sregex_iterator it(text.begin(), text.end(), def), end; it != end; ++it)
            keys[(*it)[1]] = (*it)[2];
    }
    return keys;
}

struct Literal {
    std::string value;
    size_t start;  // offset of the opening quote
};

// String literals of a C++ source, outside comments and character literals.
std::vector<Literal> literals(const std::string& s) {
    // One pass in which comments are tested before quotes, so a quote inside a comment opens
    // nothing. Character literals are skipped for the same reason: '"' must not start a string.
    std::vector<Literal> out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "//") == 0) {
            // Stops on the newline, and the loop's own increment moves past it. A comment that
            // ends the file ends the scan.
            i = s.find('\n', i);
            if (i == std::string::npos) break;
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            if (i == std::string::npos) break;
            ++i;
        } else if (s[i] == '\'') {
            for (++i; i < s.size() && s[i] != '\''; ++i)
                if (s[i] == '\\') ++i;
        } else if (s[i] == '"') {
            Literal l{"", i};
            // A newline also ends the literal, so a stray quote cannot swallow the lines after it.
            for (++i; i < s.size() && s[i] != '"' && s[i] != '\n'; ++i) {
                // Drops the backslash and keeps the character after it, so an escaped quote does
                // not end the literal. The value is then shorter than its source text.
                if (s[i] == '\\' && i + 1 < s.size()) ++i;
                l.value += s[i];
            }
            out.push_back(l);
        }
    }
    return out;
}

bool endsWithResourceExtension(const std::string& v) {
    static const std::regex ext(R"(.*\.(png|plist|ttf|TTF|fnt|mp3|wav)$)");
    return std::regex_match(v, ext);
}

// A printf-style name ("%s.png", "tu%d.png") as a pattern over the names it can produce.
std::regex formatPattern(const std::string& v) {
    // Builds a regular expression piece by piece: "tu%d.png" becomes tu[0-9]+\.png, which matches
    // tu1.png but not tux.png.
    std::string re;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '%' && i + 1 < v.size()) {
            // Flags, width, precision and length are skipped, so "%02d" is treated as "%d".
            ++i;
            while (i < v.size() && std::string("0123456789.-+ l").find(v[i]) != std::string::npos) ++i;
            re += (v[i] == 'd' || v[i] == 'i' || v[i] == 'u') ? "[0-9]+" : ".+";
        } else if (std::string(".[]()*+?^$\\|{}").find(v[i]) != std::string::npos) {
            // Escaped so that the dot in ".png" matches only a dot.
            re += std::string("\\") + v[i];
        } else {
            re += v[i];
        }
    }
    return std::regex(re);
}

// Every resource name the sources under gameDir spell that the manifest does not provide, and every frame
// asked of one sheet that the sheet does not hold. One line per finding, naming the file.
std::vector<std::string> scanGameSources(const fs::path& gameDir, const std::vector<Entry>& m) {
    std::set<std::string> names;                          // everything the resource folder will hold
    std::map<std::string, std::set<std::string>> sheets;  // sheet key -> frames
    // Indexes the manifest in two ways: by name alone, for whether a resource exists, and by
    // sheet, for whether a frame is asked of the right one.
    for (const auto& e : m) {
        if (e.kind == "frame") {
            sheets[e.sheet].insert(e.name);
            names.insert(e.name);
        } else if (e.kind == "sheet") {
            names.insert(e.name);
            // A sheet brings its texture with it, so word.plist also provides word.png.
            names.insert(fs::path(e.name).replace_extension(".png").string());
        } else if (e.kind == "sound") {
            names.insert(e.name);
            // Sounds are accepted both by their bare name and with their folder in front.
            names.insert("sound/" + e.name);
        } else {
            names.insert(e.name);
        }
    }
    std::vector<std::string> findings;
    if (!fs::exists(gameDir)) return findings;
    const auto keys = sheetKeyConstants(gameDir);
    // The values of the key constants, used to recognise a sheet key that is written as a plain
    // string.
    std::set<std::string> sheetKeys;
    for (const auto& [k, v] : keys) sheetKeys.insert(v);
    // Anchored to the end of the text before the literal, so the constant must be the argument
    // directly in front of it.
    static const std::regex keyConstantBefore(R"re((kKey_\w+)\s*,\s*$)re");
    static const std::regex callBefore(
        R"re((sprite|spriteFrame|loadFrameTexture\w*|loadTextureBackground)\s*\(\s*$)re");
    static const std::regex commaOnly(R"re(^\s*,\s*$)re");
    for (const auto& f : fs::recursive_directory_iterator(gameDir)) {
        const auto ext = f.path().extension();
        if (!f.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(f.path());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const auto lits = literals(text);
        const std::string where = fs::relative(f.path(), gameDir).string();
        for (size_t li = 0; li < lits.size(); ++li) {
            const std::string& v = lits[li].value;
            // Other strings are ignored. So are web addresses, which may end in .png without
            // naming a resource.
            if (!endsWithResourceExtension(v) || v.find("://") != std::string::npos) continue;
            if (v == "screen.png") continue;  // the screenshot the game writes, not a resource
            const bool isFormat = v.find('%') != std::string::npos;
            std::regex pattern = isFormat ? formatPattern(v) : std::regex();
            // A plain name must be in the pool exactly. A format passes as soon as one name in the
            // pool fits its pattern, so it does not prove that every number it can produce exists.
            auto provides = [&](const std::set<std::string>& pool) {
                if (!isFormat) return pool.count(v) > 0;
                for (const auto& n : pool)
                    if (std::regex_match(n, pattern)) return true;
                return false;
            };
            if (!provides(names))
                findings.push_back(where + ": \"" + v + "\" is not made by the asset pipeline");
            // The sheet the frame is asked of: a key constant or a literal key just before it in a call.
            const size_t from = lits[li].start >= 80 ? lits[li].start - 80 : 0;
            // At most 80 characters before the quote: a literal at offset 200 looks back to 120,
            // and one at offset 30 to the start of the file.
            const std::string before = text.substr(from, lits[li].start - from);
            std::smatch mk;
            std::string sheetKey;
            if (std::regex_search(before, mk, keyConstantBefore)) {
                // An unknown constant leaves the sheet key empty, and the sheet check below is
                // then skipped rather than guessed.
                auto k = keys.find(mk[1]);
                if (k != keys.end()) sheetKey = k->second;
            } else if (li > 0 && sheetKeys.count(lits[li - 1].value)) {
                const Literal& prev = lits[li - 1];
                // The offset just after the key's closing quote: its start, its length and two
                // quotes. A key at 10 with the value "word" ends at 16. This holds for keys
                // without escapes.
                const size_t prevEnd = prev.start + prev.value.size() + 2;
                const size_t pf = prev.start >= 80 ? prev.start - 80 : 0;
                // Only a comma may stand between key and frame, and a known image call must open
                // right before the key. Otherwise two neighbouring strings in a list would be
                // taken for a sheet and its frame.
                if (prevEnd <= lits[li].start &&
                    std::regex_match(text.substr(prevEnd, lits[li].start - prevEnd), commaOnly) &&
                    std::regex_search(text.substr(pf, prev.start - pf), callBefore))
                    sheetKey = prev.value;
            }
            // A key with no frames gets an empty pool here, so a frame asked of it is reported. A
            // name that is missing altogether can therefore give two findings.
            if (!sheetKey.empty() && !provides(sheets[sheetKey]))
                findings.push_back(where + ": frame \"" + v + "\" is asked of sheet \"" + sheetKey +
                                   "\", which does not hold it");
        }
    }
    return findings;
}

// ------------------------------------------------------------------------------------- tests

TEST(AssetManifest, IsWellFormed) {
    std::set<std::string> declaredSheets;
    // Inserting into a set returns false for a repeat, which catches two sheets that share a key.
    for (const auto& s : ofKind("sheet")) EXPECT_TRUE(declaredSheets.insert(s.sheet).second) << s.name;
    // The six sheets the loading scene loads.
    EXPECT_EQ(declaredSheets,
              (std::set<std::string>{"buttons", "shop", "word", "stage", "UI_words", "daily"}));
    // Pairs kind and sheet key with the name, so a.png in "word" is stored as ("frameword",
    // "a.png"). Two sheets may hold the same frame name, but one sheet may not hold it twice.
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& e : manifest()) {
        if (e.kind == "frame") {
            EXPECT_TRUE(declaredSheets.count(e.sheet)) << e.name << " in undeclared " << e.sheet;
        }
        if (e.kind == "frame" || e.kind == "image") {
            EXPECT_GT(e.width * e.height, 0) << e.name;
        }
        EXPECT_TRUE(seen.insert({e.kind + e.sheet, e.name}).second) << "listed twice: " << e.name;
    }
    // The word sheet needs a picture for each letter from a to z.
    for (char c = 'a'; c <= 'z'; ++c) EXPECT_TRUE(seen.count({"frameword", std::string(1, c) + ".png"})) << c;
}

TEST(AssetManifest, EveryEntryExistsInTheResourceFolder) {
    for (const auto& e : manifest()) {
        if (e.kind == "frame") continue;  // checked through their sheets
        const fs::path p = e.kind == "sound" ? kRes / "sound" / e.name : kRes / e.name;
        EXPECT_TRUE(fs::is_regular_file(p)) << p;
        if (fs::is_regular_file(p)) {
            EXPECT_GT(fs::file_size(p), 0u) << p;
        }
        if (e.kind == "font" || e.kind == "bmfont") {
            // The licence lies beside the font under the same stem: fonts/Charter.ttf needs
            // fonts/Charter.LICENSE.txt.
            const fs::path licence = p.parent_path() / (p.stem().string() + ".LICENSE.txt");
            EXPECT_TRUE(fs::is_regular_file(licence)) << "no licence beside " << p;
        }
    }
}

TEST(AssetManifest, ImagesHaveTheirListedSize) {
    for (const auto& e : ofKind("image")) {
        int w = 0, h = 0;
        // Stops the test when the file cannot be read, since the size checks would then only
        // compare zeros.
        ASSERT_TRUE(pngSize(kRes / e.name, w, h)) << e.name;
        EXPECT_EQ(w, e.width) << e.name;
        EXPECT_EQ(h, e.height) << e.name;
    }
}

TEST(AssetManifest, EachSheetListsExactlyItsFrames) {
    for (const auto& sheet : ofKind("sheet")) {
        SCOPED_TRACE(sheet.name);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((kRes / sheet.name).c_str()));
        auto top = dictEntries(doc.child("plist").child("dict"));
        ASSERT_TRUE(top.count("frames") && top.count("metadata"));
        auto meta = dictEntries(top["metadata"]);
        ASSERT_TRUE(meta.count("textureFileName"));
        // A missing format reads as 0 and fails below. The two accepted formats store a frame's
        // rectangle as one string, which the sscanf further down relies on.
        const int format = meta["format"].text().as_int();
        EXPECT_TRUE(format == 2 || format == 3) << format;
        const fs::path texture = kRes / meta["textureFileName"].text().as_string();
        int tw = 0, th = 0;
        ASSERT_TRUE(pngSize(texture, tw, th)) << texture;

        std::map<std::string, Entry> expected;
        for (const auto& f : ofKind("frame"))
            if (f.sheet == sheet.sheet) expected[f.name] = f;
        auto frames = dictEntries(top["frames"]);
        // Both sets hold names only, so a mismatch prints both lists and shows frames missing from
        // the sheet as well as extra ones.
        std::set<std::string> listed, wanted;
        for (const auto& [name, node] : frames) listed.insert(name);
        for (const auto& [name, e] : expected) wanted.insert(name);
        EXPECT_EQ(listed, wanted);

        for (const auto& [name, node] : frames) {
            // An extra frame has already failed the comparison above. Going on would make
            // expected[name] insert an empty entry.
            if (!expected.count(name)) continue;
            auto f = dictEntries(node);
            int x, y, w, h, sw, sh;
            ASSERT_EQ(std::sscanf(f["frame"].text().as_string(), "{{%d,%d},{%d,%d}}", &x, &y, &w, &h), 4)
                << name;
            // The manifest lists the size before trimming, so sourceSize is compared with it,
            // while the packed rectangle may be smaller but not larger.
            ASSERT_EQ(std::sscanf(f["sourceSize"].text().as_string(), "{%d,%d}", &sw, &sh), 2) << name;
            EXPECT_EQ(sw, expected[name].width) << name;
            EXPECT_EQ(sh, expected[name].height) << name;
            EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= tw && y + h <= th)
                << name << " outside";
            EXPECT_TRUE(w <= sw && h <= sh) << name << " trimmed larger than itself";
        }
    }
}

// The browser's 256-colour loading background stands for the game's: each texel within a few levels,
// and each 2 x 2 block (the dither's period) close on average, so its gradients show no contour lines.
TEST(AssetManifest, PalettePicturesStayCloseToTheirFullColourOriginals) {
    engine::Image full, shades;
    ASSERT_TRUE(full.initWithImageFile((kRes / "login_bg1.png").string()));
    ASSERT_TRUE(shades.initWithImageFile((kRes / "web/login_bg1.png").string()));
    std::ifstream in(kRes / "web/login_bg1.png", std::ios::binary);
    unsigned char header[26] = {};
    // Read from the file itself, because the decoded picture no longer shows how its colours were
    // stored. Offset 25 is the colour type, where 3 means a palette.
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), sizeof header));
    EXPECT_EQ(header[25], 3) << "not a palette PNG";
    ASSERT_EQ(full.getWidth(), shades.getWidth());
    ASSERT_EQ(full.getHeight(), shades.getHeight());
    const int w = full.getWidth(), h = full.getHeight();
    const uint8_t* a = full.getData();
    const uint8_t* b = shades.getData();
    int worst = 0;
    double blockError = 0;
    for (int y = 0; y + 1 < h; y += 2)
        for (int x = 0; x + 1 < w; x += 2)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int k = 0; k < 4; ++k) {
                    // k visits the block row by row: k / 2 is the row and k % 2 the column. Four
                    // bytes per pixel, and c picks the colour channel.
                    const size_t i = (static_cast<size_t>(y + k / 2) * w + x + k % 2) * 4 + c;
                    worst = std::max(worst, std::abs(a[i] - b[i]));
                    // The sum keeps its signs so that errors in a block can cancel: +4, -4, +2 and
                    // -2 add up to 0, although the worst single error is 4.
                    sum += a[i] - b[i];
                }
                blockError += std::abs(sum) / 4.0;
            }
    EXPECT_LE(worst, 8);
    // The mean over all blocks and three channels must stay below 0.6 of a level, far stricter
    // than the limit of 8 for a single texel.
    EXPECT_LT(blockError / ((w / 2) * (h / 2) * 3), 0.6);
    EXPECT_EQ(b[3], 255);
}

TEST(AssetManifest, BitmapFontPagesExist) {
    for (const auto& e : ofKind("bmfont")) {
        std::ifstream in(kRes / e.name);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, std::regex(R"re(page id=0 file="([^"]+)")re"))) << e.name;
        // The page's file name is relative to the font description, so it is looked up in the same
        // folder.
        EXPECT_TRUE(fs::is_regular_file((kRes / e.name).parent_path() / m[1].str())) << m[1];
        // Every printable ASCII character has a glyph, so any label text renders.
        for (int c = 32; c < 127; ++c)
            EXPECT_NE(text.find("char id=" + std::to_string(c) + " "), std::string::npos) << c;
    }
}

TEST(AssetManifest, TutorialTextsHaveEveryKeyTheGameReads) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((kRes / "tutorial/tutorial.xml").c_str()));
    auto d = dictEntries(doc.child("plist").child("dict"));
    // These must match the spelling in the file letter for letter, because lookups compare the
    // text exactly.
    std::vector<std::string> keys = {"order", "chanllenge_finished", "chanllenge_available",
                                     "chanllenge_expired"};
    // Adds a title and a content key for each of eight steps, which with the four above makes 20.
    for (int i = 1; i <= 8; ++i) {
        keys.push_back("tutorial_title_" + std::to_string(i));
        keys.push_back("tutorial_content_" + std::to_string(i));
    }
    for (const auto& k : keys) {
        // Stops here on a missing key, because d[k] would otherwise insert an empty node and the
        // later checks would report that instead.
        ASSERT_TRUE(d.count(k)) << k;
        EXPECT_STREQ(d[k].name(), "string") << k;
        EXPECT_FALSE(std::string(d[k].text().as_string()).empty()) << k;
    }
}

// The synthesised samples behind each sound: WAV effects as shipped, MP3s as handed to the encoder.
fs::path soundSource(const std::string& name) {
    if (fs::path(name).extension() == ".wav") return kRes / "sound" / name;
    // An MP3 is judged by the WAV it was encoded from, so button.mp3 leads to button.wav in the
    // build folder.
    return kBinary / "tools/assets/sound" / fs::path(name).replace_extension(".wav");
}

TEST(AssetManifest, EffectsStartPromptlyAndWithoutClicks) {
    for (const auto& e : ofKind("sound")) {
        // The music is left out here and has its own test, with rules for a loop instead of an
        // effect.
        if (e.name == "background.mp3") continue;
        SCOPED_TRACE(e.name);
        Wav w;
        ASSERT_TRUE(readWav(soundSource(e.name), w));
        // Audible (above -30 dBFS) within 10 ms.
        size_t onset = 0;
        while (onset < w.frames() && w.at(onset) < 0.03f) ++onset;
        // At 44100 Hz the limit is 441 frames. The threshold of 0.03 is about -30.5 dB, and a
        // sound that never reaches it counts its full length as delay.
        EXPECT_LT(onset, static_cast<size_t>(w.rate * 0.010));
        // Starts and ends at silence: a jump from or to zero would click.
        EXPECT_LT(w.at(0), 0.01f);
        EXPECT_LT(w.at(w.frames() - 1), 0.01f);
        // Frames divided by the rate give seconds, which may differ from the manifest by 0.05 s.
        EXPECT_NEAR(w.frames() / static_cast<double>(w.rate), e.seconds, 0.05);
    }
}

TEST(AssetManifest, BackgroundMusicIsASeamlessLoop) {
    Wav w;
    ASSERT_TRUE(readWav(soundSource("background.mp3"), w));
    const double seconds = w.frames() / static_cast<double>(w.rate);
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 60.0);
    // Across the loop point the step between samples is no larger than the music's own steps.
    float largestStep = 0;
    // Starts at 1 because each frame is compared with the one before it. The largest jump over all
    // channels becomes the yardstick for the loop point.
    for (size_t f = 1; f < w.frames(); ++f)
        for (int c = 0; c < w.channels; ++c)
            largestStep = std::max(
                largestStep, std::fabs(w.samples[f * w.channels + c] - w.samples[(f - 1) * w.channels + c]));
    // Compares the first frame with the last, channel by channel, since these two play next to
    // each other when the music repeats.
    for (int c = 0; c < w.channels; ++c)
        EXPECT_LE(std::fabs(w.samples[c] - w.samples[(w.frames() - 1) * w.channels + c]), largestStep);
}

TEST(AssetManifest, Mp3FilesAreMpegAudio) {
    for (const auto& e : ofKind("sound")) {
        if (fs::path(e.name).extension() != ".mp3") continue;
        std::ifstream in(kRes / "sound" / e.name, std::ios::binary);
        unsigned char b[3] = {};
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(b), 3)) << e.name;
        const bool id3 = b[0] == 'I' && b[1] == 'D' && b[2] == '3';
        // An MPEG frame starts with eleven set bits: a full 0xFF, then the top three bits of the
        // next byte. 0xFB passes, as 0xFB & 0xE0 is 0xE0.
        const bool sync = b[0] == 0xFF && (b[1] & 0xE0) == 0xE0;
        EXPECT_TRUE(id3 || sync) << e.name;
    }
}

TEST(AssetManifest, GameSourcesNameOnlyWhatThePipelineMakes) {
    const auto findings = scanGameSources(kSource / "game", manifest());
    // Each finding becomes its own failure, so one run lists them all. Without a game folder there
    // are none and the test passes.
    for (const auto& f : findings) ADD_FAILURE() << f;
}

// The scan itself, on a small made-up source tree: it must catch a missing name, a frame asked of the
// wrong sheet and a format that matches nothing, and accept what the manifest provides.
TEST(AssetManifest, SourceScanCatchesMissingAndMisplacedNames) {
    const fs::path dir = fs::temp_directory_path() / ("glyphmaze_scan_" + std::to_string(::getpid()));
    fs::create_directories(dir / "ui");
    {
        std::ofstream f(dir / "ui/Fixture.cpp");
        f << "// \"commented.png\" is ignored\n"
             "auto a = GMImageManager::sprite(kKey_Word, \"a.png\");\n"
             "auto b = GMImageManager::spriteFrame(kKey_Button, \"a.png\");\n"
             "auto c = Sprite::create(\"nowhere.png\");\n"
             "auto d = StringUtils::format(\"tu%d.png\", n);\n"
             "auto e = StringUtils::format(\"zz%d.png\", n);\n"
             "auto g = GMImageManager::sprite(\"word\", \"home.png\");\n"
             "playEffect(\"button.mp3\"); load(\"fonts/Charter.ttf\"); capture(\"screen.png\");\n"
             "open(\"https://example.com/promo.png\");\n";
    }
    // Places a.png only in "word" and home.png only in "buttons", so the fixture's second and last
    // image calls each ask the wrong sheet for a frame that does exist.
    std::vector<Entry> m = {{"sheet", "word.plist", "word"},  {"sheet", "buttons.plist", "buttons"},
                            {"frame", "a.png", "word"},       {"frame", "home.png", "buttons"},
                            {"image", "tu1.png", ""},         {"sound", "button.mp3", ""},
                            {"font", "fonts/Charter.ttf", ""}};
    const auto findings = scanGameSources(dir, m);
    // Removed before the checks, so the folder is gone even when one of them fails.
    fs::remove_all(dir);
    auto has = [&](const std::string& part) {
        for (const auto& f : findings)
            if (f.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("frame \"a.png\" is asked of sheet \"buttons\""));
    EXPECT_TRUE(has("\"nowhere.png\" is not made"));
    EXPECT_TRUE(has("\"zz%d.png\" is not made"));
    EXPECT_TRUE(has("frame \"home.png\" is asked of sheet \"word\""));
    // The exact count shows that nothing else is reported: not the commented name, tu%d.png, the
    // sound, the font, the screenshot or the web address.
    EXPECT_EQ(findings.size(), 4u) << ::testing::PrintToString(findings);
}

}  // namespace
