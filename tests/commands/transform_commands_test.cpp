// The Transform commands' images: each image kind of a fixture figure
// against the mapping worked out here from the marks and the parameters, the
// reuse of identical images, the fixed elements that are their own images,
// the confirmation of undefined parameters and the undo record of a command.
#include "commands/transform_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "commands/marks.h"
#include "geometry/find_construction.h"
#include "commands/measurements.h"
#include "geometry/points_on_paths.h"
#include "geometry/recompute.h"
#include "geometry/transform_geometry.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/undo_records.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

constexpr double kPi = std::numbers::pi;

// Expected positions are kept in double, while the fixture's Point helper takes floats, so the
// comparisons below allow a small tolerance.
struct Vec {
    double x, y;
};

// Holds one figure that is the current dravel for the whole test. The transform commands take
// their input from several places: the chain of sources, the slots in dravel.marks, and globals
// such as TransformAngle and DuplicateParameter. SetUp does not reset those parameter globals, so
// a test whose result depends on one must set it before building.
class TransformCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallPathHooks();
        InstallCommandsServices();
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        dravel.units.distanceUnit = duPixels;
        dravel.units.angleUnit = 0;   // degrees
        dravel.visibleRect = RECT{0, 0, 640, 480};
        dravel.lineClipRect = RECT{-2000, -2000, 2000, 2000};
        // The tests compare undo depths and inspect the newest record, so recording has to be on
        // before a command runs.
        UndoRecording = 1;
        NewObjectsHidden = 0;
        ConstructingIntersection = 0;
        GetCommandRecordingHooks().recordTransformStep = nullptr;
    }
    void TearDown() override
    {
        // ClearUndoList is given no dravel, so it is called while this one is still the current
        // one; deselecting the dravel comes last.
        ClearUndoList();
        ClearDravel(dravel);
        SelectCurrentDravel(nullptr);
        // One test leaves this flag at 1. Resetting it here keeps a later test from losing its
        // questions.
        ConstructingIntersection = 0;
    }
    // Makes a free point and adds it to the current dravel. The defined flag is set by hand
    // because nothing recomputes the point before it is used as a source or mark.
    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        AddObject(p);
        return p;
    }
    // Builds a straight object through the real construct command, then clears the selection so
    // that selection checks see only what the transform did. The swapped result is dropped, so a
    // caller must not rely on which end became position and which position2.
    GeoObject* Join(GeoObject* a, GeoObject* b, uint8_t kind)
    {
        GeoObject* s = nullptr;
        bool swapped = false;
        EXPECT_TRUE(ConstructStraightObject(a, b, kind, nullptr, s, swapped));
        DeselectAll();
        return s;
    }
    // Makes a measurement whose value is given directly instead of being measured from a figure.
    // Both valueDefined and defined are set; a test that needs an undefined measurement clears one
    // of them afterwards. Angles are in degrees, following the unit chosen in SetUp.
    GeoObject* Measure(uint8_t measureKind, double value)
    {
        Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
        EXPECT_NE(m, nullptr);
        m->measureKind = measureKind;
        m->value = value;
        m->valueDefined = 1;
        m->defined = 1;
        AddObject(m);
        return m;
    }
    // Links the sources through scratchNext in the order given and returns the head, or null for
    // an empty list. Old links are cut first, so objects can be chained again for a later call. An
    // object must appear only once: listing it twice in a row would make it point to itself and
    // the chain would never end.
    static GeoObject* Chain(std::initializer_list<GeoObject*> objects)
    {
        GeoObject* head = nullptr;
        GeoObject* tail = nullptr;
        for (GeoObject* o : objects) {
            o->scratchNext = nullptr;
            (tail ? tail->scratchNext : head) = o;
            tail = o;
        }
        return head;
    }
    // Counts the whole object list. Tests compare it before and after a command, since the helpers
    // add their own points and lines to the same list.
    int ObjectCount() const
    {
        int n = 0;
        for (GeoObject* o = dravel.objects; o; o = o->next)
            ++n;
        return n;
    }
    // Counts records from the newest, dravel.undoList, back through older. A difference of one
    // means the command left a single undo step.
    int UndoDepth() const
    {
        int n = 0;
        for (UndoRecord* r = dravel.undoList; r; r = r->older)
            ++n;
        return n;
    }
    static Vec At(const GeoObject* p) { return {AsPoint(p)->position.x, AsPoint(p)->position.y}; }

    Dravel dravel;
    test::RecordingMessageBox messages{idYes};
};

// Screen coordinates have y downward; angles turn counter-clockwise as seen.
Vec Rotated(Vec p, Vec c, double a)
{
    // With p = (100, 200), c = (150, 150) and a quarter turn, dx = -50 and dy = 50, giving (200,
    // 200): the lower left point moves to the lower right, which is counter-clockwise on screen.
    // The signs of the sine terms depend on y pointing down.
    const double dx = p.x - c.x, dy = p.y - c.y;
    return {c.x + dx * std::cos(a) + dy * std::sin(a), c.y - dx * std::sin(a) + dy * std::cos(a)};
}
// No sign change is needed for the downward y, because both offsets are scaled alike: (100, 200)
// about (150, 150) at ratio 2 gives (50, 250).
Vec Dilated(Vec p, Vec c, double r) { return {c.x + r * (p.x - c.x), c.y + r * (p.y - c.y)}; }
// A vector given with dy upward.
Vec Moved(Vec p, double dx, double dyUp) { return {p.x + dx, p.y - dyUp}; }
// The sine part goes through Moved, so a positive angle leads up the screen: from (100, 200), a
// quarter turn and distance 20 give (100, 180).
Vec Polar(Vec p, double a, double d) { return Moved(p, d * std::cos(a), d * std::sin(a)); }

// Runs every case on the same source point in one growing figure. Each case sets its marks and
// parameters, builds one image, and compares its position, parents, selection and undo record.
// Cases must differ in kind or parameters, since an identical image would be reused and the object
// count would not rise.
TEST_F(TransformCommands, each_image_kind_maps_the_point_as_its_marks_and_parameters_say)
{
    PointObject* s = Point(100, 200);
    PointObject* c = Point(150, 150);
    GeoObject* mirror = Join(Point(0, 0), Point(300, 300), strLine);                    // y = x
    // The marked vector is (30, 40) in screen coordinates, so its image lies 40 lower, not higher.
    // That is why the case adds to S.y directly instead of using Moved.
    PointObject* v1 = Point(10, 10);
    PointObject* v2 = Point(40, 50);
    // The middle point is the vertex: the first ray runs right from (100, 100) and the last runs
    // up.
    PointObject* a1 = Point(200, 100);
    PointObject* a2 = Point(100, 100);
    PointObject* a3 = Point(100, 0);                                                    // a right angle turning up
    // Both lengths are taken from the first point: 25 to the third over 10 to the second.
    PointObject* r1 = Point(0, 300);
    PointObject* r2 = Point(10, 300);
    PointObject* r3 = Point(25, 300);                                                   // ratio 2.5
    GeoObject* seg1 = Join(Point(0, 400), Point(20, 400), strSegment);
    GeoObject* seg2 = Join(Point(0, 420), Point(50, 420), strSegment);                 // 50 / 20
    GeoObject* angle = Measure(mkAngle, 30);
    GeoObject* distance = Measure(mkDistance, 40);
    GeoObject* distance2 = Measure(mkLength, 25);
    GeoObject* ratio = Measure(mkPointRatio, 1.5);
    const Vec S = At(s), C = At(c);

    // Empties every slot first, so a mark left by the previous case cannot take part in the next.
    // The centre and mirror are then put back for all cases, and the listed slots are filled last.
    auto marks = [&](std::initializer_list<std::pair<MarkSlot, GeoObject*>> slots) {
        dravel.marks.fill(nullptr);
        dravel.marks[msCentre] = c;
        dravel.marks[msMirror] = mirror;
        for (auto [slot, o] : slots)
            dravel.marks[slot] = o;
    };
    // The set function runs just before the build, because the marks and globals are shared by all
    // cases. The parents count includes the source itself: a rotation by a marked angle has the
    // source, the centre and three angle points, so 5.
    struct Case {
        const char* name;
        uint8_t type, kind;
        std::function<void()> set;
        Vec expected;
        int parents;
    };
    const double d30 = kPi / 6;
    // DuplicateParameter changes meaning with the kind: the horizontal offset of a fixed
    // translation, the distance beside a measured or marked angle, an angle in radians beside a
    // measured distance, and the remaining offset beside a measured dx or dy. The fixed polar case
    // receives ready offsets, so -9 and 4 take (100, 200) to (91, 196).
    const std::vector<Case> cases = {
        {"reflect", ttReflect, ckReflect, [&] { marks({}); }, {S.y, S.x}, 2},
        {"dilate fixed", ttDilate, ckDilateFixed, [&] { marks({}); DragDilationRatio = 2; }, Dilated(S, C, 2), 2},
        {"translate fixed", ttTranslate, ckTranslateFixed,
         [&] { marks({}); DuplicateParameter = 30; DuplicateParameter2 = 12; }, Moved(S, 30, 12), 1},
        {"rotate fixed", ttRotate, ckRotateFixed, [&] { marks({}); TransformAngle = static_cast<float>(kPi / 3); },
         Rotated(S, C, kPi / 3), 2},
        {"by vector", ttTranslate, ckTranslateByVector, [&] { marks({{msVector1, v1}, {msVector2, v2}}); },
         {S.x + 30, S.y + 40}, 3},
        {"rotate by marked angle", ttRotate, ckRotateByMarkedAngle,
         [&] { marks({{msAngle1, a1}, {msAngle2, a2}, {msAngle3, a3}}); }, Rotated(S, C, kPi / 2), 5},
        {"dilate by point ratio", ttDilate, ckDilateByPointRatio,
         [&] { marks({{msRatio1, r1}, {msRatio2, r2}, {msRatio3, r3}}); }, Dilated(S, C, 2.5), 5},
        {"dilate by segment ratio", ttDilate, ckDilateBySegmentRatio,
         [&] { marks({{msRatio1, seg1}, {msRatio2, seg2}}); }, Dilated(S, C, 2.5), 4},
        {"rotate by measure", ttRotate, ckRotateByMeasure, [&] { marks({{msAngle1, angle}}); }, Rotated(S, C, d30), 3},
        {"dilate by measure", ttDilate, ckDilateByMeasure, [&] { marks({{msRatio1, ratio}}); }, Dilated(S, C, 1.5), 3},
        {"measured angle, fixed distance", ttTranslate, ckTranslateMeasuredAngle,
         [&] { marks({{msAngle1, angle}}); DuplicateParameter = 20; }, Polar(S, d30, 20), 2},
        {"marked angle, fixed distance", ttTranslate, ckTranslateMarkedAngle,
         [&] { marks({{msAngle1, a1}, {msAngle2, a2}, {msAngle3, a3}}); DuplicateParameter = 20; },
         Polar(S, kPi / 2, 20), 4},
        {"measured angle and distance", ttTranslate, ckTranslateMeasuredPolar,
         [&] { marks({{msAngle1, angle}, {msDistance, distance}}); }, Polar(S, d30, 40), 3},
        {"marked angle, measured distance", ttTranslate, ckTranslateMarkedAngleMeasuredDistance,
         [&] { marks({{msAngle1, a1}, {msAngle2, a2}, {msAngle3, a3}, {msDistance, distance}}); },
         Polar(S, kPi / 2, 40), 5},
        {"fixed angle, measured distance", ttTranslate, ckTranslateMeasuredDistance,
         [&] { marks({{msDistance, distance}}); DuplicateParameter = static_cast<float>(kPi / 3); },
         Polar(S, kPi / 3, 40), 2},
        {"measured dx", ttTranslate, ckTranslateMeasuredDx,
         [&] { marks({{msDistance, distance}}); DuplicateParameter = 7; }, Moved(S, 40, 7), 2},
        {"measured dy", ttTranslate, ckTranslateMeasuredDy,
         [&] { marks({{msDistance, distance}}); DuplicateParameter = 7; }, Moved(S, 7, 40), 2},
        {"measured both ways", ttTranslate, ckTranslateMeasuredBoth, [&] { marks({{msDistance, distance}}); },
         Moved(S, 40, 40), 2},
        {"fixed polar", ttTranslate, ckTranslateFixedPolar,
         [&] { marks({}); DuplicateParameter = -9; DuplicateParameter2 = 4; }, Moved(S, -9, 4), 1},
        {"two measured offsets", ttTranslate, ckTranslateMeasuredDxDy,
         [&] { marks({{msVector1, distance}, {msVector2, distance2}}); }, Moved(S, 40, 25), 3},
        {"measured direction and distance in the vector slots", ttTranslate, kTranslateMeasuredVectorPolar,
         [&] { marks({{msVector1, angle}, {msVector2, distance2}}); }, Polar(S, d30, 25), 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.set();
        const int objects = ObjectCount(), undo = UndoDepth();
        GeoObject* images = nullptr;
        ASSERT_TRUE(BuildTransformedImages(Chain({s}), k.type, k.kind, images));
        ASSERT_NE(images, nullptr);
        EXPECT_EQ(images->scratchNext, nullptr);
        EXPECT_EQ(ObjectCount(), objects + 1);
        EXPECT_EQ(images->kind, okPoint);
        // The kind that reads angle and distance from the vector slots is only a way of giving the
        // input. Its image is stored as ckTranslateMeasuredPolar, the same construction as when
        // the marks come from the angle and distance slots.
        EXPECT_EQ(images->construction, k.kind == kTranslateMeasuredVectorPolar ? ckTranslateMeasuredPolar : k.kind);
        EXPECT_EQ(GetNthParent(images, 1), s);
        EXPECT_EQ(ParentCount(images), k.parents);
        ASSERT_TRUE(images->defined);
        // Some parameters pass through float, such as the angles cast from kPi, so exact equality
        // cannot be expected.
        EXPECT_NEAR(At(images).x, k.expected.x, 1e-3);
        EXPECT_NEAR(At(images).y, k.expected.y, 1e-3);
        EXPECT_TRUE(IsSelected(images));
        // One plain record: its action tells the kind of transformation.
        ASSERT_EQ(UndoDepth(), undo + 1);
        // Indexed by the transformation type, so the order must follow the values of ttTranslate,
        // ttRotate, ttDilate and ttReflect.
        const uint8_t actions[4] = {uaConstructTranslated, uaConstructRotated, uaConstructDilated, uaDrawReflected};
        EXPECT_EQ(dravel.undoList->action, actions[k.type]);
        EXPECT_EQ(dravel.undoList->commonType, tiPoint);
        DeselectAll();
    }
}

TEST_F(TransformCommands, other_kinds_keep_their_shape_and_texts_get_no_image)
{
    PointObject* c = Point(100, 100);
    GeoObject* seg = Join(Point(120, 100), Point(160, 100), strSegment);
    GeoObject* circle = nullptr;
    uint8_t outcome = 0;
    ASSERT_TRUE(ConstructCircleByPoint(Point(100, 200), Point(130, 200), &outcome, circle));
    DeselectAll();
    GeoObject* text = Measure(mkDistance, 3);
    dravel.marks[msCentre] = c;
    TransformAngle = static_cast<float>(kPi / 2);
    GeoObject* images = nullptr;
    // The text stands between the two figures, so the command has to pass over it and still link
    // the images on either side. Its lack of an image does not make the call fail.
    ASSERT_TRUE(BuildTransformedImages(Chain({seg, text, circle}), ttRotate, ckRotateFixed, images));
    // From the last source's image to the first's; the text has none.
    ASSERT_NE(images, nullptr);
    GeoObject* circleImage = images;
    GeoObject* segImage = images->scratchNext;
    ASSERT_NE(segImage, nullptr);
    EXPECT_EQ(segImage->scratchNext, nullptr);
    EXPECT_EQ(circleImage->kind, okCircle);
    EXPECT_EQ(segImage->kind, okStraight);
    EXPECT_EQ(AsStraight(segImage)->straightKind, strSegment);
    EXPECT_EQ(segImage->typeId, tiSegment);
    EXPECT_NEAR(AsCircle(circleImage)->radius, 30, 1e-3);
    EXPECT_NEAR(AsCircle(circleImage)->position.x, 200, 1e-3);   // (100, 200) turned up about (100, 100)
    EXPECT_NEAR(AsCircle(circleImage)->position.y, 100, 1e-3);
    const StraightObject* st = AsStraight(segImage);
    // The quarter turn about (100, 100) takes (120, 100) to (100, 80) and (160, 100) to (100, 40).
    // Minimum and maximum are compared because the order of the ends is not fixed here.
    EXPECT_NEAR(std::min(st->position.y, st->position2.y), 40, 1e-3);
    EXPECT_NEAR(std::max(st->position.y, st->position2.y), 80, 1e-3);
    EXPECT_NEAR(st->position.x, 100, 1e-3);
    // The newest selected is the image of the first source, as the sources were.
    EXPECT_EQ(dravel.selection, segImage);
    // A segment and a circle share no narrower type, so the record falls back to tiGeometric; a
    // single point image is recorded as tiPoint.
    EXPECT_EQ(dravel.undoList->commonType, tiGeometric);
    EXPECT_EQ(dravel.undoList->plural, 1);
}

TEST_F(TransformCommands, a_repeated_translation_reuses_its_images_and_remakes_only_what_went)
{
    PointObject* a = Point(10, 10);
    PointObject* b = Point(50, 10);
    DuplicateParameter = 5;
    DuplicateParameter2 = 6;
    GeoObject* first = nullptr;
    ASSERT_TRUE(BuildTransformedImages(Chain({a, b}), ttTranslate, ckTranslateFixed, first));
    // Taken after the first build, so the repeated call must leave both numbers unchanged.
    const int objects = ObjectCount(), undo = UndoDepth();
    DeselectAll();
    GeoObject* again = nullptr;
    ASSERT_TRUE(BuildTransformedImages(Chain({a, b}), ttTranslate, ckTranslateFixed, again));
    EXPECT_EQ(again, first);
    EXPECT_EQ(ObjectCount(), objects);
    EXPECT_EQ(UndoDepth(), undo);   // nothing made, nothing to undo

    // Another offset is another image.
    DuplicateParameter2 = 7;
    GeoObject* other = nullptr;
    ASSERT_TRUE(BuildTransformedImages(Chain({a}), ttTranslate, ckTranslateFixed, other));
    EXPECT_NE(other, first);
    EXPECT_EQ(ObjectCount(), objects + 1);

    // A hidden image comes back; a visible one is found: the record keeps both outcomes.
    DuplicateParameter2 = 6;
    // The returned chain runs from the last source back, so its head belongs to b and the next
    // link to a.
    GeoObject* imageOfB = first;
    GeoObject* imageOfA = first->scratchNext;
    ASSERT_EQ(GetNthParent(imageOfA, 1), a);
    // Hidden directly, without a command, so no undo record comes from this step.
    imageOfA->hidden = 1;
    GeoObject* third = nullptr;
    ASSERT_TRUE(BuildTransformedImages(Chain({a, b}), ttTranslate, ckTranslateFixed, third));
    EXPECT_FALSE(imageOfA->hidden);
    // One image was shown again and the other merely found, so a plain record would not do: each
    // object carries its own outcome tag. The entries follow the order of the sources, a then b,
    // opposite to the returned chain.
    ASSERT_EQ(dravel.undoList->action, uaConstructTranslatedSet);
    ASSERT_EQ(dravel.undoList->count, 2);
    EXPECT_EQ(dravel.undoList->tagged()[0].object, imageOfA);
    EXPECT_EQ(dravel.undoList->tagged()[0].tag, coReshown);
    EXPECT_EQ(dravel.undoList->tagged()[1].object, imageOfB);
    EXPECT_EQ(dravel.undoList->tagged()[1].tag, coFound);
}

TEST_F(TransformCommands, fixed_elements_are_their_own_images)
{
    PointObject* c = Point(100, 100);
    PointObject* p = Point(140, 100);
    dravel.marks[msCentre] = c;
    // A half turn leaves only the centre in place, so of the two sources just p needs a new
    // object, at (60, 100).
    TransformAngle = static_cast<float>(kPi);
    const int objects = ObjectCount();
    GeoObject* images = nullptr;
    ASSERT_TRUE(BuildTransformedImages(Chain({c, p}), ttRotate, ckRotateFixed, images));
    EXPECT_EQ(ObjectCount(), objects + 1);   // no second centre
    EXPECT_EQ(GetNthParent(images, 1), p);
    // The centre itself stands in the result chain where its image would be, so the chain still
    // has one entry per source.
    EXPECT_EQ(images->scratchNext, c);

    // Under a translation by the marked vector A->B, the image of A is B, shown again.
    PointObject* a = Point(0, 0);
    PointObject* b = Point(20, 0);
    // Hiding b first shows that reusing an existing object also makes it visible, and that this
    // alone is recorded, as uaShow.
    b->hidden = 1;
    dravel.marks[msVector1] = a;
    dravel.marks[msVector2] = b;
    GeoObject* byVector = nullptr;
    ASSERT_TRUE(BuildTransformedImages(Chain({a}), ttTranslate, ckTranslateByVector, byVector));
    EXPECT_EQ(byVector, b);
    EXPECT_FALSE(b->hidden);
    EXPECT_EQ(dravel.undoList->action, uaShow);

    // The mirror under its reflection.
    GeoObject* mirror = Join(Point(0, 50), Point(10, 60), strLine);
    dravel.marks[msMirror] = mirror;
    GeoObject* reflected = nullptr;
    ASSERT_TRUE(BuildTransformedImages(Chain({mirror}), ttReflect, ckReflect, reflected));
    EXPECT_EQ(reflected, mirror);
}

// With all three ratio points in one place, the ratio would be zero over zero. Refusing the
// question must leave the figure untouched; accepting it makes an image that stays undefined until
// the points move apart.
TEST_F(TransformCommands, an_undefined_ratio_is_asked_about_and_its_images_come_later)
{
    PointObject* c = Point(100, 100);
    PointObject* p = Point(150, 120);
    PointObject* r1 = Point(10, 10);
    PointObject* r2 = Point(10, 10);
    PointObject* r3 = Point(10, 10);
    dravel.marks[msCentre] = c;
    dravel.marks[msRatio1] = r1;
    dravel.marks[msRatio2] = r2;
    dravel.marks[msRatio3] = r3;

    messages.Answer(idNo);
    const int objects = ObjectCount();
    // Starts as a non-null value that is never dereferenced, so the null check below proves that
    // the command itself clears the result on refusal.
    GeoObject* images = reinterpret_cast<GeoObject*>(&messages);
    EXPECT_FALSE(BuildTransformedImages(Chain({p}), ttDilate, ckDilateByPointRatio, images));
    EXPECT_EQ(images, nullptr);
    EXPECT_EQ(ObjectCount(), objects);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(messages.last().TextUtf8().find("因 为 这 三 点 不 明 确"), std::string::npos);
    EXPECT_EQ(dravel.selection, p);   // the givens are selected again

    messages.Answer(idYes);
    ASSERT_TRUE(BuildTransformedImages(Chain({p}), ttDilate, ckDilateByPointRatio, images));
    ASSERT_NE(images, nullptr);
    EXPECT_FALSE(images->defined);
    // The points part: the image is defined at ratio 3.
    AsPoint(r2)->position = RealPoint{20, 10};
    AsPoint(r3)->position = RealPoint{40, 10};
    // The positions were written directly into the points, so the image has to be recomputed
    // explicitly.
    RecomputeObject(*images);
    ASSERT_TRUE(images->defined);
    EXPECT_NEAR(At(images).x, 100 + 3 * 50, 1e-3);
    EXPECT_NEAR(At(images).y, 100 + 3 * 20, 1e-3);

    // While an intersection-like construction runs, nothing is asked.
    messages.Clear();
    // Moving r2 back onto r1 is enough to make the ratio undefined again, as its length is the
    // divisor.
    AsPoint(r2)->position = RealPoint{10, 10};
    ConstructingIntersection = 1;
    GeoObject* quiet = nullptr;
    // A fresh source is used so that the image made earlier for p cannot be reused. The call
    // succeeds without a question, and the new image is left unselected.
    EXPECT_TRUE(BuildTransformedImages(Chain({Point(1, 1)}), ttDilate, ckDilateByPointRatio, quiet));
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_FALSE(IsSelected(quiet));
}

// Each case marks one unusable measurement, refuses the question, and checks that the command
// gives up after asking exactly once with the text for that situation.
TEST_F(TransformCommands, undefined_measurements_give_their_questions)
{
    PointObject* p = Point(1, 2);
    PointObject* c = Point(3, 4);
    GeoObject* undefinedAngle = Measure(mkAngle, 0);
    // Here only the value is undefined while the object stays defined; the ratio and distance
    // below are undefined as objects. Either state has to lead to a question.
    AsMeasurement(undefinedAngle)->valueDefined = 0;
    GeoObject* undefinedRatio = Measure(mkPointRatio, 0);
    undefinedRatio->defined = 0;
    // This one is defined, with value zero, and has its own question: a dilation by zero would
    // bring every point onto the centre.
    GeoObject* zeroRatio = Measure(mkPointRatio, 0);
    GeoObject* undefinedDistance = Measure(mkDistance, 0);
    undefinedDistance->defined = 0;
    // A usable distance for the first vector slot, so that the question can only come from the
    // second.
    GeoObject* distance = Measure(mkDistance, 5);
    struct Case {
        uint8_t type, kind;
        std::vector<std::pair<MarkSlot, GeoObject*>> marks;
        const char* text;
    };
    const std::vector<Case> cases = {
        {ttRotate, ckRotateByMeasure, {{msAngle1, undefinedAngle}}, "标 记 的 角 的 度 量 值 未 定 义。如"},
        {ttDilate, ckDilateByMeasure, {{msRatio1, undefinedRatio}}, "标 记 的 比 未 定 义。"},
        {ttDilate, ckDilateByMeasure, {{msRatio1, zeroRatio}}, "标 记 的 比 为 零。"},
        {ttTranslate, ckTranslateMeasuredAngle, {{msAngle1, undefinedAngle}}, "该 平 移 变 换"},
        {ttTranslate, ckTranslateMeasuredDx, {{msDistance, undefinedDistance}}, "标 记 的 距 离 的 度 量 值"},
        {ttTranslate, ckTranslateMeasuredDxDy, {{msVector1, distance}, {msVector2, undefinedDistance}},
         "标 记 的 向 量 部 分 未 定 义"},
    };
    // Set once for all cases; the loop relies on this answer staying in force when Clear empties
    // the list of shown messages.
    messages.Answer(idNo);
    for (const Case& k : cases) {
        dravel.marks.fill(nullptr);
        dravel.marks[msCentre] = c;
        for (auto [slot, o] : k.marks)
            dravel.marks[slot] = o;
        // Cleared for each case so that the count of one below covers this call alone.
        messages.Clear();
        GeoObject* images = nullptr;
        EXPECT_FALSE(BuildTransformedImages(Chain({p}), k.type, k.kind, images)) << k.text;
        ASSERT_EQ(messages.shown().size(), 1u) << k.text;
        EXPECT_NE(messages.last().TextUtf8().find(k.text), std::string::npos) << k.text;
    }
}

} // namespace
} // namespace vistrel
