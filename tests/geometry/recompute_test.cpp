// The definedness rules and the behaviour RecomputeObject promises per kind
// beyond the plain formulas (those are checked against the reference in
// recompute_reference_test.cpp).
#include <gtest/gtest.h>

#include <cmath>

#include "figure.h"
#include "geometry/recompute.h"
#include "geometry/recompute_hooks.h"
#include "geometry/recompute_kinds.h"
#include "geometry/transform_geometry.h"
#include "model/link_cells.h"
#include "model/payload_records.h"
#include "model/shell_hooks.h"

namespace vistrel {
namespace {

using testing::Figure;
using testing::P;

// The parent is undefined in every round, so a rule that looked at the parents would clear the
// flag. Both starting values are tried because a rule that forced either 0 or 1 would pass with
// just one of them.
TEST(RecomputeObject, free_reserved_and_button_objects_keep_their_flag_and_geometry)
{
    for (uint8_t code : {ckFree, ckReserved17, ckReserved23, ckReserved49, ckActionButton}) {
        Figure f;
        PointObject* parent = f.Point(1, 2);
        parent->defined = 0;
        for (uint8_t flag : {0, 1}) {
            GeoObject* o = f.Make(okPoint, code, {parent});
            // A position unlike the parent's (1, 2), so geometry copied or computed from the
            // parent would show up in x.
            AsPoint(o)->position = P(7, 8);
            o->defined = flag;
            RecomputeObject(*o);
            EXPECT_EQ(o->defined, flag) << int(code);
            EXPECT_EQ(AsPoint(o)->position.x, 7) << int(code);
        }
    }
}

TEST(RecomputeObject, unknown_construction_code_from_a_damaged_file_changes_nothing)
{
    Figure f;
    PointObject* a = f.Point(0, 0);
    // Code 200 has no construction behind it. The object must come through with its flag and
    // position intact, and the direct lookups of -1 and 68 below must return a row without a
    // geometry function instead of reading outside the table.
    GeoObject* o = f.Make(okPoint, 200, {a});
    o->defined = 1;
    AsPoint(o)->position = P(5, 5);
    RecomputeObject(*o);
    EXPECT_EQ(o->defined, 1);
    EXPECT_EQ(AsPoint(o)->position.x, 5);
    EXPECT_EQ(RecomputeRowOf(-1).geometry, nullptr);
    EXPECT_EQ(RecomputeRowOf(68).geometry, nullptr);
}

TEST(RecomputeObject, every_construction_code_has_a_row)
{
    // Codes with geometry name a function; the kept ones name none.
    for (int code = 0; code < kConstructionKindCount; ++code) {
        const RecomputeRow& row = RecomputeRowOf(code);
        bool kept = row.defined == RecomputeDefinedRule::kept || row.defined == RecomputeDefinedRule::table;
        // The comparison works in both directions: a row whose rule needs geometry but has no
        // function fails, and so does a kept or table row that names one.
        EXPECT_EQ(kept, row.geometry == nullptr) << ConstructionKindName(code);
    }
}

TEST(RecomputeObject, point_beyond_30000_is_limited_on_screen_and_undefined)
{
    struct Case {
        float x;
        bool defined;
        int16_t screenX;
    };
    // The limit is inclusive: 30000 is still defined, while half a unit more is not. Beyond it the
    // screen coordinate is pinned to the nearer limit, so -30002 gives -30000. Inside it ordinary
    // rounding applies, so 29999.4 gives 29999.
    const Case cases[] = {{30000, true, 30000}, {30000.5f, false, 30000}, {-30002, false, -30000}, {29999.4f, true, 29999}};
    for (const Case& c : cases) {
        Figure f;
        // The ends lie 10 to either side of the wanted x, so the midpoint falls on c.x itself and
        // the range check is reached through a real construction.
        StraightObject* s = f.Straight(P(c.x - 10, 7), P(c.x + 10, 7));
        GeoObject* m = f.Make(okPoint, ckMidpoint, {s});
        RecomputeObject(*m);
        EXPECT_EQ(m->defined != 0, c.defined) << c.x;
        EXPECT_EQ(AsPoint(m)->screenPos.x, c.screenX) << c.x;
    }
}

TEST(RecomputeObject, undefined_parent_keeps_last_coordinates_until_parents_return)
{
    Figure f;
    PointObject* a = f.Point(0, 0);
    PointObject* b = f.Point(10, 20);
    StraightObject* s = f.MakeAs<StraightObject>(okStraight, ckJoin, {a, b});
    GeoObject* m = f.Make(okPoint, ckMidpoint, {s});
    // The segment has to be recomputed before the midpoint, which takes both its ends and its
    // defined flag from it. In the other order the midpoint would work from stale values.
    RecomputeObject(*s);
    RecomputeObject(*m);
    ASSERT_EQ(m->defined, 1);
    EXPECT_FLOAT_EQ(AsPoint(m)->position.x, 5);
    EXPECT_FLOAT_EQ(AsPoint(m)->position.y, 10);

    b->defined = 0;
    // Moving the point while it is undefined makes the check meaningful: if geometry still ran,
    // the midpoint would jump to (50, 50). Staying at (5, 10) shows that both the float and the
    // screen position are left alone.
    b->position = P(100, 100);
    RecomputeObject(*s);
    RecomputeObject(*m);
    EXPECT_EQ(s->defined, 0);
    EXPECT_EQ(m->defined, 0);
    EXPECT_FLOAT_EQ(AsPoint(m)->position.x, 5);
    EXPECT_EQ(AsPoint(m)->screenPos, (POINT{5, 10}));

    // Restoring the flag is enough. The next pass uses the position set in the meantime, so the
    // midpoint of (0, 0) and (100, 100) becomes (50, 50).
    b->defined = 1;
    RecomputeObject(*s);
    RecomputeObject(*m);
    EXPECT_EQ(m->defined, 1);
    EXPECT_FLOAT_EQ(AsPoint(m)->position.x, 50);
    EXPECT_EQ(AsPoint(m)->screenPos, (POINT{50, 50}));
}

TEST(RecomputeObject, all_rule_stops_at_the_first_undefined_parent_and_accepts_no_parents)
{
    Figure f;
    PointObject* a = f.Point(0, 0);
    PointObject* b = f.Point(10, 0);
    PointObject* c = f.Point(10, 10);
    GeoObject* poly = f.Make(okInterior, ckPolygonInterior, {a, b, c}, 3);
    RecomputeObject(*poly);
    EXPECT_EQ(poly->defined, 1);
    c->defined = 0;   // the second slot of the second cell
    RecomputeObject(*poly);
    EXPECT_EQ(poly->defined, 0);

    // With an empty chain and a vertex count of 0 there is no parent that could fail, so the
    // object counts as defined. A construction that needs a particular parent behaves differently;
    // see missing_parent_cell_makes_the_object_undefined.
    GeoObject* lonely = f.Make(okInterior, ckPolygonInterior, {}, 0);
    RecomputeObject(*lonely);
    EXPECT_EQ(lonely->defined, 1);
}

TEST(RecomputeObject, segment_of_points_closer_than_1e5_is_undefined)
{
    struct Case {
        float dx, dy;
        bool defined;
    };
    // The test is made per coordinate, not on the distance: the second case is about 0.0000127
    // long, yet undefined because neither coordinate differs by 1e-5. In the third case 3 +
    // 0.00001f rounds to a float about 0.00001001 above 3, which just reaches the limit.
    const Case cases[] = {
        {0, 0, false},
        {0.000009f, 0.000009f, false},
        {0.00001f, 0, true},   // 1e-5 or more in one coordinate is enough
        {0, 0.00002f, true},
    };
    for (const Case& c : cases) {
        Figure f;
        PointObject* a = f.Point(3, 4);
        PointObject* b = f.Point(3 + c.dx, 4 + c.dy);
        GeoObject* s = f.Make(okStraight, ckJoin, {a, b});
        RecomputeObject(*s);
        EXPECT_EQ(s->defined != 0, c.defined) << c.dx << " " << c.dy;
    }
}

TEST(RecomputeObject, join_runs_from_the_second_parent_to_the_first)
{
    Figure f;
    PointObject* a = f.Point(1, 2);
    PointObject* b = f.Point(30, 40);
    StraightObject* s = f.MakeAs<StraightObject>(okStraight, ckJoin, {a, b});
    RecomputeObject(*s);
    // The start comes from b and the end from a, so dx is end minus start: 1 - 30 = -29. The
    // screen position follows the start. Swapping the parents would reverse the direction for
    // whatever reads these fields.
    EXPECT_FLOAT_EQ(s->position.x, 30);
    EXPECT_FLOAT_EQ(s->position2.x, 1);
    EXPECT_FLOAT_EQ(s->dx, -29);
    EXPECT_EQ(s->screenPos, (POINT{30, 40}));
}

// The stored direction words (c, s) give x from c alone; s picks the side.
TEST(RecomputeObject, point_on_circle_follows_its_stored_direction_words)
{
    struct Case {
        int16_t c, s;
        float x, y;
    };
    // The words are fractions of the radius scaled by 10000. For c = -6000, x is 100 - 0.6 * 10 =
    // 94 and the vertical offset is sqrt(1 - 0.36) * 10 = 8, added for a positive s and subtracted
    // for a negative one since y grows downwards. With s = 0 the upper side is taken. A c of 15000
    // is not limited in x, giving 115, and the vertical offset becomes 0.
    const Case cases[] = {
        {0, 0, 100, 50},          // (0, 0): straight above the centre
        {10000, 0, 110, 60},      // right
        {0, 10000, 100, 70},      // below
        {-6000, 8000, 94, 68},    // a 3-4-5 direction below left
        {-6000, -8000, 94, 52},
        {15000, 3, 115, 60},      // first word beyond 10000: on the horizontal line
    };
    for (const Case& c : cases) {
        Figure f;
        CircleObject* circle = f.Circle(P(100, 60), 10);
        GeoObject* p = f.Make(okPoint, ckPointOnCircle, {circle});
        p->param1.words[0] = c.c;
        p->param1.words[1] = c.s;
        RecomputeObject(*p);
        EXPECT_NEAR(AsPoint(p)->position.x, c.x, 1e-4) << c.c << "," << c.s;
        EXPECT_NEAR(AsPoint(p)->position.y, c.y, 1e-4) << c.c << "," << c.s;
    }
}

TEST(RecomputeObject, point_on_circle_keeps_its_side_when_the_radius_changes)
{
    Figure f;
    CircleObject* circle = f.Circle(P(0, 0), 10);
    GeoObject* p = f.Make(okPoint, ckPointOnCircle, {circle});
    p->param1.words[0] = 8000;   // (8, 6) on radius 10
    p->param1.words[1] = 6000;
    RecomputeObject(*p);
    EXPECT_NEAR(AsPoint(p)->position.y, 6, 1e-4);
    // Only the radius changes; the stored words stay as they are. Being relative to the radius,
    // they turn the offset (8, 6) into (16, 12), so the point keeps its direction.
    circle->radius = 20;
    RecomputeObject(*p);
    EXPECT_NEAR(AsPoint(p)->position.x, 16, 1e-4);
    EXPECT_NEAR(AsPoint(p)->position.y, 12, 1e-4);
}

TEST(RecomputeObject, perpendicular_and_parallel_keep_the_parents_length_centred_on_the_point)
{
    Figure f;
    StraightObject* s = f.Straight(P(0, 0), P(10, 0));
    PointObject* q = f.Point(50, 70);
    // The parent is 10 long, so each result extends 5 to either side of (50, 70): y from 65 to 75
    // for the perpendicular, x from 45 to 55 for the parallel. The order of the ends matters too,
    // as position and position2 are checked separately.
    StraightObject* perp = f.MakeAs<StraightObject>(okStraight, ckPerpendicular, {s, q}, 0, tiLine);
    StraightObject* par = f.MakeAs<StraightObject>(okStraight, ckParallel, {s, q}, 0, tiLine);
    RecomputeObject(*perp);
    RecomputeObject(*par);
    ASSERT_EQ(perp->defined, 1);
    EXPECT_FLOAT_EQ(perp->position.x, 50);
    EXPECT_FLOAT_EQ(perp->position.y, 65);
    EXPECT_FLOAT_EQ(perp->position2.x, 50);
    EXPECT_FLOAT_EQ(perp->position2.y, 75);
    EXPECT_FLOAT_EQ(par->position.x, 45);
    EXPECT_FLOAT_EQ(par->position.y, 70);
    EXPECT_FLOAT_EQ(par->position2.x, 55);
    EXPECT_FLOAT_EQ(par->position2.y, 70);
}

// The drag engine reads the centre of the last image recomputed.
TEST(RecomputeObject, rotation_image_leaves_its_centre_in_the_transformation_globals)
{
    Figure f;
    PointObject* centre = f.Point(40, 50);
    GeoObject* angle = f.Measure(std::nullopt);
    GeoObject* img = f.Make(okPoint, ckRotateByMeasure, {f.Point(1, 2), centre, angle});
    // Cleared first so that a centre left over from an earlier recomputation cannot satisfy the
    // checks below.
    TransformCentre = P(0, 0);
    RecomputeObject(*img);
    // The angle has no value yet, so the image is undefined, but the centre must be stored all the
    // same. Code that returned early on a missing angle before storing it would break this.
    EXPECT_EQ(img->defined, 0);
    EXPECT_FLOAT_EQ(TransformCentre.x, 40);
    EXPECT_FLOAT_EQ(TransformCentre.y, 50);

    f.SetMeasure(angle, 90.0);
    RecomputeObject(*img);
    ASSERT_EQ(img->defined, 1);
    // The source lies at (-39, -48) from the centre. With y pointing down, a counter-clockwise
    // quarter turn maps (dx, dy) to (dy, -dx), which gives (-8, 89).
    EXPECT_NEAR(AsPoint(img)->position.x, 40 + (2 - 50), 1e-3);   // a quarter turn counter-clockwise
    EXPECT_NEAR(AsPoint(img)->position.y, 50 - (1 - 40), 1e-3);
}

TEST(RecomputeObject, table_under_a_script_tool_refreshes_its_last_row_and_keeps_its_flag)
{
    Figure f;
    GeoObject* table = f.Make(okTable, ckTable, {});
    table->defined = 0;
    // This mode is a global that decides between the two behaviours: while it is set, the flag
    // stays 0 and one refresh is requested.
    InteractionModes = imScriptTool;
    RecomputeObject(*table);
    EXPECT_EQ(table->defined, 0);
    ASSERT_EQ(f.tableRefreshes.size(), 1u);

    // Without the mode the table becomes defined and no further refresh is made, so the count
    // stays at 1.
    InteractionModes = 0;
    RecomputeObject(*table);
    EXPECT_EQ(table->defined, 1);
    EXPECT_EQ(f.tableRefreshes.size(), 1u);
}

TEST(RecomputeObject, measurement_waiting_for_placement_moves_then_takes_the_drag_step)
{
    Figure f;
    GeoObject* m = f.Make(okText, ckMeasurement, {});
    // The box is 40 wide and 15 high. Placement moves it to the pending corner without resizing,
    // hence (100, 200, 140, 215).
    m->bounds = RECT{10, 20, 50, 35};
    AsMeasurement(m)->pendingPlacement = 1;
    AsMeasurement(m)->pendingTopLeft[0] = 100;
    AsMeasurement(m)->pendingTopLeft[1] = 200;
    RecomputeObject(*m);
    EXPECT_EQ(m->defined, 1);
    EXPECT_EQ(m->bounds, (RECT{100, 200, 140, 215}));
    ASSERT_EQ(f.dragSteps.size(), 1u);
    ASSERT_EQ(f.measurementCalls.size(), 1u);
    EXPECT_EQ(f.measurementCalls[0].withText, 1);
    EXPECT_EQ(f.captionLayouts.size(), 1u);
}

TEST(RecomputeObject, measurement_during_locus_sampling_is_neither_placed_nor_laid_out)
{
    Figure f;
    GeoObject* m = f.Make(okText, ckMeasurement, {});
    m->bounds = RECT{10, 20, 50, 35};
    AsMeasurement(m)->pendingPlacement = 1;
    AsMeasurement(m)->pendingTopLeft[0] = 100;
    AsMeasurement(m)->pendingTopLeft[1] = 200;
    LocusSamplingActive = 1;
    RecomputeObject(*m);
    // The flag is global, so it is cleared directly after the call, ahead of the ASSERT that may
    // leave the test early and would otherwise carry it into later tests.
    LocusSamplingActive = 0;
    EXPECT_EQ(m->bounds, (RECT{10, 20, 50, 35}));
    EXPECT_TRUE(f.dragSteps.empty());
    ASSERT_EQ(f.measurementCalls.size(), 1u);
    // The value is still computed once during sampling, but unforced and without text; the pending
    // placement is left unused.
    EXPECT_EQ(f.measurementCalls[0].force, 0);
    EXPECT_EQ(f.measurementCalls[0].withText, 0);
    EXPECT_TRUE(f.captionLayouts.empty());
}

TEST(RecomputeObject, hidden_measurement_recomputes_its_value_only)
{
    Figure f;
    GeoObject* m = f.Make(okText, ckMeasurement, {});
    // Hiding suppresses the text and the caption layout, while the value is still computed because
    // the measurement call is made.
    m->hidden = 1;
    RecomputeObject(*m);
    ASSERT_EQ(f.measurementCalls.size(), 1u);
    EXPECT_EQ(f.measurementCalls[0].withText, 0);
    EXPECT_TRUE(f.captionLayouts.empty());
}

TEST(RecomputeObject, text_attached_to_a_point_and_picture_between_two_points)
{
    Figure f;
    PointObject* a = f.Point(30.4f, 40.6f);
    PointObject* b = f.Point(10, 90);
    GeoObject* text = f.Make(okText, ckAttached, {a});
    // Only the size of this box matters. Its corner goes to the rounded point, 30.4 to 30 and 40.6
    // to 41, and adding 25 and 12 gives 55 and 53.
    text->bounds = RECT{0, 0, 25, 12};
    RecomputeObject(*text);
    EXPECT_EQ(text->bounds, (RECT{30, 41, 55, 53}));
    // The first point is right of and above the second, so the corners must be sorted per axis:
    // left is 10 from b, top is 41 from a.
    GeoObject* pic = f.Make(okPicture, ckPlacedBetween, {a, b});
    RecomputeObject(*pic);
    EXPECT_EQ(pic->bounds, (RECT{10, 41, 30, 90}));
}

TEST(RecomputeObject, locus_is_always_defined_and_resampled)
{
    Figure f;
    PointObject* a = f.Point(0, 0);
    // An undefined parent would make most constructions undefined. The locus must ignore it and
    // still ask for a sampling.
    a->defined = 0;
    GeoObject* locus = f.Make(okPointLocus, ckLocus, {a});
    RecomputeObject(*locus);
    EXPECT_EQ(locus->defined, 1);
    EXPECT_EQ(f.locusSamplings.size(), 1u);
}

TEST(RecomputeObject, point_on_locus_takes_the_locus_answer)
{
    Figure f;
    GeoObject* locus = f.Make(okPointLocus, ckFree, {});
    locus->defined = 1;
    GeoObject* p = f.Make(okPoint, ckPointOnLocus, {locus});
    // The answer stands for what the locus lookup returns. It is rounded to (12, 8) on screen, and
    // when it is withdrawn below only the flag drops while the last screen position stays.
    f.locusPoint = P(12.4f, 7.6f);
    RecomputeObject(*p);
    EXPECT_EQ(p->defined, 1);
    EXPECT_EQ(AsPoint(p)->screenPos, (POINT{12, 8}));
    f.locusPoint.reset();
    RecomputeObject(*p);
    EXPECT_EQ(p->defined, 0);
    EXPECT_EQ(AsPoint(p)->screenPos, (POINT{12, 8}));
}

// A damaged file may give an object parents of the wrong kind: the object is
// undefined instead of reading a payload it does not have.
TEST(RecomputeObject, parents_of_the_wrong_kind_make_the_object_undefined)
{
    Figure f;
    PointObject* a = f.Point(0, 0);
    PointObject* b = f.Point(5, 5);
    CircleObject* c = f.Circle(P(0, 0), 5);
    struct Case {
        ObjectKind kind;
        uint8_t code;
        std::initializer_list<GeoObject*> parents;
    };
    // Each entry gives a parent that cannot supply what the construction reads, such as a midpoint
    // of a point instead of a straight object, or a circle where an intersection expects a line.
    const Case cases[] = {
        {okPoint, ckMidpoint, {a}},
        {okPoint, ckIntersectLines, {a, b}},
        {okPoint, ckIntersectLineCircle1, {c, c}},
        {okPoint, ckPointOnArc, {c}},
        {okPoint, ckPointOnPerimeter, {a}},
        {okCircle, ckCircleByRadius, {a, b}},
        {okArcInterior, ckSector, {c}},
        {okStraight, ckPerpendicular, {a, b}},
        {okPoint, ckReflect, {c, b}},   // image kind differs from its source's
        {okAxis, ckAxisX, {a}},
        {okPoint, ckPlotFixedPoint, {a}},
        {okPoint, ckPointOnLocus, {a}},
    };
    for (const Case& cs : cases) {
        GeoObject* o = f.Make(cs.kind, cs.code, cs.parents, 0, cs.kind == okArcInterior ? tiSector : 0);
        RecomputeObject(*o);
        EXPECT_EQ(o->defined, 0) << ConstructionKindName(cs.code);
    }
}

TEST(RecomputeObject, construction_paired_with_another_kind_is_undefined)
{
    Figure f;
    CircleObject* c = f.Circle(P(0, 0), 5);
    StraightObject* s = f.Straight(P(0, 0), P(10, 0));
    // The parents suit each construction here; it is the object's own kind that does not match, so
    // the result would be written to a payload of another type.
    GeoObject* pointAsInterior = f.Make(okPoint, ckCircleInterior, {c});
    GeoObject* straightAsMidpoint = f.Make(okStraight, ckMidpoint, {s});
    GeoObject* textAsArc = f.Make(okText, ckArcThroughPoints, {f.Point(0, 0), f.Point(5, 5), f.Point(10, 0)});
    for (GeoObject* o : {pointAsInterior, straightAsMidpoint, textAsArc}) {
        // Set beforehand so that a 0 afterwards must come from the recomputation and not from the
        // initial state.
        o->defined = 1;
        RecomputeObject(*o);
        EXPECT_EQ(o->defined, 0) << ConstructionKindName(o->construction);
    }
}

TEST(RecomputeObject, parent_chain_that_loops_back_on_itself_ends)
{
    Figure f;
    PointObject* a = f.Point(0, 0);
    PointObject* b = f.Point(10, 0);
    GeoObject* poly = f.Make(okInterior, ckPolygonInterior, {a, b}, 4);
    // The only cell now follows itself, so a walk that waits for the end of the chain would never
    // finish.
    LinkCellAt(poly->parentChain)->next = poly->parentChain;
    RecomputeObject(*poly);
    EXPECT_EQ(poly->defined, 0);

    GeoObject* empty = f.Make(okInterior, ckPolygonInterior, {a, b}, 4);
    LinkCell* cell = LinkCellAt(empty->parentChain);
    // With both slots empty the looping cell yields no parents at all, so a walk limited just by
    // the number of parents found would still run forever.
    cell->first = nullptr;
    cell->second = nullptr;
    cell->next = empty->parentChain;
    RecomputeObject(*empty);
    EXPECT_EQ(empty->defined, 0);

    GeoObject* rotated = f.Make(okPoint, ckRotateByMarkedAngle, {a, b, a, b, a, b});
    LinkHandle h = rotated->parentChain;
    // Six parents fill three cells of two. Linking the third back to the first makes a longer
    // loop, which a check for a cell pointing to itself would miss.
    LinkCellAt(LinkCellAt(LinkCellAt(h)->next)->next)->next = h;
    RecomputeObject(*rotated);
    EXPECT_EQ(rotated->defined, 0);
}

TEST(RecomputeObject, polygon_with_more_parents_than_vertices_is_undefined)
{
    Figure f;
    PointObject* a = f.Point(0, 0);
    PointObject* b = f.Point(10, 0);
    PointObject* c = f.Point(10, 10);
    // Three parents against a stated vertex count of 2: the mismatch alone makes the polygon
    // undefined, though each parent is a valid point.
    GeoObject* poly = f.Make(okInterior, ckPolygonInterior, {a, b, c}, 2);
    RecomputeObject(*poly);
    EXPECT_EQ(poly->defined, 0);
}

TEST(RecomputeObject, missing_parent_cell_makes_the_object_undefined)
{
    Figure f;
    GeoObject* m = f.Make(okPoint, ckMidpoint, {});
    RecomputeObject(*m);
    EXPECT_EQ(m->defined, 0);
    // Two points are given where a third is needed, so a chain that exists but is too short is
    // treated like an empty one.
    GeoObject* bisector = f.Make(okStraight, ckAngleBisector, {f.Point(0, 0), f.Point(1, 1)});
    RecomputeObject(*bisector);
    EXPECT_EQ(bisector->defined, 0);
}

// The parents a recomputation reads are those of the chain, for chains of
// every length, asked for by every place, past the end and before the start,
// and for an object whose chain names no cell of the table.
TEST(RecomputeParents, are_the_chain_s_parents_at_every_place)
{
    // Counts 0 to 5 cover an empty chain as well as last cells that are half and completely
    // filled.
    for (size_t count = 0; count <= 5; ++count) {
        Figure f;
        std::vector<GeoObject*> parents;
        for (size_t i = 0; i < count; ++i)
            parents.push_back(f.Point(float(i), float(2 * i)));
        GeoObject* o = f.Make(okInterior, ckPolygonInterior, parents, int16_t(count));
        for (int n = -1; n <= 7; ++n) {
            // Places count from 1, so -1 and 0 lie before the start and anything above count lies
            // past the end; all of these must give null. AnyParent is also held to GetNthParent,
            // so the two lookups cannot drift apart.
            GeoObject* expected = n >= 1 && size_t(n) <= count ? parents[size_t(n - 1)] : nullptr;
            EXPECT_EQ(recompute::AnyParent(*o, n), expected) << count << " parents, n " << n;
            EXPECT_EQ(recompute::AnyParent(*o, n), GetNthParent(o, n)) << count << " parents, n " << n;
            EXPECT_EQ(recompute::PointParent(*o, n), expected ? AsPoint(expected) : nullptr);
        }
        const LinkHandle chain = o->parentChain;
        // A handle beyond the cell count must be recognised before it is used to reach a cell. The
        // real chain is put back after the loop so the object is left intact.
        o->parentChain = static_cast<LinkHandle>(CurrentDravel->linkCells.count + 1);
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(recompute::AnyParent(*o, n), nullptr) << "a chain past the table, n " << n;
        o->parentChain = chain;
    }
}

} // namespace
} // namespace vistrel
