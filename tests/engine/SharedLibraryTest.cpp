/*
 * Checks that a library that cannot be opened and a function that cannot be bound both give false
 * and a reason in the error string, and that a bound function can be called.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/SharedLibrary.h"

using engine::SharedLibrary;

TEST(SharedLibraryTest, MissingLibraryOrFunctionFailsWithAReason) {
    std::string error;
    SharedLibrary missing;
    EXPECT_FALSE(missing.open("libglyphmaze-no-such-library.so.0", error));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_NE(error.find("libglyphmaze-no-such-library.so.0"), std::string::npos) << error;
    double (*cosine)(double) = nullptr;
    EXPECT_FALSE(missing.bind(cosine, "cos", error));  // binding on a library that is not open
    EXPECT_EQ(cosine, nullptr);

    SharedLibrary maths;
    ASSERT_TRUE(maths.open("libm.so.6", error)) << error;
    ASSERT_TRUE(maths.bind(cosine, "cos", error));
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    void (*nothing)() = nullptr;
    EXPECT_FALSE(maths.bind(nothing, "glyphmaze_no_such_function", error));
    // Compared whole, so the string must hold this reason alone, with nothing left over from
    // earlier failures.
    EXPECT_EQ(error, "no function glyphmaze_no_such_function");
}
