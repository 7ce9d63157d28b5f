/*
 * Checks the type tree against a hand-written copy of it, from the raw resource bytes up to the
 * lookups built on them. The resource is first measured as bytes, then LoadTypeTable fills the
 * shared TypeTable and each listed row is compared field by field through TypeRow. Names are
 * compared in GBK, so the expected UTF-8 texts are converted first. The remaining tests cover the
 * walk from a type up through its parents and the decoder's refusal of short input, which is tried
 * on local rows.
 */
#include "model/type_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "model/geo_object.h"
#include "platform/text_encoding.h"
#include "resources/resources.h"

namespace vistrel {
namespace {

// One expected row. The id t counts from 1 while TypeTable counts from 0, so type 40 is at index
// 39 and index 40 holds the extra row after the last listed type.
struct ExpectedType {
    int16_t t, parent, givenMode, drawnType, drawnKind, drawnConstruction;
    bool scriptable;
    const char8_t* name;  // nullptr: the type has no name
};

// The type tree as the program's documentation of types lists it. Tables
// are recorded by scripts (type 18 scriptable); the unused type 17 is not.
const ExpectedType kTypes[] = {
    {1, 41, 0, 3, 1, 0, false, u8"对象"},  // tiObject
    {2, 1, 1, 3, 1, 0, false, u8"对象"},  // tiGeometric
    {3, 2, 2, 3, 1, 0, true, u8"点"},  // tiPoint
    {4, 2, 3, 8, 2, 2, false, u8"直线型对象"},  // tiStraight
    {5, 2, 3, 24, 3, 8, false, u8"曲线类对象"},  // tiCurve
    {6, 2, 1, 3, 1, 0, false, u8"内部"},  // tiInterior
    {7, 3, 1, 3, 1, 0, true, u8"中点"},  // tiMidpoint
    {8, 4, 3, 8, 2, 2, true, u8"直线"},  // tiLine
    {9, 4, 3, 9, 2, 2, true, u8"射线"},  // tiRay
    {10, 4, 3, 10, 2, 2, true, u8"线段"},  // tiSegment
    {11, 6, 1, 3, 1, 0, true, u8"多边形"},  // tiPolygon
    {12, 6, 1, 3, 1, 0, true, u8"圆内部"},  // tiCircleInterior
    {13, 1, 1, 3, 1, 0, false, u8"文本"},  // tiText
    {14, 13, 1, 3, 1, 0, false, u8"度量值"},  // tiAnyMeasurement
    {15, 13, 0, 3, 1, 0, false, u8"注释"},  // tiCaption
    {16, 1, 0, 3, 1, 0, false, nullptr},  // tiReserved16
    {17, 16, 0, 3, 1, 0, false, nullptr},  // tiReserved17
    {18, 1, 0, 3, 1, 0, true, u8"表格"},  // tiTable
    {19, 1, 0, 3, 1, 0, false, u8"操作类按钮"},  // tiActionButton
    {20, 1, 0, 3, 1, 0, false, u8"粘贴的对象"},  // tiPasted
    {21, 20, 0, 3, 1, 0, false, u8"嵌入的对象"},  // tiEmbeddedObject
    {22, 20, 0, 3, 1, 0, false, u8"链接"},  // tiLinkedObject
    {23, 20, 0, 3, 1, 0, false, u8"图片"},  // tiPicture
    {24, 5, 3, 24, 3, 8, true, u8"圆"},  // tiCircle
    {25, 5, 1, 3, 1, 0, false, u8"圆弧"},  // tiAnyArc
    {26, 25, 1, 3, 1, 0, true, u8"圆弧"},  // tiArc
    {27, 25, 1, 3, 1, 0, true, u8"扇形"},  // tiSector
    {28, 25, 1, 3, 1, 0, true, u8"弓形"},  // tiArcSegment
    {29, 14, 1, 3, 1, 0, true, u8"度量值"},  // tiMeasurement
    {30, 14, 1, 3, 1, 0, true, u8"坐标"},  // tiCoordinates
    {31, 14, 1, 3, 1, 0, false, u8"方程"},  // tiEquation
    {32, 31, 1, 3, 1, 0, true, u8"一次方程"},  // tiLineEquation
    {33, 31, 1, 3, 1, 0, true, u8"二次方程"},  // tiCircleEquation
    {34, 4, 1, 3, 1, 0, true, u8"坐标轴"},  // tiAxis
    {35, 1, 0, 3, 1, 0, true, u8"坐标系"},  // tiCoordSystem
    {36, 3, 1, 3, 1, 0, true, u8"单位点"},  // tiUnitPoint
    {37, 3, 2, 3, 1, 0, true, u8"原点"},  // tiOrigin
    {38, 1, 0, 3, 1, 0, false, u8"轨迹"},  // tiLocus
    {39, 38, 0, 3, 1, 0, true, u8"轨迹"},  // tiPointLocus
    {40, 38, 0, 3, 1, 0, true, u8"轨迹"},  // tiCurveLocus
};

TEST(TypeTree, resource_holds_41_rows_padded_to_512_bytes)
{
    auto data = res::FindRcdata(kTypeTableResource);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), 512u);
    // Rows are 12 bytes, so the 40 listed types end at byte 480. The 41st row (480 to 491) and the
    // padding (492 to 511) must both be zero.
    for (size_t i = 40 * 12; i < data->size(); ++i)
        EXPECT_EQ((*data)[i], 0) << i;
}

TEST(TypeTree, every_row_as_listed)
{
    ASSERT_TRUE(LoadTypeTable());
    static_assert(std::size(kTypes) == 40);
    for (const ExpectedType& e : kTypes) {
        SCOPED_TRACE(e.t);
        const TypeTableRow* row = TypeRow(e.t);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->parent, e.parent);
        EXPECT_EQ(row->givenMode, e.givenMode);
        EXPECT_EQ(row->drawnType, e.drawnType);
        EXPECT_EQ(row->drawnKind, e.drawnKind);
        EXPECT_EQ(row->drawnConstruction, e.drawnConstruction);
        // The whole flags field is compared, so a row with any additional bit set fails here even
        // if IsScriptableType still answers correctly.
        EXPECT_EQ(row->flags, e.scriptable ? kTypeScriptable : 0);
        EXPECT_EQ(IsScriptableType(e.t), e.scriptable);
        // Every parent has a smaller id, which the ancestor test relies on.
        if (e.t > 1) {
            EXPECT_LT(row->parent, e.t);
        }
    }
    // The root, type 1, is left out of the parent check above because its parent is 41, a larger
    // id. The row at index 40 has parent 0, and TypeRow gives no row for 41, so valid ids are 1 to
    // 40.
    EXPECT_EQ(TypeTable[40].parent, 0);
    EXPECT_EQ(TypeRow(0), nullptr);
    EXPECT_EQ(TypeRow(41), nullptr);
    EXPECT_FALSE(IsScriptableType(41));
}

TEST(TypeTree, names_singular_and_plural)
{
    for (const ExpectedType& e : kTypes) {
        SCOPED_TRACE(e.t);
        std::string expected = e.name ? Utf8ToGbk(reinterpret_cast<const char*>(e.name)) : std::string();
        EXPECT_EQ(TypeName(e.t, false), expected);
        // Singular and plural are expected to be the same text. Types 16 and 17 have no name and
        // must give an empty string in both forms.
        EXPECT_EQ(TypeName(e.t, true), expected);
    }
    EXPECT_EQ(TypeNameStringId(1), 1360u);
    EXPECT_EQ(TypePluralStringId(40), 1439u);
    EXPECT_EQ(TypeName(0, false), "");
}

TEST(TypeTree, ancestor_tests)
{
    struct Case {
        int16_t a, b;
        bool result;
    };
    // Each answer follows the parent column of kTypes. For example tiCircleEquation climbs 33, 31,
    // 14, 13, 1: it meets tiText (13) but not tiGeometric (2). A type counts as its own subtype,
    // and the relation runs upwards only.
    const Case cases[] = {
        {tiLine, tiStraight, true}, {tiArcSegment, tiCurve, true}, {tiStraight, tiLine, false},
        {tiPoint, tiUnitPoint, false}, {tiUnitPoint, tiPoint, true}, {tiPoint, tiPoint, true},
        {tiAxis, tiStraight, true}, {tiAxis, tiGeometric, true}, {tiCircleEquation, tiText, true},
        {tiCircleEquation, tiGeometric, false}, {tiPicture, tiPasted, true}, {tiCurveLocus, tiObject, true},
        {tiCaption, tiAnyMeasurement, false}, {tiMidpoint, tiGeometric, true}, {tiObject, tiObject, true},
        {tiObject, 0, false}, {tiNone, tiObject, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTypeOrSubtype(c.a, c.b), c.result) << c.a << " of " << c.b;
}

TEST(TypeTree, short_table_is_refused)
{
    // One byte less than the 41 rows of 12 bytes (492) that a table needs. The 7 is a marker: a
    // refused decode must leave the caller's rows as they were, not half filled.
    uint8_t bytes[491] = {};
    TypeTableRows rows{};
    rows[0].parent = 7;
    EXPECT_FALSE(DecodeTypeTable(bytes, rows));
    EXPECT_EQ(rows[0].parent, 7);
}

} // namespace
} // namespace vistrel
