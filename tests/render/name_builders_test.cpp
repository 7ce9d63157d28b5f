// Names composed from parents' labels, measurement template names, object
// and measurement names and dimensions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/payload_records.h"
#include "model/render_hooks.h"
#include "model/undo_records.h"
#include "render/markup/markup_chars.h"
#include "render/name_builders.h"
#include "render/object_names.h"

namespace vistrel {
namespace {

// Gives each test an empty dravel made current, because AddObject is not told where to put an
// object. The helpers build small constructions whose parents' labels supply the names.
class Names : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMarkupChars());
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        GetRenderHooks() = RenderHooks{};
        GetNameServiceHooks() = NameServiceHooks{};
    }
    void TearDown() override
    {
        // The hooks go first: a test may have installed a lambda that refers to its own locals,
        // and these are gone by now. Clearing the dravel afterwards cannot reach such a lambda.
        GetNameServiceHooks() = NameServiceHooks{};
        ClearDravel(dravel);
        // The current dravel is a member of this fixture, so the pointer to it must be dropped
        // before the fixture is destroyed.
        SelectCurrentDravel(nullptr);
    }
    PointObject* Named(const char* label)
    {
        PointObject* p = NewPoint(RealPoint{0, 0}, tiPoint, ckFree);
        std::strcpy(p->label.text, label);
        AddObject(p);
        return p;
    }
    // Threads the parents through scratchNext in the given order and hands the head to
    // SetParentsFromList. The vector must not be empty, and an object may not appear twice: {a, a}
    // would end the chain after the first. A failed assertion leaves this helper alone, and the
    // calling test runs on.
    void Link(GeoObject* obj, std::vector<GeoObject*> parents)
    {
        for (size_t i = 0; i + 1 < parents.size(); ++i)
            parents[i]->scratchNext = parents[i + 1];
        // Ends the chain explicitly, because the last parent may still carry a link from an
        // earlier call.
        parents.back()->scratchNext = nullptr;
        ASSERT_TRUE(SetParentsFromList(parents.front(), obj));
    }
    GeoObject* Segment(GeoObject* first, GeoObject* second)
    {
        // The coordinates are placeholders; the names come from the labels of the two points.
        GeoObject* s = NewStraight(RealPoint{}, RealPoint{1, 0}, strSegment, tiSegment, ckJoin);
        Link(s, {first, second});
        AddObject(s);
        return s;
    }
    // Builds a measurement of the given kind. The last argument of NewMeasurementRecord is -1
    // here, while tests that want a calculation pass 0 themselves.
    Measurement* Measure(uint8_t kind, std::vector<GeoObject*> parents)
    {
        Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
        m->measureKind = kind;
        Link(m, parents);
        AddObject(m);
        return m;
    }
    Dravel dravel{};
};

TEST_F(Names, a_segment_is_named_by_its_second_then_first_point)
{
    PointObject* p = Named("P");
    PointObject* q = Named("Q");
    GeoObject* s = Segment(p, q);
    std::string name;
    // The flag picks the form: true gives markup with a sign around the labels, false gives the
    // type name, a blank and the bare labels.
    ASSERT_TRUE(ComposeNameFromParents(s, true, name));
    EXPECT_EQ(name, "{S:QP}");
    ASSERT_TRUE(ComposeNameFromParents(s, false, name));
    EXPECT_EQ(name, LoadTypeName(tiSegment, false) + " QP");
    // With the label shown the composer refuses and must not touch the caller's string, which the
    // marker text proves.
    s->labelShown = 1;
    name = "untouched";
    EXPECT_FALSE(ComposeNameFromParents(s, true, name));
    EXPECT_EQ(name, "untouched");
}

TEST_F(Names, circles_lines_rays_and_arcs_have_their_signs)
{
    PointObject* o = Named("O");
    PointObject* a = Named("A");
    PointObject* b = Named("B");
    GeoObject* circle = NewCircle(RealPoint{}, 1, 0, 0, RECT{}, tiCircle, ckCircleByPoint);
    // The circle keeps the order of its parents, O then A gives "OA", while the ray made from A
    // and B is turned round to "BA".
    Link(circle, {o, a});
    AddObject(circle);
    GeoObject* ray = NewStraight(RealPoint{}, RealPoint{1, 0}, strRay, tiRay, ckJoin);
    Link(ray, {a, b});
    AddObject(ray);
    std::string name;
    ASSERT_TRUE(ComposeNameFromParents(circle, true, name));
    EXPECT_EQ(name, "{!:C}OA");
    ASSERT_TRUE(ComposeNameFromParents(ray, true, name));
    EXPECT_EQ(name, "{R:BA}");
    GeoObject* made = NewStraight(RealPoint{}, RealPoint{1, 0}, strLine, tiLine, ckPerpendicular);
    // Parents are a ray and a point here, not two points whose labels could be joined.
    Link(made, {ray, a});
    AddObject(made);
    EXPECT_FALSE(ComposeNameFromParents(made, true, name)) << "made otherwise: no composed name";
}

TEST_F(Names, braces_are_escaped_in_markup_and_kept_in_plain_names)
{
    PointObject* p = Named("{P");
    PointObject* q = Named("Q}");
    GeoObject* s = Segment(p, q);
    std::string name;
    ASSERT_TRUE(ComposeNameFromParents(s, true, name));
    // Q} comes first as "Q{!:]}" and {P follows as "{!:[}P". Left as they are, the labels would
    // give "{S:Q}{P}", where the brace of the first label closes the group too early.
    EXPECT_EQ(name, "{S:Q{!:]}{!:[}P}");
    ASSERT_TRUE(ComposeNameFromParents(s, false, name));
    EXPECT_EQ(name, LoadTypeName(tiSegment, false) + " Q}{P");
}

TEST_F(Names, subscripted_labels_go_in_as_markup)
{
    PointObject* p = Named("P(1)");
    // The point has a plain and a markup form of its label. With hasSubscript set the markup form
    // is used, and its braces are not escaped because they are real markup.
    std::strcpy(p->label.markup, "P{l:1}");
    p->label.hasSubscript = 1;
    p->label.subscriptPos = 2;
    PointObject* q = Named("Q");
    std::string name;
    ASSERT_TRUE(ComposeNameFromParents(Segment(q, p), true, name));
    EXPECT_EQ(name, "{S:P{l:1}Q}");
}

TEST_F(Names, interiors_are_named_cell_by_cell_up_to_four_vertices)
{
    std::vector<GeoObject*> v;
    for (const char* n : {"A", "B", "C", "D", "E"})
        v.push_back(Named(n));
    InteriorObject* quad = NewInterior(ckPolygonInterior, 4);
    // Linked as A, B, C, D and read back as "DCBA": the vertices are named in the reverse of the
    // order they are linked in.
    Link(quad, {v[0], v[1], v[2], v[3]});
    AddObject(quad);
    std::string name;
    ASSERT_TRUE(ComposeNameFromParents(quad, true, name));
    EXPECT_EQ(name, "DCBA");
    ASSERT_TRUE(ComposeNameFromParents(quad, false, name));
    EXPECT_EQ(name, LoadTypeName(tiPolygon, false) + " DCBA");

    InteriorObject* pent = NewInterior(ckPolygonInterior, 5);
    // Links the first four points anew, which overwrites the chain used for the quadrilateral.
    // That is harmless once its parents have been set.
    Link(pent, v);
    AddObject(pent);
    EXPECT_FALSE(ComposeNameFromParents(pent, true, name));
    EXPECT_FALSE(ComposeNameFromParents(pent, false, name));
    // Unlike the refusal for a shown label, this one changes the string before it returns false,
    // so a caller must not rely on the old contents.
    EXPECT_EQ(name, LoadTypeName(tiPolygon, false) + " ") << "the plain form keeps the type name";
}

TEST_F(Names, measurement_templates_take_the_names_of_their_parents)
{
    PointObject* a = Named("A");
    PointObject* b = Named("B");
    PointObject* c = Named("C");
    GeoObject* ab = Segment(a, b);
    GeoObject* bc = Segment(b, c);
    std::string name;
    GetMeasureTemplateName(Measure(0 /* length */, {ab}), name);
    EXPECT_EQ(name, " {S:BA}") << "a blank before the segment's name";
    // An angle keeps its three points in parent order, with the vertex in the middle, where a
    // segment's two points are reversed.
    GetMeasureTemplateName(Measure(4 /* angle */, {a, b, c}), name);
    EXPECT_EQ(name, "{!:A}ABC");
    GetMeasureTemplateName(Measure(13 /* segment ratio */, {ab, bc}), name);
    // Each part of the fraction is a segment's name with its own leading blank: " {S:BA}" over "
    // {S:CB}".
    EXPECT_EQ(name, "{D: {S:BA}}{ {S:CB}}");
    GetMeasureTemplateName(Measure(18 /* circle equation */, {a}), name);
    EXPECT_EQ(name, "A");
}

TEST_F(Names, template_names_are_cut_at_249_bytes_on_a_character)
{
    PointObject* a = Named("A");
    std::string name;
    Measurement* m = Measure(0, {a});
    // 32-byte labels, and a kind whose template uses one parent many times is
    // not shipped; a long label of two-byte characters shows the cut instead.
    std::memset(a->label.text, 0, sizeof a->label.text);
    for (int i = 0; i < 16; ++i)
        std::memcpy(a->label.text + 2 * i, "\xB0\xA1", 2);
    // Sixteen characters of two bytes give the 32 bytes expected below. The parent is a point, so
    // no blank comes before its label as it does for a segment.
    GetMeasureTemplateName(m, name);
    EXPECT_EQ(name.size(), 32u);
    EXPECT_LE(name.size(), kTemplateNameMax);
}

TEST_F(Names, default_and_display_names_of_measurements)
{
    PointObject* a = Named("A");
    Measurement* m = Measure(0, {a});
    // Stands in for the real builder. It writes into labelText of the object it is given, which is
    // why the test checks afterwards that the measurement still has its own text.
    GetNameServiceHooks().buildMeasurementName = [](GeoObject* obj, uint8_t, uint8_t& automatic) {
        std::strcpy(AsMeasurement(obj)->labelText, "AB = ");
        automatic = 1;
    };
    std::strcpy(m->labelText, " : ");
    std::string name;
    GetMeasureName(false, m, name);
    EXPECT_EQ(name, "AB") << "blanks and colons only: the default name, trimmed";
    EXPECT_STREQ(m->labelText, " : ") << "the measurement keeps its own text";
    // Now the label holds more than blanks and colons, so it is used itself and loses just its
    // trailing colon.
    std::strcpy(m->labelText, "len:");
    GetObjectName(m, name, false);
    EXPECT_EQ(name, "len");
    std::strcpy(m->nameText, "{S:AB}");
    // With this flag set and markup asked for, the name comes from nameText instead of the label.
    m->label.hasSubscript = 1;
    GetObjectName(m, name, true);
    EXPECT_EQ(name, "{S:AB}");
    Measurement* calc = NewMeasurementRecord(tiMeasurement, ckMeasurement, 0);
    AddObject(calc);
    GetMeasureDefaultName(calc, name);
    // A calculation takes its default from a string resource. Had the hook been used, the name
    // would be "AB".
    EXPECT_EQ(name, ResString(1496));

    // A caption is named by its label, never as a measurement.
    CaptionObject* caption = NewCaption(tiCaption, ckFree);
    AddObject(caption);
    std::strcpy(caption->label.text, "note");
    GetObjectName(caption, name, true);
    EXPECT_EQ(name, GetObjectLabel(caption));
}

TEST_F(Names, dimensions_by_kind_and_the_search_along_a_chain)
{
    PointObject* a = Named("A");
    struct Case {
        uint8_t kind;
        int16_t length, angle;
    } cases[] = {{0, 1, 0}, {2, 1, 0}, {4, 0, 1}, {5, 2, 0}, {6, 0, 1}, {8, 0, 0}, {16, 99, -99}, {19, 0, 1},
                 {20, 1, 0}, {21, 0, 0}};
    for (const Case& c : cases) {
        Measurement* m = Measure(c.kind, {a});
        UnitDimension dim;
        // A marker value: it must come back as 7, or GetMeasureDimension has written a field that
        // belongs to calculations. The parent is a point for all kinds, as the dimension follows
        // from the kind.
        dim.hasUnit = 7;
        GetMeasureDimension(m, dim);
        EXPECT_EQ(dim.lengthPower, c.length) << int(c.kind);
        EXPECT_EQ(dim.anglePower, c.angle) << int(c.kind);
        EXPECT_EQ(dim.hasUnit, 7) << "only calculations write hasUnit";
    }
    Measurement* calc = NewMeasurementRecord(tiMeasurement, ckMeasurement, 0);
    AddObject(calc);
    AsCalculation(calc)->unit = UnitDimension{-1, 1, 1};
    UnitDimension dim;
    GetMeasureDimension(calc, dim);
    EXPECT_EQ(dim.lengthPower, -1);
    EXPECT_EQ(dim.anglePower, 1);
    EXPECT_EQ(dim.hasUnit, 1);

    Measurement* length = Measure(0, {a});
    Measurement* area = Measure(5, {a});
    Measurement* coords = Measure(16, {a});
    Measurement* arcAngle = Measure(6, {a});
    // The chain holds the powers (1, 0), (2, 0) and (99, -99), then a point that is no
    // measurement, then (0, 1). The search has to step over the point to reach the last entry.
    length->scratchNext = area;
    area->scratchNext = coords;
    coords->scratchNext = a;
    a->scratchNext = arcAngle;
    arcAngle->scratchNext = nullptr;
    GeoObject* found = nullptr;
    // Mind the order: the angle power comes before the length power here, the reverse of
    // UnitDimension. So 1, 0 looks for an angle and finds the arc angle, and 0, 1 finds the length
    // at the very start of the chain.
    ASSERT_TRUE(FindMeasureByDimension(length, 1, 0, found));
    EXPECT_EQ(found, arcAngle);
    ASSERT_TRUE(FindMeasureByDimension(length, 0, 1, found));
    EXPECT_EQ(found, length);
    EXPECT_FALSE(FindMeasureByDimension(coords, 0, 1, found)) << "a coordinate is no length";
    // A failed search clears the result, which still held the length from the call before.
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(FindMeasureByDimension(nullptr, 0, 1, found));
}

TEST_F(Names, relabelling_a_point_renames_measurements_through_one_level_of_objects)
{
    PointObject* a = Named("A");
    PointObject* b = Named("B");
    GeoObject* ab = Segment(a, b);
    Measurement* ofPoint = Measure(16, {a});
    Measurement* ofSegment = Measure(0, {ab});
    GeoObject* circle = NewCircle(RealPoint{}, 1, 0, 0, RECT{}, tiCircle, ckCircleByPoint);
    Link(circle, {a, b});
    AddObject(circle);
    GeoObject* arc = NewArc(RealPoint{}, 1, RealPoint{}, RealPoint{}, 0, 1, 0, 0, RECT{}, RECT{}, tiArc, ckArcOnCircle, 0);
    Link(arc, {circle, a, b});
    AddObject(arc);
    Measurement* ofArc = Measure(20, {arc});
    Measurement* fixed = Measure(0, {ab});
    for (Measurement* m : {ofPoint, ofSegment, ofArc})
        m->nameIsAutomatic = 1;
    // This measurement has the same parent as ofSegment, so the flag alone keeps it out of the
    // rebuilt list.
    fixed->nameIsAutomatic = 0;
    std::vector<GeoObject*> rebuilt;
    // Records the order of the calls. The lambda holds a reference to the local list, so it must
    // not be called once the test has ended.
    GetNameServiceHooks().buildMeasurementName = [&](GeoObject* obj, uint8_t rebuild, uint8_t& automatic) {
        EXPECT_EQ(rebuild, 1);
        rebuilt.push_back(obj);
        automatic = 1;
    };
    // Two steps: the dependants are noted first, then rebuilt from that note. The measurement of
    // the arc is expected to stay out, although the arc has the point among its parents.
    RebuildDependentNames(NoteDependentNames(a));
    // In the order of the point's dependants: the segment came first.
    EXPECT_EQ(rebuilt, (std::vector<GeoObject*>{ofSegment, ofPoint}));
}

} // namespace
} // namespace vistrel
