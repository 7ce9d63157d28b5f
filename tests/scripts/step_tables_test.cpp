/*
 * Checks two binary tables in the program's resources, numbers 145 and 146, against expected rows
 * written out here. Each test loads its table, requires exactly 768 bytes, then compares it field
 * by field at offsets computed from a fixed record size: 10 bytes for a step kind, 26 for a
 * transform. Bytes after the last record must be zero, so an extra record with nonzero content
 * fails the test as surely as a changed one. The tests share no state beyond the little-endian
 * word reader and can run in either order.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "resources/resources.h"

namespace vistrel {
namespace {

// Low byte first. The sum is formed as an int and then narrowed to 16 signed bits, so the bytes FF
// FF give 65535 and come back as -1, the value the rows use for "none".
int16_t Word(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// Expected content of one 10-byte record: sentence at offset 0, a zero byte at 2, flags at 3, and
// the three reference words at 4, 6 and 8. The kind itself is not stored; it is the record's
// index.
struct StepKindRow {
    int kind;
    int16_t sentence;  // string 2549 + n, -1 none
    uint8_t flags;
    int16_t firstRef, lastRef, orientationRef;
};

// The step kinds as the script listing and the interpreter know them.
const StepKindRow kStepKinds[] = {
    {0, 1, 0x60, 2, 2, 0},  // skMidpoint
    {1, -1, 0x60, 2, 3, 0},  // skStraight
    {2, 3, 0x6C, 2, 3, 2},  // skReflect
    {3, 4, 0x60, 2, 3, 0},  // skIntersectStraights
    {4, -1, 0x6C, 2, 3, 2},  // skDilateFixed
    {5, -1, 0x50, -1, -1, 0},  // skSelectObjects
    {6, 6, 0x60, 2, 3, 3},  // skPerpendicular
    {7, 7, 0x60, 2, 3, 3},  // skParallel
    {8, -1, 0x50, 0, 0, 0},  // skUnused8
    {9, 8, 0x60, 2, 3, 0},  // skCircleByCentrePoint
    {10, -1, 0x50, 0, 0, 0},  // skUnused10
    {11, 9, 0x60, 2, 2, 0},  // skPointOnStraight
    {12, 9, 0x60, 2, 2, 0},  // skPointOnCircle
    {13, 4, 0x60, 2, 3, 0},  // skIntersectStraightCircle1
    {14, 4, 0x60, 2, 3, 0},  // skIntersectStraightCircle2
    {15, -1, 0x68, 2, 2, 2},  // skTranslateFixedRect
    {16, -1, 0x6C, 2, 3, 2},  // skRotateFixed
    {17, 4, 0x60, 2, 3, 0},  // skIntersectCircles1
    {18, 4, 0x60, 2, 3, 0},  // skIntersectCircles2
    {19, -1, 0x50, 0, 0, 0},  // skUnused19
    {20, -1, 0x60, -1, -1, 0},  // skPolygonInterior
    {21, 13, 0x60, 2, 3, 0},  // skCircleByCentreRadius
    {22, 14, 0x60, 2, 4, 0},  // skAngleBisector
    {23, 15, 0x60, 2, 2, 0},  // skCircleInterior
    {24, -1, 0x60, -1, -1, 0},  // skMeasure
    {25, 16, 0x6C, 2, 4, 2},  // skTranslateByVector
    {26, 17, 0x6C, 2, 6, 2},  // skRotateByMarkedAngle
    {27, 19, 0x6C, 2, 6, 2},  // skDilateByMarkedRatio
    {28, -1, 0x60, -1, -1, 0},  // skTable
    {29, -1, 0x50, 0, 0, 0},  // skUnused29
    {30, -1, 0x50, -1, -1, 0},  // skLoop
    {31, 18, 0x6C, 2, 5, 2},  // skDilateByRatio
    {32, 38, 0x60, 2, 4, 0},  // skArcThroughPoints
    {33, -1, 0x60, 2, 2, 0},  // skPointOnArc
    {34, 42, 0x60, 2, 4, 0},  // skArcOnCircle
    {35, 43, 0x60, 2, 2, 0},  // skSectorInterior
    {36, 44, 0x60, 2, 2, 0},  // skArcSegmentInterior
    {37, 73, 0x6C, 2, 4, 0},  // skRotateByMeasuredAngle
    {38, 74, 0x6C, 2, 4, 0},  // skDilateByMeasuredRatio
    {39, -1, 0x6C, 2, 3, 2},  // skTranslateMeasuredAngle
    {40, -1, 0x6C, 2, 5, 2},  // skTranslateMarkedAngle
    {41, 65, 0x6C, 2, 4, 2},  // skTranslateMeasuredPolar
    {42, 66, 0x6C, 2, 6, 2},  // skTranslateMarkedAngleMeasured
    {43, -1, 0x6C, 2, 3, 2},  // skTranslateMeasuredDistance
    {44, -1, 0x6C, 2, 3, 2},  // skTranslateMeasuredDx
    {45, -1, 0x6C, 2, 3, 2},  // skTranslateMeasuredDy
    {46, 70, 0x6C, 2, 3, 2},  // skTranslateMeasuredBoth
    {47, -1, 0x68, 2, 2, 0},  // skTranslateFixedPolar
    {48, 72, 0x6C, 2, 4, 2},  // skTranslateMeasuredDxDy
    {49, 53, 0xA0, 2, 2, 0},  // skPlotFirstCoordinate
    {50, 54, 0xA0, 2, 2, 0},  // skPlotSecondCoordinate
    {51, 51, 0xA0, 2, 3, 0},  // skPlotPointRect
    {52, 52, 0xA0, 2, 3, 0},  // skPlotPointPolar
    {53, 55, 0xA0, 2, 2, 0},  // skPlotRadius
    {54, 56, 0xA0, 2, 2, 0},  // skPlotAngle
    {55, 48, 0x60, 2, 4, 0},  // skLocus
    {56, 9, 0x60, 2, 2, 0},  // skPointOnLocus
    {57, 47, 0x60, 2, 2, 0},  // skPointOnPerimeter
    {58, -1, 0xA0, 1, 0, 0},  // skFixedPointRect
    {59, -1, 0xA0, 1, 0, 0},  // skFixedPointPolar
    {60, 57, 0xE0, 2, 2, 0},  // skCoordSystemByUnitPoint
    {61, 58, 0xC0, 1, 1, 0},  // skCoordSystemByOrigin
    {62, 59, 0xA0, 1, 0, 0},  // skXAxis
    {63, 60, 0xA0, 1, 0, 0},  // skYAxis
    {64, 61, 0xC0, 1, 2, 0},  // skCoordSystemByDistance
    {65, 62, 0xC0, 1, 2, 0},  // skCoordSystemBySegment
    {66, -1, 0x50, 0, 0, 0},  // skUnused66
};

TEST(StepTables, step_kind_table_holds_every_kind)
{
    // The ASSERTs must precede the loop, which reads through a raw pointer with no bounds check of
    // its own.
    auto data = res::FindRcdata(145);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), 768u);
    for (const StepKindRow& r : kStepKinds) {
        // The offset comes from the row's kind, not its place in the array: kind 66 is read from
        // bytes 660 to 669.
        const uint8_t* p = data->data() + 10 * r.kind;
        EXPECT_EQ(Word(p), r.sentence) << r.kind;
        EXPECT_EQ(p[2], 0) << r.kind;
        EXPECT_EQ(p[3], r.flags) << r.kind;
        EXPECT_EQ(Word(p + 4), r.firstRef) << r.kind;
        EXPECT_EQ(Word(p + 6), r.lastRef) << r.kind;
        EXPECT_EQ(Word(p + 8), r.orientationRef) << r.kind;
    }
    // 67 kinds of 10 bytes end at 670. A new kind has to move this bound as well as add a row.
    for (size_t i = 670; i < data->size(); ++i)
        EXPECT_EQ((*data)[i], 0) << i;
}

// Expected content of one 26-byte record: two numbers in the low bytes of the words at 0 and 2,
// the count at 4, then five pairs of 4 bytes from offset 6.
struct TransformRow {
    uint8_t construction, stepKind;
    // In these rows the count is two more than the number of pairs that are not {0, 0}:
    // construction 5 has three such pairs and a count of 5.
    int16_t count;
    // Pair w describes the step's word w + 3, counting from one. Negative sources run -1, -2 and
    // on, with type id 0; {0, 0} fills the unused tail.
    int16_t pairs[5][2];  // type id, source
};

// Order matters here: a row is compared with the record at the same position, whatever its
// construction number.
const TransformRow kTransformRows[] = {
    {13, 15, 6, {{0, -1}, {0, -2}, {0, -3}, {0, -4}, {0, 0}}},
    {39, 39, 5, {{29, 2}, {0, -1}, {0, -2}, {0, 0}, {0, 0}}},
    {40, 40, 7, {{3, 2}, {3, 3}, {3, 4}, {0, -1}, {0, -2}}},
    {41, 41, 4, {{29, 2}, {29, 3}, {0, 0}, {0, 0}, {0, 0}}},
    {42, 42, 6, {{3, 3}, {3, 4}, {3, 5}, {29, 2}, {0, 0}}},
    {43, 43, 5, {{29, 2}, {0, -1}, {0, -2}, {0, 0}, {0, 0}}},
    {44, 44, 5, {{29, 2}, {0, -1}, {0, -2}, {0, 0}, {0, 0}}},
    {45, 45, 5, {{29, 2}, {0, -1}, {0, -2}, {0, 0}, {0, 0}}},
    {46, 46, 3, {{29, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    {47, 47, 6, {{0, -1}, {0, -2}, {0, -3}, {0, -4}, {0, 0}}},
    {48, 48, 4, {{29, 2}, {29, 3}, {0, 0}, {0, 0}, {0, 0}}},
    {14, 16, 5, {{3, 2}, {0, -1}, {0, -2}, {0, 0}, {0, 0}}},
    {25, 26, 6, {{3, 2}, {3, 3}, {3, 4}, {3, 5}, {0, 0}}},
    {37, 37, 4, {{3, 2}, {29, 3}, {0, 0}, {0, 0}, {0, 0}}},
    {5, 4, 5, {{3, 2}, {0, -1}, {0, -2}, {0, 0}, {0, 0}}},
    {38, 38, 4, {{3, 2}, {29, 3}, {0, 0}, {0, 0}, {0, 0}}},
    {29, 31, 5, {{3, 2}, {10, 3}, {10, 4}, {0, 0}, {0, 0}}},
    {26, 27, 6, {{3, 2}, {3, 3}, {3, 4}, {3, 5}, {0, 0}}},
    {3, 2, 3, {{4, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    {24, 25, 4, {{3, 2}, {3, 3}, {0, 0}, {0, 0}, {0, 0}}},
};

TEST(StepTables, transform_step_table_maps_every_image_construction)
{
    auto data = res::FindRcdata(146);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), 768u);
    int row = 0;
    for (const TransformRow& r : kTransformRows) {
        // The increment happens after the offset is taken, so the first row reads offset 0 while
        // failure messages call it row 1.
        const uint8_t* p = data->data() + 26 * row++;
        EXPECT_EQ(p[0], r.construction) << row;
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], r.stepKind) << row;
        EXPECT_EQ(p[3], 0);
        EXPECT_EQ(Word(p + 4), r.count) << row;
        // The last pair, w = 4, takes bytes 22 to 25 and so closes the 26-byte record.
        for (int w = 0; w < 5; ++w) {
            EXPECT_EQ(Word(p + 6 + 4 * w), r.pairs[w][0]) << row << " word " << w + 3;
            EXPECT_EQ(Word(p + 8 + 4 * w), r.pairs[w][1]) << row << " word " << w + 3;
        }
    }
    // Twenty records fill 520 bytes; the remaining 248 are padding.
    for (size_t i = 26 * 20; i < data->size(); ++i)
        EXPECT_EQ((*data)[i], 0) << i;
}

} // namespace
} // namespace vistrel
