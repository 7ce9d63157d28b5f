// Drawings built in memory, saved, and compared byte by byte with the file
// layout written out here field by field; then read back.
#include <gtest/gtest.h>

#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/file_stream.h"
#include "model/result_codes.h"
#include "drawing_file_fixture.h"

namespace vistrel {
namespace {

using testing::FileDrawingTest;
using testing::Le;
using testing::ReadBytes;

// A test builds objects, calls Save, assembles the expected bytes from Header, the records and
// FontRecord, and then calls ReadBack. Save and ReadBack share one file name, so ReadBack needs a
// Save before it.
class GoldenFileTest : public FileDrawingTest {
protected:
    std::vector<uint8_t> Save()
    {
        std::string name = dir.File("golden.qdv");
        // Saving also leaves each written object's number in its fileNumber, which the expected
        // payloads and parent lists depend on.
        EXPECT_TRUE(SaveDravelFile(name.c_str()));
        return ReadBytes(name);
    }

    Dravel& ReadBack(int16_t expected = rcOk)
    {
        std::string name = dir.File("golden.qdv");
        // The second drawing becomes current before the file is opened, so the objects are read
        // into it and the saved drawing stays as it was for comparison.
        Dravel& d = OpenSecond();
        int16_t result = 1;
        // The returned flag and the result code have to agree: success exactly when rcOk is
        // expected.
        EXPECT_EQ(OpenDravelFileByName(name.c_str(), result), expected == rcOk);
        EXPECT_EQ(result, expected);
        return d;
    }

    Le Header(int32_t objectCount)
    {
        std::array<uint8_t, 304> stored{};
        // The 304 bytes come from the program's own function, so comparing with them doesn't check
        // their layout; the empty drawing test picks out some fields for that. The block reflects
        // the drawing at the time of the call, so change the drawing first.
        WriteDravelStoredBlock(dravel, stored);
        Le h;
        // The fields before the stored block take 22 bytes, and 22 + 304 is the 326 given here as
        // the header's length. The object count includes objects that the writer leaves out.
        h.raw("QDVk").i32(objectCount).i16(12).i16(12).i16(326);
        h.i16(dravel.visibleRect.left).i16(dravel.visibleRect.top);
        h.i16(0).i16(0); // window size: no document window here
        h.bytes(std::vector<uint8_t>(stored.begin(), stored.end()));
        return h;
    }

    // The 116-byte object header, field by field at the offsets of the format.
    static Le RecordHeader(const GeoObject* o, int32_t payloadLength, int16_t refCount, int32_t param1)
    {
        Le h;
        h.i16(o->typeId);                                   // 0
        // The length covers the header, the payload and two bytes for each parent number: a
        // segment has 116 + 30 + 2 * 2 = 150.
        h.i32(116 + payloadLength + 2 * refCount);          // 2
        h.i16(116);                                         // 6
        h.i16(o->bounds.left).i16(o->bounds.top).i16(o->bounds.right).i16(o->bounds.bottom); // 8
        h.i16(refCount);                                    // 16
        h.i32(param1);                                      // 18
        h.i16(static_cast<int16_t>(o->textStyle.styleBits & 0xE7)).i16(o->textStyle.fontIndex).i16(o->textStyle.pointSize); // 22
        h.u8(o->kind).u8(o->styleByte).u8(o->construction).u8(o->labelShown); // 28
        h.u8(o->traced).u8(o->hidden).u8(o->lineWeight).u8(o->defined);       // 32
        // An axis keeps a pointer in param2, which means nothing in a file, so zero is stored and
        // the reader has to find the coordinate system again.
        h.f32(o->kind == okAxis ? 0.0f : o->param2.real);   // 36
        h.u8(o->keepLabel);                                 // 40
        // The widths have to add up to the offsets: 41 + 33 is 74, 74 + 39 is 113, and the last
        // three bytes end the header at 116.
        h.text(o->label.text, 33);                          // 41
        h.text(o->label.markup, 39);                        // 74
        h.i16(o->label.subscriptPos).u8(o->label.hasSubscript); // 113
        EXPECT_EQ(h.b.size(), 116u);
        return h;
    }

    static Le FontRecord(std::vector<std::pair<int16_t, std::string>> entries)
    {
        Le r;
        // Each entry is a two-byte index and a 32-byte name, 34 in all. Just the fonts in use are
        // listed, so one font makes a record of 6 + 34 = 40 bytes.
        r.i16(2001).i32(static_cast<int32_t>(34 * entries.size()));
        for (auto& [index, name] : entries)
            r.i16(index).text(name, 32);
        return r;
    }
};

TEST_F(GoldenFileTest, EmptyDrawingIsTheHeaderAlone)
{
    // The negative left edge checks that the 16-bit fields keep their sign both ways.
    dravel.visibleRect = RECT{-20, 35, 400, 300};
    std::vector<uint8_t> bytes = Save();
    EXPECT_EQ(bytes, Header(0).b);
    ASSERT_EQ(bytes.size(), 326u);
    // A few stored drawing fields at their file offsets.
    EXPECT_EQ(bytes[22], dravel.tool);
    EXPECT_EQ(bytes[23], dravel.straightKind);
    // The value is stored low byte first; the shift binds tighter than the |, so no brackets are
    // needed.
    EXPECT_EQ(bytes[309] | bytes[310] << 8, dravel.previewZoom);
    EXPECT_EQ(bytes[313], dravel.coordinatesForm);
    // This is the last byte of the header, so it would expose a stored block that is shifted or
    // too short.
    EXPECT_EQ(bytes[325], dravel.polarGrid);

    Dravel& d = ReadBack();
    EXPECT_EQ(d.objects, nullptr);
    EXPECT_EQ(d.visibleRect.left, -20);
    EXPECT_EQ(d.visibleRect.top, 35);
}

TEST_F(GoldenFileTest, OneFreePoint)
{
    PointObject* a = Point(10.5f, 20.25f, "A");
    a->textStyle = TextStyle{0x1FF, 1, 12};  // bits outside 0xE7 are not stored
    a->labelOffsetX = -3;
    Le want = Header(1);
    // The payload is two floats and two 16-bit offsets, 12 bytes. The -3 set above replaces the
    // usual 9, while 6 is the vertical offset the point was created with.
    want.bytes(RecordHeader(a, 12, 0, 0).b).f32(10.5f).f32(20.25f).i16(-3).i16(6);
    // With font 1 in use and nothing using font 0, the default font must not appear in the record.
    want.bytes(FontRecord({{1, "SimSun"}}).b);
    EXPECT_EQ(Save(), want.b);

    Dravel& d = ReadBack();
    ASSERT_NE(d.objects, nullptr);
    auto* p = AsPoint(d.objects);
    EXPECT_EQ(d.objects->next, nullptr);
    EXPECT_EQ(p->kind, okPoint);
    EXPECT_EQ(p->position.x, 10.5f);
    EXPECT_EQ(p->position.y, 20.25f);
    EXPECT_EQ(p->labelOffsetX, -3);
    EXPECT_STREQ(p->label.text, "A");
    EXPECT_EQ(p->textStyle.styleBits, 0xE7);
    EXPECT_EQ(p->textStyle.fontIndex, 1);
    EXPECT_EQ(p->construction, ckFree);
}

TEST_F(GoldenFileTest, SegmentWithItsMidpointNumbersFreePointsFirst)
{
    PointObject* a = Point(0, 0, "A");
    PointObject* b = Point(100, 50, "B");
    StraightObject* ab = Segment(a, b, "j");
    ab->labelParameter = 0.25f;
    PointObject* m = Midpoint(ab, "M");
    // The list is newest first (M, AB, B, A); each pass writes what its
    // parents allow: B and A, then AB, then M.
    Le want = Header(4);
    want.bytes(RecordHeader(b, 12, 0, 0).b).f32(100).f32(50).i16(9).i16(6);
    want.bytes(RecordHeader(a, 12, 0, 0).b).f32(0).f32(0).i16(9).i16(6);
    // The payload length of 30 is four floats (16), a double (8), two 16-bit offsets (4) and two
    // single bytes (2).
    want.bytes(RecordHeader(ab, 30, 2, ab->param1.number).b);
    want.f32(0).f32(0).f32(100).f32(50).f64(0.25).i16(ab->labelOffsetX).i16(ab->labelOffsetY).u8(0).u8(strSegment);
    want.i16(2).i16(1); // parents A (number 2) and B (number 1)
    want.bytes(RecordHeader(m, 12, 1, m->param1.number).b).f32(50).f32(25).i16(9).i16(6).i16(3);
    want.bytes(FontRecord({{0, "Arial"}}).b);
    EXPECT_EQ(Save(), want.b);
    EXPECT_EQ(b->fileNumber, 1);
    EXPECT_EQ(a->fileNumber, 2);
    EXPECT_EQ(ab->fileNumber, 3);
    EXPECT_EQ(m->fileNumber, 4);

    Dravel& d = ReadBack();
    auto objs = ObjectsOldestFirst(d);
    ASSERT_EQ(objs.size(), 4u);
    EXPECT_STREQ(objs[0]->label.text, "B");
    EXPECT_STREQ(objs[3]->label.text, "M");
    // The parents come back as A then B although B has the lower number, so the order of linking
    // survives the renumbering.
    EXPECT_EQ(Parents(objs[2]), (std::vector<GeoObject*>{objs[1], objs[0]}));
    EXPECT_EQ(Parents(objs[3]), (std::vector<GeoObject*>{objs[2]}));
    EXPECT_EQ(objs[3]->construction, ckMidpoint);
    EXPECT_EQ(AsStraight(objs[2])->labelParameter, 0.25f);
}

TEST_F(GoldenFileTest, LeftOutObjectsAreCountedInTheEndRecord)
{
    PointObject* a = Point(1, 2, "A");
    PointObject* b = Point(3, 4, "B");
    StraightObject* ab = Segment(a, b, "s");
    PointObject* c = Point(5, 6, "C");
    b->defined = 0;  // an undefined free point is left out
    ab->defined = 0; // and so is its undefined dependant
    AddToSelection(c);
    AddToSelection(b);
    // The count of 4 includes the two objects left out. The end record, marked by kind 255 at
    // offset 28, has 2 at offset 16, where other records keep their parent count, so 4 - 2 = 2
    // objects are really there.
    Le want = Header(4);
    want.bytes(RecordHeader(c, 12, 0, 0).b).f32(5).f32(6).i16(9).i16(6);
    want.bytes(RecordHeader(a, 12, 0, 0).b).f32(1).f32(2).i16(9).i16(6);
    // The end record: only typeId, lengths, refCount and kind carry meaning.
    want.i16(0).i32(116).i16(116).zeros(8).i16(2).zeros(10).u8(255).zeros(116 - 29);
    // The length of 8 covers two 32-bit entries, one for each selected object.
    want.i16(2000).i32(8).i32(1).i32(-1); // C selected first, then the left-out B
    want.bytes(FontRecord({{0, "Arial"}}).b);
    EXPECT_EQ(Save(), want.b);

    Dravel& d = ReadBack();
    auto objs = ObjectsOldestFirst(d);
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_STREQ(objs[0]->label.text, "C");
    ASSERT_NE(d.selection, nullptr);
    // The -1 entry selects nothing on reading, so C is left as the whole selection.
    EXPECT_EQ(d.selection, objs[0]);
    EXPECT_EQ(d.selection->selNext, nullptr);
}

TEST_F(GoldenFileTest, UndefinedObjectWithWrittenParentsIsWritten)
{
    PointObject* a = Point(1, 2, "A");
    PointObject* b = Point(3, 4, "B");
    StraightObject* ab = Segment(a, b, "s");
    // Being undefined isn't enough to be left out: both parents get numbers here, so the segment
    // can refer to them and is written third with its flag at 0.
    ab->defined = 0;
    std::vector<uint8_t> bytes = Save();
    EXPECT_EQ(ab->fileNumber, 3);
    Dravel& d = ReadBack();
    auto objs = ObjectsOldestFirst(d);
    ASSERT_EQ(objs.size(), 3u);
    EXPECT_EQ(objs[2]->defined, 0);
}


// The payload of each kind, field by field.
std::vector<uint8_t> ExpectedPayload(const GeoObject* o)
{
    // Call this after saving, because buttons and loci refer to other objects by the file numbers
    // that saving assigns.
    Le p;
    switch (o->kind) {
    case okPoint: {
        auto* x = AsPoint(o);
        p.f32(x->position.x).f32(x->position.y).i16(x->labelOffsetX).i16(x->labelOffsetY);
        break;
    }
    case okStraight:
    case okAxis: {
        auto* x = AsStraight(o);
        p.f32(x->position.x).f32(x->position.y).f32(x->position2.x).f32(x->position2.y);
        p.f64(x->labelParameter).i16(x->labelOffsetX).i16(x->labelOffsetY).u8(0).u8(x->straightKind);
        break;
    }
    case okCircle: {
        auto* x = AsCircle(o);
        p.f32(x->position.x).f32(x->position.y).f32(x->radius).f32(x->labelDirX).f32(x->labelDirY);
        break;
    }
    case okArc:
    case okArcInterior: {
        auto* x = AsArc(o);
        p.f32(x->position.x).f32(x->position.y).f32(x->radius).f32(x->labelDirX).f32(x->labelDirY);
        p.f32(x->startPoint.x).f32(x->startPoint.y).f32(x->endPoint.x).f32(x->endPoint.y).zeros(4);
        p.u8(x->pointsInOrder);
        break;
    }
    case okInterior: {
        auto* x = AsInterior(o);
        // The vertex count comes first because the size depends on it: 2 + 8 + 8 bytes a vertex,
        // so a triangle takes 34.
        p.i16(x->vertexCount).f32(x->labelDirX).f32(x->labelDirY);
        for (int i = 0; i < x->vertexCount; ++i)
            p.f32(InteriorWorldVertices(x)[i].x).f32(InteriorWorldVertices(x)[i].y);
        break;
    }
    case okText:
        if (AsText(o)->isMeasurement) {
            auto* m = AsMeasurement(o);
            p.i16(m->marginX).i16(m->marginY).u8(m->measureKind).u8(m->form).u8(m->nameIsAutomatic);
            // Each text has one length byte and no terminator, so "AB = " is a 5 and five
            // characters. A caption's length takes two bytes instead.
            for (const char* t : {m->nameText, m->labelText, m->suffixText})
                p.u8(static_cast<uint8_t>(std::strlen(t))).raw(t);
            if (m->measureKind == mkCalculation) {
                auto* c = AsCalculation(o);
                p.i16(c->unit.lengthPower).i16(c->unit.anglePower).u8(c->unit.hasUnit).i16(c->keyCount);
                for (int i = 0; i < c->keyCount; ++i)
                    p.i16(CalculationKeys(c)[i]);
            }
        } else {
            auto* c = AsCaption(o);
            p.i16(c->marginX).i16(c->marginY).i16(static_cast<int16_t>(std::strlen(c->text))).raw(c->text);
        }
        break;
    case okTable: {
        auto* t = AsTable(o);
        // The leading length leaves out itself and the cells: 17 bytes of fixed fields and 32 for
        // each header, so 81 with two columns. The cells have their own size at the end of the
        // fixed fields.
        p.i32(17 + 32 * t->columnCount).i16(t->cellWidth).i16(t->rowHeight).i16(t->columnCount).i16(t->rowCount);
        p.u8(t->flipped).zeros(4).i32(t->cellsSize);
        for (int i = 0; i < t->columnCount; ++i)
            p.text(TableHeader(t, i), 32);
        p.bytes(std::vector<uint8_t>(t->cells, t->cells + t->cellsSize));
        break;
    }
    case okButton: {
        auto* b = AsButton(o);
        // The length is 9 bytes of fixed fields plus 16 for each entry, so 25 for one entry, again
        // without the length field itself.
        p.i32(9 + 16 * b->entryCount).u8(b->buttonType).i16(b->count).zeros(4).i16(b->outerPosition);
        for (int i = 0; i < b->entryCount; ++i) {
            const StoredAnimationEntry& e = ButtonEntries(b)[i];
            // Pointers become the file numbers of the objects, in 32 bits here, whereas parent
            // lists and loci use 16.
            p.i32(e.point->fileNumber).i32(e.path->fileNumber).i16(e.step).i16(e.remaining).i16(e.steps);
            p.u8(e.speed).u8(e.direction);
        }
        break;
    }
    case okPicture: {
        auto* x = AsPicture(o);
        p.u8(x->oleState).i32(x->clientVersion).i16(x->reserved2).i16(x->delay).i16(x->defaultVerb);
        // The data size stands before the class name, and the data follows the 33-byte name, so
        // zeros inside the data do no harm.
        p.i32(x->dataSize).u8(x->reserved1).text(x->className, 33);
        p.bytes(std::vector<uint8_t>(x->data, x->data + x->dataSize));
        break;
    }
    case okCoordSystem: {
        auto* x = static_cast<const testing::FakeCoordSystem*>(o);
        p.f32(x->origin.x).f32(x->origin.y).f64(x->unitLength);
        break;
    }
    case okPointLocus:
    case okCurveLocus: {
        auto* x = static_cast<const testing::FakeLocus*>(o);
        p.i16(static_cast<int16_t>(x->traced->fileNumber)).i16(static_cast<int16_t>(o->param1.number));
        p.u8(x->closedPath).u8(x->drawConnected);
        break;
    }
    default:
        // A kind without a case fails the test by name and gives an empty payload, so a new kind
        // can't slip through.
        ADD_FAILURE() << "no payload for kind " << int(o->kind);
    }
    return p.b;
}

TEST_F(GoldenFileTest, OneOfEachKind)
{
    auto k = BuildOneOfEachKind();
    std::vector<GeoObject*> objects = ObjectsOldestFirst(dravel);
    std::vector<uint8_t> bytes = Save();

    // File numbers start at 1, so slot 0 stays null and the vector is one longer than the object
    // list: 18 slots for the 17 objects.
    std::vector<GeoObject*> byNumber(objects.size() + 1, nullptr);
    for (GeoObject* o : objects) {
        // An object left out of the file would fail here before its number is used as an index.
        ASSERT_GE(o->fileNumber, 1);
        byNumber[o->fileNumber] = o;
    }
    Le want = Header(static_cast<int32_t>(objects.size()));
    for (size_t n = 1; n < byNumber.size(); ++n) {
        GeoObject* o = byNumber[n];
        std::vector<uint8_t> payload = ExpectedPayload(o);
        std::vector<GeoObject*> parents = Parents(o);
        // A calculation is expected to have zero in this field, whatever its record in memory
        // holds.
        int32_t param1 = o->kind == okText && IsCalculation(o) ? 0 : o->param1.number;
        want.bytes(RecordHeader(o, static_cast<int32_t>(payload.size()), static_cast<int16_t>(parents.size()), param1).b);
        want.bytes(payload);
        for (GeoObject* q : parents) {
            // A parent has to come earlier in the file, so that the reader already has it when it
            // meets the number.
            EXPECT_LT(q->fileNumber, o->fileNumber);
            want.i16(static_cast<int16_t>(q->fileNumber));
        }
    }
    want.bytes(FontRecord({{0, "Arial"}}).b);
    EXPECT_EQ(bytes, want.b);
    // Saving turns references into numbers in the file alone; the button in memory must still
    // point at its objects.
    EXPECT_EQ(ButtonEntries(k.button)[0].point, k.c); // the record keeps its references

    Dravel& d = ReadBack();
    std::vector<GeoObject*> read = ObjectsOldestFirst(d);
    ASSERT_EQ(read.size(), objects.size());
    // Reading keeps the file's order, so the object numbered n is found at index n - 1.
    for (size_t n = 1; n < byNumber.size(); ++n)
        testing::ExpectSameStoredObject(byNumber[n], read[n - 1]);
    EXPECT_EQ(d.coordSystem, read[k.coords->fileNumber - 1]);
    GeoObject* axis = read[k.axis->fileNumber - 1];
    // The file has zero for this field, so the pointer can match only if the reader links the axis
    // to the new coordinate system.
    EXPECT_EQ(axis->param2.pointer, d.coordSystem);
    EXPECT_EQ(axis->param1.number, 1);
    EXPECT_EQ(read[k.sector->fileNumber - 1]->styleByte, 0x0B);
    auto* button = AsButton(read[k.button->fileNumber - 1]);
    // The entries must point at the objects of the second drawing, which comparing labels alone
    // would not prove.
    EXPECT_EQ(ButtonEntries(button)[0].point, read[k.c->fileNumber - 1]);
    EXPECT_EQ(ButtonEntries(button)[0].path, read[k.seg->fileNumber - 1]);
}

} // namespace
} // namespace vistrel
