#include <gtest/gtest.h>

#include <cstdint>

#include "engine/render/PixelBuffer.h"

using engine::PixelBuffer;

// Buffers cross the size where storage switches between the heap and huge-page blocks: growing,
// copying and shrinking across it keeps every pixel and frees each block the way it was taken (the
// sanitiser build fails on a mismatched free).
TEST(PixelBufferTest, GrowingAndShrinkingAcrossTheHugeSizeKeepsThePixels) {
    const size_t small = 1000, huge = size_t{3} * 1024 * 1024 / 4;  // 4 KB and 3 MiB of words
    PixelBuffer pixels(small);
    for (size_t i = 0; i < small; ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u);
    pixels.resize(huge);
    for (size_t i = small; i < huge; ++i) pixels[i] = static_cast<uint32_t>(i);
    PixelBuffer copy = pixels;
    pixels.resize(small);
    pixels.shrink_to_fit();
    for (size_t i = 0; i < small; ++i) ASSERT_EQ(pixels[i], static_cast<uint32_t>(i * 2654435761u)) << i;
    ASSERT_EQ(copy.size(), huge);
    EXPECT_EQ(copy[small - 1], static_cast<uint32_t>((small - 1) * 2654435761u));
    EXPECT_EQ(copy[huge - 1], static_cast<uint32_t>(huge - 1));
    PixelBuffer moved = std::move(copy);
    EXPECT_EQ(moved.size(), huge);
}
