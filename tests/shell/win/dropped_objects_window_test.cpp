// A drawing that holds an object of a kind this program does not know opens
// without it and without everything made from it. Whatever else named that
// object (an Animate button's entry, a locus, a coordinate system's axis, a
// table, a custom transformation, the selection) must not name it once it is
// freed: the drawing is drawn, its buttons run, its transformations applied,
// it is saved and opened again, under the address sanitizer.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "commands/action_buttons.h"
#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "commands/custom_transformations.h"
#include "commands/transform_commands.h"
#include "geometry/coordinate_systems.h"
#include "geometry/locus.h"
#include "geometry/points_on_objects.h"
#include "geometry/transform_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

constexpr double kPi = 3.14159265358979323846;

// The byte offsets of the object records of a drawing file, in file order.
std::vector<size_t> RecordOffsets(const std::vector<uint8_t>& file)
{
    auto i16 = [&](size_t at) { return static_cast<int16_t>(file[at] | file[at + 1] << 8); };
    auto i32 = [&](size_t at) {
        return static_cast<int32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24);
    };
    std::vector<size_t> offsets;
    const int32_t count = i32(4);
    size_t at = static_cast<size_t>(i16(12));
    for (int32_t n = 0; n < count && at + 116 <= file.size() && file[at + 28] != 255; ++n) {
        offsets.push_back(at);
        at += static_cast<size_t>(i32(at + 2));
    }
    return offsets;
}

// The record of object number n turned into one of a kind this program does
// not have (its payload begins with a length of 0 and a 0 that lets it be
// skipped), and of no construction this program knows for it: it keeps its
// parents.
std::vector<uint8_t> WithUnknownObject(std::vector<uint8_t> file, size_t number)
{
    const std::vector<size_t> offsets = RecordOffsets(file);
    EXPECT_LE(number, offsets.size());
    if (number == 0 || number > offsets.size())
        return file;
    const size_t at = offsets[number - 1];
    const size_t payload = at + static_cast<size_t>(file[at + 6] | file[at + 7] << 8);
    file[at + 28] = 20;
    file[at + 30] = ckFree;
    std::memset(&file[payload], 0, 4);
    return file;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every object that the drawing's records, chains, buttons, transformations,
// marks and selection name, which must all be objects of its list.
std::vector<GeoObject*> NamedObjects(const Dravel& d)
{
    std::vector<GeoObject*> named;
    for (GeoObject* o = d.objects; o; o = o->next) {
        ForEachInChain(o->parentChain, [&](GeoObject* p) { named.push_back(p); });
        ForEachInChain(o->childChain, [&](GeoObject* c) { named.push_back(c); });
        if (o->kind == okButton) {
            const ActionButton* b = AsButton(o);
            for (int i = 0; i < b->entryCount; ++i) {
                named.push_back(ButtonEntries(b)[i].point);
                named.push_back(ButtonEntries(b)[i].path);
            }
        }
        if (o->kind == okAxis && o->param2.pointer)
            named.push_back(static_cast<GeoObject*>(o->param2.pointer));
        if (o->kind == okCurveLocus || o->kind == okPointLocus)
            named.push_back(AsLocus(o)->tracedObject);
    }
    for (GeoObject* o = d.selection; o; o = o->selNext)
        named.push_back(o);
    for (GeoObject* o : d.marks)
        if (o)
            named.push_back(o);
    for (CustomTransformation* t = d.customTransforms; t; t = t->next)
        for (int s = 0; s < t->stepCount; ++s)
            for (GeoObject* o : t->steps()[s].objects)
                if (o)
                    named.push_back(o);
    if (d.coordSystem)
        named.push_back(d.coordSystem);
    if (d.pendingButton)
        named.push_back(d.pendingButton);
    return named;
}

class DroppedObjectsWindowTest : public DrawingAtSizeTest<620, 480> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DrawingAtSizeTest::SetUp());
        window_->Pane()->MakeCurrent();
    }
    PointObject* Point(float x, float y, const char* label)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        std::strncpy(p->label.text, label, sizeof p->label.text - 1);
        AddObject(p);
        FinishNewObject(p, false);
        return p;
    }
    GeoObject* Join(GeoObject* a, GeoObject* b, uint8_t kind)
    {
        GeoObject* s = nullptr;
        bool swapped = false;
        EXPECT_TRUE(ConstructStraightObject(a, b, kind, nullptr, s, swapped));
        return s;
    }
    static void Select(std::initializer_list<GeoObject*> objects)
    {
        DeselectAll();
        for (GeoObject* o : objects)
            AddToSelection(o);
        SelectionChanged = 1;
    }
};

TEST_F(DroppedObjectsWindowTest, NothingNamesAnObjectDroppedForItsUnknownKind)
{
    Dravel& d = window_->dravel;
    // A segment AB with a point P on it; a circle about C through R with a
    // point F on it.
    PointObject* a = Point(100, 100, "A");
    PointObject* b = Point(250, 100, "B");
    GeoObject* ab = Join(a, b, strSegment);
    GeoObject* p = nullptr;
    ASSERT_TRUE(NewPointOnStraight(ab, 0.5f, false, p));
    PointObject* c = Point(420, 250, "C");
    PointObject* r = Point(500, 250, "R");
    GeoObject* circle = nullptr;
    ASSERT_TRUE(ConstructCircleByPoint(c, r, nullptr, circle));
    GeoObject* f = nullptr;
    ASSERT_TRUE(NewPointOnCircle(circle, 0, 1, false, f));
    // An Animate button that names P along AB and F along the circle by its
    // entries alone, as a file may: it has no parents.
    ActionButton* go = NewButtonRecord(tiActionButton, ckFree, 2, 0);
    ASSERT_TRUE(go);
    go->buttonType = abAnimate;
    go->count = 2;
    go->defined = 1;
    go->labelShown = 1;
    std::strcpy(go->label.text, "Go");
    go->bounds = RECT{20, 400, 80, 420};
    StoredAnimationEntry* e = ButtonEntries(go);
    e[0].point = p;
    e[0].path = ab;
    e[1].point = f;
    e[1].path = circle;
    for (int i = 0; i < 2; ++i) {
        e[i].steps = 10;
        e[i].speed = 2;
    }
    AddObject(go);
    // The locus of the midpoint M of DF as F goes round the circle.
    PointObject* dp = Point(300, 380, "D");
    GeoObject* df = Join(dp, f, strSegment);
    df->scratchNext = nullptr;
    GeoObject* m = nullptr;
    ASSERT_TRUE(ConstructMidpoint(df, m));
    GeoObject* locus = nullptr;
    ASSERT_TRUE(ConstructLocus(m, f, circle, locus, false));
    // The distance AB, and a table of it.
    Select({a, b});
    ASSERT_TRUE(Choose(601));
    GeoObject* distance = d.objects;
    ASSERT_TRUE(distance && distance->kind == okText);
    Select({distance});
    ASSERT_TRUE(Choose(617));
    GeoObject* table = nullptr;
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == okTable)
            table = o;
    ASSERT_TRUE(table);
    // A coordinate system with its axes.
    DeselectAll();
    ASSERT_TRUE(Choose(700));
    ASSERT_TRUE(d.coordSystem);
    GeoObject* yAxis = GetAxis(d.coordSystem, false);
    ASSERT_TRUE(yAxis);
    // Two custom transformations: B turned about the marked centre G, and B
    // reflected in the marked mirror HK.
    PointObject* g = Point(200, 300, "G");
    d.marks[msCentre] = g;
    TransformAngle = static_cast<float>(kPi / 2);
    b->scratchNext = nullptr;
    GeoObject* turned = nullptr;
    ASSERT_TRUE(BuildTransformedImages(b, ttRotate, ckRotateFixed, turned));
    std::vector<GeoObject*> images;
    ASSERT_TRUE(FindTransformChain(turned, b, images));
    CustomTransformation* turn = NewDefinitionFromImages(images);
    ASSERT_TRUE(turn);
    std::strcpy(turn->name, "turn");
    PointObject* h = Point(500, 50, "H");
    PointObject* k = Point(560, 150, "K");
    GeoObject* mirror = Join(h, k, strSegment);
    d.marks[msMirror] = mirror;
    b->scratchNext = nullptr;
    GeoObject* reflected = nullptr;
    ASSERT_TRUE(BuildTransformedImages(b, ttReflect, ckReflect, reflected));
    images.clear();
    ASSERT_TRUE(FindTransformChain(reflected, b, images));
    CustomTransformation* flip = NewDefinitionFromImages(images);
    ASSERT_TRUE(flip);
    std::strcpy(flip->name, "flip");
    turn->next = flip;
    flip->next = d.customTransforms;
    d.customTransforms = turn;
    d.marks = {};
    // The selection the file keeps.
    Select({b, p, g, locus});
    Pump();

    const std::string source = PathOf("figure.qdv");
    chosenName = source;
    {
        test::RecordingMessageBox box;
        ASSERT_TRUE(Choose(24334));
        ASSERT_TRUE(box.shown().empty()) << box.last().TextUtf8();
    }
    const std::vector<uint8_t> figure = ReadAll(source);
    // The objects keep the numbers the save gave them.

    struct Case {
        const char* what;
        GeoObject* dropped;
        // A locus of an object that cannot be made has no record of its own:
        // the file is refused as damaged.
        bool opens = true;
    };
    const std::vector<Case> cases = {
        {"a parent of a segment", a},
        {"a button entry's point", p},
        {"a button entry's path, a locus's path", circle},
        {"a locus's traced object", m, false},
        {"a parent of a locus's traced object", dp},
        {"a coordinate system's axis", yAxis},
                {"a table column's measurement", distance},
        {"a custom transformation's centre", g},
        {"the mirror in a custom transformation's mark slot", mirror},
        {"a selected object", b},
    };
    int round = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int32_t number = k.dropped->fileNumber;
        ASSERT_GT(number, 0);
        const std::string name = PathOf(("dropped" + std::to_string(++round) + ".qdv").c_str());
        WriteAll(name, WithUnknownObject(figure, static_cast<size_t>(number)));

        test::RecordingMessageBox box;
        DravelWindow* before = frame_->ActiveDravelWindow();
        const bool read = frame_->OpenDocumentFile(name, false);
        Pump(10);
        if (!k.opens) {
            EXPECT_FALSE(read);
            EXPECT_EQ(frame_->ActiveDravelWindow(), before);
            ASSERT_EQ(box.shown().size(), 1u);
            EXPECT_EQ(box.last().text, ResString(1163));
            continue;
        }
        ASSERT_TRUE(read) << (box.shown().empty() ? "" : box.last().TextUtf8());
        DravelWindow* w = frame_->ActiveDravelWindow();
        ASSERT_TRUE(w);
        ASSERT_NE(w, before);
        ASSERT_EQ(box.shown().size(), 1u);   // objects of another version were dropped
        Dravel& opened = w->dravel;
        std::set<GeoObject*> listed;
        for (GeoObject* o = opened.objects; o; o = o->next)
            listed.insert(o);
        for (GeoObject* o : NamedObjects(opened))
            EXPECT_TRUE(listed.count(o)) << "a name of an object not in the drawing";

        // Drawn, every button run, every transformation applied.
        w->Pane()->InvalidateLogical(RECT{-1000, -1000, 2000, 2000});
        w->Pane()->RefreshInvalid();
        for (GeoObject* o = opened.objects; o; o = o->next)
            if (o->kind == okButton) {
                PerformActionButton(o);
                Pump();
                StopAnimation();
                Pump();
            }
        for (int t = 0; t < CustomTransformationCount(); ++t) {
            for (GeoObject* o = opened.objects; o; o = o->next)
                if (o->kind == okPoint && o->defined) {
                    Select({o});
                    break;
                }
            ApplyCustomTransformation(t);
            Pump();
        }
        w->Pane()->InvalidateLogical(RECT{-1000, -1000, 2000, 2000});
        w->Pane()->RefreshInvalid();

        // Saved, and what was saved opens with nothing dropped.
        box.Clear();
        chosenName = PathOf(("saved" + std::to_string(round) + ".qdv").c_str());
        ASSERT_TRUE(Choose(24334));
        EXPECT_TRUE(box.shown().empty()) << box.last().TextUtf8();
        ASSERT_TRUE(std::filesystem::exists(chosenName));
        frame_->FrameCommand(106, false);
        Pump();
        ASSERT_TRUE(frame_->OpenDocumentFile(chosenName, false));
        Pump(10);
        EXPECT_TRUE(box.shown().empty()) << box.last().TextUtf8();
        frame_->FrameCommand(106, false);
        Pump();
    }
}

} // namespace
} // namespace vistrel
