#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/base/Log.h"
#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"

using namespace engine;

namespace {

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
    EXPECT_EQ(Value(int64_t{4294967299}).asInt(), INT32_MAX);  // not 3
    EXPECT_EQ(Value(-3.9).asInt(), -3);
    EXPECT_EQ(Value(std::nan("")).asInt(), 0);
}

TEST(MathTest, AffineInverseAndRotation) {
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
