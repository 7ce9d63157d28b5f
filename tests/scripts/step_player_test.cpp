// Script files written field by field, read and replayed on givens of a
// drawing: the objects the steps make are where an independent computation
// puts them, with the recorded look; refusals build nothing.
#include "scripts/step_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "commands/measurements.h"
#include "geometry/find_construction.h"
#include "geometry/points_on_paths.h"
#include "geometry/transform_geometry.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/services_hooks.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "render/number_format.h"
#include "scripts/script_file.h"
#include "scripts/script_record.h"
#include "scripts/step_routines.h"
#include "tests/scripts/script_bytes.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using test::Bytes;

// The figure of the replay files: three given points A, B, C and, by
// record number, what the steps make from them.
enum Record : int {
    // Record numbers start at 1, so record r sits in entries()[r - 1]. The three givens come
    // first, and step n of the figure then makes record n + 3: step 4 makes the perpendicular,
    // record 7. The tests name steps by these numbers, so a new record or step in the middle
    // shifts them.
    kA = 1, kB, kC, kSegment, kMidpoint, kCircle, kPerpendicular, kFoot, kBisector, kPolygon, kDistance,
    kDouble, kCut1, kCut2, kArc, kDisc, kOnCircle, kOnSegment, kRadiusCircle, kRecordCount = kRadiusCircle
};

// The count can be smaller than the number of words. A measurement's kind word and a calculation's
// expression words are not counted: the distance has four words but count 3, for itself and its
// two parents. The step's length has to cover the rest.
struct StepWords {
    int kind;
    int count;
    std::vector<int> words;
};

// Word 0 is the record a step makes, and the others name records that are given or were made by an
// earlier step, so the order of the rows matters. The last step makes nothing; its words are the
// objects to select.
const std::vector<StepWords>& FigureSteps()
{
    static const std::vector<StepWords> steps = {
        {1, 3, {kSegment, kB, kA}},                  // segment AB, from A
        {0, 2, {kMidpoint, kSegment}},
        {9, 3, {kCircle, kC, kMidpoint}},            // centre C through the midpoint
        {6, 3, {kPerpendicular, kC, kSegment}},      // through C, perpendicular to AB
        {3, 3, {kFoot, kPerpendicular, kSegment}},
        {22, 4, {kBisector, kA, kC, kB}},            // of the angle A C B
        {20, 4, {kPolygon, kA, kB, kC}},             // in memory order: the file holds them reversed
        {24, 3, {kDistance, mkDistance, kA, kC}},
        {24, 2, {kDouble, mkCalculation, kDistance, 3, -100, -3, 2}},  // distance x 2
        {13, 3, {kCut1, kCircle, kPerpendicular}},
        {14, 3, {kCut2, kCircle, kPerpendicular}},
        {32, 4, {kArc, kA, kC, kB}},
        {23, 2, {kDisc, kCircle}},
        {12, 2, {kOnCircle, kCircle}},
        {11, 3, {kOnSegment, kSegment, 0}},
        {21, 3, {kRadiusCircle, kA, kSegment}},
        {5, 2, {kC, kA}},                            // select A, then C
    };
    return steps;
}

// The rows of FigureRecords fill these fields by position, so a field added in the middle would
// silently shift the values of the rows that go past it.
struct RecordFields {
    const char* label;
    int typeId;
    int style = 0xFF;
    int isGiven = 0;
    int thick = 0;
    int hidden = 0;
    int labelShown = 0;
    int traced = 0;
    int markB = 0;
    int fixedLabel = 0;
};

// Rows stand in the order of the Record enum: the fifth row, "Mid", describes kMidpoint = 5. There
// is one row for each record, 19 in all.
const std::vector<RecordFields>& FigureRecords()
{
    static const std::vector<RecordFields> records = {
        {"A", tiPoint, 0xFF, 1},
        {"B", tiPoint, 0xFF, 1},
        {"C", tiPoint, 0xFF, 1},
        {"s", tiSegment, 8, 0, 1},                       // blue, thick
        {"Mid", tiMidpoint, 4, 0, 0, 0, 1, 1, 0, 1},     // red, label shown and fixed, traced
        {"c", tiCircle, 0},
        {"p", tiLine, 0, 0, 0, 1},                        // hidden
        {"F", tiPoint},
        {"r", tiRay, 0, 0, 0, 0, 0, 0, 1},                // dashed
        {"P", tiPolygon, 0x0A},
        {"d", tiMeasurement},
        {"e", tiMeasurement},
        {"X", tiPoint},
        {"Y", tiPoint},
        {"a", tiArc},
        {"D", tiCircleInterior},
        {"G", tiPoint},
        {"H", tiPoint},
        {"k", tiCircle},
    };
    return records;
}

// The figure's file in the current layout, little-endian.
Bytes LittleEndianFigure()
{
    Bytes b;
    const auto& steps = FigureSteps();
    const auto& records = FigureRecords();
    // The last two words are the counts of records and steps, here 19 and 17, taken from the
    // tables so that they follow any change there.
    b.raw("QDVc").words({14, 0, 0, 0, 0, 0, 6, static_cast<int>(records.size()), static_cast<int>(steps.size())});
    b.i32(0);
    test::NoCoordinates(b);
    for (const StepWords& s : steps) {
        // Works on a copy, because the table is a shared static that both file writers read.
        std::vector<int> w = s.words;
        // Only the parents are turned round and word 0 stays the record made: {10, 1, 2, 3} is
        // written as {10, 3, 2, 1}.
        if (s.kind == 20)
            std::reverse(w.begin() + 1, w.begin() + s.count);
        // The header of 7 is the kind (1 byte), the length (4) and the count (2), followed by 2
        // bytes for each word. The segment step with three words gives 13. The length is written
        // twice, once ahead of the step and once inside it.
        const int64_t length = 7 + 2 * static_cast<int64_t>(w.size());
        b.i32(length).u8(s.kind).i32(length).i16(s.count);
        for (int x : w)
            b.i16(x);
    }
    for (const RecordFields& r : records)
        test::Object(b, {.label = r.label, .typeId = r.typeId, .style = r.style, .isGiven = r.isGiven,
                         .thick = r.thick, .hidden = r.hidden, .labelShown = r.labelShown, .traced = r.traced,
                         .markB = r.markB, .fixedLabel = r.fixedLabel});
    return b;
}

// The same figure as the big-endian platform writes it (version 13).
Bytes BigEndianFigure()
{
    // The flag turns the byte order round for the numbers written through this object. Unlike the
    // little-endian files, this layout starts directly with the version word and has no four
    // letters before it.
    Bytes b(true);
    const auto& steps = FigureSteps();
    const auto& records = FigureRecords();
    b.words({13, 0, 0, 0, 0, 0, 6, static_cast<int>(records.size()), static_cast<int>(steps.size())});
    b.i32(0);
    b.i16(cuNone).zeros(160);
    b.i32(0);
    for (const StepWords& s : steps) {
        std::vector<int> w = s.words;
        if (s.kind == 20)
            std::reverse(w.begin() + 1, w.begin() + s.count);
        // The length is written once here and covers what follows it: kind, a zero byte and count
        // make 4, then 2 for each word. The segment step gives 10, where the little-endian layout
        // gives 13.
        b.i32(4 + 2 * static_cast<int64_t>(w.size())).u8(s.kind).u8(0).i16(s.count);
        for (int x : w)
            b.i16(x);
    }
    for (const RecordFields& r : records) {
        test::MacLabel(b, r.label);
        // One word carries the yes-or-no fields that the other layout gets as separate values.
        // "Mid" has its label shown (0x0800), is traced (0x1000) and has a fixed label (0x4000),
        // which makes 0x5800.
        const int flags = (r.isGiven ? 0x0100 : 0) | (r.thick ? 0x0200 : 0) | (r.hidden ? 0x0400 : 0) |
                          (r.labelShown ? 0x0800 : 0) | (r.traced ? 0x1000 : 0) | (r.markB ? 0x2000 : 0) |
                          (r.fixedLabel ? 0x4000 : 0);
        b.i16(r.typeId).i16(flags).u8(0).u8(r.style);
    }
    return b;
}

// The figure's first steps in version 8: old records of 25 bytes, the
// polygon reversed, a trailing block after each step.
Bytes OldFigure()
{
    Bytes b;
    b.raw("QDVc").words({8, 0, 0, 0, 0, 0, 6, 10, 4});
    b.i32(0);
    test::Step(b, 1, 3, {kSegment, kB, kA});
    b.i32(0);
    test::Step(b, 0, 2, {kMidpoint, kSegment});
    // This trailing block holds one byte, so the reader has to skip it by its size; the blocks
    // after the other steps are empty.
    b.i32(1).u8(0);
    test::Step(b, 9, 3, {kCircle, kC, kMidpoint});
    b.i32(0);
    // The parents are already written in reversed order here, since this step does not pass
    // through the reversal the other two writers apply.
    test::Step(b, 20, 4, {kPolygon, kC, kB, kA});
    b.i32(0);
    // Records 7 to 9 are made by none of the four steps. They only hold their places so that the
    // polygon keeps record number 10 and kPolygon works for this file too.
    const char* labels[] = {"A", "B", "C", "s", "Mid", "c", "p", "F", "r", "[P]"};
    const int types[] = {tiPoint, tiPoint, tiPoint, tiSegment, tiMidpoint, 5, tiLine, tiPoint, tiRay, tiPolygon};
    for (int i = 0; i < 10; ++i)
        b.fixed(labels[i], 16).i16(types[i]).u8(i < 3).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xFF);
    return b;
}

// Gives each test a drawing with three free points and the means to play a script on it. Load
// reads a file and matches its first records to a, b and c, Match replaces those givens, Play runs
// one step, and Made fetches what a record became. Message boxes are captured in messages, so a
// refusal can be compared with its expected text.
class StepPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallPathHooks();
        InstallCommandsServices();
        InstallScriptsServices();
        LoadLocaleTextSettings();
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        // With distances in pixels a measured value equals the distance between the coordinates,
        // so the expected numbers can be worked out directly from the points.
        dravel.units = UnitSettings{1, 2, 2, auDegrees, duPixels};
        // The playback driver plays with the constructions' questions off.
        ConstructingIntersection = 1;
        a = Point(100, 100);
        b = Point(300, 100);
        c = Point(200, 300);
    }
    void TearDown() override
    {
        // This is a global, so it has to go back to 0 or the setting would carry over into later
        // tests.
        ConstructingIntersection = 0;
        // The script may be null here, as in a test that loads no file. A test that frees its
        // script early sets the pointer to null, or the same script would be freed twice.
        FreeScript(script);
        DeselectAll();
        ClearUndoList();
        ClearDravel(dravel);
        SelectCurrentDravel(nullptr);
        // Tests put lambdas into these two tables that capture the fixture or local variables.
        // Emptying the tables keeps a later test from calling into objects that are gone.
        GetStepRoutines() = StepRoutines{};
        GetStepPlayerServices() = StepPlayerServices{};
    }
    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        AddObject(p);
        return p;
    }
    // Writes the bytes to a temporary file and opens it through the real reader, so parsing is
    // tested along with playing. The script already held is not freed here: a test that loads a
    // second time frees the first one before. The mode decides, among other things, whether hidden
    // objects are made hidden at once.
    void Load(const Bytes& file, int16_t mode = smStep)
    {
        ScriptReadOutput out;
        ASSERT_EQ(OpenScriptFile(folder.Write("figure.qds", file.data()), false, srmMemory, out), rcOk);
        script = out.script;
        script->mode = mode;
        Match({a, b, c});
    }
    // Fills the entries from record 1 upwards and leaves the later ones as they are, so a second
    // call replaces just the givens it names.
    void Match(const std::vector<GeoObject*>& givens)
    {
        for (size_t i = 0; i < givens.size(); ++i)
            script->topFrame->entries()[i].object = givens[i];
    }
    // Plays step n as the driver does; true when it built what it should.
    bool Play(int16_t n)
    {
        // The position has to be set before each step, also when a step is tried again, because a
        // refused step leaves it at 0. Steps are indexed from 1, like records.
        script->topFrame->position = n;
        return PlayScriptStep(script->steps[n], &dravel, script);
    }
    void PlayAll()
    {
        for (int16_t n = 1; n <= script->stepCount; ++n)
            ASSERT_TRUE(Play(n)) << "step " << n;
    }
    GeoObject* Made(int record) const { return script->topFrame->entries()[record - 1].object; }
    // Counts by walking the drawing's list. The refusal tests compare the count before and after a
    // step to show that nothing was added.
    int ObjectsInDrawing() const
    {
        int n = 0;
        for (GeoObject* o = dravel.objects; o; o = o->next)
            ++n;
        return n;
    }

    Dravel dravel;
    PointObject* a = nullptr;
    PointObject* b = nullptr;
    PointObject* c = nullptr;
    Script* script = nullptr;
    test::TempFolder folder;
    test::RecordingMessageBox messages;
};

RealPoint At(const GeoObject* o) { return AsPoint(o)->position; }

void ExpectAt(RealPoint p, double x, double y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-3) << what;
    EXPECT_NEAR(p.y, y, 1e-3) << what;
}

// What an independent computation gives for the figure on A (100, 100),
// B (300, 100), C (200, 300).
void ExpectFigure(const StepPlayer& t, const std::function<GeoObject*(int)>& made)
{
    // Objects are fetched through a function because Made is a protected member of the fixture,
    // out of reach for a free function; the calling test passes a lambda that has access.
    GeoObject* segment = made(kSegment);
    ASSERT_NE(segment, nullptr);
    ASSERT_EQ(segment->kind, okStraight);
    EXPECT_EQ(AsStraight(segment)->straightKind, strSegment);
    ExpectAt(AsStraight(segment)->position, 100, 100, "segment from A");
    ExpectAt(AsStraight(segment)->position2, 300, 100, "segment to B");
    ExpectAt(AsPoint(made(kMidpoint))->position, 200, 100, "midpoint");
    GeoObject* circle = made(kCircle);
    ExpectAt(AsCircle(circle)->position, 200, 300, "circle centre");
    // The circle runs from C (200, 300) through the midpoint (200, 100), so its radius is 200.
    EXPECT_NEAR(AsCircle(circle)->radius, 200, 1e-3);
    GeoObject* perpendicular = made(kPerpendicular);
    ASSERT_EQ(perpendicular->kind, okStraight);
    EXPECT_NEAR(AsStraight(perpendicular)->dx, 0, 1e-4);  // vertical, through C
    EXPECT_NEAR(AsStraight(perpendicular)->position.x, 200, 1e-3);
    ExpectAt(AsPoint(made(kFoot))->position, 200, 100, "foot of the perpendicular");
    GeoObject* bisector = made(kBisector);
    EXPECT_EQ(AsStraight(bisector)->straightKind, strRay);
    ExpectAt(AsStraight(bisector)->position, 200, 300, "bisector from C");
    // A and B lie symmetrically on either side of x = 200, so the bisector at C runs straight
    // along that line, towards smaller y.
    EXPECT_NEAR(AsStraight(bisector)->dx, 0, 1e-3);
    EXPECT_LT(AsStraight(bisector)->dy, 0);  // towards AB
    // The polygon's vertices come in the order they were recorded: C, B, A.
    auto* polygon = AsInterior(made(kPolygon));
    ASSERT_EQ(polygon->vertexCount, 3);
    EXPECT_EQ(GetNthParent(polygon, 1), made(kC));
    EXPECT_EQ(GetNthParent(polygon, 2), made(kB));
    EXPECT_EQ(GetNthParent(polygon, 3), made(kA));
    // From A (100, 100) to C (200, 300) the differences are 100 and 200, so the distance is about
    // 223.607 and the calculation doubles it to about 447.214.
    const double ac = std::hypot(100.0, 200.0);
    EXPECT_NEAR(AsMeasurement(made(kDistance))->value, ac, 1e-3);
    EXPECT_NEAR(AsMeasurement(made(kDouble))->value, 2 * ac, 1e-3);
    // The perpendicular x = 200 cuts the circle at (200, 100) and (200, 500).
    const RealPoint cut1 = At(made(kCut1));
    const RealPoint cut2 = At(made(kCut2));
    EXPECT_NEAR(cut1.x, 200, 1e-3);
    EXPECT_NEAR(cut2.x, 200, 1e-3);
    // Taking the smaller and the larger y leaves open which of the two steps yields which cut; the
    // test only requires that together they give both.
    EXPECT_NEAR(std::min(cut1.y, cut2.y), 100, 1e-2);
    EXPECT_NEAR(std::max(cut1.y, cut2.y), 500, 1e-2);
    // The arc through A, C and B: centre (200, 175), radius 125.
    GeoObject* arc = made(kArc);
    ASSERT_EQ(arc->kind, okArc);
    // All three points are 125 from this centre: C lies 300 - 175 = 125 straight away from it, and
    // A and B are at hypot(100, 75) = 125.
    ExpectAt(AsArc(arc)->position, 200, 175, "arc centre");
    EXPECT_NEAR(AsArc(arc)->radius, 125, 1e-3);
    EXPECT_EQ(made(kDisc)->kind, okInterior);
    const RealPoint on = At(made(kOnCircle));
    // The file does not record where on the circle the point was, so only its distance from the
    // centre can be checked, with a wider tolerance.
    EXPECT_NEAR(std::hypot(on.x - 200, on.y - 300), 200, 0.1);
    const RealPoint onSegment = At(made(kOnSegment));
    // The place along AB is likewise open: y must be that of the segment, and x must stay between
    // its two ends.
    EXPECT_NEAR(onSegment.y, 100, 1e-3);
    EXPECT_GE(onSegment.x, 100);
    EXPECT_LE(onSegment.x, 300);
    ExpectAt(AsCircle(made(kRadiusCircle))->position, 100, 100, "radius circle centre");
    // The circle is centred on A and takes the length of AB, 300 - 100 = 200, as its radius.
    EXPECT_NEAR(AsCircle(made(kRadiusCircle))->radius, 200, 1e-3);
    (void)t;
}

TEST_F(StepPlayer, a_little_endian_file_replays_the_figure)
{
    Load(LittleEndianFigure());
    PlayAll();
    ExpectFigure(*this, [this](int r) { return Made(r); });
    // The last step selected A, then C.
    EXPECT_EQ(dravel.selection, c);
    // The selection list starts with the object selected last. The step's words {kC, kA} stand in
    // that list order, so they are played from the end.
    EXPECT_EQ(c->selNext, a);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(StepPlayer, a_big_endian_file_replays_the_same_figure)
{
    Load(BigEndianFigure());
    PlayAll();
    ExpectFigure(*this, [this](int r) { return Made(r); });
}

TEST_F(StepPlayer, a_version_8_file_replays_its_steps)
{
    // This file holds just four steps, so the test checks the records they make and cannot use
    // ExpectFigure.
    Load(OldFigure());
    PlayAll();
    ExpectAt(At(Made(kMidpoint)), 200, 100, "midpoint");
    EXPECT_NEAR(AsCircle(Made(kCircle))->radius, 200, 1e-3);
    // Held in the file from the last vertex: replayed C, B, A.
    EXPECT_EQ(GetNthParent(Made(kPolygon), 1), c);
    EXPECT_EQ(GetNthParent(Made(kPolygon), 3), a);
    // The old automatic label gives the polygon whatever label it gets.
    EXPECT_EQ(Made(kPolygon)->keepLabel, 0);
}

TEST_F(StepPlayer, the_same_figure_on_other_givens_follows_them)
{
    Load(LittleEndianFigure());
    PointObject* d = Point(0, 0);
    PointObject* e = Point(40, 0);
    PointObject* f = Point(20, 60);
    // Replaces the points that Load matched. It has to come before the first step, since each step
    // takes its parents from the entries.
    Match({d, e, f});
    PlayAll();
    // The ends (0, 0) and (40, 0) give the midpoint (20, 0). The circle from (20, 60) through it
    // has radius 60, and the distance from the first point to the third is hypot(20, 60), about
    // 63.246.
    ExpectAt(At(Made(kMidpoint)), 20, 0, "midpoint");
    EXPECT_NEAR(AsCircle(Made(kCircle))->radius, 60, 1e-3);
    EXPECT_NEAR(AsMeasurement(Made(kDistance))->value, std::hypot(20.0, 60.0), 1e-3);
}

TEST_F(StepPlayer, the_made_objects_take_the_recorded_look_and_labels)
{
    Load(LittleEndianFigure());
    PlayAll();
    GeoObject* m = Made(kMidpoint);
    EXPECT_STREQ(m->label.text, "Mid");
    // "Mid" is recorded with a fixed label and the segment's "s" is not, which is why keepLabel is
    // 1 here and 0 for the segment below.
    EXPECT_EQ(m->keepLabel, 1);
    EXPECT_EQ(m->styleByte, 4);
    EXPECT_EQ(m->labelShown, 1);
    EXPECT_EQ(m->traced, 1);
    GeoObject* s = Made(kSegment);
    // The weight comes from separate flags in the record: thick gives lwThick, and markB, set for
    // the bisector, gives lwDashed.
    EXPECT_EQ(s->lineWeight, lwThick);
    EXPECT_EQ(s->styleByte, 8);
    EXPECT_EQ(s->labelShown, 0);
    EXPECT_EQ(s->keepLabel, 0);
    EXPECT_EQ(Made(kBisector)->lineWeight, lwDashed);
    // Played step by step, a hidden object is made visible; the driver hides it at the end.
    EXPECT_EQ(Made(kPerpendicular)->hidden, 0);
    // Nothing of a step's look stays behind it.
    EXPECT_EQ(NewObjectsHidden, 0);
    EXPECT_EQ(ForceLabelsShown, 0);
    EXPECT_TRUE(IsLabelEmpty(PendingLabel));
    EXPECT_EQ(dravel.newLineWeight, lwThin);
    EXPECT_EQ(dravel.newObjectStyle, 2);
}

TEST_F(StepPlayer, played_fast_a_hidden_object_is_made_hidden)
{
    Load(LittleEndianFigure(), smFast);
    // Four steps are enough, as the fourth makes the perpendicular, the record marked hidden.
    for (int16_t n = 1; n <= 4; ++n)
        ASSERT_TRUE(Play(n));
    EXPECT_EQ(Made(kPerpendicular)->hidden, 1);
    EXPECT_EQ(NewObjectsHidden, 0);
}

TEST_F(StepPlayer, a_point_on_a_line_keeps_the_recorded_side_only_on_a_line)
{
    // The third word of a point-on-path step is the recorded side. Both steps carry 1 and both
    // draw the same random value, so the kind of path alone accounts for the difference in the
    // results.
    Bytes f;
    f.raw("QDVc").words({14, 0, 0, 0, 0, 0, 4, 4, 2});
    f.i32(0);
    test::NoCoordinates(f);
    test::Step(f, 11, 3, {3, 1, 1});  // on the line, recorded before its start
    test::Step(f, 11, 3, {4, 2, 1});  // on the segment, likewise
    test::Object(f, {.label = "l", .typeId = tiLine, .isGiven = 1});
    test::Object(f, {.label = "s", .typeId = tiSegment, .isGiven = 1});
    test::Object(f, {.label = "P", .typeId = tiPoint});
    test::Object(f, {.label = "Q", .typeId = tiPoint});
    Load(f);
    GeoObject* line = nullptr;
    GeoObject* segment = nullptr;
    bool swapped = false;
    ASSERT_TRUE(ConstructStraightObject(a, b, strLine, nullptr, line, swapped));
    ASSERT_TRUE(ConstructStraightObject(a, c, strSegment, nullptr, segment, swapped));
    Match({line, segment});
    // A fixed value in place of the random one makes the result predictable. The hook is global
    // and is cleared again after the two steps.
    GetConstructionHooks().randomReal = [] { return 0.25; };
    ASSERT_TRUE(Play(1));
    ASSERT_TRUE(Play(2));
    GetConstructionHooks().randomReal = nullptr;
    // On the line the side turns 0.25 into -0.25, which from a (100, 100) towards b (300, 100)
    // gives x = 100 - 0.25 * 200 = 50. On the segment the sign is dropped, because a negative
    // value would lie before its start.
    EXPECT_FLOAT_EQ(Made(3)->param1.real, -0.25f);
    EXPECT_FLOAT_EQ(Made(4)->param1.real, 0.25f);
    ExpectAt(At(Made(3)), 50, 100, "before the line's start");
}

TEST_F(StepPlayer, two_givens_matched_to_one_point_stop_the_playback)
{
    Load(LittleEndianFigure());
    // The first step joins records 1 and 2, which now share one point, and a segment cannot be
    // built from a single point.
    Match({a, a, c});
    const int before = ObjectsInDrawing();
    EXPECT_FALSE(Play(1));
    EXPECT_EQ(ObjectsInDrawing(), before);
    EXPECT_EQ(script->topFrame->position, 0);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.last().title, ResString(1630));
    // The parameters are shared with the player, so the expected ones are set after the step has
    // run. They are the step number, the labels of the two records in the order of the step's
    // words, and the label of the point both were matched to.
    SetMessageParams("1", "B", "A", GetObjectLabel(a));
    std::string text = ResString(1631);
    SubstituteParams(text);
    EXPECT_EQ(messages.last().text, text);
}

TEST_F(StepPlayer, an_object_of_the_wrong_kind_is_refused_before_anything_is_made)
{
    Load(LittleEndianFigure());
    ASSERT_TRUE(Play(1));
    // The midpoint step finds a point where its segment should be.
    script->topFrame->entries()[kSegment - 1].object = a;
    const int before = ObjectsInDrawing();
    EXPECT_FALSE(Play(2));
    EXPECT_EQ(ObjectsInDrawing(), before);
    EXPECT_EQ(script->topFrame->position, 0);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.last().title, ResString(kStepRefusedTitle));
    SetMessageParams("2", "[s]");
    std::string text = ResString(kStepWrongTypeText);
    SubstituteParams(text);
    EXPECT_EQ(messages.last().text, text);
    // A failed creation is no object either.
    messages.Clear();
    // The mark is not null, so a plain null test would take it for an object. The player has to
    // recognise it and report a missing object, with a different text from the one for a wrong
    // type.
    script->topFrame->entries()[kSegment - 1].object = FailedCreationMark;
    EXPECT_FALSE(Play(2));
    ASSERT_EQ(messages.shown().size(), 1u);
    SetMessageParams("2", "[s]");
    text = ResString(kStepMissingObjectText);
    SubstituteParams(text);
    EXPECT_EQ(messages.last().text, text);
}

TEST_F(StepPlayer, a_measurement_of_the_wrong_kind_of_object_is_refused)
{
    Bytes f;
    f.raw("QDVc").words({14, 0, 0, 0, 0, 0, 4, 2, 1});
    f.i32(0);
    test::NoCoordinates(f);
    // The reader accepts this step, as Load requires rcOk; the mismatch between the length and a
    // point only shows when the step is played.
    test::Step(f, 24, 2, {2, mkLength, 1});  // the length of a point
    test::Object(f, {.label = "A", .typeId = tiPoint, .isGiven = 1});
    test::Object(f, {.label = "m", .typeId = tiMeasurement});
    Load(f);
    const int before = ObjectsInDrawing();
    EXPECT_FALSE(Play(1));
    EXPECT_EQ(ObjectsInDrawing(), before);
    EXPECT_EQ(messages.shown().size(), 1u);
}

// A step kind whose construction routine the program does not have yet.
TEST_F(StepPlayer, a_step_whose_routine_is_missing_says_so_and_builds_nothing)
{
    Bytes g;
    g.raw("QDVc").words({14, 0, 0, 0, 0, 0, 5, 3, 1});
    g.i32(0);
    test::NoCoordinates(g);
    // The length is 7 + 3 * 2 + 4 = 17. The count of 5 includes the real number as two words after
    // the three references.
    g.i32(17).u8(4).i32(17).i16(5).words({3, 1, 2}).real(1.5f);
    test::Object(g, {.label = "P", .typeId = tiPoint, .isGiven = 1});
    test::Object(g, {.label = "C", .typeId = tiPoint, .isGiven = 1});
    test::Object(g, {.label = "P'", .typeId = tiPoint});
    Load(g);
    // Stands for a centre the user marked before playing. The refused step must leave it in place,
    // which is checked below.
    dravel.marks[msCentre] = b;
    const int before = ObjectsInDrawing();
    EXPECT_FALSE(Play(1));
    EXPECT_EQ(ObjectsInDrawing(), before);
    EXPECT_EQ(script->topFrame->position, 0);
    EXPECT_EQ(dravel.marks[msCentre], b);
    ASSERT_EQ(messages.shown().size(), 1u);
    SetMessageParams("1", ResString(2286));
    std::string text = ResString(kStepMissingRoutineText);
    SubstituteParams(text);
    EXPECT_EQ(messages.last().text, text);
    EXPECT_EQ(messages.last().title, ResString(kStepRefusedTitle));
}

// The transformations' routine is not in the program yet; a stand-in of it
// shows what the interpreter hands over: marks, values and construction.
struct TransformCall {
    // -1 means the routine has not been called, so a test can tell a step stopped early from one
    // that reached it.
    int transform = -1;
    uint8_t construction = 0;
    std::array<GeoObject*, kMarkSlotCount> marks{};
    float ratio = 0, angle = 0, first = 0, second = 0;
    GeoObject* chain = nullptr;
};

class TransformSteps : public StepPlayer {
protected:
    void SetUp() override
    {
        StepPlayer::SetUp();
        GetStepRoutines().buildTransformedImages = [this](GeoObject* chain, int transform, uint8_t construction,
                                                          GeoObject*& image) {
            call.transform = transform;
            call.construction = construction;
            // The marks are copied during the call, since the player puts the user's own marks
            // back when the step is over.
            call.marks = dravel.marks;
            call.ratio = DragDilationRatio;
            call.angle = TransformAngle;
            call.first = DuplicateParameter;
            call.second = DuplicateParameter2;
            call.chain = chain;
            // Any object will do as the image. The step needs one to put into the entry of the
            // record it makes, and the tests check only that it arrived there.
            image = Point(0, 0);
            return true;
        };
    }
    // One step over five given points and two measurements.
    void LoadStep(int kind, std::vector<int> words)
    {
        Bytes f;
        f.raw("QDVc").words({14, 0, 0, 0, 0, 0, 10, 8, 1});
        f.i32(0);
        test::NoCoordinates(f);
        // Here the count is the number of all words, including those that hold the halves of a
        // real number.
        const int64_t length = 7 + 2 * static_cast<int64_t>(words.size());
        f.i32(length).u8(kind).i32(length).i16(static_cast<int>(words.size()));
        for (int w : words)
            f.i16(w);
        for (const char* l : {"P", "A", "B", "C", "D"})
            test::Object(f, {.label = l, .typeId = tiPoint, .isGiven = 1});
        test::Object(f, {.label = "m", .typeId = tiMeasurement, .isGiven = 1});
        test::Object(f, {.label = "n", .typeId = tiMeasurement, .isGiven = 1});
        test::Object(f, {.label = "P'", .typeId = tiPoint});
        Load(f);
        // The labels in the file do not match the members' names: record 1, labelled "P", is a,
        // and record 2, labelled "A", is b. Records 6 and 7 are the angle and the distance, and
        // record 8 is the image. Read the numbers in the tests' words by this list.
        Match({a, b, c, d, e, angle, distance});
    }
    Measurement* MeasureOf(uint8_t kind, std::vector<GeoObject*> parents)
    {
        PointerArray* array = NewPointerArray(static_cast<int32_t>(parents.size()));
        for (size_t i = 0; i < parents.size(); ++i)
            *PointerArrayAt(static_cast<int32_t>(i), array) = parents[i];
        EXPECT_TRUE(CreateMeasurement(array, kind));
        // Creating a measurement does not take over the array, so it is freed here.
        FreePointerArray(array);
        // A new object goes to the head of the drawing's list, so right after the creation the
        // head is the measurement.
        return AsMeasurement(dravel.objects);
    }
    void SetUpMeasurements()
    {
        d = Point(0, 0);
        e = Point(50, 0);
        angle = MeasureOf(mkAngle, {a, b, c});
        distance = MeasureOf(mkDistance, {a, b});
    }
    TransformCall call;
    PointObject* d = nullptr;
    PointObject* e = nullptr;
    Measurement* angle = nullptr;
    Measurement* distance = nullptr;
};

TEST_F(TransformSteps, each_kind_hands_its_words_to_the_marks_in_its_order)
{
    SetUpMeasurements();
    // Differs from the marks the step needs, with e as the centre where the step wants b, so that
    // marks left unrestored would be noticed.
    std::array<GeoObject*, kMarkSlotCount> user{};
    user[msCentre] = e;
    user[msRatio1] = d;
    dravel.marks = user;
    // A dilation by the ratio of two segments takes the second as the first ratio mark.
    GeoObject* s1 = nullptr;
    GeoObject* s2 = nullptr;
    bool swapped = false;
    ASSERT_TRUE(ConstructStraightObject(a, b, strSegment, nullptr, s1, swapped));
    ASSERT_TRUE(ConstructStraightObject(c, d, strSegment, nullptr, s2, swapped));
    LoadStep(31, {8, 1, 2, 6, 7});
    // LoadStep matched records 6 and 7 to the measurements; this step needs the two segments
    // there, so the givens are matched again.
    Match({a, b, c, d, e, s1, s2});
    ASSERT_TRUE(Play(1));
    // As the cases in the next test show, 0 is a translation, 1 a rotation and 2 a dilation.
    EXPECT_EQ(call.transform, 2);
    EXPECT_EQ(call.construction, ckDilateBySegmentRatio);
    EXPECT_EQ(call.marks[msCentre], b);
    EXPECT_EQ(call.marks[msRatio1], s2);
    EXPECT_EQ(call.marks[msRatio2], s1);
    EXPECT_EQ(call.chain, a);
    // The objects to transform are handed over as a chain linked through scratchNext. With one
    // object the chain has a single member and must leave no link on it.
    EXPECT_EQ(a->scratchNext, nullptr);
    // The user's marks are back.
    EXPECT_EQ(dravel.marks, user);
    EXPECT_EQ(Made(8)->kind, okPoint);
}

TEST_F(TransformSteps, fixed_values_go_to_their_globals)
{
    SetUpMeasurements();
    struct Case {
        int kind;
        std::vector<int> words;
        int transform;
        uint8_t construction;
        float ratio, angle, first, second;
    };
    // Gives one 16-bit half of a float, to be written as a word of the step. For 1.5, whose bits
    // are 0x3FC00000, the low half is 0 and the high half is 0x3FC0, or 16320. The low half is
    // written first, as the little-endian file requires.
    auto real = [](float f, bool high) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        return static_cast<int>(static_cast<int16_t>(high ? bits >> 16 : bits & 0xFFFF));
    };
    const auto r = [&](float f) { return std::vector<int>{real(f, false), real(f, true)}; };
    auto words = [](std::vector<int> head, std::vector<int> a, std::vector<int> b = {}) {
        head.insert(head.end(), a.begin(), a.end());
        head.insert(head.end(), b.begin(), b.end());
        return head;
    };
    const Case cases[] = {
        {4, words({8, 1, 2}, r(1.5f)), 2, ckDilateFixed, 1.5f, 0, 0, 0},
        {16, words({8, 1, 2}, r(0.5f)), 1, ckRotateFixed, 0, 0.5f, 0, 0},
        // Both kinds of fixed translation rebuild the same construction.
        {15, words({8, 1}, r(3.f), r(-4.f)), 0, ckTranslateFixed, 0, 0, 3.f, -4.f},
        {47, words({8, 1}, r(3.f), r(-4.f)), 0, ckTranslateFixed, 0, 0, 3.f, -4.f},
        {43, words({8, 1, 7}, r(2.f)), 0, ckTranslateMeasuredDistance, 0, 0, 2.f, 0},
    };
    for (const Case& k : cases) {
        LoadStep(k.kind, k.words);
        // Clears what the last case left behind. The zeros in a case then show that its step did
        // not touch that global.
        DragDilationRatio = TransformAngle = DuplicateParameter = DuplicateParameter2 = 0;
        ASSERT_TRUE(Play(1)) << k.kind;
        EXPECT_EQ(call.transform, k.transform) << k.kind;
        EXPECT_EQ(call.construction, k.construction) << k.kind;
        EXPECT_FLOAT_EQ(call.ratio, k.ratio) << k.kind;
        EXPECT_FLOAT_EQ(call.angle, k.angle) << k.kind;
        EXPECT_FLOAT_EQ(call.first, k.first) << k.kind;
        EXPECT_FLOAT_EQ(call.second, k.second) << k.kind;
        FreeScript(script);
        // The next LoadStep sets a new script; after the last case the null keeps TearDown from
        // freeing this one again.
        script = nullptr;
    }
    // The call still holds the last case, a translation by a measured distance, whose third word
    // names record 7.
    EXPECT_EQ(call.marks[msDistance], distance);
}

TEST_F(TransformSteps, a_measurement_of_another_dimension_asks_before_it_is_used)
{
    SetUpMeasurements();
    int asked = 0;
    int answer = 2;
    GetStepPlayerServices().runTextDialog = [&](int32_t dialog, int32_t help) {
        ++asked;
        EXPECT_EQ(dialog, kDimensionDialog);
        EXPECT_EQ(help, kDimensionHelpContext);
        EXPECT_EQ(MessageParamText(1), ResString(3430));  // an angle is wanted
        EXPECT_EQ(MessageParamText(2), "1");
        return answer;
    };
    // A rotation by the measured distance: stopped ...
    LoadStep(37, {8, 1, 2, 7});
    EXPECT_FALSE(Play(1));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(script->topFrame->position, 0);
    EXPECT_EQ(call.transform, -1);
    // ... or, with Continue, built with the value as it is.
    answer = 1;
    // The same step can be played again after a refusal, as nothing of the first attempt was kept.
    // The question comes up anew, so the answer is not remembered.
    EXPECT_TRUE(Play(1));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(call.construction, ckRotateByMeasure);
    EXPECT_EQ(call.marks[msAngle1], distance);
    // The measured angle needs no question.
    FreeScript(script);
    script = nullptr;
    // Record 6 is the angle, which has the right dimension, so the number of questions stays at 2.
    LoadStep(37, {8, 1, 2, 6});
    EXPECT_TRUE(Play(1));
    EXPECT_EQ(asked, 2);
}

// Recorded, then replayed -------------------------------------------------------------------

TEST_F(StepPlayer, a_recorded_angle_replays_with_its_orientation)
{
    // Directed degrees give an angle a sign that depends on the order of its sides. In plain
    // degrees the figure and its mirror image would measure the same, and a lost orientation would
    // go unnoticed.
    dravel.units.angleUnit = auDirectedDegrees;
    script = NewScript(0, 0);
    script->dravel = &dravel;
    script->mode = smRecord;
    // With the script bound as the recording one, creating the measurement writes the step by
    // itself; the test never adds one.
    dravel.recordingScript = script;
    PointerArray* parents = NewPointerArray(3);
    // Selection-list order, the last selected first: the angle A B C.
    *PointerArrayAt(0, parents) = c;
    *PointerArrayAt(1, parents) = b;
    *PointerArrayAt(2, parents) = a;
    ASSERT_TRUE(CreateMeasurement(parents, mkAngle));
    FreePointerArray(parents);
    const double recorded = AsMeasurement(dravel.objects)->value;
    StopScript(script, 0);
    ASSERT_EQ(script->stepCount, 1);
    // The same figure turned over: the directed angle changes its sign.
    PointObject* p = Point(100, 100);
    PointObject* q = Point(300, 100);
    // Mirroring C (200, 300) in the line y = 100 gives (200, -100). The angle at the vertex is
    // about 63.4 degrees in size both times, with opposite signs.
    PointObject* r = Point(200, -100);
    // The measurement is record 1, its parents follow in the order given.
    script->mode = smStep;
    // Entry 0 belongs to the measurement, which is why Made(1) fetches it. Unlike in the figure
    // files, the givens follow the made object here, in the parents' order: last, vertex, first.
    auto match = [&](GeoObject* first, GeoObject* vertex, GeoObject* last) {
        script->topFrame->entries()[1].object = last;
        script->topFrame->entries()[2].object = vertex;
        script->topFrame->entries()[3].object = first;
    };
    match(a, b, c);
    ASSERT_TRUE(Play(1));
    EXPECT_NEAR(AsMeasurement(Made(1))->value, recorded, 1e-4);
    match(p, q, r);
    ASSERT_TRUE(Play(1));
    EXPECT_NEAR(AsMeasurement(Made(1))->value, -recorded, 1e-4);
    // Guards the check above: if the angle were near zero, it would equal its own negative and the
    // orientation would not be tested.
    EXPECT_GT(std::fabs(recorded), 1);
}

TEST_F(StepPlayer, equals_signs_are_added_once_and_within_the_length)
{
    std::string t = "AB";
    // The first argument is the greatest length allowed. The sign takes three characters, so 248 +
    // 3 = 251 would go over 250 and the text stays as it was.
    AppendEqualsSign(250, t);
    EXPECT_EQ(t, "AB = ");
    AppendEqualsSign(250, t);
    EXPECT_EQ(t, "AB = ");
    std::string longer(248, 'x');
    AppendEqualsSign(250, longer);
    EXPECT_EQ(longer.size(), 248u);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST_F(StepPlayer, an_object_a_step_still_needs_is_found_and_forgotten_when_deleted)
{
    Load(LittleEndianFigure());
    for (int16_t n = 1; n <= 3; ++n)
        ASSERT_TRUE(Play(n));
    // The search starts at the step the script is paused at, so steps 1 to 3, already played, do
    // not count, although step 2 uses the segment.
    script->topFrame->position = 4;  // paused before step 4
    GeoObject* segment = Made(kSegment);
    int16_t step = 0;
    std::string loop;
    // Step 4, the perpendicular, is the first still to play that uses the segment.
    ASSERT_TRUE(FindStepReference(script, segment, step, loop));
    EXPECT_EQ(step, 4);
    EXPECT_EQ(loop, "");
    // The midpoint is used by no step from 4 on.
    EXPECT_FALSE(FindStepReference(script, Made(kMidpoint), step, loop));
    // The loop text depends on the script's depth alone: it is empty at 0 and " <2>" at 2. The
    // depth goes back to 0 afterwards.
    script->loopDepth = 2;
    ASSERT_TRUE(FindStepReference(script, c, step, loop));
    EXPECT_EQ(step, 4);
    EXPECT_EQ(loop, " <2>");
    script->loopDepth = 0;
    // A loop frame below the top one forgets the object too.
    ASSERT_TRUE(NewMatchFrame(script, 60));
    script->topFrame->entries()[0].object = segment;
    ClearMatchReference(script, segment, true);
    EXPECT_EQ(script->topFrame->entries()[0].object, FailedCreationMark);
    EXPECT_EQ(script->topFrame->below->entries()[kSegment - 1].object, FailedCreationMark);
    // The last argument chooses what replaces the object: true leaves the mark of a failed
    // creation, false leaves null, as for a given that is not matched yet.
    ClearMatchReference(script, c, false);
    EXPECT_EQ(script->topFrame->below->entries()[kC - 1].object, nullptr);
    // Takes the added frame off by hand. The script must point to the lower frame before the upper
    // one is freed, or TearDown would free the script with a pointer to released memory.
    MatchFrame* top = script->topFrame;
    script->topFrame = top->below;
    FreeMemory(top);
}

} // namespace
} // namespace vistrel
