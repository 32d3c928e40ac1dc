/*
 * Checks the text the desktop host accepts: command-line options, script files and the times that
 * are turned into frames. Each parser returns a bool and fills an error string, so the tests look
 * at both the refusal and whether the message names the option or line at fault. Accepted input is
 * compared field by field, including defaults for arguments left out. Number tests sit at the
 * limits, where a value is just allowed, just too long or not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hosts/desktop/HeadlessDriver.h"
#include "hosts/desktop/HostOptions.h"
#include "hosts/desktop/Script.h"

using namespace glyphmaze::host;

namespace {

// The vector is a copy, so the program name can be put in front without touching the caller's
// list; the parser expects the usual argv layout.
bool parse(std::vector<const char*> args, HostOptions& o, std::string& err) {
    args.insert(args.begin(), "glyphmaze");
    return parseHostOptions(static_cast<int>(args.size()), args.data(), o, err);
}

}  // namespace

TEST(HostOptionsTest, ParsesEveryOption) {
    HostOptions o;
    std::string err;
    ASSERT_TRUE(
        parse({"--headless", "--size",   "1080x1920", "--resources", "r",        "--data-dir", "d",
               "--seed",     "7",        "--today",   "2024-02-29",  "--script", "s.txt",      "--autoplay",
               "3",          "--monkey", "10",        "--frames",    "60",       "--draw",     "all",
               "--shot",     "a.png",    "--dump",    "t.json"},
              o, err))
        << err;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.width, 1080);
    EXPECT_EQ(o.height, 1920);
    EXPECT_EQ(*o.seed, 7u);
    // 2024 is a leap year, so this date exists; the refused dates below are its counterpart.
    EXPECT_EQ(o.today->day, 29);
    EXPECT_EQ(o.autoplay, 3);
    EXPECT_EQ(o.monkey, 10);
    EXPECT_EQ(o.frames, 60);
    EXPECT_TRUE(o.drawAll);
    EXPECT_EQ(o.shot, "a.png");
    EXPECT_EQ(o.dump, "t.json");
}

TEST(HostOptionsTest, BadOptionsAreNamed) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    };
    // 2025 is not divisible by 4, and 2100 is divisible by 100 but not by 400, so neither has a 29
    // February. The other cases cover an unknown name, a missing value, trailing characters and
    // values out of range.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--size", "720"}, "--size"},
        {{"--size", "0x0"}, "--size"},
        {{"--today", "2025-02-29"}, "--today"},
        {{"--today", "2100-02-29"}, "--today"},
        {{"--autoplay", "-1"}, "--autoplay"},
        {{"--draw", "some"}, "--draw"},
        {{"--seed"}, "--seed"},
        {{"--frames", "12x"}, "--frames"},
    };
    for (const auto& c : cases) {
        // Fresh options and message for each case, so nothing carries over from the one before.
        HostOptions o;
        std::string err;
        EXPECT_FALSE(parse(c.args, o, err)) << c.mentions;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    }
}

TEST(ScriptTest, ParsesEveryCommand) {
    std::vector<ScriptCommand> cmds;
    std::string err;
    const char* text =
        "# a comment\n"
        "wait 1.5\n"
        "tap 360 640   # trailing comment\n"
        "down 1 2\nmove 3 4\nup 5 6\n"
        "drag 10 20 30 40\n"
        "drag 10 20 30 40 1\n"
        "key back\nsolve\nshot a.png\ndump tree.json\n\n"
        "key enter\nkey backspace\nkey tab\nkey escape\ntype Lend\npress settings.png\n";
    ASSERT_TRUE(parseScript(text, cmds, err)) << err;
    // Comment lines and blank lines produce no command.
    ASSERT_EQ(cmds.size(), 17u);
    EXPECT_EQ(cmds[0].kind, ScriptCommand::Kind::Wait);
    EXPECT_FLOAT_EQ(cmds[0].args[0], 1.5f);
    EXPECT_EQ(cmds[1].line, 3);
    // The fifth argument of a drag is its duration in seconds, 0.3 when the script gives none.
    EXPECT_FLOAT_EQ(cmds[5].args[4], 0.3f);
    EXPECT_FLOAT_EQ(cmds[6].args[4], 1.0f);
    // The back key has a kind of its own, while the four keys checked below share one kind and
    // differ by key code.
    EXPECT_EQ(cmds[7].kind, ScriptCommand::Kind::KeyBack);
    EXPECT_EQ(cmds[10].file, "tree.json");
    const engine::KeyCode keys[] = {engine::KeyCode::ENTER, engine::KeyCode::BACKSPACE, engine::KeyCode::TAB,
                                    engine::KeyCode::ESCAPE};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cmds[11 + i].kind, ScriptCommand::Kind::Key);
        EXPECT_EQ(cmds[11 + i].key, keys[i]);
    }
    EXPECT_EQ(cmds[15].kind, ScriptCommand::Kind::Type);
    // The same field carries a command's text argument, whether a path, typed letters or a picture
    // name.
    EXPECT_EQ(cmds[15].file, "Lend");
    EXPECT_EQ(cmds[16].kind, ScriptCommand::Kind::Press);
    EXPECT_EQ(cmds[16].file, "settings.png");
}

TEST(ScriptTest, BadLineIsNamedByNumber) {
    // The largest float is about 3.4e38, so "wait 4e38" is only just too big to be narrowed.
    const char* bad[] = {"tap 1\n", "wait -1\n", "key home\n", "jump 1 2\n", "drag 1 2 3\n", "tap 1 2 3\n",
                         "shot\n", "wait nan\n", "solve now\n", "key\n", "key enter now\n", "key space\n",
                         "type\n", "type two words\n", "press\n", "press a.png b.png\n", "type l3nd\n",
                         "type caf\xc3\xa9\n",
                         // Found by fuzzing: finite as a double, infinite once narrowed to float.
                         "tap 1e39 2\n", "drag 0 0 1 1 -1e300\n", "wait 4e38\n"};
    for (const char* b : bad) {
        std::vector<ScriptCommand> cmds;
        std::string err;
        std::string text = std::string("wait 1\n") + b;
        EXPECT_FALSE(parseScript(text, cmds, err)) << b;
        EXPECT_NE(err.find("line 2"), std::string::npos) << err;
    }
}

// Waits and drags are bounded: a script may ask for at most an hour's wait and a minute's drag; beyond
// that the line is refused and the message names the limit. A NUL byte inside a line is refused too.
TEST(ScriptTest, WaitsAndDragsBeyondTheirLimitsAreRefused) {
    struct Case {
        std::string line;
        const char* mentions;  // nullptr: accepted
    };
    // Both limits are inclusive: 3600 and 60 pass, 3600.5 and 60.01 do not. 3.4e38 still fits a
    // float, so it must fail on the limit rather than as a non-finite number. The strings with a
    // NUL are given a length, because the constructor would otherwise stop at that byte.
    const Case cases[] = {
        {"wait 3600", nullptr},
        {"wait 3600.5", "longer than a wait may last (3600 s)"},
        {"wait 1000000000", "longer than a wait may last (3600 s)"},
        {"wait 3.4e38", "longer than a wait may last (3600 s)"},
        {"drag 0 0 1 1 60", nullptr},
        {"drag 0 0 1 1 60.01", "longer than a drag may last (60 s)"},
        {"drag 0 0 1 1 1e9", "longer than a drag may last (60 s)"},
        {std::string("tap 100\0 200", 11), "a NUL byte inside the line"},
        {std::string("# note\0", 7), "a NUL byte inside the line"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptCommand> cmds;
        std::string err;
        // Joined as std::string, so a NUL inside the line reaches the parser.
        const bool ok = parseScript("wait 1\n" + c.line + "\n", cmds, err);
        EXPECT_EQ(ok, c.mentions == nullptr) << c.line;
        // An accepted line has no message to check.
        if (!c.mentions) continue;
        EXPECT_NE(err.find("line 2"), std::string::npos) << err;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    }
}

// Whatever time reaches the driver, the frame count stays within a simulated day and never overflows.
TEST(HeadlessDriverTest, FramesForAnyTimeAreBounded) {
    const float inf = std::numeric_limits<float>::infinity();
    // 1/120 second is half a frame at 60 per second and still gives one frame, so a short wait is
    // not lost. An hour gives 3600 * 60 = 216000.
    const struct {
        float seconds;
        long frames;
    } cases[] = {{0, 0},
                 {-1, 0},
                 {std::nanf(""), 0},
                 {1.f / 120, 1},
                 {1, 60},
                 {3600, 216000},
                 {3.4e38f, HeadlessDriver::kMaxFrames},
                 {inf, HeadlessDriver::kMaxFrames},
                 {-inf, 0}};
    // Converting NaN, an infinity or a float too large for the integer type is undefined in C++,
    // so these have to be caught before the conversion. NaN also fails every ordered comparison,
    // so a plain range check can miss it.
    for (const auto& c : cases) EXPECT_EQ(HeadlessDriver::framesFor(c.seconds), c.frames) << c.seconds;
}
