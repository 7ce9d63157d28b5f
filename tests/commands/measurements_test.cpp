/*
 * Checks measurements from the value through to its text: figures are built from linked records,
 * recomputed, measured, and compared in number and wording. The fixture's helpers make an object,
 * link it to its parents and compute it at once, in that order, since the computation reads the
 * parents. Later tests go through the commands instead, which take their parents from an array or
 * from the selection, name the result and find it a place in the view. The selected dravel, its
 * units and the installed hooks are shared by all of this, so a test sets its units before it
 * measures.
 */
#include "commands/measurements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "commands/calculations.h"
#include "commands/commands_services.h"
#include "commands/equation_components.h"
#include "geometry/coord_system.h"
#include "geometry/points_on_paths.h"
#include "geometry/recompute.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/object_label.h"
#include "model/undo_records.h"
#include <cstring>
#include "model/messages.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "platform/text_encoding.h"
#include "render/markup/markup_chars.h"

namespace vistrel {
namespace {

constexpr double kPi = 3.141592653589793;

// Figures built from real records and recomputed by the geometry engine;
// 72 pixels to the inch.
class Measurements : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallPathHooks();
        InstallCommandsServices();
        // At 72 pixels to the inch, 72 pixels are 1 inch or 2.54 cm, which keeps the expected
        // values easy to work out.
        GetShellHooks().screenResolution = [] { return int16_t{72}; };
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        dravel.units = UnitSettings{1, 2, 2, auDegrees, duPixels};
    }
    void TearDown() override
    {
        // A test that leaves early through an ASSERT never reaches its own ClearUndoList, so the
        // list is cleared here too.
        ClearUndoList();
        ClearDravel(dravel);
        GetShellHooks().screenResolution = nullptr;
        // Drops the newObjectPreferences hook that one test sets, along with the other service
        // hooks; SetUp calls the installer again for the next test.
        GetServiceHooks() = ServiceHooks{};
    }
    // Ties an object to its parents in both directions: a chain of cells on the object, two
    // parents to a cell, and a dependent entry on each parent. Parents {a, b, c} give the cells
    // (a, b) and (c, null). The order matters, because a construction or measurement reads its
    // parents by position.
    void Link(GeoObject* obj, const std::vector<GeoObject*>& parents)
    {
        LinkHandle head = 0;
        LinkCell* last = nullptr;
        for (size_t i = 0; i < parents.size(); i += 2) {
            LinkHandle h = AllocLinkCell();
            LinkCell* cell = LinkCellAt(h);
            cell->next = 0;
            cell->first = parents[i];
            cell->second = i + 1 < parents.size() ? parents[i + 1] : nullptr;
            (last ? last->next : head) = h;
            last = LinkCellAt(h);
        }
        // The object may have been linked before; its old chain is released before the new head
        // takes its place.
        FreeLinkChain(obj->parentChain);
        obj->parentChain = head;
        // The null that fills up an odd list, or one passed in by the caller, has no dependents to
        // record.
        for (GeoObject* p : parents)
            if (p)
                AddDependent(p, obj);
    }
    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        AddObject(p);
        return p;
    }
    GeoObject* Made(ObjectKind kind, uint8_t construction, int16_t typeId, const std::vector<GeoObject*>& parents)
    {
        GeoObject* o = NewConstructedObject(kind, construction, typeId, 0);  // in the object list already
        Link(o, parents);
        // Only now are the parents linked, and the position is computed from them.
        RecomputeObject(*o);
        return o;
    }
    GeoObject* Segment(GeoObject* a, GeoObject* b, int16_t type = tiSegment)
    {
        return Made(okStraight, ckJoin, type, {b, a});  // a join runs from its second parent to its first
    }
    GeoObject* Circle(GeoObject* centre, GeoObject* rim) { return Made(okCircle, ckCircleByPoint, tiCircle, {centre, rim}); }
    // An interior is made by its own call, which needs the vertex count, and unlike the objects
    // from Made it is added to the list here.
    GeoObject* Polygon(const std::vector<GeoObject*>& vertices)
    {
        InteriorObject* in = NewInterior(ckPolygonInterior, static_cast<int16_t>(vertices.size()));
        in->typeId = tiPolygon;
        Link(in, vertices);
        RecomputeObject(*in);
        AddObject(in);
        return in;
    }
    // The axes are filled in directly and never recomputed: an origin in pixels and the number of
    // pixels to one unit.
    CoordSystemObject* Axes(RealPoint origin, double unit)
    {
        auto* cs = AllocObjectRecordOf<CoordSystemObject>(kCoordSystemRecordSize);
        cs->kind = okCoordSystem;
        cs->typeId = tiCoordSystem;
        cs->defined = 1;
        cs->origin = origin;
        cs->unitLength = unit;
        AddObject(cs);
        return cs;
    }
    // Returns a measurement whose value and text are ready to read. The parents must come in the
    // order the kind expects, for instance the vertex second for an angle, or the figure before
    // the axes for an equation.
    Measurement* Measure(uint8_t kind, const std::vector<GeoObject*>& parents, uint8_t form = 0)
    {
        int16_t type = kind == mkCoordinates ? tiCoordinates
                       : kind == mkLineEquation ? tiLineEquation
                       : kind == mkCircleEquation ? tiCircleEquation
                                                  : tiMeasurement;
        Measurement* m = NewMeasurementRecord(type, ckMeasurement, -1);
        m->measureKind = kind;
        m->form = form;
        Link(m, parents);
        AddObject(m);
        // The units in force at this moment decide both the value and the text, so changing them
        // later does not alter this record until it is updated.
        UpdateMeasurementValue(m, 1, 1);
        return m;
    }
    // The stored text is in GBK while the literals in these tests are UTF-8, so it is converted
    // before comparing.
    static std::string Text(const Measurement* m) { return GbkToUtf8(m->valueText); }
    Dravel dravel;
};

TEST_F(Measurements, values_in_each_unit_and_precision)
{
    PointObject* a = Point(100, 100);
    // The offsets are 216 and 288, and 216² + 288² = 129600 = 360². That makes 360 / 72 = 5
    // inches, or 12.70 cm.
    PointObject* b = Point(316, 388);  // 360 pixels from a
    GeoObject* ab = Segment(a, b);
    const double length = 360;
    struct Case {
        uint8_t unit;
        int16_t precision;
        double value;
        const char* text;
    } cases[] = {
        {duPixels, 0, length, "360 像素"},
        {duPixels, 2, length, "360.00 像素"},
        {duInches, 1, length / 72, "5.0 英寸 "},
        {duInches, 3, length / 72, "5.000 英寸 "},
        {duCentimetres, 2, length / 72 * 2.54, "12.70 cm"},
    };
    for (const Case& c : cases) {
        dravel.units.distanceUnit = c.unit;
        dravel.units.distancePrecision = c.precision;
        // The same distance is taken once between the points and once along the segment; both must
        // agree.
        for (Measurement* m : {Measure(mkDistance, {b, a}), Measure(mkLength, {ab})}) {
            EXPECT_TRUE(m->valueDefined);
            EXPECT_NEAR(m->value, c.value, 1e-9 * c.value);
            EXPECT_EQ(Text(m), c.text);
        }
    }
}

TEST_F(Measurements, angles_follow_the_angle_unit)
{
    PointObject* a = Point(200, 100);
    PointObject* b = Point(100, 100);
    PointObject* c = Point(100, 0);  // above the vertex: a quarter turn
    dravel.units.anglePrecision = 1;
    dravel.units.angleUnit = auRadians;
    // The sign is left open here, and the directed degrees below must then carry the same one.
    double radians = Measure(mkAngle, {a, b, c})->value;
    EXPECT_NEAR(std::fabs(radians), kPi / 2, 1e-9);
    dravel.units.angleUnit = auDirectedDegrees;
    Measurement* directed = Measure(mkAngle, {a, b, c});
    EXPECT_NEAR(directed->value, radians * 180 / kPi, 1e-9);
    dravel.units.angleUnit = auDegrees;
    // The points are taken in the opposite order, which turns the sweep round, yet plain degrees
    // still give +90.
    Measurement* reverse = Measure(mkAngle, {c, b, a});
    EXPECT_NEAR(reverse->value, 90, 1e-7);  // degrees are never negative
    EXPECT_EQ(std::string(reverse->valueText), "90.0" + ResString(1078));  // the degree sign, without a blank
    // A side of zero length has no angle.
    Measurement* none = Measure(mkAngle, {a, a, c});
    EXPECT_FALSE(none->valueDefined);
    EXPECT_EQ(Text(none), "未定义");
}

TEST_F(Measurements, areas_perimeters_and_circles)
{
    dravel.units.distanceUnit = duInches;
    dravel.units.distancePrecision = 2;
    // Sides of 72 pixels are 1 inch each, so the area is 1 and the perimeter 4.
    std::vector<GeoObject*> square = {Point(0, 0), Point(72, 0), Point(72, 72), Point(0, 72)};
    GeoObject* poly = Polygon(square);
    Measurement* area = Measure(mkArea, {poly});
    EXPECT_NEAR(area->value, 1, 1e-12);
    EXPECT_EQ(Text(area), "1.00 平方 英寸 ");
    // Formatting with 1 writes the square as a markup exponent on the unit in place of the word
    // before it.
    FormatMeasurementText(area, 1);
    EXPECT_EQ(Text(area), "1.00 英寸 {u:2}");
    EXPECT_NEAR(Measure(mkPerimeter, {poly})->value, 4, 1e-12);

    dravel.units.distanceUnit = duPixels;
    // The rim is 30 and 40 pixels from the centre, so the radius is 50, the circumference 100π and
    // the area 2500π.
    GeoObject* circle = Circle(Point(300, 300), Point(330, 340));  // radius 50
    EXPECT_NEAR(Measure(mkRadius, {circle})->value, 50, 1e-5);
    EXPECT_NEAR(Measure(mkCircumference, {circle})->value, 100 * kPi, 1e-4);
    EXPECT_NEAR(Measure(mkArea, {circle})->value, 2500 * kPi, 1e-2);
}

TEST_F(Measurements, slopes_ratios_and_point_line_distance)
{
    PointObject* a = Point(0, 0);
    // Screen y grows downwards, so a point at -50 lies above and the slope is +0.5.
    PointObject* b = Point(100, -50);
    GeoObject* ab = Segment(a, b);
    EXPECT_NEAR(Measure(mkSlope, {ab})->value, 0.5, 1e-7);
    Measurement* flat = Measure(mkSlope, {Segment(a, Point(80, 0))});
    EXPECT_EQ(flat->value, 0.0);
    // Comparing with 0.0 also accepts -0.0, so the sign is tested separately; turning the y axis
    // over could leave a negative zero.
    EXPECT_FALSE(std::signbit(flat->value));
    Measurement* vertical = Measure(mkSlope, {Segment(a, Point(0, 90))});
    EXPECT_FALSE(vertical->valueDefined);

    GeoObject* longer = Segment(Point(0, 200), Point(300, 200));
    GeoObject* shorter = Segment(Point(0, 300), Point(150, 300));
    EXPECT_NEAR(Measure(mkSegmentRatio, {longer, shorter})->value, 2, 1e-7);
    // The third point is 50 pixels from the first and the second 100, which gives 0.5.
    EXPECT_NEAR(Measure(mkPointRatio, {Point(0, 400), Point(100, 400), Point(50, 400)})->value, 0.5, 1e-7);

    GeoObject* line = Segment(Point(0, 500), Point(100, 500), tiLine);
    EXPECT_NEAR(Measure(mkPointLineDistance, {line, Point(40, 430)})->value, 70, 1e-4);
}

TEST_F(Measurements, coordinates_and_equation_components)
{
    CoordSystemObject* axes = Axes(RealPoint{100, 100}, 50);
    struct Case {
        int16_t component;
        double value;
    };
    // Reads each component by its code and requires it to be defined; the code is printed on
    // failure to tell which case it was.
    auto check = [](GeoObject* m, std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            uint8_t undefined = 0;
            long double v = GetComponentValue(m, c.component, undefined);
            EXPECT_FALSE(undefined) << c.component;
            EXPECT_NEAR(static_cast<double>(v), c.value, 1e-6) << c.component;
        }
    };
    // With the origin at (100, 100) and 50 pixels to a unit, the point is 100 pixels straight up:
    // x is 0, y and r are 2.
    Measurement* above = Measure(mkCoordinates, {Point(100, 0), axes}, efRectangular);
    check(above, {{ecX, 0}, {ecY, 2}, {ecR, 2}});
    EXPECT_EQ(GetFormComponent(above, 1), ecX);
    // Components are numbered from 1, and a rectangular pair has no third, which is reported as 0.
    EXPECT_EQ(GetFormComponent(above, 3), 0);
    Measurement* origin = Measure(mkCoordinates, {Point(100, 100), axes}, efPolar);
    uint8_t undefined = 0;
    // At the origin itself there is no direction, so theta has no value.
    GetComponentValue(origin, ecTheta, undefined);
    EXPECT_TRUE(undefined);

    // y = -2x + 1 through (0, 1) and (1, -1).
    GeoObject* down = Segment(Point(100, 50), Point(150, 150), tiLine);
    // As 2x + y = 1 the coefficients add up to 4; divided by that sum they become 0.5, 0.25 and
    // 0.25.
    check(Measure(mkLineEquation, {down, axes}, efSlopeIntercept), {{ecM, -2}, {ecB, 1}, {ecA, 0.5}, {ecCoefB, 0.25}, {ecC, 0.25}});
    // y = 2x + 1 sums to 0 and is not normalised.
    GeoObject* up = Segment(Point(100, 50), Point(150, -50), tiLine);
    // Here -2x + y = 1 gives -2 + 1 + 1 = 0, and dividing by the sum is impossible.
    check(Measure(mkLineEquation, {up, axes}, efStandardLine), {{ecA, -2}, {ecCoefB, 1}, {ecC, 1}});
    GeoObject* vertical = Segment(Point(250, 0), Point(250, 300), tiLine);
    Measurement* x3 = Measure(mkLineEquation, {vertical, axes}, efStandardLine);
    // The line stands 150 pixels right of the origin, so x = 3. The coefficients stay 1, 0 and 3,
    // not divided by their sum.
    check(x3, {{ecA, 1}, {ecCoefB, 0}, {ecC, 3}});
    // The flag is still set from the polar check; without the reset this test would pass whatever
    // the call did.
    undefined = 0;
    GetComponentValue(x3, ecM, undefined);
    EXPECT_TRUE(undefined);
    // Centre (1, 2), radius 3.
    GeoObject* circle = Circle(Point(150, 0), Point(150, 150));
    // In x² + y² + Dx + Ey + F = 0, D is -2 * 1, E is -2 * 2 and F is 1 + 4 - 9 = -4.
    check(Measure(mkCircleEquation, {circle, axes}, efCircleGeneral),
          {{ecX1, 1}, {ecY1, 2}, {ecRadius, 3}, {ecD, -2}, {ecE, -4}, {ecF, -4}});
}

TEST_F(Measurements, the_value_follows_a_drag)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(30, 40);
    GeoObject* ab = Segment(a, b);
    Measurement* length = Measure(mkLength, {ab});
    EXPECT_NEAR(length->value, 50, 1e-9);
    b->position = RealPoint{60, 80};
    // The segment has to be recomputed before its length, which is measured from the segment and
    // not from the dragged point.
    RecomputeObject(*ab);
    RecomputeObject(*length);
    EXPECT_NEAR(length->value, 100, 1e-9);
    EXPECT_EQ(Text(length), "100.00 像素");
    // Coincident ends: the segment is undefined, its length 0 and defined.
    b->position = a->position;
    RecomputeObject(*ab);
    // The measurement must not simply take over the undefined state of its parent.
    UpdateMeasurementValue(length, 0, 1);
    EXPECT_FALSE(ab->defined);
    EXPECT_TRUE(length->defined);
    EXPECT_EQ(length->value, 0);
}

TEST_F(Measurements, calculations_over_measurements)
{
    PointObject* a = Point(0, 0);
    Measurement* d = Measure(mkDistance, {Point(30, 40), a});  // 50 pixels
    std::vector<int16_t> keys = {static_cast<int16_t>(kcMeasure - 1), kcAdd, 2};
    // The last argument is the number of keys copied in just below; plain measurements pass -1
    // there.
    Calculation* c = static_cast<Calculation*>(NewMeasurementRecord(tiMeasurement, ckMeasurement, 3));
    std::copy(keys.begin(), keys.end(), CalculationKeys(c));
    Link(c, {d});
    AddObject(c);
    bool consistent = false;
    // The parents must be linked by now, since the lookup finds the measurement behind a key
    // through c.
    ComputeKeyListDimension(keys, consistent, c->unit, CalculationParentLookup, c);
    EXPECT_TRUE(consistent);
    // Adding the bare number 2 to a length is accepted, and the sum is still a length.
    EXPECT_EQ(c->unit.lengthPower, 1);
    ASSERT_TRUE(CompileCalculation(c));
    UpdateMeasurementValue(c, 1, 1);
    EXPECT_NEAR(c->value, 52, 1e-9);
    // 1 / (m1 - m1) is infinite; sqrt of a negative value is undefined.
    std::vector<int16_t> inf = {1, kcDivide, kcOpenBracket, static_cast<int16_t>(kcMeasure - 1), kcSubtract,
                                static_cast<int16_t>(kcMeasure - 1), kcCloseBracket};
    // The new program is compiled before the old one is freed, while c still supplies the parent.
    // The expression is 1 / (50 - 50).
    RpnProgram* p = CompileCalcKeys(inf, CalculationParentLookup, c);
    ASSERT_NE(p, nullptr);
    FreeRpnProgram(c->param1.pointer);
    c->param1.pointer = p;
    UpdateMeasurementValue(c, 1, 1);
    // Infinity counts as a defined value with a wording of its own; only the start of the text is
    // compared, as a unit may follow.
    EXPECT_TRUE(c->valueDefined);
    EXPECT_EQ(Text(c).rfind("无限的", 0), 0u);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST_F(Measurements, created_measurements_are_named_from_their_parents)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(30, 40);
    std::strcpy(a->label.text, "A");
    std::strcpy(b->label.text, "B");
    // The array lists the selection from the last object back, as the name shows: b is at index 0,
    // yet the text reads from A to B.
    PointerArray* parents = NewPointerArray(2);
    *PointerArrayAt(0, parents) = b;  // selected last
    *PointerArrayAt(1, parents) = a;
    UndoRecording = 1;
    ASSERT_TRUE(CreateMeasurement(parents, mkDistance));
    // The array remains the caller's and is freed after the measurement has been created.
    FreePointerArray(parents);
    // The newest object stands at the head of the list, which is how the created measurement is
    // found.
    auto* m = AsMeasurement(dravel.objects);
    EXPECT_NEAR(m->value, 50, 1e-9);
    EXPECT_EQ(GbkToUtf8(m->labelText), "距离(A 到 B) = ");
    EXPECT_EQ(m->nameIsAutomatic, 1);
    ASSERT_NE(dravel.undoList, nullptr);
    EXPECT_EQ(dravel.undoList->action, uaWrite);
    ClearUndoList();

    // A pending label names the next measurement.
    std::strcpy(PendingLabel.text, "d");
    parents = NewPointerArray(2);
    *PointerArrayAt(0, parents) = b;
    *PointerArrayAt(1, parents) = a;
    UndoRecording = 0;
    ASSERT_TRUE(CreateMeasurement(parents, mkDistance));
    FreePointerArray(parents);
    EXPECT_EQ(std::string(AsMeasurement(dravel.objects)->labelText), "d = ");
    EXPECT_EQ(AsMeasurement(dravel.objects)->nameIsAutomatic, 0);
    EXPECT_EQ(PendingLabel.text[0], 0);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST_F(Measurements, measure_selection_puts_the_parents_in_the_kinds_order)
{
    PointObject* a = Point(100, 0);
    GeoObject* circle = Circle(Point(0, 0), a);
    PointObject* c = Point(0, 100);
    DeselectAll();
    // The order of selection is point, circle, point; the two points lie a quarter turn apart on a
    // circle of radius 100.
    AddToSelection(a);
    AddToSelection(circle);
    AddToSelection(c);
    dravel.units.angleUnit = auDegrees;
    ASSERT_TRUE(MeasureSelection(mkArcAngle));
    GeoObject* m = dravel.objects;
    ASSERT_TRUE(IsMeasurementText(m));
    EXPECT_EQ(GetNthParent(m, 1), a);  // first selected point, the circle, last selected point
    EXPECT_EQ(GetNthParent(m, 2), circle);
    EXPECT_EQ(GetNthParent(m, 3), c);
    EXPECT_NEAR(std::fabs(AsMeasurement(m)->value), 90, 1e-4);
    // Read back without parents, the name is its label text with braces escaped.
    ASSERT_TRUE(InitMarkupChars());
    std::strcpy(AsMeasurement(m)->labelText, "a{b}");
    // Without a construction the name can no longer be built from the parents and falls back on
    // the label text.
    m->construction = 0;
    RebuildMeasurementName(m);
    // The letter a takes position 0, so the escape for the opening brace must begin at 1.
    EXPECT_EQ(std::string(AsMeasurement(m)->nameText).find("{!:"), 1u);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// New measurements stack down the view's left text column.
TEST_F(Measurements, new_texts_find_the_first_free_place_of_the_text_column)
{
    dravel.visibleRect = RECT{100, 200, 500, 400};
    GetServiceHooks().newObjectPreferences = [] {
        NewObjectPreferences p;
        p.measureStyle = TextStyle{3, 2, 14};
        p.mathematicalFormat = 0;
        return p;
    };
    // Puts a text with given bounds straight into the list; the flag decides whether it counts as
    // a measurement to follow or just as an obstacle.
    auto text = [this](RECT bounds, bool measurement) {
        Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
        m->isMeasurement = measurement ? 1 : 0;
        m->defined = 1;
        m->bounds = bounds;
        AddObject(m);
        return m;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<RECT, bool>> texts;   // oldest first
        POINT expected;
    };
    // The corner is 100 + 15, 200 + 15. In the fourth case the newest measurement ends at 250, so
    // the search starts at 251, is pushed to 261 by one caption and to 271 by the other. In the
    // last, the caption pushes the place from 215 to 391, too near the bottom edge at 400.
    const std::vector<Case> cases = {
        {"an empty view: 15 pixels inside its corner", {}, {115, 215}},
        {"below the newest measurement", {{RECT{120, 250, 200, 270}, true}}, {120, 271}},
        {"a caption is no measurement to follow", {{RECT{300, 300, 350, 320}, false}}, {115, 215}},
        {"past what covers the place",
         {{RECT{110, 261, 200, 270}, false}, {RECT{120, 231, 200, 250}, true}, {RECT{100, 251, 300, 260}, false}},
         {120, 271}},
        {"the newest one outside the view: back to the corner", {{RECT{120, 600, 200, 620}, true}}, {115, 215}},
        {"pushed out of the view: back to the corner", {{RECT{110, 210, 200, 390}, false}}, {115, 215}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty dravel, or the texts of the previous one would still take
        // up room.
        ClearDravel(dravel);
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        dravel.visibleRect = RECT{100, 200, 500, 400};
        for (const auto& [bounds, measurement] : c.texts)
            text(bounds, measurement);
        const POINT p = FindFreeTextSlot(okText);
        EXPECT_EQ(p.x, c.expected.x) << c.what;
        EXPECT_EQ(p.y, c.expected.y) << c.what;
    }

    // A created measurement stands there, in the measurement style.
    ClearDravel(dravel);
    InitDravel(dravel, 1);
    SelectCurrentDravel(&dravel);
    dravel.visibleRect = RECT{100, 200, 500, 400};
    // The points are in the view but away from its corner, and no measurement precedes this one,
    // so the text goes to (115, 215).
    PointObject* a = Point(120, 300);
    PointObject* b = Point(160, 330);
    PointerArray* parents = NewPointerArray(2);
    *PointerArrayAt(0, parents) = b;
    *PointerArrayAt(1, parents) = a;
    ASSERT_TRUE(CreateMeasurement(parents, mkDistance));
    FreePointerArray(parents);
    const GeoObject* m = dravel.objects;
    EXPECT_EQ(m->bounds.left, 115);
    EXPECT_EQ(m->bounds.top, 215);
    // Style and subscript flag come from the preferences hook set at the top: point size 14 and no
    // mathematical format.
    EXPECT_EQ(m->textStyle.pointSize, 14);
    EXPECT_EQ(m->label.hasSubscript, 0);
}

} // namespace
} // namespace vistrel
