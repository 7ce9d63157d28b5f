// Every construction kind explains itself in its own sentence, with the
// parents' names in the places its sentence gives them.
#include "shell/object_explanation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/payload_records.h"
#include "platform/text_encoding.h"
#include "shell/shell_services.h"

namespace vistrel {
namespace {

// The array is cleared first because strncpy writes at most kLabelTextMax bytes and adds no
// terminator when the text fills them all. Whatever the array holds past that limit is then zero.
void Label(GeoObject* o, const char* text)
{
    std::memset(o->label.text, 0, sizeof o->label.text);
    std::strncpy(o->label.text, text, kLabelTextMax);
}

// The fixture keeps one drawing with five free points labelled A to E. The builders below link new
// records to those points, so a letter in an expected sentence shows which parent position was
// used: parents[0] is A, parents[4] is E.
class ObjectExplanation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(InitApplicationGlobals());
        InitDravel(dravel, 1);
        // The drawing has to be current before the loop, since AddObject is given no drawing to
        // add to.
        SelectCurrentDravel(&dravel);
        const char* names[] = {"A", "B", "C", "D", "E"};
        for (const char* n : names) {
            PointObject* p = NewPoint(RealPoint{10, 10}, tiPoint, ckFree);
            p->defined = 1;
            Label(p, n);
            AddObject(p);
            parents.push_back(p);
        }
    }
    void TearDown() override
    {
        ClearDravel(dravel);
        // The drawing is a member of the fixture and dies with it, so the current-drawing pointer
        // must not outlive the test.
        SelectCurrentDravel(nullptr);
    }
    // A point record made by the construction from the five points.
    GeoObject* Constructed(uint8_t construction, int parentCount = 5)
    {
        // The type is tiPoint whatever the construction, so sentences that name their subject
        // begin with the word for point, even where the construction would normally yield a circle
        // or a line.
        PointObject* o = NewPoint(RealPoint{0, 0}, tiPoint, construction);
        Label(o, "x");
        AddObject(o);
        // parentCount must not exceed the five points, or the end iterator runs past the vector.
        // With all five linked, one shape of record serves sentences that use a single parent and
        // those that reach E, such as the rotation by angle CDE.
        EXPECT_TRUE(LinkParentCells(o, std::vector<GeoObject*>(parents.begin(), parents.begin() + parentCount)));
        return o;
    }
    GeoObject* MeasurementOf(uint8_t kind, uint8_t form = 0)
    {
        // A calculation's record goes on with its key list.
        Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, kind == mkCalculation ? 0 : -1);
        m->measureKind = kind;
        m->form = form;
        Label(m, "m");
        AddObject(m);
        EXPECT_TRUE(LinkParentCells(m, {parents[0], parents[1], parents[2], parents[3], parents[4]}));
        return m;
    }
    // count goes into the record, while refs become the parent links. The show and hide tests pass
    // 0 as count with two refs and one, yet expect the sentences to say 2 and 1, so those numbers
    // come from the links.
    GeoObject* Button(uint8_t type, int16_t count, std::vector<GeoObject*> refs)
    {
        // Unlike NewPoint and NewMeasurementRecord, this allocation is given no type or
        // construction, so the identifying fields are filled in by hand before the record is
        // added.
        ActionButton* b = AllocObjectRecordOf<ActionButton>(300);
        b->kind = okButton;
        b->typeId = tiActionButton;
        b->construction = ckActionButton;
        b->buttonType = type;
        b->count = count;
        Label(b, "k");
        AddObject(b);
        EXPECT_TRUE(LinkParentCells(b, refs));
        return b;
    }
    // The formatter produces GBK text, while the expected literals are UTF-8. Converting here lets
    // the tests compare bytes directly; the object's name, the second result, is dropped.
    static std::string Explain(GeoObject* o)
    {
        std::string text, name;
        FormatObjectExplanation(o, text, name);
        return GbkToUtf8(text);
    }
    Dravel dravel;
    std::vector<GeoObject*> parents;
};

// A made-up record of each kind from the points A..E (x is the object),
// with parameters that read plainly in the drawing's units: 192 pixels are
// two inches, 96 one; 0.5236 radians are 30 degrees.
TEST_F(ObjectExplanation, each_construction_kind_gives_its_sentence)
{
    struct Row {
        // An int rather than uint8_t, so that a failure message prints a number and not a
        // character.
        int construction;
        const char* sentence;   // UTF-8
    };
    // The comparison is exact, so uneven spacing is part of the expectation: the intersection
    // sentences end in a space after the full stop, and the free point has spaces between its
    // characters.
    const Row rows[] = {
        {ckFree, "点 x 是 自 由 的."},
        {ckMidpoint, "点 x 为 点 A 的 中 点."},
        {ckJoin, "点 x  连 接 点 B 和 点 A."},
        {ckReflect, "点 x是点 A以点 B为镜面反射的像."},
        {ckIntersectLines, "点 x点 A与点 B的交点. "},
        {ckDilateFixed, "点 x是点 A对于点 B按50%缩放的像."},
        {ckPerpendicular, "点 x垂直于点 A且过点 B."},
        {ckParallel, "点 x平行于点 A且过点 B."},
        {ckCircleByPoint, "点 x以点 A为圆心且过点 B."},
        {ckPointOnStraight, "点 x是点 A上的一点."},
        {ckPointOnCircle, "点 x是点 A上的一点."},
        {11, "点 x点 A与点 B的交点. "},
        {12, "点 x点 A与点 B的交点. "},
        {ckTranslateFixed, "点 x是点 A向上1 英寸 和向右2 英寸 平移的像."},
        {ckRotateFixed, "点 x是点 A对于点 B以30 度 旋转的像."},
        {15, "点 x点 A与点 B的交点. "},
        {16, "点 x点 A与点 B的交点. "},
        {17, ""},
        {ckPolygonInterior, "点 x是含有5个顶点的多边形内部."},
        {ckCircleByRadius, "点 x以点 A为圆心，以点 B为半径."},
        {ckAngleBisector, "点 x是角ABC的角平分线，角的顶点是点 B."},
        {ckCircleInterior, "点 x是点 A的内部."},
        {23, ""},
        {ckTranslateByVector, "点 x是点 A以向量B->C平移的像."},
        {ckRotateByMarkedAngle, "点 x是点 A对于点 B以CDE旋转的像."},
        {ckDilateByPointRatio, "点 x是点 A对于点 B按CE/CD缩放的像. "},
        {ckTable, "点 x列出5个度量值."},
        {ckDilateBySegmentRatio, "点 x是点 A对于点 B按C/D缩放的像."},
        {ckAttached, "该对象被附加到点 A."},
        {ckPlacedBetween, "该对象置于点 A与点 B之间."},
        {ckArcThroughPoints, "点 x为过A, B和C的弧."},
        {ckPointOnArc, "点 x是点 A上的一点."},
        {ckArcOnCircle, "点 x是以A为圆心, 始于B终于C的弧."},
        {ckSector, "点 x为由点 A确定的扇形."},
        {ckArcSegment, "点 x为由点 A确定的线段."},
        {ckRotateByMeasure, "点 x为点 A以点 B为心旋转点 C的像."},
        {ckDilateByMeasure, "点 x为点 A以点 B为心按点 C比例缩放的像."},
        {ckTranslateMeasuredAngle, "点 x为点 A以点 B平移2 英寸 的像."},
        {ckTranslateMarkedAngle, "点 x为点 A以B-C-D平移2 英寸 的像."},
        {ckTranslateMeasuredPolar, "点 x为点 A以点 B平移点 C的像."},
        {ckTranslateMarkedAngleMeasuredDistance, "点 x为点 A以C-D-E平移点 B的像."},
        {ckTranslateMeasuredDistance, "点 x为点 A以30 度 平移点 B的像."},
        {ckTranslateMeasuredDx, "点 x为点 A以水平点 B和竖直2 英寸 平移的像."},
        {ckTranslateMeasuredDy, "点 x为点 A以水平2 英寸 和竖直点 B平移的像."},
        {ckTranslateMeasuredBoth, "点 x为点 A以水平点 B和竖直点 B平移的像."},
        {ckTranslateFixedPolar, "点 x为点 A沿53 度 平移2 英寸 ."},
        {ckTranslateMeasuredDxDy, "点 x为点 A以水平点 B和竖直C平移的像."},
        {49, ""},
        {ckCoordSysByUnitPoint, "该坐标系由点A和点B确定."},
        {ckCoordSysByCircle, "该坐标系由单位点 A确定."},
        {ckAxisX, "点 x是坐标系的横坐标."},
        {ckAxisY, "点 x是坐标系的纵坐标."},
        {ckUnitPoint, "点 x确定坐标系的单位长度."},
        {ckCoordSysByMeasure, "该坐标系由点A和长度点 B确定."},
        {ckCoordSysBySegment, "该坐标系由点A和长度点 B确定."},
        {ckPlotX, "点 x由 = 点 A确定."},
        {ckPlotY, "点 x由 = 点 A确定."},
        {ckPlotPoint, "点 x为点 (点 C, 点 A) 在直角坐标系上的绘点."},
        {ckPlotPolarPoint, "点 x为点 (点 C, 点 A) 在极坐标系上的绘点."},
        {ckPlotRadius, "点 x由r = 点 A确定."},
        {ckPlotDirection, "点 x由theta = 点 A确定."},
        {ckLocus, "点 x为当点 C沿着点 B移动时点 A的轨迹."},
        {ckPointOnLocus, "点 x是点 A上的一点."},
        {ckPointOnPerimeter, "点 x为点 A周长上的点."},
        {ckPlotFixedPoint, "点 x为点 (3, 4) 在直角坐标系上的绘点."},
        {ckPlotFixedPolarPoint, "点 x为点 (5, 53 度 ) 在极坐标系上的绘点."},
        {68, ""},
        {69, ""},
        {70, ""},
    };
    for (const Row& row : rows) {
        const int ck = row.construction;
        // Each row gets its own record in the same drawing, and all of them share the five
        // parents.
        GeoObject* o = Constructed(static_cast<uint8_t>(ck));
        // These two sentences print an angle from param1: 0.5235988 * 180 / pi gives 30 degrees.
        const bool angle = ck == ckRotateFixed || ck == ckTranslateMeasuredDistance;
        const bool pair = ck == ckPlotFixedPoint || ck == ckPlotFixedPolarPoint;
        // The fixed polar shift is stored as components: 115.2 and 153.6 give a length of 192
        // pixels, two inches, and a direction of atan(153.6 / 115.2), about 53 degrees. The pair 3
        // and 4 is shown as it stands in rectangular form and as (5, 53 degrees) in polar form.
        // Elsewhere param1 is 192 and param2 is 96, which the fixed translation reads as two
        // inches right and one inch up.
        o->param1.real = ck == ckDilateFixed ? 0.5f : angle ? 0.5235988f : ck == ckTranslateFixedPolar ? 115.2f : pair ? 3.0f : 192.0f;
        o->param2.real = ck == ckTranslateFixedPolar ? 153.6f : pair ? 4.0f : 96.0f;
        EXPECT_EQ(Explain(o), row.sentence) << "construction " << ck;
    }
}

TEST_F(ObjectExplanation, each_measurement_kind_gives_its_sentence)
{
    struct Row {
        int kind;
        const char* sentence;
    };
    // Parent order differs by kind: the distance names B before A, and the angle has B as its
    // middle letter. The perimeter sentence ends in a line break and the circumference one does
    // not. The calculation is made with no keys, so nothing stands before its closing words.
    const Row rows[] = {
        {mkLength, "度量值 m为点 A的长度."},
        {mkDistance, "度量值 m为点 B到点 A的距离."},
        {mkPerimeter, "度量值 m为点 A的周长.\n"},
        {mkCircumference, "度量值 m为点 A的周长."},
        {mkAngle, "度量值 m为角ABC的值."},
        {mkArea, "度量值 m为点 A的面积."},
        {mkArcAngle, "度量值 m为点 B上A到C弧度角的值."},
        {mkArcLength, "度量值 m为点 B上A到C的弧长."},
        {mkSlope, "度量值 m为点 A的斜率."},
        {mkRadius, "度量值 m为点 A的半径."},
        {mkPointLineDistance, "度量值 m为点 B到点 A的距离."},
        {mkPointRatio, "度量值 m为AC/AB的比."},
        {mkCalculation, "度量值 m为的值."},
        {mkSegmentRatio, "度量值 m为A/B的比."},
        {mkArcAngleOfPoints, "度量值 m为点 A上过CB到D弧度角的值."},
        {mkArcLengthOfPoints, "度量值 m为点 A上过CB到D的弧长 ."},
        {mkCoordinates, "度量值 m为点 A的直角坐标."},
        {mkLineEquation, "度量值 m为点 A的解析方程."},
        {mkCircleEquation, "度量值 m为点 A的解析方程."},
        {mkArcAngleOfArc, "度量值 m为点 A的角度."},
        {mkArcLengthOfArc, "度量值 m为点 A的长度."},
        {21, ""},
        {22, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Explain(MeasurementOf(static_cast<uint8_t>(row.kind))), row.sentence) << "measure kind " << row.kind;
    // The table leaves form at 0, which gives rectangular coordinates; the same kind with efPolar
    // must change the wording.
    EXPECT_EQ(Explain(MeasurementOf(mkCoordinates, efPolar)), "度量值 m为点 A的极坐标.");
}

TEST_F(ObjectExplanation, buttons_list_their_objects_with_the_types_their_sentence_doubles)
{
    EXPECT_EQ(Explain(Button(abShow, 0, {parents[0], parents[1]})), "该 按 钮 显 示 2 个 点: 点 A 和 点 B.");
    EXPECT_EQ(Explain(Button(abHide, 0, {parents[2]})), "该 按 钮 隐 藏 1 个 点: 点 C.");
    // The series sentence gives just the number of buttons and names none of them, unlike show and
    // hide.
    EXPECT_EQ(Explain(Button(abSeries, 3, {parents[0], parents[1], parents[2]})),
              "该 按 钮 使 3 个 其 他 操 作 类 按 钮 的 功 能 连 成 串.");
}

TEST_F(ObjectExplanation, a_plain_caption_names_nothing_and_a_free_point_its_type)
{
    CaptionObject* c = NewCaption(tiCaption, ckFree);
    ASSERT_NE(c, nullptr);
    AddObject(c);
    EXPECT_EQ(Explain(c), "标题与几何对象无关.");
    EXPECT_EQ(Explain(parents[0]), "点 A 是 自 由 的.");
    // Explain discards the name, so the formatter is called directly to check it: the type word, a
    // space and the label.
    std::string text, name;
    FormatObjectExplanation(parents[0], text, name);
    EXPECT_EQ(GbkToUtf8(name), "点 A");
}


TEST_F(ObjectExplanation, a_calculation_names_its_expression_and_a_long_one_ends_in_dots)
{
    // The key count must be given when the record is made, because the copy below writes that many
    // keys into its list. No parents are linked; these expressions use constants and operators
    // alone.
    auto calculation = [&](std::vector<int16_t> keys) {
        Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, static_cast<int>(keys.size()));
        std::copy(keys.begin(), keys.end(), CalculationKeys(static_cast<Calculation*>(m)));
        Label(m, "m");
        AddObject(m);
        return m;
    };
    const std::string shortText = Explain(calculation({kcPi, kcAdd, kcE}));
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(shortText.rfind("度量值 m为", 0), 0u) << shortText;
    EXPECT_NE(shortText.find("pi"), std::string::npos) << shortText;
    std::vector<int16_t> many;
    // Operands and operators must alternate, and the last operator still needs its operand, added
    // after the loop. That makes 401 keys, and since pi takes two characters the full text is well
    // over the limit checked below.
    for (int i = 0; i < 200; ++i) {
        many.push_back(kcPi);
        many.push_back(kcAdd);
    }
    many.push_back(kcE);
    GeoObject* longOne = calculation(many);
    const std::string expression = CalculationExpressionText(longOne);
    // The size is unsigned, so without this check a shorter text would wrap in size() - 3 and make
    // substr throw.
    ASSERT_GE(expression.size(), 3u);
    EXPECT_EQ(expression.substr(expression.size() - 3), "...");
    // The three dots count towards the 253, which leaves at most 250 bytes of the expression
    // itself.
    EXPECT_LE(expression.size(), 253u);
    // The sentence around it is cut to its buffer.
    std::string text, name;
    FormatObjectExplanation(longOne, text, name);
    // The size is taken from the GBK text before any conversion, because the limit is on that
    // buffer; the same characters take more bytes in UTF-8.
    EXPECT_LE(text.size(), kExplanationMax);
}

} // namespace
} // namespace vistrel
