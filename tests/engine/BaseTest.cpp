/*
 * Checks the engine's base layer: reference counting through an autorelease pool, loose
 * conversions between value types, affine transforms, and a log whose lines can be captured,
 * silenced and escaped. Each test builds what it needs on its own stack, so none depends on
 * another having run first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/testing/LogCapture.h"

using namespace engine;

namespace {

// Its destructor bumps a counter that lives outside the object, so a test can still read the
// number of deaths once the object is gone. The counter must outlive the instance.
struct Counted : Ref {
    explicit Counted(int* deaths) : deaths_(deaths) {}
    ~Counted() override { ++*deaths_; }
    int* deaths_;
};

}  // namespace

TEST(RefTest, AutoreleasedObjectDiesAtDrainUnlessRetained) {
    int deaths = 0;
    AutoreleasePool pool;
    auto* kept = new Counted(&deaths);
    auto* dropped = new Counted(&deaths);
    kept->autorelease();
    dropped->autorelease();
    // Lifts this one to two references while the other stays at one. The drain takes one from
    // both, which leaves counts of 1 and 0 and so a single death.
    kept->retain();
    pool.clear();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST(ValueTest, LenientConversions) {
    EXPECT_EQ(Value("12").asInt(), 12);
    EXPECT_EQ(Value(1.5).asString(), "1.5");
    EXPECT_TRUE(Value("true").asBool());
    EXPECT_FALSE(Value().asBool());
    // A number asked for as a map gives an empty map rather than an error.
    EXPECT_TRUE(Value(7).asValueMap().empty());
    ValueMap m{{"a", Value(ValueVector{Value(1), Value("x")})}};
    Value v(m);
    Value copy = v;
    EXPECT_EQ(copy, v);
    EXPECT_EQ(copy.asValueMap().at("a").asValueVector().size(), 2u);
}

// Found by fuzzing sheet descriptions: <real>1e35</real> read as an int was undefined behaviour.
TEST(ValueTest, NumbersBeyondTheIntegerRangeSaturate) {
    EXPECT_EQ(Value(1e35).asInt64(), INT64_MAX);
    EXPECT_EQ(Value(-1e35).asInt64(), INT64_MIN);
    EXPECT_EQ(Value(1e35).asInt(), INT32_MAX);
    EXPECT_EQ(Value(-1e35).asInt(), INT32_MIN);
    // 4294967299 is 2^32 + 3, so keeping just the low 32 bits would give 3; the conversion has to
    // clamp instead.
    EXPECT_EQ(Value(int64_t{4294967299}).asInt(), INT32_MAX);  // not 3
    // Fractions are cut toward zero; rounding down would give -4.
    EXPECT_EQ(Value(-3.9).asInt(), -3);
    EXPECT_EQ(Value(std::nan("")).asInt(), 0);
}

TEST(MathTest, AffineInverseAndRotation) {
    // Mixes a move, a quarter turn and unequal scales, so an inverse that undid them in the wrong
    // order would miss the point.
    auto t =
        AffineTransform::translation(10, 20) * AffineTransform::rotation(90) * AffineTransform::scale(2, 3);
    Vec2 p{1.5f, -2};
    EXPECT_TRUE(t.inverted().apply(t.apply(p)).fuzzyEquals(p, 1e-4f));
    // Clockwise: (1, 0) turns to (0, -1) on a y-up screen.
    EXPECT_TRUE(AffineTransform::rotation(90).apply(Vec2{1, 0}).fuzzyEquals({0, -1}, 1e-6f));
}

TEST(LogTest, CaptureSeesFormattedLines) {
    LogCapture cap;
    log("Error get Level %d", 0);
    EXPECT_EQ(cap.count("Error get Level 0"), 1);
}

// A quiet log keeps stderr clear and holds nothing; a capture beside it still sees every line.
TEST(LogTest, QuietLogDropsLinesButOtherSinksStillSeeThem) {
    LogCapture cap;
    {
        QuietLog quiet;
        ::testing::internal::CaptureStderr();
        log("FileUtils: file not found \"%s\"", "a.png");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_EQ(cap.count("file not found"), 1);
}

TEST(LogTest, PrintableEscapesAndCutsWithoutSplittingAnEscape) {
    struct Case {
        std::string text;
        size_t limit;
        std::string shown;
    };
    // The limit counts characters of output, not of input: three letters and an escape need 3 + 4
    // = 7 and are cut at limit 6, while two letters and an escape need exactly 6 and stay whole.
    // The three dots come on top of the limit.
    const Case cases[] = {
        {"store.db", std::string::npos, "store.db"},
        {"a b~", std::string::npos, "a b~"},
        {std::string("n\0l", 3), std::string::npos, "n\\x00l"},
        {"tab\there\n", std::string::npos, "tab\\x09here\\x0a"},
        {"back\\slash", std::string::npos, "back\\x5cslash"},
        {"\x7f\xc3\xa9", std::string::npos, "\\x7f\\xc3\\xa9"},
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcdef..."},
        {"abc\x01", 6, "abc..."},  // the escape would pass the limit: left out whole
        {"ab\x01", 6, "ab\\x01"},
        {"", 0, ""},
        {"a", 0, "..."},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.text, c.limit), c.shown) << c.text;
    EXPECT_EQ(printable(std::string(5000, 'x'), 200).size(), 203u) << "a long name stays a short line";
}
