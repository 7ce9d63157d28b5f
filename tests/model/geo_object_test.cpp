/*
 * Builds geometric objects through their constructors and compares the finished records with exact
 * expected values. The fixture installs preferences and hooks with predictable results, so a label
 * text, width or call count shows which path a constructor took. Direct constructors return an
 * unlinked object that the caller adds to the drawing or disposes, while NewConstructedObject and
 * NewPointAt also put it at the head of dravel.objects. Where an allocation fails, the result must
 * be null, with the object list and the count of free link cells as before.
 */
#include "model/geo_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "model/undo_hooks.h"
#include "tests/model/drawing_fixture.h"

namespace vistrel {
namespace {

// Preferences and renderer stand-ins that make every default visible.
class ObjectConstructors : public test::DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        prefs.labelStyle = TextStyle{tsBold, 3, 12};
        prefs.autoShowPointLabels = 1;
        prefs.autoShowStraightLabels = 0;
        prefs.autoShowCircleLabels = 1;
        prefs.thickLines = 1;
        GetServiceHooks().newObjectPreferences = [this] { return prefs; };
        GetRenderHooks().measureLabel = [this](GeoObject* o) {
            ++measured;
            o->labelWidth = 7;
        };
        GetRenderHooks().resetLabelClasses = [this](LabelClassBlock& c) {
            ++resets;
            c[0].nextNumber = 1;
        };
        // Numbers come from the first class entry and advance with every label made, so the first
        // point after a reset reads K1-1 and the next K1-2.
        GetRenderHooks().makeDefaultLabel = [](uint8_t kind, ObjectLabel& label, LabelClassBlock& c) {
            std::string text = "K" + std::to_string(kind) + "-" + std::to_string(c[0].nextNumber++);
            std::strcpy(label.text, text.c_str());
        };
        // All five low bits are set, so the cases can show which survive: 0x1C in a result means
        // the low two were cleared, 0x1F means they were kept.
        dravel.newObjectStyle = 0x1F;  // colour bits and shade bits
        dravel.newLineWeight = lwDashed;
    }
    void TearDown() override
    {
        // These globals outlive the fixture. A pending label left behind would be taken by the
        // next test's first labelled object, and the flags would change its hidden and labelShown
        // fields.
        NewObjectsHidden = 0;
        ForceLabelsShown = 0;
        ClearObjectLabel(PendingLabel);
        GetUndoHooks() = UndoHooks{};
        DrawingTest::TearDown();
    }

    NewObjectPreferences prefs;
    int measured = 0;
    int resets = 0;
};

// The head fields every constructor gives the same way.
void ExpectCommonHead(const GeoObject* o, uint8_t kind, uint8_t styleByte)
{
    EXPECT_EQ(o->kind, kind);
    EXPECT_EQ(o->groupLink, NewObjectGroupMark);
    EXPECT_EQ(o->selPrev, nullptr);
    EXPECT_EQ(o->selNext, nullptr);
    EXPECT_EQ(o->previewNext, nullptr);
    EXPECT_EQ(o->moveNext, nullptr);
    EXPECT_EQ(o->inPreview, 0);
    EXPECT_EQ(o->parentChain, 0u);
    EXPECT_EQ(o->childChain, 0u);
    EXPECT_EQ(o->param2.number, 0);
    EXPECT_EQ(o->keepLabel, 0);
    EXPECT_EQ(o->isMarked, 0);
    EXPECT_EQ(o->deletedTag, 0);
    EXPECT_EQ(o->traced, 0);
    EXPECT_EQ(o->stamp, static_cast<int16_t>(0x8001));
    EXPECT_EQ(o->styleByte, styleByte);
    EXPECT_EQ(o->scriptRunState, 0);
    EXPECT_EQ(o->scriptToolObject, 0);
    EXPECT_EQ(o->textStyle, (TextStyle{tsBold, 3, 12}));
}

// One row of the table below. Construction is deferred to a callable so that it happens inside the
// loop, under the trace of the row's own name.
struct ConstructorCase {
    const char* name;
    std::function<GeoObject*()> make;
    uint8_t kind;
    int16_t typeId;
    uint8_t construction;
    int32_t recordSize;
    uint8_t styleByte;
    uint8_t lineWeight;
    uint8_t labelShown;
};

TEST_F(ObjectConstructors, every_constructor_gives_its_default_attributes)
{
    RECT box{10, 20, 30, 40};
    RECT circleRect{0, 0, 20, 20};
    // Interior sizes depend on the vertex count: 201 bytes for 2 vertices and 237 for 5, a
    // difference of 36 for 3 more, or 12 per vertex.
    const ConstructorCase cases[] = {
        {"point", [] { return NewPoint(RealPoint{100.4f, 49.6f}, tiMidpoint, ckMidpoint); }, okPoint, tiMidpoint,
         ckMidpoint, 181, 0x1C, lwThin, 1},
        {"segment", [] { return NewStraight(RealPoint{0, 0}, RealPoint{3, 4}, strSegment, tiSegment, ckJoin); },
         okStraight, tiSegment, ckJoin, 238, 0x1C, lwDashed, 0},
        {"circle", [&] { return NewCircle(RealPoint{5, 5}, 10.4f, 50, 180, box, tiCircle, ckCircleByPoint); },
         okCircle, tiCircle, ckCircleByPoint, 199, 0x1C, lwDashed, 1},
        {"arc",
         [&] {
             return NewArc(RealPoint{10, 10}, 10, RealPoint{20, 10}, RealPoint{10, 0}, 0, 2, 1, 2, box, circleRect,
                           tiArc, ckArcThroughPoints, 1);
         },
         okArc, tiArc, ckArcThroughPoints, 236, 0x1C, lwDashed, 1},
        {"sector",
         [&] {
             return NewArc(RealPoint{10, 10}, 10, RealPoint{20, 10}, RealPoint{10, 0}, 0, 2, 1, 2, box, circleRect,
                           tiSector, ckSector, 0);
         },
         okArcInterior, tiSector, ckSector, 236, 0x1C, lwDashed, 1},
        {"arc segment",
         [&] {
             return NewArc(RealPoint{10, 10}, 10, RealPoint{20, 10}, RealPoint{10, 0}, 0, 2, 1, 2, box, circleRect,
                           tiArcSegment, ckArcSegment, 0);
         },
         okArcInterior, tiArcSegment, ckArcSegment, 236, 0x1C, lwDashed, 1},
        // Interiors keep the shade bits of the style.
        {"circle interior", [] { return NewInterior(ckCircleInterior, 2); }, okInterior, tiCircleInterior,
         ckCircleInterior, 201, 0x1F, lwThin, 0},
        {"polygon interior", [] { return NewInterior(ckPolygonInterior, 5); }, okInterior, tiPolygon,
         ckPolygonInterior, 237, 0x1F, lwThin, 0},
        {"caption", [] { return NewCaption(tiCaption, ckFree); }, okText, tiCaption, ckFree, 174, 0x1C, 0, 0},
    };
    for (const ConstructorCase& c : cases) {
        SCOPED_TRACE(c.name);
        GeoObject* o = c.make();
        ASSERT_NE(o, nullptr);
        ExpectCommonHead(o, c.kind, c.styleByte);
        EXPECT_EQ(o->typeId, c.typeId);
        EXPECT_EQ(o->construction, c.construction);
        EXPECT_EQ(o->recordSize, c.recordSize);
        // recordSize is pinned exactly, while the allocated block may be larger, so it gets a
        // lower bound computed from that size.
        EXPECT_GE(o->blockSize, NativeRecordBytes(c.recordSize));
        EXPECT_EQ(o->lineWeight, c.lineWeight);
        EXPECT_EQ(o->labelShown, c.labelShown);
        EXPECT_EQ(o->defined, 1);
        EXPECT_EQ(o->hidden, 0);
        DisposeObject(o, false);
    }
}

TEST_F(ObjectConstructors, point_payload_and_bounds)
{
    PointObject* p = NewPoint(RealPoint{100.4f, 49.6f}, tiPoint, ckFree);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->position.x, 100.4f);
    EXPECT_EQ(p->position.y, 49.6f);
    EXPECT_EQ(p->screenPos, (POINT{100, 50}));
    EXPECT_EQ(p->labelOffsetX, 9);
    EXPECT_EQ(p->labelOffsetY, 6);
    // Two pixels left and up, three right and down: since right and bottom of a RECT are
    // exclusive, this is a 5 by 5 square centred on (100, 50).
    EXPECT_EQ(p->bounds, (RECT{98, 48, 103, 53}));
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(p->labelWidth, 7);
    DisposeObject(p, false);
}

// Coordinates beyond 16 bits are clamped symmetrically, to 32767 and -32767. The margins are
// clamped too: left is 32767 - 2 = 32765 and bottom -32767 + 3 = -32764, while right and top would
// pass the limit and stay on it.
TEST_F(ObjectConstructors, point_bounds_at_the_edge_of_the_screen_range_stay_in_range)
{
    PointObject* p = NewPoint(RealPoint{40000.0f, -40000.0f}, tiPoint, ckFree);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->screenPos, (POINT{32767, -32767}));
    EXPECT_EQ(p->bounds, (RECT{32765, -32767, 32767, -32764}));
    DisposeObject(p, false);
}

TEST_F(ObjectConstructors, straight_payload)
{
    StraightObject* s = NewStraight(RealPoint{10, 20}, RealPoint{13, 24}, strSegment, tiSegment, ckJoin);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->straightKind, strSegment);
    EXPECT_EQ(s->screenPos, (POINT{10, 20}));
    EXPECT_EQ(s->screenPos2, (POINT{13, 24}));
    EXPECT_EQ(s->drawStart, s->screenPos);
    EXPECT_EQ(s->drawEnd, s->screenPos2);
    EXPECT_EQ(s->dx, 3.0f);
    EXPECT_EQ(s->dy, 4.0f);
    EXPECT_EQ(s->screenDx, 3);
    EXPECT_EQ(s->screenDy, 4);
    EXPECT_EQ(s->hitLimit, 15);  // 3 x length 5
    EXPECT_EQ(s->labelParameter, 0.25f);
    EXPECT_EQ(s->labelOffsetX, 6);
    EXPECT_EQ(s->labelOffsetY, 6);
    EXPECT_FLOAT_EQ(s->slope, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(s->intercept, 24.0f - (4.0f / 3.0f) * 13.0f);
    // The box around (10, 20) and (13, 24), widened by 3 on all sides: 10 - 3 = 7 and 24 + 3 = 27.
    EXPECT_EQ(s->bounds, (RECT{7, 17, 16, 27}));
    DisposeObject(s, false);
}

// With dx = 0 there is no slope, so both fields hold 0 instead of an infinity. A horizontal
// segment has slope 0 as well, so slope alone cannot tell the two apart.
TEST_F(ObjectConstructors, vertical_segment_has_slope_and_intercept_zero)
{
    StraightObject* s = NewStraight(RealPoint{5, 0}, RealPoint{5, 10}, strSegment, tiSegment, ckJoin);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->slope, 0.0f);
    EXPECT_EQ(s->intercept, 0.0f);
    DisposeObject(s, false);
}

// The clip hook is asked where the view ends in the direction from a to b. A line is extended at
// both ends and takes two calls, a ray keeps its start and takes one, which makes three in all.
TEST_F(ObjectConstructors, lines_and_rays_are_carried_to_the_view_edge)
{
    std::vector<std::pair<RealPoint, RealPoint>> asked;
    GetRenderHooks().clipLineToView = [&](RealPoint a, RealPoint b) {
        asked.push_back({a, b});
        return b.x > a.x ? POINT{500, 0} : POINT{-500, 0};
    };
    StraightObject* line = NewStraight(RealPoint{0, 0}, RealPoint{10, 0}, strLine, tiLine, ckJoin);
    EXPECT_EQ(line->drawStart, (POINT{-500, 0}));
    EXPECT_EQ(line->drawEnd, (POINT{500, 0}));
    EXPECT_EQ(line->screenPos2, (POINT{10, 0}));
    // Bounds follow the drawn ends, not the defining points: -500 - 3 to 500 + 3, and 3 above and
    // below.
    EXPECT_EQ(line->bounds, (RECT{-503, -3, 503, 3}));
    StraightObject* ray = NewStraight(RealPoint{0, 0}, RealPoint{10, 0}, strRay, tiRay, ckJoin);
    EXPECT_EQ(ray->drawStart, (POINT{0, 0}));
    EXPECT_EQ(ray->drawEnd, (POINT{500, 0}));
    EXPECT_EQ(asked.size(), 3u);
    DisposeObject(line, false);
    DisposeObject(ray, false);
}

// Box and squared hit limits are stored as passed in, not derived: the box (1, 2, 3, 4) does not
// even enclose the circle, yet comes back unchanged.
TEST_F(ObjectConstructors, circle_payload)
{
    RECT box{1, 2, 3, 4};
    CircleObject* c = NewCircle(RealPoint{5.4f, 5.6f}, 10.5f, 56, 182, box, tiCircle, ckCircleByPoint);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->radius, 10.5f);
    EXPECT_EQ(c->screenPos, (POINT{5, 6}));
    EXPECT_EQ(c->screenRadius, RoundToInt16Clamped(10.5f));
    EXPECT_EQ(c->hitInnerSq, 56);
    EXPECT_EQ(c->hitOuterSq, 182);
    // Compared exactly: 0.7076 is a set value, slightly off the computed diagonal 0.7071 that the
    // arcs below get.
    EXPECT_EQ(c->labelDirX, 0.7076f);
    EXPECT_EQ(c->labelDirY, 0.7076f);
    EXPECT_EQ(c->bounds, box);
    DisposeObject(c, false);
}

// The bisector is the plain mean of the two bearings: (90 + 180) / 2 = 135 and also (270 + 0) / 2
// = 135. When the end bearing exceeds the start bearing the opposite direction is stored, so
// swapping start and end flips the label to the other side.
TEST_F(ObjectConstructors, arc_label_direction_bisects_its_ends)
{
    RECT circleRect{0, 0, 200, 200};  // centre (100, 100)
    struct Case {
        RealPoint start, end;
        // Screen y grows downwards, so a bearing b gives the direction (sin b, -cos b): 135
        // degrees becomes (0.7071, 0.7071). Turning it round negates both parts.
        float dirX, dirY;
    };
    // Bearings clockwise from straight up: right 90, below 180, left 270.
    const Case cases[] = {
        // 90 and 180: bisector 135 (down right); d2 > d1 turns it round.
        {{200, 100}, {100, 200}, -0.7071068f, -0.7071068f},
        // 180 and 90: 135, kept.
        {{100, 200}, {200, 100}, 0.7071068f, 0.7071068f},
        // 270 and 0: 135, kept.
        {{0, 100}, {100, 0}, 0.7071068f, 0.7071068f},
    };
    for (const Case& c : cases) {
        ArcObject* a = NewArc(RealPoint{100, 100}, 100, c.start, c.end, 0, 2, 0, 0, RECT{}, circleRect, tiArc,
                              ckArcThroughPoints, 0);
        ASSERT_NE(a, nullptr);
        EXPECT_NEAR(a->labelDirX, c.dirX, 1e-5);
        EXPECT_NEAR(a->labelDirY, c.dirY, 1e-5);
        EXPECT_EQ(a->labelParameter, 1.5f);
        EXPECT_EQ(a->circleRect, circleRect);
        EXPECT_EQ(a->startPoint.x, c.start.x);
        EXPECT_EQ(a->endPoint.y, c.end.y);
        EXPECT_EQ(a->startAngle, 0.0f);
        EXPECT_EQ(a->endAngle, 2.0f);
        DisposeObject(a, false);
    }
}

TEST_F(ObjectConstructors, interiors_by_vertex_count)
{
    InteriorObject* circle = NewInterior(ckCircleInterior, 2);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->isCircle, 1);
    EXPECT_EQ(circle->typeId, tiCircleInterior);
    EXPECT_EQ(circle->labelDirX, 0.7076f);
    EXPECT_EQ(circle->labelDirY, 0.7076f);
    EXPECT_EQ(circle->vertexCount, 2);
    EXPECT_EQ(circle->recordSize, 201);

    InteriorObject* poly = NewInterior(ckPolygonInterior, 5);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->isCircle, 0);
    EXPECT_EQ(poly->typeId, tiPolygon);
    EXPECT_EQ(poly->labelParameter, 0.5f);
    EXPECT_EQ(poly->recordSize, 237);
    EXPECT_EQ(poly->hatchPhase, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(InteriorWorldVertices(poly)[i].x, 0.0f);
        EXPECT_EQ(InteriorWorldVertices(poly)[i].y, 0.0f);
    }
    // The vertex arrays lie inside the block.
    auto* end = reinterpret_cast<unsigned char*>(InteriorWorldVertices(poly) + 5);
    EXPECT_LE(end, reinterpret_cast<unsigned char*>(poly) + poly->blockSize);
    DisposeObject(circle, false);
    DisposeObject(poly, false);
}

TEST_F(ObjectConstructors, interior_bounds_from_screen_vertices)
{
    InteriorObject* poly = NewInterior(ckPolygonInterior, 3);
    POINT* v = InteriorScreenVertices(poly);
    v[0] = POINT{10, 40};
    v[1] = POINT{30, 5};
    v[2] = POINT{-2, 20};
    UpdateInteriorBounds(poly);
    // Smallest and largest coordinates, with 1 added at the exclusive right and bottom edges: 30 +
    // 1 = 31 and 40 + 1 = 41.
    EXPECT_EQ(poly->bounds, (RECT{-2, 5, 31, 41}));

    InteriorObject* circle = NewInterior(ckCircleInterior, 2);
    v = InteriorScreenVertices(circle);
    v[0] = POINT{100, 100};
    // The first vertex is the centre and the second lies on the circle: the offset (3, 4) gives
    // radius 5, so the box runs from 95 to 105, with no 1 added.
    v[1] = POINT{103, 104};
    UpdateInteriorBounds(circle);
    EXPECT_EQ(circle->bounds, (RECT{95, 95, 105, 105}));
    DisposeObject(poly, false);
    DisposeObject(circle, false);
}

TEST_F(ObjectConstructors, caption_has_margins_and_no_automatic_label)
{
    CaptionObject* c = NewCaption(tiCaption, ckFree);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->marginX, 4);
    EXPECT_EQ(c->marginY, 4);
    EXPECT_EQ(c->isMeasurement, 0);
    EXPECT_EQ(c->text, nullptr);
    EXPECT_EQ(c->label.text[0], 0);
    EXPECT_EQ(c->labelWidth, 0);
    // Its text is owned and freed with it.
    void* text = nullptr;
    // The text has to come from AllocMemory, since DisposeObject releases it; 6 bytes hold five
    // letters and the terminator.
    ASSERT_TRUE(AllocMemory(text, 6));
    std::memcpy(text, "hello", 6);
    c->text = static_cast<char*>(text);
    DisposeObject(c, false);
}

TEST_F(ObjectConstructors, first_object_of_an_empty_drawing_restarts_automatic_labels)
{
    PointObject* a = NewPoint(RealPoint{}, tiPoint, ckFree);
    EXPECT_EQ(resets, 1);
    EXPECT_STREQ(a->label.text, "K1-1");
    // Numbering restarts when an object is built in an empty drawing. Without this call the list
    // would still be empty, and b would reset the count and read K1-1 too.
    AddObject(a);
    PointObject* b = NewPoint(RealPoint{}, tiPoint, ckFree);
    EXPECT_EQ(resets, 1);
    EXPECT_STREQ(b->label.text, "K1-2");
    DisposeObject(b, false);
}

// A pending label takes precedence over the automatic one and is cleared as it is used, so the
// second point falls back to the generated text.
TEST_F(ObjectConstructors, pending_label_is_taken_once)
{
    std::strcpy(PendingLabel.text, "P'");
    PendingLabel.subscriptPos = 0;
    PointObject* a = NewPoint(RealPoint{}, tiPoint, ckFree);
    EXPECT_STREQ(a->label.text, "P'");
    EXPECT_TRUE(IsLabelEmpty(PendingLabel));
    PointObject* b = NewPoint(RealPoint{}, tiPoint, ckFree);
    EXPECT_STRNE(b->label.text, "P'");
    DisposeObject(a, false);
    DisposeObject(b, false);
}

// The default-label hook writes a text starting with K for whatever kind it is given, so an empty
// label shows that it was not called for these.
TEST_F(ObjectConstructors, tables_and_pictures_get_no_label)
{
    for (ObjectKind kind : {okTable, okPicture, okReserved9, okReserved16}) {
        GeoObject* o = AllocObjectRecord(200);
        InitObjectRecord(o, kind);
        EXPECT_EQ(o->label.text[0], 0) << int(kind);
        FreeObjectRecord(o);
    }
}

TEST_F(ObjectConstructors, state_globals_reach_new_objects)
{
    NewObjectsHidden = 1;
    // Beats the defaults: straight labels are switched off in SetUp, and interiors came out
    // unlabelled in the table above, yet both show their label now.
    ForceLabelsShown = 1;
    GetServiceHooks().scriptToolPointer = [] { return true; };
    StraightObject* s = NewStraight(RealPoint{}, RealPoint{1, 1}, strSegment, tiSegment, ckJoin);
    EXPECT_EQ(s->hidden, 1);
    EXPECT_EQ(s->labelShown, 1);  // although the preference is off
    EXPECT_EQ(s->scriptToolObject, 1);
    InteriorObject* i = NewInterior(ckPolygonInterior, 3);
    EXPECT_EQ(i->labelShown, 1);
    DisposeObject(s, false);
    DisposeObject(i, false);
}

TEST_F(ObjectConstructors, straight_kind_of_type)
{
    // A ray differs from the strLine fallback, so the results show which types follow the
    // drawing's current kind (tiStraight, tiGeometric) and which fall back, as tiCircle does.
    dravel.straightKind = strRay;
    EXPECT_EQ(StraightKindOfType(tiLine), strLine);
    EXPECT_EQ(StraightKindOfType(tiRay), strRay);
    EXPECT_EQ(StraightKindOfType(tiSegment), strSegment);
    EXPECT_EQ(StraightKindOfType(tiStraight), strRay);
    EXPECT_EQ(StraightKindOfType(tiGeometric), strRay);
    EXPECT_EQ(StraightKindOfType(tiCircle), strLine);
}

// The call receives just the number of parents and reserves empty cells for them, two parents to a
// cell, rounded up: 5 parents take 3 cells. The object enters the drawing at once but stays
// undefined, whereas the direct constructors set defined to 1.
TEST_F(ObjectConstructors, constructed_object_has_empty_parent_cells_and_waits_undefined)
{
    struct Case {
        ObjectKind kind;
        int parents;
        int cells;
    };
    for (Case c : {Case{okPoint, 1, 1}, Case{okStraight, 2, 1}, Case{okCircle, 3, 2}, Case{okPoint, 5, 3}}) {
        GeoObject* o = NewConstructedObject(c.kind, ckMidpoint, tiPoint, c.parents);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->kind, c.kind);
        EXPECT_EQ(o->defined, 0);
        EXPECT_EQ(dravel.objects, o);
        int cells = 0;
        for (LinkHandle h = o->parentChain; h; h = LinkCellAt(h)->next) {
            ++cells;
            EXPECT_EQ(LinkCellAt(h)->first, nullptr);
            EXPECT_EQ(LinkCellAt(h)->second, nullptr);
        }
        EXPECT_EQ(cells, c.cells);
    }
    LinkHandle before = FreeLinkCellCount();
    // This kind is refused, and the two cells that 4 parents would need are not lost.
    EXPECT_EQ(NewConstructedObject(okTable, ckTable, tiTable, 4), nullptr);
    EXPECT_EQ(FreeLinkCellCount(), before);
}

TEST_F(ObjectConstructors, constructed_object_gives_back_its_cells_when_the_record_cannot_be_had)
{
    LinkHandle before = FreeLinkCellCount();
    GeoObject* head = dravel.objects;
    // The cells come from the table's free list; the record is the first heap allocation.
    FailNextAllocations(1);
    // Two cells for 4 parents are taken first, so when the record fails both must go back and the
    // list head stays put.
    EXPECT_EQ(NewConstructedObject(okPoint, ckIntersectLines, tiPoint, 4), nullptr);
    FailNextAllocations(0);
    EXPECT_EQ(FreeLinkCellCount(), before);
    EXPECT_EQ(dravel.objects, head);
}

TEST_F(ObjectConstructors, constructed_object_without_cells_makes_nothing_and_raises_the_flag)
{
    // Leaves one cell where 4 parents need two: the first is taken, the second needs the table to
    // grow, which the failing allocator prevents. The one taken must come back.
    while (FreeLinkCellCount() > 1)
        AllocLinkCell();
    GeoObject* head = dravel.objects;
    FailNextAllocations(1000);
    EXPECT_EQ(NewConstructedObject(okPoint, ckIntersectLines, tiPoint, 4), nullptr);
    FailNextAllocations(0);
    EXPECT_EQ(MemoryExhausted, 1);
    EXPECT_EQ(FreeLinkCellCount(), 1u);
    EXPECT_EQ(dravel.objects, head);
    EXPECT_EQ(measured, 0);
}

TEST_F(ObjectConstructors, click_makes_a_selected_free_point_with_an_undo_record)
{
    std::vector<std::string> calls;
    GetRenderHooks().hiliteSelection = [&] { calls.push_back("marks"); };
    GetRenderHooks().drawObject = [&](GeoObject*) { calls.push_back("draw"); };
    GetUndoHooks().undoRecording = [] { return true; };
    GetUndoHooks().pushObjectUndo = [&](GeoObject*, uint8_t action) {
        calls.push_back("undo " + std::to_string(action));
    };
    PointObject* p = NewPointAt(POINT{100, 50});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->position.x, 100.0f);
    EXPECT_EQ(p->typeId, tiPoint);
    EXPECT_EQ(p->construction, ckFree);
    EXPECT_EQ(dravel.objects, p);
    EXPECT_EQ(dravel.selection, p);
    // Order matters: the selection marks are drawn once before and once after the point itself,
    // and the undo record comes last.
    EXPECT_EQ((std::vector<std::string>{"marks", "draw", "marks", "undo 1"}), calls);
}

TEST_F(ObjectConstructors, constructors_return_nothing_without_memory)
{
    FailNextAllocations(1);
    EXPECT_EQ(NewPoint(RealPoint{}, tiPoint, ckFree), nullptr);
    FailNextAllocations(1);
    EXPECT_EQ(NewInterior(ckPolygonInterior, 4), nullptr);
    FailNextAllocations(0);
    EXPECT_EQ(measured, 0);
    EXPECT_EQ(dravel.objects, nullptr);
}

TEST_F(ObjectConstructors, object_list_is_newest_first_with_an_explicit_head_mark)
{
    PointObject* a = Point(1, 1);
    PointObject* b = Point(2, 2);
    EXPECT_EQ(dravel.objects, b);
    // The head's prev is a marker value, not null, so code walking backwards must compare with
    // ListHeadMark.
    EXPECT_EQ(b->prev, ListHeadMark);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->prev, b);
    EXPECT_EQ(a->next, nullptr);
}

TEST_F(ObjectConstructors, records_copy_whole_by_their_size)
{
    PointObject* p = NewPoint(RealPoint{3, 4}, tiPoint, ckFree);
    std::strcpy(p->label.text, "Q");
    GeoObject* copy = CopyObjectRecord(p);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->recordSize, 181);
    EXPECT_EQ(copy->blockSize, p->blockSize);
    // Position lies in the point's own payload, beyond the shared head, so this shows that more
    // than the head was copied.
    EXPECT_EQ(AsPoint(copy)->position.y, 4.0f);
    EXPECT_STREQ(copy->label.text, "Q");
    FreeObjectRecord(copy);
    DisposeObject(p, false);
}

TEST(ConstructionKinds, sixty_eight_codes_with_their_names)
{
    EXPECT_STREQ(ConstructionKindName(ckFree), "ckFree");
    EXPECT_STREQ(ConstructionKindName(ckTranslateMeasuredBoth), "ckTranslateMeasuredBoth");
    // Literal codes pin the numbering: inserting or removing an entry before them would shift the
    // names and fail here.
    EXPECT_STREQ(ConstructionKindName(46), "ckTranslateMeasuredBoth");
    EXPECT_STREQ(ConstructionKindName(48), "ckTranslateMeasuredDxDy");
    EXPECT_STREQ(ConstructionKindName(ckPlotFixedPolarPoint), "ckPlotFixedPolarPoint");
    EXPECT_EQ(ckPlotFixedPolarPoint, 67);
    // Valid codes run from 0 to 67, so 68 is the first one past the end; both sides of the range
    // give null.
    EXPECT_EQ(ConstructionKindName(68), nullptr);
    EXPECT_EQ(ConstructionKindName(-1), nullptr);
    for (int k = 0; k < kConstructionKindCount; ++k)
        EXPECT_EQ(std::string(ConstructionKindName(k)).rfind("ck", 0), 0u) << k;
}

} // namespace
} // namespace vistrel
