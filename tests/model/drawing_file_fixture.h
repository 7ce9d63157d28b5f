/*
 * Gives each test a freshly initialised drawing that is already current, and tears it down again
 * even when the test has opened a second one. The hooks, the memory flag and the current drawing
 * are global, so SetUp puts them in a known state before a drawing exists and TearDown clears the
 * drawings before it resets the hooks. The builders make a record, link it to its parents, label
 * it and put it in the drawing's list, so parents have to be built before their dependants. A test
 * then saves that drawing, reads the file into the second one and compares the two, either object
 * by object or against bytes assembled with the little-endian builder.
 */
#pragma once
// A current drawing for the file tests, with stand-ins for the geometry
// records the file carries (coordinate systems and loci) and a font list, and
// builders for small figures linked as the commands link them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/dravel.h"
#include "model/drawing_file_hooks.h"
#include "model/extension_records.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/type_tree.h"
#include "model/undo_hooks.h"
#include "file_test_util.h"

namespace vistrel::testing {

// The geometry layer's coordinate system and locus, as far as the file sees them.
struct FakeCoordSystem : GeoObject {
    RealPoint origin;
    double unitLength = 0;
};
// The sample count has no field here: the hooks keep it in param1.number of the base record, and
// the comparison further down reads it from there.
struct FakeLocus : GeoObject {
    GeoObject* traced = nullptr;
    uint8_t closedPath = 0;
    uint8_t drawConnected = 0;
};

// The position in this list is the font index that objects and font records use, so reordering it
// changes the expected bytes: index 0 must stay Arial and index 1 SimSun for the golden files.
inline const std::vector<std::string>& TestFonts()
{
    static const std::vector<std::string> fonts = {"Arial", "SimSun", "Times New Roman"};
    return fonts;
}

class FileDrawingTest : public ::testing::Test {
protected:
    // The global hooks are blanked before the file hooks go in, so nothing set by an earlier test
    // carries over. The drawing is initialised last, once hooks, disposers and type table are in
    // place.
    void SetUp() override
    {
        GetRenderHooks() = RenderHooks{};
        GetServiceHooks() = ServiceHooks{};
        GetUndoHooks() = UndoHooks{};
        InstallFileHooks();
        InstallPayloadDisposers();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without the type table.
        ASSERT_TRUE(LoadTypeTable());
        MemoryExhausted = 0;
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
    }
    void TearDown() override
    {
        // Comes first so that an allocation failure a test asked for can't strike during the
        // clean-up below.
        FailNextAllocations(0);
        // The drawings are cleared while the hooks are still installed, so anything the clearing
        // calls through them finds them in place.
        CloseDrawing();
        GetRenderHooks() = RenderHooks{};
        GetServiceHooks() = ServiceHooks{};
        GetUndoHooks() = UndoHooks{};
        GetDrawingFileHooks() = DrawingFileHooks{};
        MemoryExhausted = 0;
    }

    // Each drawing is made current before it is cleared, and its flag is then dropped, so a second
    // call does nothing but leave no drawing current. That lets a test close early and TearDown
    // call this again.
    void CloseDrawing()
    {
        if (open) {
            SelectCurrentDravel(&dravel);
            FreeStoredFontNames(dravel);
            ClearDravel(dravel);
            open = false;
        }
        if (secondOpen) {
            SelectCurrentDravel(&second);
            FreeStoredFontNames(second);
            ClearDravel(second);
            secondOpen = false;
        }
        SelectCurrentDravel(nullptr);
    }

    // The drawing emptied and made current again, for a test's next round.
    void OpenAgain()
    {
        // This closes the second drawing too, so object pointers taken from either drawing in the
        // last round must not be used afterwards.
        CloseDrawing();
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        open = true;
    }

    // A new, empty drawing made current, to read a file into.
    Dravel& OpenSecond()
    {
        // The first drawing stays filled, which lets a test compare the two. The second is
        // initialised without being cleared, so call this once between two calls of CloseDrawing.
        InitDravel(second, 1);
        SelectCurrentDravel(&second);
        secondOpen = true;
        return second;
    }

    static void InstallFileHooks()
    {
        auto& h = GetDrawingFileHooks();
        // Starting from a blank set means that a hook not assigned below keeps its default value.
        h = DrawingFileHooks{};
        h.newCoordinateSystem = [](uint8_t construction, const CoordSystemFileData& d) -> GeoObject* {
            auto* c = AllocObjectRecordOf<FakeCoordSystem>(181);
            // A failed allocation is passed on as null, so tests that make allocations fail can
            // reach the caller's error path through this hook.
            if (!c)
                return nullptr;
            InitObjectRecord(c, okCoordSystem);
            c->typeId = tiCoordSystem;
            c->construction = construction;
            c->origin = d.origin;
            c->unitLength = d.unitLength;
            return c;
        };
        // The cast is unchecked: the object must be one that newCoordinateSystem above made, or
        // its fields are read from the wrong layout.
        h.getCoordSystem = [](const GeoObject* o, CoordSystemFileData& d) {
            auto* c = static_cast<const FakeCoordSystem*>(o);
            d.origin = c->origin;
            d.unitLength = c->unitLength;
            return true;
        };
        h.newLocus = [](const LocusFileData& d) -> GeoObject* {
            auto* l = AllocObjectRecordOf<FakeLocus>(200);
            if (!l)
                return nullptr;
            // The kind of locus follows from what is traced: a point gives a point locus with its
            // matching type id, and anything else, null included, gives a curve locus.
            bool ofPoint = d.traced && d.traced->kind == okPoint;
            InitObjectRecord(l, ofPoint ? okPointLocus : okCurveLocus);
            l->typeId = ofPoint ? tiPointLocus : tiCurveLocus;
            l->traced = d.traced;
            l->closedPath = d.closedPath;
            l->drawConnected = d.drawConnected;
            l->param1.number = d.sampleCount;
            // Unlike the coordinate system hook, this one gets no construction code, so the caller
            // sets it on the returned record, as BuildOneOfEachKind does.
            return l;
        };
        h.getLocus = [](const GeoObject* o, LocusFileData& d) {
            auto* l = static_cast<const FakeLocus*>(o);
            d.traced = l->traced;
            d.sampleCount = l->param1.number;
            d.closedPath = l->closedPath;
            d.drawConnected = l->drawConnected;
            return true;
        };
        h.fontCount = [] { return static_cast<int16_t>(TestFonts().size()); };
        // There is no range check, so the index must be from 0 to fontCount() - 1, which is 2 with
        // the three test fonts.
        h.fontName = [](int16_t i) { return TestFonts()[static_cast<size_t>(i)]; };
        h.defaultFontIndex = [] { return static_cast<int16_t>(0); };
    }

    // Links, labels and lists a new record, then hands it back with its own type so that builders
    // can nest the call. The drawing's list holds the object from then on.
    template <class T>
    T* Add(T* obj, std::vector<GeoObject*> parents = {}, const char* label = nullptr)
    {
        // This has to be an EXPECT: the ASSERT forms return without a value and can't be used in a
        // function that returns one.
        EXPECT_NE(obj, nullptr);
        if (!parents.empty()) {
            PointerArray* arr = NewPointerArray(static_cast<int32_t>(parents.size()));
            // The order of the parents is kept, and it matters: the file stores their numbers in
            // this order and Parents() returns them in it.
            for (size_t i = 0; i < parents.size(); ++i)
                *PointerArrayAt(static_cast<int32_t>(i), arr) = parents[i];
            EXPECT_TRUE(SetParentsFromArray(arr, obj));
            // The array just carries the parents into the call; the object's links live in its
            // parentChain, so the array can go at once.
            FreePointerArray(arr);
        }
        // Null leaves the label as the record was made. The copy stops one byte short of the
        // field, so for a long label the last byte, left as the record had it, has to be the
        // terminator.
        if (label)
            std::strncpy(obj->label.text, label, sizeof obj->label.text - 1);
        AddObject(obj);
        return obj;
    }

    PointObject* Point(float x, float y, const char* label = nullptr)
    {
        return Add(NewPoint(RealPoint{x, y}, tiPoint, ckFree), {}, label);
    }
    StraightObject* Segment(PointObject* a, PointObject* b, const char* label = nullptr)
    {
        // The ends are taken from the two points as they stand now; moving a point later doesn't
        // move the segment. The parents must be given as well, because the positions alone create
        // no link.
        return Add(NewStraight(a->position, b->position, strSegment, tiSegment, ckJoin), {a, b}, label);
    }
    PointObject* Midpoint(StraightObject* s, const char* label = nullptr)
    {
        // For ends (0, 0) and (100, 50) this gives (50, 25), which is exact in a float, so tests
        // can compare it without a tolerance.
        RealPoint m{(s->position.x + s->position2.x) / 2, (s->position.y + s->position2.y) / 2};
        return Add(NewPoint(m, tiMidpoint, ckMidpoint), {s}, label);
    }

    // One object of every kind the file holds, linked to plausible parents.
    struct EachKind {
        // These pointers are plain references into the drawing, for picking out an object by role.
        // They own nothing and are useless once the drawing has been cleared.
        PointObject *a, *b, *c;
        StraightObject* seg;
        CircleObject* circle;
        ArcObject *arc, *sector;
        InteriorObject* polygon;
        CaptionObject* caption;
        Measurement* distance;
        Calculation* calc;
        TableObject* table;
        ActionButton* button;
        OleObjectRecord* picture;
        FakeCoordSystem* coords;
        StraightObject* axis;
        FakeLocus* locus;
    };
    EachKind BuildOneOfEachKind()
    {
        EachKind k{};
        k.a = Point(10, 20, "A");
        k.b = Point(70, 100, "B");
        // The fractions used here are sums of powers of two, so they survive the trip through
        // float unchanged and the tests can ask for equality.
        k.c = Point(-5.5f, 3.25f, "C");
        k.seg = Segment(k.a, k.b, "j");
        // The radius of 100 agrees with the parents: from (10, 20) to (70, 100) is 60 across and
        // 80 up, and the root of 3600 + 6400 is 100.
        k.circle = Add(NewCircle(k.a->position, 100, 0, 0, RECT{}, tiCircle, ckCircleByPoint), {k.a, k.b}, "c1");
        k.circle->labelDirX = -0.5f;
        k.arc = Add(NewArc(k.a->position, 100, k.b->position, k.c->position, 0, 0, 0, 0, RECT{}, RECT{}, tiArc,
                           ckArcOnCircle, 1),
                    {k.circle, k.b, k.c}, "a1");
        k.sector = Add(NewArc(k.a->position, 100, k.b->position, k.c->position, 0, 0, 0, 0, RECT{}, RECT{},
                              tiSector, ckSector, 1),
                       {k.arc}, "s1");
        // NewArc serves for arcs and sectors alike, so the kind is changed by hand; the writer,
        // the reader and the comparison choose their case by it.
        k.sector->kind = okArcInterior;
        k.sector->styleByte = 0x0B; // interiors keep their shade bits
        k.polygon = NewInterior(ckPolygonInterior, 3);
        RealPoint* v = InteriorWorldVertices(k.polygon);
        v[0] = k.a->position;
        v[1] = k.b->position;
        v[2] = k.c->position;
        k.polygon->labelParameter = 0.75f;
        Add(k.polygon, {k.a, k.b, k.c}, "p1");
        k.caption = NewCaption(tiCaption, ckFree);
        const char* text = "Hello {x}";
        void* block = nullptr;
        // The text needs its own block, 9 characters and a terminator making 10 bytes, because the
        // caption takes the pointer over. A string literal could not be released with the drawing.
        EXPECT_TRUE(AllocMemorySized(block, std::strlen(text) + 1));
        std::strcpy(static_cast<char*>(block), text);
        k.caption->text = static_cast<char*>(block);
        k.caption->marginX = 7;
        Add(k.caption, {}, "t1");
        k.distance = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
        k.distance->measureKind = mkDistance;
        std::strcpy(k.distance->nameText, "AB = ");
        std::strcpy(k.distance->labelText, "AB = ");
        std::strcpy(k.distance->suffixText, " cm");
        k.distance->nameIsAutomatic = 1;
        // B comes before A although A was created first, so a writer that put parents in creation
        // order would fail the byte comparison.
        Add(k.distance, {k.b, k.a}, "m1");
        // The last argument is the number of keys, 4 here, and makes room for the array copied in
        // below; the plain measurement above passes -1 and has no keys.
        Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, 4);
        k.calc = AsCalculation(m);
        int16_t keys[4] = {-100, -3, -14, -1};
        std::memcpy(CalculationKeys(k.calc), keys, sizeof keys);
        k.calc->unit = UnitDimension{1, 0, 1};
        std::strcpy(k.calc->labelText, "m1*2 = ");
        Add(k.calc, {k.distance}, "m2");
        k.table = NewTableRecord(2, 3, 40);
        std::strcpy(TableHeader(k.table, 0), "m1");
        std::strcpy(TableHeader(k.table, 1), "m2");
        // A rising pattern, 0 up to 117, makes a shifted or shortened copy of the cells show up,
        // which equal bytes would hide.
        for (int i = 0; i < 40; ++i)
            k.table->cells[i] = static_cast<uint8_t>(i * 3);
        // The pattern would leave bytes here that name no parent of this table, so both columns
        // get a real one: 1 for the distance and 2 for the calculation, in the order of the
        // parents passed to Add.
        k.table->cells[0] = 1; k.table->cells[1] = 0; // column 1 shows parent 1
        k.table->cells[5] = 2; k.table->cells[6] = 0; // column 2 shows parent 2
        k.table->typeId = tiTable;
        k.table->construction = ckTable;
        k.table->cellWidth = 40;
        k.table->rowHeight = 14;
        Add(k.table, {k.distance, k.calc}, "T");
        k.button = NewButtonRecord(tiActionButton, ckActionButton, 1, 0);
        k.button->buttonType = abAnimate;
        k.button->count = 1;
        // The entry's point and path are also the button's parents below. Both have to be written
        // before the button, since the file stores them in the entry as file numbers.
        ButtonEntries(k.button)[0].point = k.c;
        ButtonEntries(k.button)[0].path = k.seg;
        ButtonEntries(k.button)[0].steps = 30;
        ButtonEntries(k.button)[0].speed = 2;
        Add(k.button, {k.c, k.seg}, "Go");
        k.picture = NewPictureRecord(tiEmbeddedObject, ckFree);
        k.picture->oleState = osEmbedded;
        k.picture->defaultVerb = 2;
        k.picture->clientVersion = 0x01020304;
        std::strcpy(k.picture->className, "Paint");
        // The variable can be used again because the caption now holds the earlier block.
        EXPECT_TRUE(AllocMemorySized(block, 5));
        // The zero and the 0xFF in the middle show whether the data is copied by its length rather
        // than as a string. The hex escape ends at z, which is no hex digit, so this is five
        // bytes.
        std::memcpy(block, "\x01\x02\x00\xFFz", 5);
        k.picture->data = static_cast<uint8_t*>(block);
        k.picture->dataSize = 5;
        k.picture->bounds = RECT{5, 6, 50, 60};
        Add(k.picture, {}, "pic");
        CoordSystemFileData cd{RealPoint{200, 150}, 37.5};
        k.coords = static_cast<FakeCoordSystem*>(GetDrawingFileHooks().newCoordinateSystem(ckCoordSysByUnitPoint, cd));
        Add(k.coords, {k.a}, "");
        // Set by hand, since the drawing refers to its coordinate system apart from the list. The
        // axis below needs the same object in param2.
        dravel.coordSystem = k.coords;
        k.axis = NewStraight(RealPoint{0, 150}, RealPoint{400, 150}, strLine, tiAxis, ckAxisX);
        k.axis->kind = okAxis;
        k.axis->param1.number = 1;
        // param2 holds a pointer for an axis, not a number, which is why the expected file header
        // has zero in its place.
        k.axis->param2.pointer = k.coords;
        Add(k.axis, {k.coords}, "x");
        LocusFileData ld{k.c, 150, 0, 1};
        k.locus = static_cast<FakeLocus*>(GetDrawingFileHooks().newLocus(ld));
        k.locus->construction = ckLocus;
        Add(k.locus, {k.c, k.seg}, "L");
        return k;
    }

    static std::vector<GeoObject*> ObjectsOldestFirst(const Dravel& d)
    {
        std::vector<GeoObject*> v;
        for (GeoObject* o = d.objects; o; o = o->next)
            v.insert(v.begin(), o);
        return v;
    }

    static std::vector<GeoObject*> Parents(const GeoObject* o)
    {
        std::vector<GeoObject*> v;
        ForEachInChain(o->parentChain, [&](GeoObject* d) { v.push_back(d); });
        return v;
    }

    Dravel dravel;
    Dravel second;
    // Starts true because SetUp initialises the first drawing for every test, while the second
    // exists only after OpenSecond.
    bool open = true;
    bool secondOpen = false;
    TempFolder dir;
};

// Little-endian bytes written out by hand in the tests.
class Le {
public:
    Le& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Le& i16(int16_t v)
    {
        // The value is made unsigned before the shift so that negative numbers give their two's
        // complement bytes: -3 becomes FD FF.
        b.push_back(static_cast<uint8_t>(v & 0xFF));
        b.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
        return *this;
    }
    Le& i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Le& f32(float f)
    {
        uint32_t u;
        // Copying the bits keeps the exact float without breaking the aliasing rules. 10.5f has
        // the bits 0x41280000 and so gives 00 00 28 41.
        std::memcpy(&u, &f, 4);
        return i32(static_cast<int32_t>(u));
    }
    Le& f64(double d)
    {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
        return *this;
    }
    Le& text(const std::string& s, size_t field)
    {
        // Fills a fixed-width field: "A" in 33 bytes is one letter and 32 zeros. A string as long
        // as the field gets no terminator, and a longer one is cut.
        for (size_t i = 0; i < field; ++i)
            b.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    Le& raw(const std::string& s)
    {
        // Neither a length nor a terminator is added, so a caller whose format has a length byte
        // must write it first.
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Le& zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Le& bytes(const std::vector<uint8_t>& v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    std::vector<uint8_t> b;
};

} // namespace vistrel::testing

namespace vistrel::testing {

// Compares what a drawing file keeps of two objects (b read back from a).
inline void ExpectSameStoredObject(const GeoObject* a, const GeoObject* b)
{
    SCOPED_TRACE(::testing::Message() << "kind " << int(a->kind) << " label " << a->label.text);
    // Fatal, because the casts below rely on both records being of this kind. It leaves just this
    // function, so a caller's loop goes on to the next object.
    ASSERT_EQ(a->kind, b->kind);
    EXPECT_EQ(a->typeId, b->typeId);
    EXPECT_EQ(a->construction, b->construction);
    EXPECT_STREQ(a->label.text, b->label.text);
    EXPECT_EQ(a->labelShown, b->labelShown);
    EXPECT_EQ(a->hidden, b->hidden);
    EXPECT_EQ(a->defined, b->defined);
    EXPECT_EQ(a->lineWeight, b->lineWeight);
    EXPECT_EQ(a->keepLabel, b->keepLabel);
    // The mask is applied to the original alone: the writer drops the other bits, so the object
    // read back must already be without them.
    EXPECT_EQ(a->textStyle.styleBits & 0xE7, b->textStyle.styleBits);
    EXPECT_EQ(a->textStyle.pointSize, b->textStyle.pointSize);
    EXPECT_EQ(a->textStyle.fontIndex, b->textStyle.fontIndex);
    switch (a->kind) {
    case okPoint:
        EXPECT_EQ(AsPoint(a)->position.x, AsPoint(b)->position.x);
        EXPECT_EQ(AsPoint(a)->position.y, AsPoint(b)->position.y);
        EXPECT_EQ(AsPoint(a)->labelOffsetX, AsPoint(b)->labelOffsetX);
        EXPECT_EQ(AsPoint(a)->labelOffsetY, AsPoint(b)->labelOffsetY);
        EXPECT_EQ(a->param1.number, b->param1.number);
        break;
    case okStraight:
    case okAxis:
        EXPECT_EQ(AsStraight(a)->position.x, AsStraight(b)->position.x);
        EXPECT_EQ(AsStraight(a)->position2.y, AsStraight(b)->position2.y);
        EXPECT_EQ(AsStraight(a)->labelParameter, AsStraight(b)->labelParameter);
        EXPECT_EQ(AsStraight(a)->straightKind, AsStraight(b)->straightKind);
        break;
    case okCircle:
        EXPECT_EQ(AsCircle(a)->position.x, AsCircle(b)->position.x);
        EXPECT_EQ(AsCircle(a)->radius, AsCircle(b)->radius);
        EXPECT_EQ(AsCircle(a)->labelDirX, AsCircle(b)->labelDirX);
        break;
    case okArc:
    case okArcInterior:
        EXPECT_EQ(AsArc(a)->radius, AsArc(b)->radius);
        EXPECT_EQ(AsArc(a)->startPoint.x, AsArc(b)->startPoint.x);
        EXPECT_EQ(AsArc(a)->endPoint.y, AsArc(b)->endPoint.y);
        EXPECT_EQ(AsArc(a)->pointsInOrder, AsArc(b)->pointsInOrder);
        break;
    case okInterior: {
        auto* x = AsInterior(a);
        auto* y = AsInterior(b);
        // A differing count must stop here, since the loop indexes both arrays with the first
        // one's count.
        ASSERT_EQ(x->vertexCount, y->vertexCount);
        for (int i = 0; i < x->vertexCount; ++i) {
            EXPECT_EQ(InteriorWorldVertices(x)[i].x, InteriorWorldVertices(y)[i].x);
            EXPECT_EQ(InteriorWorldVertices(x)[i].y, InteriorWorldVertices(y)[i].y);
        }
        EXPECT_EQ(a->styleByte, b->styleByte);
        break;
    }
    case okText:
        ASSERT_EQ(AsText(a)->isMeasurement, AsText(b)->isMeasurement);
        if (AsText(a)->isMeasurement) {
            auto* x = AsMeasurement(a);
            auto* y = AsMeasurement(b);
            EXPECT_EQ(x->measureKind, y->measureKind);
            EXPECT_STREQ(x->nameText, y->nameText);
            EXPECT_STREQ(x->labelText, y->labelText);
            EXPECT_STREQ(x->suffixText, y->suffixText);
            if (x->measureKind == mkCalculation) {
                auto* cx = AsCalculation(a);
                auto* cy = AsCalculation(b);
                ASSERT_EQ(cx->keyCount, cy->keyCount);
                for (int i = 0; i < cx->keyCount; ++i)
                    EXPECT_EQ(CalculationKeys(cx)[i], CalculationKeys(cy)[i]);
                EXPECT_EQ(cx->unit.lengthPower, cy->unit.lengthPower);
            }
        } else {
            // The file can't tell a null text from an empty one, so null in the original counts as
            // empty. The object read back must have a real string, because EXPECT_STREQ treats
            // null and "" as different.
            EXPECT_STREQ(AsCaption(a)->text ? AsCaption(a)->text : "", AsCaption(b)->text);
        }
        break;
    case okTable: {
        auto* x = AsTable(a);
        auto* y = AsTable(b);
        ASSERT_EQ(x->columnCount, y->columnCount);
        EXPECT_EQ(x->rowCount, y->rowCount);
        // Equal sizes are needed before memcmp, which would otherwise read past the shorter block.
        ASSERT_EQ(x->cellsSize, y->cellsSize);
        EXPECT_EQ(std::memcmp(x->cells, y->cells, static_cast<size_t>(x->cellsSize)), 0);
        for (int i = 0; i < x->columnCount; ++i)
            EXPECT_STREQ(TableHeader(x, i), TableHeader(y, i));
        break;
    }
    case okButton: {
        auto* x = AsButton(a);
        auto* y = AsButton(b);
        EXPECT_EQ(x->buttonType, y->buttonType);
        EXPECT_EQ(x->count, y->count);
        ASSERT_EQ(x->entryCount, y->entryCount);
        for (int i = 0; i < x->entryCount; ++i) {
            // The two drawings hold different objects, so references are compared by label. This
            // works as long as labels are distinct, and both references must have been resolved by
            // the reader.
            EXPECT_STREQ(ButtonEntries(x)[i].point->label.text, ButtonEntries(y)[i].point->label.text);
            EXPECT_STREQ(ButtonEntries(x)[i].path->label.text, ButtonEntries(y)[i].path->label.text);
            EXPECT_EQ(ButtonEntries(x)[i].steps, ButtonEntries(y)[i].steps);
        }
        break;
    }
    case okPicture: {
        auto* x = AsPicture(a);
        auto* y = AsPicture(b);
        EXPECT_STREQ(x->className, y->className);
        ASSERT_EQ(x->dataSize, y->dataSize);
        EXPECT_EQ(std::memcmp(x->data, y->data, static_cast<size_t>(x->dataSize)), 0);
        break;
    }
    case okCoordSystem:
        EXPECT_EQ(static_cast<const FakeCoordSystem*>(a)->unitLength, static_cast<const FakeCoordSystem*>(b)->unitLength);
        break;
    case okPointLocus:
    case okCurveLocus:
        EXPECT_STREQ(static_cast<const FakeLocus*>(a)->traced->label.text,
                     static_cast<const FakeLocus*>(b)->traced->label.text);
        // For a locus this is the sample count.
        EXPECT_EQ(a->param1.number, b->param1.number);
        break;
    default:
        break;
    }
}

} // namespace vistrel::testing
