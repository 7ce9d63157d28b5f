// Marking a centre or a mirror: the slot and the marked flags, and the
// feedback drawn by inversion that leaves the picture as it was.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "commands/marks.h"
#include "model/dravel.h"
#include "commands/measurements.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"
#include "render/markup/text_device.h"

namespace vistrel {
namespace {

// The marking code draws into a real bitmap here, and each call of the showNow hook stores a copy
// of it, so a test can count the steps of a flash and look into the middle of one. The objects are
// made by hand with their screen positions filled in, as nothing recomputes them.
class Marks : public ::testing::Test {
protected:
    void SetUp() override
    {
        image_ = Bitmap::Create(200, 150, false, kWhite);
        dc_ = std::make_unique<RasterDeviceContext>(image_, std::make_shared<FixedTextMetrics>(), false);
        CurrentDC = dc_.get();
        InitDravel(dravel, 1);
        // The helpers below call AddObject without naming a dravel, so one must be selected before
        // the first object is made.
        SelectCurrentDravel(&dravel);
        // The hook captures the fixture, so it must not outlive the test; TearDown replaces it.
        GetMarkHooks().showNow = [this] { snapshots.push_back(Picture()); };
    }
    void TearDown() override
    {
        GetMarkHooks() = MarkHooks{};
        // These are globals that the marking calls read or set; left as they are, one test's mode
        // would choose the branch taken in the next.
        VectorMarkMode = MarkRatioOfPoints = 0;
        TranslateForm = TranslateUseMarkedAngle = TranslateUseMarkedFirst = TranslateUseMarkedSecond = 0;
        RotationKind = DilationKind = 0;
        ClearDravel(dravel);
        SelectCurrentDravel(nullptr);
        // CurrentDC is a bare pointer to the context owned by dc_, which goes away with the
        // fixture.
        CurrentDC = nullptr;
    }
    GeoObject* Point(int16_t x, int16_t y)
    {
        PointObject* p = NewPoint(RealPoint{float(x), float(y)}, tiPoint, ckFree);
        p->defined = 1;
        p->screenPos = POINT{x, y};
        p->bounds = RECT{int16_t(x - 3), int16_t(y - 3), int16_t(x + 4), int16_t(y + 4)};
        // A null link makes the point a complete chain of one, so it can be handed to MarkCentre
        // directly.
        p->scratchNext = nullptr;
        AddObject(p);
        return p;
    }
    // No value is set: the marking tests tell measurements apart by measureKind alone.
    GeoObject* Measure(uint8_t kind, int16_t x, int16_t y)
    {
        Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
        m->measureKind = kind;
        m->defined = 1;
        m->bounds = RECT{x, y, int16_t(x + 40), int16_t(y + 12)};
        AddObject(m);
        return m;
    }
    GeoObject* Segment(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
    {
        StraightObject* s = NewStraight(RealPoint{float(x1), float(y1)}, RealPoint{float(x2), float(y2)}, strSegment,
                                        tiSegment, ckFree);
        s->defined = 1;
        s->screenPos = POINT{x1, y1};
        s->screenPos2 = POINT{x2, y2};
        AddObject(s);
        return s;
    }
    // Links the objects in the order listed and returns the first, the form in which the marking
    // calls take a selection. Chain({second, first}) gives second, then first, then null; an empty
    // list gives null.
    static GeoObject* Chain(std::initializer_list<GeoObject*> objects)
    {
        GeoObject* head = nullptr;
        GeoObject* tail = nullptr;
        for (GeoObject* o : objects) {
            // Objects are used again in later chains, so the old link is cleared; otherwise the
            // last object could still lead into an earlier chain.
            o->scratchNext = nullptr;
            (tail ? tail->scratchNext : head) = o;
            tail = o;
        }
        return head;
    }
    // Copies the pixels row by row, so pixel (x, y) is at y * 200 + x. The top byte is masked off
    // and only the colour is compared.
    std::vector<uint32_t> Picture() const
    {
        std::vector<uint32_t> px;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                px.push_back(image_.PixelAt(x, y) & 0xFFFFFF);
        return px;
    }
    Dravel dravel;
    Bitmap image_;
    std::unique_ptr<RasterDeviceContext> dc_;
    std::vector<std::vector<uint32_t>> snapshots;
};

TEST_F(Marks, ACentreFlashesAndEndsWithThePictureAsItWas)
{
    GeoObject* p = Point(100, 75);
    // With black and white both under the rings, the inversion has to restore either colour.
    dc_->FillRect(DevRect{90, 70, 110, 80}, Brush::Solid(kBlack));   // something under the rings
    const std::vector<uint32_t> before = Picture();
    MarkCentre(p);
    EXPECT_EQ(dravel.marks[msCentre], p);
    EXPECT_TRUE(p->isMarked);
    EXPECT_EQ(Picture(), before);
    // The rings were seen growing: the screen differed while they showed.
    ASSERT_EQ(snapshots.size(), 10u);
    // Index 4 is the fifth of ten steps, in the middle of the flash.
    EXPECT_NE(snapshots[4], before);
}

// The isMarked flag is shared by all slots. Here a sits in two of them, loses the centre to b and
// keeps its flag; it is unmarked only when the angle slot is emptied too.
TEST_F(Marks, AnObjectKeepsItsMarkWhileAnotherSlotHoldsIt)
{
    GeoObject* a = Point(20, 20);
    GeoObject* b = Point(60, 20);
    MarkCentre(a);
    SetMarkSlot(msAngle1, a);
    MarkCentre(b);
    EXPECT_EQ(dravel.marks[msCentre], b);
    EXPECT_TRUE(a->isMarked);   // still the angle's first point
    SetMarkSlot(msAngle1, nullptr);
    EXPECT_FALSE(a->isMarked);
    EXPECT_TRUE(b->isMarked);
    EXPECT_EQ(SelectionChanged, 1);
}

TEST_F(Marks, TheCentreIsTheFirstPointOfTheChainAndAMirrorOffTheViewIsMarkedSilently)
{
    GeoObject* p = Point(50, 50);
    GeoObject* line = NewConstructedObject(okStraight, ckJoin, tiLine, 0);
    line->defined = 1;
    // Both anchors lie at 32767, far outside the 200 by 150 bitmap, so there is nothing to flash.
    AsStraight(line)->labelAnchor1 = POINT{0x7FFF, 0x7FFF};
    AsStraight(line)->labelAnchor2 = POINT{0x7FFF, 0x7FFF};
    line->scratchNext = p;
    p->scratchNext = nullptr;
    MarkCentre(line);   // the line is skipped for the point after it
    EXPECT_EQ(dravel.marks[msCentre], p);
    // Marking the centre has already stored its own steps; they are dropped so that an empty list
    // speaks for MarkMirror alone.
    snapshots.clear();
    const std::vector<uint32_t> before = Picture();
    MarkMirror(line);
    EXPECT_EQ(dravel.marks[msMirror], line);
    EXPECT_TRUE(snapshots.empty());
    EXPECT_EQ(Picture(), before);
}

TEST_F(Marks, a_vector_runs_from_the_earlier_selected_point_and_its_line_leaves_no_trace)
{
    GeoObject* first = Point(30, 30);
    GeoObject* second = Point(150, 100);
    const std::vector<uint32_t> before = Picture();
    VectorMarkMode = 2;
    snapshots.clear();
    MarkVector(Chain({second, first}));   // the selection chain: the last selected first
    EXPECT_EQ(dravel.marks[msVector1], first);
    EXPECT_EQ(dravel.marks[msVector2], second);
    EXPECT_EQ(TranslateForm, 3);
    EXPECT_EQ(Picture(), before);
    ASSERT_EQ(snapshots.size(), 20u);   // ten steps drawn, ten taken away
    // Index 9 is the last drawing step, when the line is at its fullest before the ten steps that
    // remove it.
    EXPECT_NE(snapshots[9], before);
}

TEST_F(Marks, measured_vectors_take_the_measurements_by_their_dimensions)
{
    GeoObject* angle = Measure(mkAngle, 10, 10);
    GeoObject* distance = Measure(mkDistance, 10, 40);
    GeoObject* ratio = Measure(mkPointRatio, 10, 70);
    VectorMarkMode = 0;
    // The ratio between the two is neither an angle nor a distance and goes into no slot.
    MarkVector(Chain({distance, ratio, angle}));
    EXPECT_EQ(dravel.marks[msVector1], angle);
    EXPECT_EQ(dravel.marks[msVector2], distance);

    // Two distances: the earlier selected one (later in the chain) is horizontal.
    GeoObject* horizontal = Measure(mkLength, 60, 10);
    GeoObject* vertical = Measure(mkRadius, 60, 40);
    VectorMarkMode = 1;
    // A length and a radius both count as distances in this mode, and the angle between them is
    // passed over.
    MarkVector(Chain({vertical, angle, horizontal}));
    EXPECT_EQ(dravel.marks[msVector1], horizontal);
    EXPECT_EQ(dravel.marks[msVector2], vertical);

    // A distance for the Translate dialog: the box of the form shown.
    TranslateForm = 2;
    // The ratio heads the chain but is skipped for the distance behind it.
    MarkDistance(Chain({ratio, distance}));
    EXPECT_EQ(dravel.marks[msDistance], distance);
    EXPECT_EQ(TranslateUseMarkedSecond, 1);
    EXPECT_EQ(TranslateUseMarkedFirst, 0);
    TranslateForm = 1;
    MarkDistance(Chain({horizontal}));
    EXPECT_EQ(TranslateUseMarkedFirst, 1);
}

TEST_F(Marks, an_angle_of_points_sweeps_from_the_first_to_the_last_and_the_picture_comes_back)
{
    struct Case {
        POINT a, v, c;
    };
    // A 8 pixels from the vertex: the radius is taken from C; both near: 15.
    const Case cases[] = {
        {{108, 75}, {100, 75}, {100, 20}},
        {{105, 75}, {100, 75}, {100, 68}},
        {{160, 75}, {100, 75}, {60, 40}},    // more than a half turn one way: swept the other way
    };
    for (const Case& k : cases) {
        GeoObject* a = Point(k.a.x, k.a.y);
        GeoObject* v = Point(k.v.x, k.v.y);
        GeoObject* c = Point(k.c.x, k.c.y);
        const std::vector<uint32_t> before = Picture();
        // The count of 26 is for one call, so the steps of the previous case must go first.
        snapshots.clear();
        MarkAngle(Chain({c, v, a}));
        EXPECT_EQ(dravel.marks[msAngle1], a);
        EXPECT_EQ(dravel.marks[msAngle2], v);
        EXPECT_EQ(dravel.marks[msAngle3], c);
        EXPECT_EQ(RotationKind, ckRotateByMarkedAngle);
        EXPECT_EQ(TranslateUseMarkedAngle, 1);
        EXPECT_EQ(Picture(), before);
        ASSERT_EQ(snapshots.size(), 26u);
        EXPECT_NE(snapshots[12], before);
    }
    // A measurement empties the two other slots.
    GeoObject* m = Measure(mkAngle, 20, 100);
    // Slots two and three still hold the vertex and last point of the final case, so finding them
    // null shows that they were emptied.
    MarkAngle(Chain({m}));
    EXPECT_EQ(dravel.marks[msAngle1], m);
    EXPECT_EQ(dravel.marks[msAngle2], nullptr);
    EXPECT_EQ(dravel.marks[msAngle3], nullptr);
    EXPECT_EQ(RotationKind, ckRotateByMeasure);
}

TEST_F(Marks, a_ratio_of_points_of_segments_or_of_a_measurement)
{
    GeoObject* p1 = Point(20, 20);
    GeoObject* p2 = Point(60, 20);
    GeoObject* p3 = Point(40, 60);
    const std::vector<uint32_t> before = Picture();
    MarkRatioOfPoints = 1;
    // With the chain running from the last selected point, the slots receive the points in the
    // order of selection.
    MarkRatio(Chain({p3, p2, p1}));
    EXPECT_EQ(dravel.marks[msRatio1], p1);
    EXPECT_EQ(dravel.marks[msRatio2], p2);
    EXPECT_EQ(dravel.marks[msRatio3], p3);
    EXPECT_EQ(DilationKind, ckDilateByPointRatio);
    EXPECT_EQ(Picture(), before);

    // Two segments: the later selected one first.
    MarkRatioOfPoints = 0;
    GeoObject* s1 = Segment(10, 100, 60, 100);
    GeoObject* s2 = Segment(20, 130, 190, 140);
    snapshots.clear();
    // Unlike the points, segments fill the slots in chain order: s1 at the head goes first. The
    // point between them is skipped, and the third slot loses p3.
    MarkRatio(Chain({s1, p1, s2}));
    EXPECT_EQ(dravel.marks[msRatio1], s1);
    EXPECT_EQ(dravel.marks[msRatio2], s2);
    EXPECT_EQ(dravel.marks[msRatio3], nullptr);
    EXPECT_EQ(DilationKind, ckDilateBySegmentRatio);
    // The reference picture is older than the segments, and still matches because adding an object
    // to the list draws nothing.
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(snapshots.size(), 18u);

    // One segment only: nothing is marked, the search stops at the chain's end.
    SetMarkSlot(msRatio1, nullptr);
    MarkRatio(Chain({s1, p1}));
    EXPECT_EQ(dravel.marks[msRatio1], nullptr);

    GeoObject* ratio = Measure(mkSegmentRatio, 80, 60);
    MarkRatio(Chain({p1, ratio}));
    EXPECT_EQ(dravel.marks[msRatio1], ratio);
    EXPECT_EQ(dravel.marks[msRatio2], nullptr);
    EXPECT_EQ(DilationKind, ckDilateByMeasure);
    EXPECT_EQ(Picture(), before);
}

} // namespace
} // namespace vistrel
