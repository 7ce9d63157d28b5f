// Custom transformations: the chain of images a definition is taken from,
// its replay on a new selection, the objects it needs, and the file record
// with every damaged field refused.
#include "commands/custom_transformations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "commands/marks.h"
#include "commands/measurements.h"
#include "commands/transform_commands.h"
#include "geometry/find_construction.h"
#include "geometry/points_on_paths.h"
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

// Fixture for a drawing with pixel distances, an empty hook set and a counter on menu rebuilds.
// The helpers add real objects to the drawing, so the tests run the same construction calls as the
// commands and then inspect the result.
class CustomTransformations : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallPathHooks();
        InstallCommandsServices();
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        dravel.units.distanceUnit = duPixels;
        dravel.units.angleUnit = 0;
        dravel.visibleRect = RECT{0, 0, 640, 480};
        dravel.lineClipRect = RECT{-2000, -2000, 2000, 2000};
        UndoRecording = 1;
        GetCustomTransformHooks() = CustomTransformHooks{};
        // The hook captures this fixture, so TearDown has to put an empty hook set back; otherwise
        // a later rebuild would call into a destroyed object.
        GetCustomTransformHooks().rebuildTransformMenu = [this] { ++menuRebuilds; };
    }
    void TearDown() override
    {
        // The undo list goes first, while the drawing and the objects its records concern still
        // exist. The drawing is deselected only after it has been cleared.
        ClearUndoList();
        ClearDravel(dravel);
        SelectCurrentDravel(nullptr);
        GetCustomTransformHooks() = CustomTransformHooks{};
    }
    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        AddObject(p);
        return p;
    }
    // Builds a straight object through two points with the construction command's own routine and
    // then drops the selection, so that a test selects exactly what it names. A failed
    // construction is reported as a test failure and the result handed back is whatever s holds.
    GeoObject* Join(GeoObject* a, GeoObject* b, uint8_t kind)
    {
        GeoObject* s = nullptr;
        bool swapped = false;
        EXPECT_TRUE(ConstructStraightObject(a, b, kind, nullptr, s, swapped));
        DeselectAll();
        return s;
    }
    GeoObject* Measure(uint8_t kind, double value)
    {
        Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
        m->measureKind = kind;
        m->value = value;
        m->valueDefined = 1;
        m->defined = 1;
        AddObject(m);
        return m;
    }
    // Makes one transformed image of source. The amounts are not arguments: they come from the
    // globals and marks the caller has set beforehand, such as TransformAngle, DuplicateParameter
    // and marks[msCentre].
    GeoObject* Image(GeoObject* source, uint8_t type, uint8_t kind)
    {
        // Cutting the scratch link makes source a list of one, so links left from earlier work
        // cannot bring other objects into the transformation.
        source->scratchNext = nullptr;
        GeoObject* image = nullptr;
        EXPECT_TRUE(BuildTransformedImages(source, type, kind, image));
        DeselectAll();
        return image;
    }
    // A point turned a quarter about c, then moved by (30, 0): a two-step definition.
    CustomTransformation* TwoSteps(PointObject*& c, GeoObject*& start, GeoObject*& end)
    {
        c = Point(100, 100);
        start = Point(150, 100);
        dravel.marks[msCentre] = c;
        TransformAngle = static_cast<float>(kPi / 2);
        GeoObject* turned = Image(start, ttRotate, ckRotateFixed);
        DuplicateParameter = 30;
        DuplicateParameter2 = 0;
        end = Image(turned, ttTranslate, ckTranslateFixed);
        std::vector<GeoObject*> images;
        EXPECT_TRUE(FindTransformChain(end, start, images));
        return NewDefinitionFromImages(images);
    }
    int ObjectCount() const
    {
        int n = 0;
        for (GeoObject* o = dravel.objects; o; o = o->next)
            ++n;
        return n;
    }
    Dravel dravel;
    int menuRebuilds = 0;
    test::RecordingMessageBox messages{idOk};
};

TEST_F(CustomTransformations, a_definition_follows_the_images_from_one_object_to_the_other)
{
    PointObject* c = nullptr;
    GeoObject* start = nullptr;
    GeoObject* end = nullptr;
    CustomTransformation* t = TwoSteps(c, start, end);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->stepCount, 2);
    // A definition takes a fixed part of 43 bytes and 57 bytes for each step, so two steps come to
    // 157. The file record uses the same sizes in its native form.
    EXPECT_EQ(t->blockSize, 43 + 57 * 2);
    const TransformationStep& rotate = t->steps()[0];
    EXPECT_EQ(rotate.constructionKind, ckRotateFixed);
    EXPECT_EQ(rotate.objects[msCentre], c);
    EXPECT_FLOAT_EQ(rotate.param1.real, static_cast<float>(kPi / 2));
    const TransformationStep& move = t->steps()[1];
    EXPECT_EQ(move.constructionKind, ckTranslateFixed);
    // A fixed translation needs no marked object, so every slot of the step has to be empty,
    // including the centre that was still marked while the image was made.
    for (GeoObject* o : move.objects)
        EXPECT_EQ(o, nullptr);
    EXPECT_FLOAT_EQ(move.param1.real, 30);
    // This definition was never linked into dravel.customTransforms, so the test itself has to
    // free it. The tests that do link theirs leave it to the drawing.
    FreeMemory(t);

    // Either order of the two selected objects finds the chain; unrelated ones do not.
    std::vector<GeoObject*> images;
    EXPECT_TRUE(FindTransformChain(start, end, images));
    EXPECT_EQ(images.size(), 2u);
    EXPECT_EQ(images.back(), end);
    EXPECT_FALSE(FindTransformChain(start, Point(1, 1), images));
    // The centre c is an input of the rotation and not an image of start, so no chain joins the
    // two. The command must answer with one message and leave the list of definitions empty.
    DefineTransformationCommand(start, c);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(messages.last().TextUtf8().find("两 对 象 不 互 为 变 换 后 的 像"), std::string::npos);
    EXPECT_EQ(dravel.customTransforms, nullptr);
}

TEST_F(CustomTransformations, applying_replays_every_step_on_the_selection_with_the_recorded_marks)
{
    PointObject* c = nullptr;
    GeoObject* start = nullptr;
    GeoObject* end = nullptr;
    CustomTransformation* t = TwoSteps(c, start, end);
    std::strcpy(t->name, "turn");
    // Linking t by hand bypasses the command, so the marked flags have to be refreshed explicitly
    // before the check on c.
    dravel.customTransforms = t;
    RefreshMarkedFlags();
    EXPECT_TRUE(c->isMarked);

    // Other marks and parameters now; the replay uses the definition's and restores these.
    PointObject* other = Point(0, 0);
    dravel.marks[msCentre] = other;
    TransformAngle = 0.25f;
    GeoObject* seg = Join(Point(100, 150), Point(100, 200), strSegment);
    AddToSelection(seg);
    // Counted after the segment and its two end points have been added, so the difference seen
    // later is due to the replay alone.
    const int objects = ObjectCount();
    ApplyCustomTransformation(0);
    EXPECT_EQ(ObjectCount(), objects + 2);   // the intermediate image and the final one
    ASSERT_NE(dravel.selection, nullptr);
    // Only the last image ends up selected; the rotated segment in between stays in the drawing
    // but outside the selection.
    EXPECT_EQ(dravel.selection->selNext, nullptr);
    const StraightObject* final = AsStraight(dravel.selection);
    EXPECT_EQ(final->construction, ckTranslateFixed);
    // (100, 150) turned up about (100, 100) is (150, 100); moved right by 30.
    const float xs[2] = {final->position.x, final->position2.x};
    EXPECT_NEAR(std::min(xs[0], xs[1]), 180, 1e-3);
    EXPECT_NEAR(std::max(xs[0], xs[1]), 230, 1e-3);
    EXPECT_NEAR(final->position.y, 100, 1e-3);
    // The centre and angle set just before the call must be back, although the replay worked with
    // c and a quarter turn from the definition.
    EXPECT_EQ(dravel.marks[msCentre], other);
    EXPECT_FLOAT_EQ(TransformAngle, 0.25f);
    EXPECT_EQ(ConstructingIntersection, 0);
    // Each step is one undo record.
    ASSERT_NE(dravel.undoList, nullptr);
    // The newest record heads the list, so the translation comes before the rotation when walking
    // towards older ones. One undo therefore takes back only the last step.
    EXPECT_EQ(dravel.undoList->action, uaConstructTranslated);
    EXPECT_EQ(dravel.undoList->older->action, uaConstructRotated);

    // Nothing at that index: a beep and nothing else.
    ApplyCustomTransformation(1);
    EXPECT_EQ(ObjectCount(), objects + 2);
}

TEST_F(CustomTransformations, a_missing_object_is_reported_and_nothing_is_built)
{
    PointObject* c = nullptr;
    GeoObject* start = nullptr;
    GeoObject* end = nullptr;
    CustomTransformation* t = TwoSteps(c, start, end);
    std::strcpy(t->name, "turn");
    dravel.customTransforms = t;
    int step = -1, slot = -1;
    // A null result means every needed object is present. When one is gone, the function returns
    // it and reports the step index and mark slot where it is used.
    EXPECT_EQ(FindMissingTransformObject(*t, step, slot), nullptr);
    // The tag is set by hand with no undo record behind it, which is why the test puts it back to
    // 0 at the end, before TearDown clears the drawing.
    c->deletedTag = 1;   // undone
    EXPECT_EQ(FindMissingTransformObject(*t, step, slot), c);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(slot, msCentre);
    AddToSelection(Point(5, 5));
    const int objects = ObjectCount();
    ApplyCustomTransformation(0);
    EXPECT_EQ(ObjectCount(), objects);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(messages.last().TitleUtf8().find("遗 漏 的 对 象"), std::string::npos);
    // The message puts its comma inside the closing quotation mark, so the name \"turn\" appears
    // as \"turn,\" in the text; the stored name has no comma.
    EXPECT_NE(messages.last().TextUtf8().find("\"turn,\""), std::string::npos);
    EXPECT_NE(messages.last().TextUtf8().find("撤消"), std::string::npos);
    c->deletedTag = 0;
}

TEST_F(CustomTransformations, a_definition_dies_with_its_object_and_the_menu_follows)
{
    PointObject* c = nullptr;
    GeoObject* start = nullptr;
    GeoObject* end = nullptr;
    CustomTransformation* t = TwoSteps(c, start, end);
    dravel.customTransforms = t;
    RefreshMarkedFlags();
    // The counter is zeroed here so that the check below sees only rebuilds caused by the
    // deletion, not any from setting up the definition.
    menuRebuilds = 0;
    UnmarkDeletedObject(c);
    EXPECT_EQ(dravel.customTransforms, nullptr);
    EXPECT_EQ(menuRebuilds, 1);
    // c was held twice, as the current centre mark and as the centre of the definition's first
    // step. The flag may fall only because both references are gone.
    EXPECT_FALSE(c->isMarked);
}

TEST_F(CustomTransformations, step_lines_name_the_objects_and_values)
{
    PointObject* c = Point(100, 100);
    c->label.text[0] = 'C';
    TransformationStep rotate;
    rotate.constructionKind = ckRotateFixed;
    rotate.objects[msCentre] = c;
    // The step stores radians while the line shows the drawing's angle unit, so pi / 6 has to
    // appear as 30.
    rotate.param1.real = static_cast<float>(kPi / 6);
    EXPECT_EQ(TransformationStepText(rotate, 1).substr(0, 2), "1.");
    EXPECT_NE(TransformationStepText(rotate, 1).find("30"), std::string::npos);
    TransformationStep move;
    move.constructionKind = ckTranslateFixed;
    move.param1.real = 12;
    move.param2.real = -7;
    const std::string line = TransformationStepText(move, 2);
    EXPECT_NE(line.find("12"), std::string::npos);
    EXPECT_NE(line.find("-7"), std::string::npos);   // ^17 is one placeholder, not ^1 and a 7
    TransformationStep dilate;
    dilate.constructionKind = ckDilateFixed;
    // The factor is stored as a plain ratio but shown as a percentage: 1.5 becomes 150.
    dilate.param1.real = 1.5f;
    dravel.units.calcPrecision = 0;
    EXPECT_NE(TransformationStepText(dilate, 3).find("150"), std::string::npos);
}

// The file record --------------------------------------------------------------------

struct StepBytes {
    int32_t numbers[kMarkSlotCount];
    uint8_t kind = ckRotateFixed;
    uint8_t style = 2, weight = 0, hidden = 0, shown = 1;
    float p1 = 0.5f, p2 = 0;
};

// Only the slots a test cares about are listed, as pairs of slot and object number; the rest
// become -1. Step(ckReflect, {{msMirror, 2}}) thus names object 2 as the mirror and leaves every
// other slot empty.
StepBytes Step(uint8_t kind, std::initializer_list<std::pair<int, int32_t>> slots, float p1 = 0.5f)
{
    StepBytes s;
    for (int32_t& n : s.numbers)
        n = -1;
    for (auto [slot, number] : slots)
        s.numbers[slot] = number;
    s.kind = kind;
    s.p1 = p1;
    return s;
}

// Going through the unsigned type makes the shift bring in zero bits for negative values too. The
// value 0x0102 is written as 01 02 when big is set and as 02 01 otherwise.
void Put16(std::vector<uint8_t>& b, int16_t v, bool big)
{
    const uint16_t u = static_cast<uint16_t>(v);
    if (big) {
        b.push_back(uint8_t(u >> 8));
        b.push_back(uint8_t(u));
    } else {
        b.push_back(uint8_t(u));
        b.push_back(uint8_t(u >> 8));
    }
}
void Put32(std::vector<uint8_t>& b, int32_t v, bool big)
{
    const uint32_t u = static_cast<uint32_t>(v);
    // The shift runs 24, 16, 8, 0 for big-endian output and 0, 8, 16, 24 for little-endian, so
    // 0x12345678 comes out as 12 34 56 78 or as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(u >> (big ? 24 - 8 * i : 8 * i)));
}
void PutReal(std::vector<uint8_t>& b, float f, bool big)
{
    int32_t v;
    // Copying the bits keeps the real's exact pattern, where a cast would convert the value: 0.5f
    // must travel as 0x3F000000, not as 0.
    std::memcpy(&v, &f, 4);
    Put32(b, v, big);
}

// Describes one definition, sound unless a field says otherwise. The deltas are added to the
// correct values when the bytes are written, so a test can falsify one field and keep all the
// others consistent.
struct DefBytes {
    std::string name = "swing";
    std::vector<StepBytes> steps;
    int32_t sizeDelta = 0;     // damages the first size field
    int32_t secondDelta = 0;   // damages the second one
    int16_t countDelta = 0;    // damages the step count
    bool terminated = true;
};

// Writes the little-endian record. The count is a separate argument so that it can disagree with
// the definitions given. One definition with one step takes 2 bytes for the count, 4 for the first
// size and 43 + 57 = 100 for the block, 106 in all.
std::vector<uint8_t> Native(const std::vector<DefBytes>& defs, int16_t count)
{
    std::vector<uint8_t> b;
    Put16(b, count, false);
    for (const DefBytes& d : defs) {
        const int32_t size = 43 + 57 * static_cast<int32_t>(d.steps.size());
        Put32(b, size + d.sizeDelta, false);
        // Sound records carry this filler and still load, so the reader must not depend on these
        // four bytes.
        Put32(b, 0x12345678, false);
        Put32(b, size + d.secondDelta, false);
        char name[33];
        // The name field is always 33 bytes. A terminated name is padded with zeros; otherwise the
        // rest is filled with x, and a name of 33 characters or more leaves no zero in the field
        // at all.
        std::memset(name, d.terminated ? 0 : 'x', sizeof name);
        std::memcpy(name, d.name.data(), std::min<size_t>(d.name.size(), 33));
        b.insert(b.end(), name, name + 33);
        Put16(b, static_cast<int16_t>(d.steps.size() + d.countDelta), false);
        for (const StepBytes& s : d.steps) {
            for (int32_t n : s.numbers)
                Put32(b, n, false);
            b.insert(b.end(), {s.kind, s.style, s.weight, s.hidden, s.shown});
            PutReal(b, s.p1, false);
            PutReal(b, s.p2, false);
        }
    }
    return b;
}

// Writes the big-endian record, whose layout differs in more than byte order: a definition has 40
// fixed bytes and 56 for each step, and there is neither a second size nor a second parameter.
// DefBytes::secondDelta and terminated, and StepBytes::p2, therefore have no effect here.
std::vector<uint8_t> Swapped(const std::vector<DefBytes>& defs)
{
    std::vector<uint8_t> b;
    Put16(b, static_cast<int16_t>(defs.size()), true);
    for (const DefBytes& d : defs) {
        std::vector<uint8_t> block(40, 0);
        // The name is stored as a length byte followed by its characters, with no terminator. It
        // starts at byte 5 and the step count sits at 38, so names given here must not exceed 33
        // characters.
        block[4] = static_cast<uint8_t>(d.name.size());
        std::memcpy(block.data() + 5, d.name.data(), d.name.size());
        block[38] = 0;
        block[39] = static_cast<uint8_t>(d.steps.size() + d.countDelta);
        for (const StepBytes& s : d.steps) {
            std::vector<uint8_t> step;
            for (int32_t n : s.numbers)
                Put32(step, n, true);
            PutReal(step, s.p1, true);
            // The object numbers and the real fill the first 48 bytes. The resize adds the
            // remaining eight as zeros, and the bytes not assigned below stay zero as gaps in the
            // layout.
            step.resize(56, 0);
            step[48] = s.kind;
            step[51] = s.style;
            step[53] = s.weight;
            step[54] = s.hidden;
            step[55] = s.shown;
            block.insert(block.end(), step.begin(), step.end());
        }
        // The size can only be written once the block is complete. It leaves out its own four
        // bytes, so a definition with one step says 40 + 56 = 96.
        Put32(b, static_cast<int32_t>(block.size()) + d.sizeDelta, true);
        b.insert(b.end(), block.begin(), block.end());
    }
    return b;
}

class TransformationsRecord : public CustomTransformations {
protected:
    void SetUp() override
    {
        CustomTransformations::SetUp();
        // The position in this list is the number the record uses, hence the null at 0. Object 2
        // is a line, 3 an angle measurement, and 1, 4 and 5 are points; the tests choose right and
        // wrong kinds by these numbers.
        objects = {nullptr, Point(1, 1), Join(Point(2, 2), Point(3, 3), strLine), Measure(mkAngle, 10),
                   Point(4, 4), Point(5, 5)};
        // The map only points into the vector, so objects must not grow or be reassigned after
        // this. The count leaves out entry 0, making 5 the highest valid number.
        map.entries = objects.data();
        map.count = static_cast<int32_t>(objects.size()) - 1;
    }
    int Count() const
    {
        int n = 0;
        for (CustomTransformation* t = dravel.customTransforms; t; t = t->next)
            ++n;
        return n;
    }
    bool Read(const std::vector<uint8_t>& body, bool swap)
    {
        return ReadTransformationsRecord(body.data(), static_cast<int32_t>(body.size()), map, swap);
    }
    std::vector<GeoObject*> objects;
    PointerArrayView map;
};

TEST_F(TransformationsRecord, a_sound_record_keeps_the_file_order_and_resolves_the_objects)
{
    DefBytes a;
    a.name = "first";
    a.steps = {Step(ckRotateFixed, {{msCentre, 1}}), Step(ckReflect, {{msMirror, 2}})};
    DefBytes b;
    b.name = "second";
    b.steps = {Step(ckRotateByMeasure, {{msCentre, 4}, {msAngle1, 3}})};
    ASSERT_TRUE(Read(Native({a, b}, 2), false));
    ASSERT_EQ(Count(), 2);
    CustomTransformation* t = dravel.customTransforms;
    EXPECT_STREQ(t->name, "first");
    EXPECT_EQ(t->steps()[0].objects[msCentre], objects[1]);
    EXPECT_EQ(t->steps()[1].objects[msMirror], objects[2]);
    EXPECT_FLOAT_EQ(t->steps()[0].param1.real, 0.5f);
    EXPECT_EQ(t->steps()[0].labelShown, 1);
    EXPECT_STREQ(t->next->name, "second");
    EXPECT_EQ(t->next->steps()[0].objects[msAngle1], objects[3]);
    EXPECT_TRUE(objects[3]->isMarked);
    // The menu is rebuilt once for the whole record, not once for each of its two definitions.
    EXPECT_EQ(menuRebuilds, 1);
}

TEST_F(TransformationsRecord, damaged_definitions_are_left_out_and_broken_framing_ends_the_record)
{
    auto good = [] {
        DefBytes d;
        d.steps = {Step(ckRotateFixed, {{msCentre, 1}})};
        return d;
    };
    struct Case {
        const char* what;
        std::function<void(DefBytes&)> damage;
    };
    // Each of these leaves the first size field true to the bytes that follow, so the reader can
    // step over the definition and carry on. A second size that is 57 too large looks like one
    // step more, and object number 6 is just past the last of the five.
    const std::vector<Case> leftOut = {
        {"second size differs", [](DefBytes& d) { d.secondDelta = 57; }},
        {"step count differs", [](DefBytes& d) { d.countDelta = 1; }},
        {"object number beyond the objects read", [](DefBytes& d) { d.steps[0].numbers[msCentre] = 6; }},
        {"object number zero", [](DefBytes& d) { d.steps[0].numbers[msCentre] = 0; }},
        {"object number below -1", [](DefBytes& d) { d.steps[0].numbers[msCentre] = -2; }},
        {"not a transformation", [](DefBytes& d) { d.steps[0].kind = ckMidpoint; }},
        {"a centre that is a line", [](DefBytes& d) { d.steps[0].numbers[msCentre] = 2; }},
        {"a centre missing", [](DefBytes& d) { d.steps[0].numbers[msCentre] = -1; }},
        {"a mirror that is a point", [](DefBytes& d) { d.steps[0] = Step(ckReflect, {{msMirror, 1}}); }},
        {"an angle measurement that is a point", [](DefBytes& d) {
             // The centre is a valid point, so the refusal can only come from the angle slot,
             // where object 4 is a point and not a measurement.
             d.steps[0] = Step(ckRotateByMeasure, {{msCentre, 1}, {msAngle1, 4}});
         }},
        {"no name", [](DefBytes& d) { d.name.clear(); }},
        {"31 steps", [](DefBytes& d) { d.steps.resize(31, d.steps[0]); }},
    };
    for (const Case& k : leftOut) {
        SCOPED_TRACE(k.what);
        // Reading adds to the drawing's list, so definitions from the previous case are removed
        // before each new one is counted.
        FreeCustomTransformations();
        DefBytes bad = good();
        k.damage(bad);
        DefBytes after = good();
        // The second definition is sound; finding it under its own name shows that reading resumed
        // exactly where the bad one ended.
        after.name = "after";
        EXPECT_TRUE(Read(Native({bad, after}, 2), false));
        ASSERT_EQ(Count(), 1);
        EXPECT_STREQ(dravel.customTransforms->name, "after");
    }

    struct Broken {
        const char* what;
        std::vector<uint8_t> body;
    };
    // Here the first size itself is false, so the start of the next definition is unknown. The
    // true size is 100, which becomes 1100 in this one and -900 in the next.
    DefBytes tooLong = good();
    tooLong.sizeDelta = 1000;
    DefBytes negative = good();
    negative.sizeDelta = -1000;
    std::vector<uint8_t> cut = Native({good(), good()}, 2);
    // The full record has 2 + 2 * 104 = 210 bytes. Cutting 30 leaves the second definition its
    // size field and only 70 of its 100 bytes.
    cut.resize(cut.size() - 30);
    const std::vector<Broken> broken = {
        {"a size beyond the body", Native({good(), tooLong}, 2)},
        {"a negative size", Native({good(), negative}, 2)},
        {"more definitions counted than given", Native({good()}, 3)},
        {"a body cut short", cut},
    };
    for (const Broken& k : broken) {
        SCOPED_TRACE(k.what);
        FreeCustomTransformations();
        EXPECT_FALSE(Read(k.body, false));
        EXPECT_EQ(Count(), 1);   // the one before the damage stays
    }
    FreeCustomTransformations();
    // A negative count and a body too short for the two-byte count both fail before any definition
    // is read.
    EXPECT_FALSE(Read(Native({}, -1), false));
    EXPECT_FALSE(Read(std::vector<uint8_t>{1}, false));
    EXPECT_EQ(Count(), 0);
}

TEST_F(TransformationsRecord, an_unused_slot_is_emptied_and_an_unterminated_name_is_cut)
{
    DefBytes d;
    d.steps = {Step(ckRotateFixed, {{msCentre, 1}, {msMirror, 2}})};
    d.name = std::string(40, 'n');
    d.terminated = false;
    ASSERT_TRUE(Read(Native({d}, 1), false));
    ASSERT_EQ(Count(), 1);
    // The 40 characters are cut to 33 by the file's field, and the reader gives up the last of
    // those for the terminator, leaving 32.
    EXPECT_EQ(std::strlen(dravel.customTransforms->name), 32u);
    // A rotation has no use for a mirror, so the slot is emptied although object 2 is a valid
    // line. Were it kept, the line would be marked and its deletion would needlessly take the
    // definition with it.
    EXPECT_EQ(dravel.customTransforms->steps()[0].objects[msMirror], nullptr);
    EXPECT_FALSE(objects[2]->isMarked);
}

TEST_F(TransformationsRecord, the_big_endian_form_is_converted)
{
    DefBytes d;
    d.name = "mac";
    d.steps = {Step(ckDilateFixed, {{msCentre, 5}}, 2.5f), Step(ckReflect, {{msMirror, 2}})};
    d.steps[0].hidden = 1;
    ASSERT_TRUE(Read(Swapped({d}), true));
    ASSERT_EQ(Count(), 1);
    const CustomTransformation* t = dravel.customTransforms;
    EXPECT_STREQ(t->name, "mac");
    ASSERT_EQ(t->stepCount, 2);
    // The size is that of the native form, 157, and not the 40 + 2 * 56 = 152 bytes the big-endian
    // block had in the file.
    EXPECT_EQ(t->blockSize, 43 + 57 * 2);
    EXPECT_EQ(t->steps()[0].constructionKind, ckDilateFixed);
    EXPECT_EQ(t->steps()[0].objects[msCentre], objects[5]);
    EXPECT_FLOAT_EQ(t->steps()[0].param1.real, 2.5f);
    EXPECT_EQ(t->steps()[0].param2.number, 0);
    EXPECT_EQ(t->steps()[0].hidden, 1);
    EXPECT_EQ(t->steps()[1].objects[msMirror], objects[2]);

    DefBytes bad = d;
    // The size field stays correct, so only this definition is dropped and the one after it is
    // still read.
    bad.countDelta = 30;   // 32 steps
    DefBytes after = d;
    after.name = "after";
    FreeCustomTransformations();
    EXPECT_TRUE(Read(Swapped({bad, after}), true));
    ASSERT_EQ(Count(), 1);
    EXPECT_STREQ(dravel.customTransforms->name, "after");
}

TEST_F(TransformationsRecord, a_big_endian_name_becomes_the_programs_text)
{
    DefBytes d;
    // The literal is split after \x8E because f is a hexadecimal digit and would otherwise be
    // taken into the escape.
    d.name = "R\x8E" "f\xD4s\xB9";   // the other platform's e acute, quote and pi
    d.steps = {Step(ckRotateFixed, {{msCentre, 1}})};
    ASSERT_TRUE(Read(Swapped({d}), true));
    ASSERT_EQ(Count(), 1);
    // The accented letter grows to two bytes and pi is spelled out as two letters, so the
    // converted name can be longer than the one in the file.
    EXPECT_STREQ(dravel.customTransforms->name, "R\xA8\xA6" "f's" "pi");
}

TEST_F(TransformationsRecord, a_definition_is_saved_while_its_objects_are_in_the_file_even_undefined)
{
    DefBytes d;
    d.steps = {Step(ckRotateFixed, {{msCentre, 1}})};
    ASSERT_TRUE(Read(Native({d}, 1), false));
    int16_t count = 0;
    objects[1]->fileNumber = 3;
    objects[1]->defined = 0;   // dragged out of existence for the moment
    // The total is the two-byte count, the four-byte size and one block of 100. Being undefined
    // does not keep an object out, since it still has a number in the file.
    EXPECT_EQ(GetTransformationsRecordSize(count), 2 + 4 + 43 + 57);
    EXPECT_EQ(count, 1);
    objects[1]->fileNumber = -1;   // left out of the file
    // With nothing left to save the size is 0, without even the two bytes of the count.
    EXPECT_EQ(GetTransformationsRecordSize(count), 0);
    EXPECT_EQ(count, 0);
    objects[1]->fileNumber = 3;
    // The file number is valid again here, so the deleted tag alone has to keep the definition
    // out.
    objects[1]->deletedTag = 2;    // lies deleted in the undo list
    EXPECT_EQ(GetTransformationsRecordSize(count), 0);
    objects[1]->deletedTag = 0;
}

} // namespace
} // namespace vistrel
