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

class GoldenFileTest : public FileDrawingTest {
protected:
    std::vector<uint8_t> Save()
    {
        std::string name = dir.File("golden.qdv");
        EXPECT_TRUE(SaveDravelFile(name.c_str()));
        return ReadBytes(name);
    }

    Dravel& ReadBack(int16_t expected = rcOk)
    {
        std::string name = dir.File("golden.qdv");
        Dravel& d = OpenSecond();
        int16_t result = 1;
        EXPECT_EQ(OpenDravelFileByName(name.c_str(), result), expected == rcOk);
        EXPECT_EQ(result, expected);
        return d;
    }

    Le Header(int32_t objectCount)
    {
        std::array<uint8_t, 304> stored{};
        WriteDravelStoredBlock(dravel, stored);
        Le h;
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
        h.i32(116 + payloadLength + 2 * refCount);          // 2
        h.i16(116);                                         // 6
        h.i16(o->bounds.left).i16(o->bounds.top).i16(o->bounds.right).i16(o->bounds.bottom); // 8
        h.i16(refCount);                                    // 16
        h.i32(param1);                                      // 18
        h.i16(static_cast<int16_t>(o->textStyle.styleBits & 0xE7)).i16(o->textStyle.fontIndex).i16(o->textStyle.pointSize); // 22
        h.u8(o->kind).u8(o->styleByte).u8(o->construction).u8(o->labelShown); // 28
        h.u8(o->traced).u8(o->hidden).u8(o->lineWeight).u8(o->defined);       // 32
        h.f32(o->kind == okAxis ? 0.0f : o->param2.real);   // 36
        h.u8(o->keepLabel);                                 // 40
        h.text(o->label.text, 33);                          // 41
        h.text(o->label.markup, 39);                        // 74
        h.i16(o->label.subscriptPos).u8(o->label.hasSubscript); // 113
        EXPECT_EQ(h.b.size(), 116u);
        return h;
    }

    static Le FontRecord(std::vector<std::pair<int16_t, std::string>> entries)
    {
        Le r;
        r.i16(2001).i32(static_cast<int32_t>(34 * entries.size()));
        for (auto& [index, name] : entries)
            r.i16(index).text(name, 32);
        return r;
    }
};

TEST_F(GoldenFileTest, EmptyDrawingIsTheHeaderAlone)
{
    dravel.visibleRect = RECT{-20, 35, 400, 300};
    std::vector<uint8_t> bytes = Save();
    EXPECT_EQ(bytes, Header(0).b);
    ASSERT_EQ(bytes.size(), 326u);
    // A few stored drawing fields at their file offsets.
    EXPECT_EQ(bytes[22], dravel.tool);
    EXPECT_EQ(bytes[23], dravel.straightKind);
    EXPECT_EQ(bytes[309] | bytes[310] << 8, dravel.previewZoom);
    EXPECT_EQ(bytes[313], dravel.coordinatesForm);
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
    want.bytes(RecordHeader(a, 12, 0, 0).b).f32(10.5f).f32(20.25f).i16(-3).i16(6);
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
    Le want = Header(4);
    want.bytes(RecordHeader(c, 12, 0, 0).b).f32(5).f32(6).i16(9).i16(6);
    want.bytes(RecordHeader(a, 12, 0, 0).b).f32(1).f32(2).i16(9).i16(6);
    // The end record: only typeId, lengths, refCount and kind carry meaning.
    want.i16(0).i32(116).i16(116).zeros(8).i16(2).zeros(10).u8(255).zeros(116 - 29);
    want.i16(2000).i32(8).i32(1).i32(-1); // C selected first, then the left-out B
    want.bytes(FontRecord({{0, "Arial"}}).b);
    EXPECT_EQ(Save(), want.b);

    Dravel& d = ReadBack();
    auto objs = ObjectsOldestFirst(d);
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_STREQ(objs[0]->label.text, "C");
    ASSERT_NE(d.selection, nullptr);
    EXPECT_EQ(d.selection, objs[0]);
    EXPECT_EQ(d.selection->selNext, nullptr);
}

TEST_F(GoldenFileTest, UndefinedObjectWithWrittenParentsIsWritten)
{
    PointObject* a = Point(1, 2, "A");
    PointObject* b = Point(3, 4, "B");
    StraightObject* ab = Segment(a, b, "s");
    ab->defined = 0;
    std::vector<uint8_t> bytes = Save();
    EXPECT_EQ(ab->fileNumber, 3);
    Dravel& d = ReadBack();
    auto objs = ObjectsOldestFirst(d);
    ASSERT_EQ(objs.size(), 3u);
    EXPECT_EQ(objs[2]->defined, 0);
}

} // namespace
} // namespace vistrel
