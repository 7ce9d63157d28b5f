/*
 * Checks the text FreeMemoryText gives for a byte count, and where the points of the first and
 * last frames from LoadAboutFrames lie.
 */
#include "shell/about_box.h"

#include <gtest/gtest.h>

#include "platform/text_encoding.h"

namespace vistrel {
namespace {

TEST(AboutBoxTest, FreeMemoryIsInKilobytesBelow4096AndInMegabytesWithOneDecimalAbove)
{
    struct Case {
        uint64_t kilobytes;
        const char* text;
    };
    const Case cases[] = {{2345, "2345K"}, {4095, "4095K"}, {4096, "4.0M"}, {12800, "12.5M"}, {0, "0K"}};
    // The 100 bytes on top must not show: 4095 * 1024 + 100 still reads 4095K. From 4096 the count
    // is divided by 1024, so 12800 gives 12.5M.
    for (const Case& c : cases)
        EXPECT_EQ(GbkToUtf8(FreeMemoryText(c.kilobytes * 1024 + 100)), std::string(c.text) + " 闲 置 内 存")
            << c.kilobytes;
}

TEST(AboutBoxTest, TheFramesFlyInFromOutsideAndSettleInTheLogosPlace)
{
    auto frames = LoadAboutFrames();
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->size(), 41u);
    int outside = 0;
    for (POINT p : frames->front())
        outside += p.x < 0 || p.x >= 344 || p.y < 0 || p.y >= 182;
    EXPECT_GT(outside, 20);
    for (POINT p : frames->back()) {
        EXPECT_GE(p.x, 59);
        EXPECT_LE(p.x, 155);
        EXPECT_GE(p.y, 3);
        EXPECT_LE(p.y, 109);
    }
}

} // namespace
} // namespace vistrel
