// Drawings of the older Windows versions (8, 9) and of the big-endian edition
// (3, 8, 9, 12), written field by field from their layouts and read by the
// drawing reader: the drawing's fields, every object kind's old payload form,
// texts in the other platform's characters, its font numbers and sizes, the
// version fix-ups, and damaged files of each layout.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/drawing_reader.h"
#include "model/file_stream.h"
#include "model/result_codes.h"
#include "drawing_file_fixture.h"
#include "old_layout_files.h"

namespace vistrel {
namespace {

using testing::FileDrawingTest;
using testing::OldHead;
using testing::OldRest;
using testing::Out;
using testing::WriteBytes;

// The version 8 and version 3 files below store their circles under this type number. Both must
// come back with tiCircle, while the version 9 file of the other platform already stores tiCircle.
constexpr int16_t kOldCircleType = 5;

// Turns a vector of bytes into a file, reads it into the second drawing and keeps the resulting
// objects by record number. The file builders below number their parents in the same way, so At(4)
// is the fourth record written.
class OldLayoutsTest : public FileDrawingTest {
protected:
    void SetUp() override
    {
        FileDrawingTest::SetUp();
        // The default label classes, recognisable.
        GetRenderHooks().resetLabelClasses = [](LabelClassBlock& classes) {
            // Leaves a mark that no test file contains. A test can thus tell classes reset through
            // this hook from classes read out of the file.
            classes = LabelClassBlock{};
            std::strcpy(classes[0].prefix, "default");
        };
    }
    // Writes the bytes, reads them into the second drawing and returns the result code; ok
    // receives the separate success value of the reader. The object list and the window size are
    // refreshed on failure too.
    int16_t Read(const std::vector<uint8_t>& bytes, bool* ok = nullptr)
    {
        std::string name = dir.File("old.qdv");
        WriteBytes(name, bytes);
        OpenSecond();
        int16_t result = 1;
        bool read = OpenDravelFileByName(name.c_str(), result);
        if (ok)
            *ok = read;
        // Oldest first matches the order of the records, which is what lets At turn a record
        // number into an index.
        objects = ObjectsOldestFirst(second);
        // The window is made at the size that the probe of the file reads.
        auto probe = OpenFileStream(name.c_str(), smOpenRead, 512, 0);
        uint8_t noMagic = 0;
        // Stays zero if the probe finds no size, so a size from an earlier read cannot linger.
        int16_t extra[2] = {0, 0};
        DetectFileKind(*probe, noMagic, extra);
        windowWidth = extra[0];
        windowHeight = extra[1];
        return result;
    }
    // Record numbers start at 1, so number 1 is objects[0]. A number beyond the list fails the
    // test and gives null, which is why the tests assert the object count first. The cast to T is
    // unchecked: the caller must know the kind.
    template <class T = GeoObject>
    T* At(size_t number)
    {
        EXPECT_LE(number, objects.size());
        return number <= objects.size() ? static_cast<T*>(objects[number - 1]) : nullptr;
    }
    // Copies the key words so that they can be compared in one expression. A constant takes three
    // of them: a code and the two halves of a float32.
    static std::vector<int16_t> Keys(GeoObject* o)
    {
        Calculation* c = AsCalculation(AsMeasurement(o));
        return std::vector<int16_t>(CalculationKeys(c), CalculationKeys(c) + c->keyCount);
    }

    // Belongs to the latest Read. The pointers lead into the second drawing, so they are of no use
    // once it is closed.
    std::vector<GeoObject*> objects;
    int16_t windowWidth = 0, windowHeight = 0;
};

// Windows 8, without the magic ----------------------------------------------------

std::vector<uint8_t> WindowsVersion8File()
{
    Out o(false);
    // Without the magic the start is only the 4-byte count and one 2-byte version. The count of 13
    // must match the records below, as this file has no end record.
    testing::WriteFileStart(o, false, 13, 8);
    OldRest rest;
    rest.width = 520;
    rest.height = 400;
    rest.straightKind = 1;
    rest.dragMode = 1;
    rest.previewZoom = 150;
    // This byte and the line weight after it are also read together as one 16-bit number, so
    // changing either changes the expected oleObjectCounter.
    rest.newObjectStyle = 0x0C;
    rest.newLineWeight = 1;
    rest.toolsPaletteShown = 1;
    rest.scrollX = 30;
    rest.scrollY = 40;
    testing::WriteWindowsOldRest(o, rest);
    EXPECT_EQ(o.size(), 170u);   // the first record

    // 1-3: points; A keeps its font, size and colour.
    OldHead a = testing::Head(okPoint, tiPoint, "A");
    a.font = 1;
    a.size = 10;
    a.styleByte = 0x0C;
    testing::WriteOldHead(o, a);
    testing::WritePointPayload(o, 10, 20, 5, 6);
    OldHead b = testing::Head(okPoint, tiPoint, "B");
    testing::WriteOldHead(o, b);
    testing::WritePointPayload(o, 70, 100);
    OldHead c = testing::Head(okPoint, tiPoint, "C");
    testing::WriteOldHead(o, c);
    testing::WritePointPayload(o, -5.5f, 3.25f);
    // 4: a circle of the old circle type, traced.
    OldHead circle = testing::Head(okCircle, kOldCircleType, "c1", ckCircleByPoint, 2);
    // The file stores 1 here and the object comes back with 3.
    circle.traced = 1;
    testing::WriteOldHead(o, circle);
    // The radius agrees with the parents: from A (10, 20) to B (70, 100) is 60 one way and 80 the
    // other, which makes 100.
    o.realPoint(10, 20).f32(100).f32(-0.5f).f32(0);
    testing::WriteParents(o, {1, 2});
    // 5: a segment with its label parameter; a line weight above 2 reads thin.
    OldHead seg = testing::Head(okStraight, tiSegment, "j", ckJoin, 2);
    seg.lineWeight = 3;
    testing::WriteOldHead(o, seg);
    // The label parameter takes 8 bytes here but ends up as a float32. 0.25 is exact in both, so
    // the test can compare without a tolerance.
    o.realPoint(10, 20).realPoint(70, 100).f64(0.25).i16(3).i16(4).u8(0).u8(strSegment);
    testing::WriteParents(o, {1, 2});
    // 6: an arc with the older trailing byte (42 bytes).
    OldHead arc = testing::Head(okArc, tiArc, "a1", ckArcOnCircle, 3);
    testing::WriteOldHead(o, arc);
    o.realPoint(10, 20).f32(100).f32(0.5f).f32(0.25f).realPoint(70, 100).realPoint(-5.5f, 3.25f);
    // The 1 is pointsInOrder and 0xEE is the trailing byte. It has to be stepped over, or the
    // parent numbers that follow would be read one byte early.
    o.i32(0).u8(1).u8(0xEE);
    testing::WriteParents(o, {4, 2, 3});
    // 7: a polygon without the label field; its style comes from the preferences.
    OldHead poly = testing::Head(okInterior, tiPolygon, "p1", ckPolygonInterior, 3);
    // This font and size must not survive, as the preferences' label style replaces them. The
    // style byte 0x0B, in contrast, is kept.
    poly.font = 2;
    poly.size = 30;
    poly.styleByte = 0x0B;
    testing::WriteOldHead(o, poly);
    // The vertices follow the count directly. Reading a label field here would take the first
    // vertex for it and shift the rest.
    o.i16(3).realPoint(10, 20).realPoint(70, 100).realPoint(-5.5f, 3.25f);
    testing::WriteParents(o, {1, 2, 3});
    // 8: a distance with the old head, texts and name field.
    OldHead m = testing::Head(okText, tiMeasurement, "m1", ckMeasurement, 2);
    testing::WriteOldHead(o, m);
    // The name flag is 5 on purpose: it has to come back as 1. The margins 7 and 8 are kept as
    // they are in a Windows file.
    testing::WriteOldMeasureHead(o, mkDistance, 123.0, 5, 7, 8);
    testing::WriteOldString(o, "AB = ");
    testing::WriteOldString(o, " cm");
    // This text must not reach the object, whose name is made from the label text "AB = ".
    o.text("old name", 34);
    testing::WriteParents(o, {2, 1});
    // 9: a calculation without construction: the constant of its old value.
    OldHead k = testing::Head(okText, tiMeasurement, "m2", ckFree);
    testing::WriteOldHead(o, k);
    testing::WriteOldMeasureHead(o, mkCalculation, 2.5, 0);
    testing::WriteOldString(o, "2.5 = ");
    testing::WriteOldString(o, "");
    // The record ends with the name field. With no construction there is no dimension, key list or
    // parent number, so the old value is the only source for the keys.
    o.zeros(34);
    // 10: a calculation of a measurement: its key words renumbered.
    OldHead calc = testing::Head(okText, tiMeasurement, "m3", ckMeasurement, 1);
    testing::WriteOldHead(o, calc);
    testing::WriteOldMeasureHead(o, mkCalculation, 0, 1);
    testing::WriteOldString(o, "m1*2 = ");
    testing::WriteOldString(o, "");
    o.zeros(34);
    // The dimension takes 5 packed bytes: length power 1, angle power 0 and the unit flag. Then
    // come the key count 3 and the keys. -11 and -199 each move down by 89, to -100 and -288,
    // while -3 stays.
    o.i16(1).i16(0).u8(1).i16(3).i16(-11).i16(-3).i16(-199);
    testing::WriteParents(o, {8});
    // 11: a table without its row of column references.
    OldHead table = testing::Head(okTable, tiTable, "T", ckTable, 1);
    testing::WriteOldHead(o, table);
    // The leading count covers the 17 bytes of fixed fields after it and one 32-byte header, but
    // not the cells. The 10 is the size of those cells: two rows of one 5-byte cell.
    o.i32(17 + 32).i16(40).i16(14).i16(1).i16(2).u8(0).i32(0).i32(10).text("m1", 32);
    o.f32(1.5f).u8(0).f32(2.5f).u8(1);
    testing::WriteParents(o, {8});
    // 12: a caption in the current form.
    OldHead caption = testing::Head(okText, tiCaption, "t1");
    testing::WriteOldHead(o, caption);
    // The 5 is the length of the text, which has no terminator in the file. The 7 is the
    // horizontal margin.
    o.i16(7).i16(3).i16(5).raw("Hello");
    // 13: a point translated by fixed amounts, kept in tenths before version 9.
    OldHead moved = testing::Head(okPoint, tiPoint, "A'", ckTranslateFixed, 1);
    // Packs two signed 16-bit amounts into one number: 35 in the low half and -2 in the high half.
    moved.param1 = 35 | (-2 << 16);
    testing::WriteOldHead(o, moved);
    testing::WritePointPayload(o, 45, 0);
    testing::WriteParents(o, {1});
    // The selection: object 2 first, then 1.
    o.i16(2000).i32(8).i32(2).i32(1);
    // The record above holds its type, its length of 8 bytes and two 4-byte object numbers.
    // Selecting puts an object at the head, so the last number, 1, ends up first in the list.
    return o.b;
}

TEST_F(OldLayoutsTest, AWindowsVersion8FileWithoutMagicReadsEveryOldForm)
{
    bool ok = false;
    ASSERT_EQ(Read(WindowsVersion8File(), &ok), rcOk);
    ASSERT_TRUE(ok);
    // Stops the test here on a wrong count, since At would give null for an absent record and the
    // checks below follow its result.
    ASSERT_EQ(objects.size(), 13u);

    // Without the magic too, the window takes the size the header stores.
    EXPECT_EQ(windowWidth, 520);
    EXPECT_EQ(windowHeight, 400);
    EXPECT_EQ(second.tool, 0);
    EXPECT_EQ(second.straightKind, 1);
    EXPECT_EQ(second.dragMode, 1);
    EXPECT_EQ(second.previewZoom, 150);
    EXPECT_EQ(second.newObjectStyle, 0x0C);
    EXPECT_EQ(second.newLineWeight, 1);
    // In this byte order the style 0x0C is the low byte and the line weight 1 the high byte, which
    // makes 0x010C.
    EXPECT_EQ(second.oleObjectCounter, 0x010C);   // the same two bytes
    EXPECT_EQ(second.toolsPaletteShown, 1);
    EXPECT_EQ(second.visibleRect.left, 30);
    EXPECT_EQ(second.visibleRect.top, 40);
    // Before version 10 the classes, forms and units are a new drawing's.
    EXPECT_STREQ(second.labelClasses[0].prefix, "default");
    EXPECT_EQ(second.coordinatesForm, efRectangular);
    EXPECT_EQ(second.lineEquationForm, efSlopeIntercept);
    EXPECT_EQ(second.circleEquationForm, efCircleCentreRadius);
    // Taken from the preferences in force and not from fixed numbers, so the check holds whatever
    // a new drawing's units are.
    const UnitSettings units = services::GetNewObjectPreferences().units;
    EXPECT_EQ(second.units.distancePrecision, units.distancePrecision);
    EXPECT_EQ(second.units.angleUnit, units.angleUnit);

    PointObject* a = At<PointObject>(1);
    EXPECT_STREQ(a->label.text, "A");
    // The old header has one label, so it has to supply both the text and the markup.
    EXPECT_STREQ(a->label.markup, "A");
    EXPECT_EQ(a->position.x, 10);
    EXPECT_EQ(a->position.y, 20);
    EXPECT_EQ(a->labelOffsetX, 5);
    EXPECT_EQ(a->labelOffsetY, 6);
    EXPECT_EQ(a->styleByte, 0x0C);
    EXPECT_EQ(a->textStyle.fontIndex, 1);
    EXPECT_EQ(a->textStyle.pointSize, 10);

    GeoObject* circle = At(4);
    EXPECT_EQ(circle->kind, okCircle);
    EXPECT_EQ(circle->typeId, tiCircle);
    EXPECT_EQ(circle->traced, 3);
    EXPECT_EQ(AsCircle(circle)->radius, 100);
    EXPECT_EQ(Parents(circle), (std::vector<GeoObject*>{At(1), At(2)}));

    StraightObject* seg = At<StraightObject>(5);
    EXPECT_EQ(seg->labelParameter, 0.25f);
    // The stored 3 is outside the accepted weights and falls back to thin.
    EXPECT_EQ(seg->lineWeight, lwThin);
    EXPECT_EQ(seg->labelOffsetX, 3);

    ArcObject* arc = At<ArcObject>(6);
    EXPECT_EQ(arc->startPoint.x, 70);
    EXPECT_EQ(arc->endPoint.y, 3.25f);
    EXPECT_EQ(arc->pointsInOrder, 1);
    EXPECT_EQ(arc->labelDirY, 0.25f);

    InteriorObject* poly = At<InteriorObject>(7);
    ASSERT_EQ(poly->vertexCount, 3);
    EXPECT_EQ(InteriorWorldVertices(poly)[2].x, -5.5f);
    EXPECT_EQ(poly->styleByte, 0x0B);
    // The font 2 and size 30 from the file are gone, while the style byte checked above is still
    // the stored one.
    EXPECT_EQ(poly->textStyle, services::GetNewObjectPreferences().labelStyle);

    Measurement* m = AsMeasurement(At(8));
    EXPECT_EQ(m->measureKind, mkDistance);
    EXPECT_EQ(m->form, 0);
    EXPECT_EQ(m->nameIsAutomatic, 1);
    EXPECT_EQ(m->marginX, 7);
    EXPECT_EQ(m->marginY, 8);
    EXPECT_STREQ(m->labelText, "AB = ");
    EXPECT_STREQ(m->nameText, "AB = ");   // made again from the label
    EXPECT_STREQ(m->suffixText, " cm");

    // 2.5 as a float32 is 0x40200000.
    EXPECT_EQ(Keys(At(9)), (std::vector<int16_t>{-24, 0x4020, 0x0000}));
    // A constant made from the old value carries no dimension.
    EXPECT_EQ(AsCalculation(AsMeasurement(At(9)))->unit.hasUnit, 0);
    EXPECT_EQ(Keys(At(10)), (std::vector<int16_t>{-100, -3, -288}));
    EXPECT_EQ(AsCalculation(AsMeasurement(At(10)))->unit.lengthPower, 1);

    TableObject* table = At<TableObject>(11);
    // The file holds 10 bytes of cells. The row of column references adds one more 5-byte cell in
    // front, so the stored rows now start at offsets 5 and 10.
    ASSERT_EQ(table->cellsSize, 15);   // row 0 made on reading
    // Row 0 refers to the table's first parent, with the low byte first.
    EXPECT_EQ(table->cells[0] | table->cells[1] << 8, 1);
    float v;
    std::memcpy(&v, table->cells + 5, 4);
    EXPECT_EQ(v, 1.5f);
    std::memcpy(&v, table->cells + 10, 4);
    EXPECT_EQ(v, 2.5f);
    EXPECT_EQ(table->cells[14], 1);
    EXPECT_STREQ(TableHeader(table, 0), "m1");

    CaptionObject* caption = AsCaption(At(12));
    EXPECT_STREQ(caption->text, "Hello");
    EXPECT_EQ(caption->marginX, 7);

    GeoObject* moved = At(13);
    // The low half of the packed number goes to param2 and the high half to param1. Version 8
    // gives 35 and -2 as they stand; the same number in the version 9 file gives 3.5 and -0.2.
    EXPECT_EQ(moved->param2.real, 35.0f);
    EXPECT_EQ(moved->param1.real, -2.0f);

    ASSERT_NE(second.selection, nullptr);
    EXPECT_EQ(second.selection, At(1));   // selected last
    EXPECT_EQ(second.selection->selNext, At(2));
}

// Windows 9, with the magic and an end record ----------------------------------------

std::vector<uint8_t> WindowsVersion9File(bool truncate = false)
{
    Out o(false);
    // The count of 3 includes the end record, so two objects come back.
    testing::WriteFileStart(o, true, 3, 9);
    OldRest rest;
    // A negative scroll position, to check that the word is read as signed.
    rest.scrollX = -10;
    testing::WriteWindowsOldRest(o, rest);
    OldHead a = testing::Head(okPoint, tiPoint, "A");
    a.styleByte = 0x0C;
    testing::WriteOldHead(o, a);
    testing::WritePointPayload(o, 1, 2);
    OldHead moved = testing::Head(okPoint, tiPoint, "A'", ckTranslateFixed, 1);
    moved.param1 = 35 | (-2 << 16);
    testing::WriteOldHead(o, moved);
    // The position agrees with the translation in tenths: A at (1, 2) moved by 3.5 and -0.2 comes
    // to (4.5, 1.8).
    testing::WritePointPayload(o, 4.5f, 1.8f);
    testing::WriteParents(o, {1});
    // The end record: one object left out.
    OldHead end = testing::Head(255, 0, "", ckFree, 1);
    testing::WriteOldHead(o, end);
    // Cutting 10 bytes leaves 42 of the 52-byte header, so the file ends before the kind byte at
    // offset 43 that marks the end record.
    if (truncate)
        o.b.resize(o.b.size() - 10);
    return o.b;
}

TEST_F(OldLayoutsTest, AWindowsVersion9FileKeepsStyleBytesAndReadsTranslationsInTenths)
{
    ASSERT_EQ(Read(WindowsVersion9File()), rcOk);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(windowWidth, 600);
    EXPECT_EQ(windowHeight, 400);
    EXPECT_EQ(second.visibleRect.left, -10);
    EXPECT_STREQ(second.labelClasses[0].prefix, "default");
    EXPECT_EQ(At(1)->styleByte, 0x0C);
    // 35 and -2 are divided by ten here, unlike in version 8.
    EXPECT_EQ(At(2)->param2.real, 3.5f);
    EXPECT_EQ(At(2)->param1.real, -0.2f);
}

// The other platform's version 3 ---------------------------------------------------------

std::vector<uint8_t> MacVersion3File()
{
    // Big-endian output also switches the helpers to this platform's forms: points with the
    // vertical value first, rectangles from the top, and strings led by a length byte.
    Out o(true);
    testing::WriteFileStart(o, true, 8, 3);
    OldRest rest;
    rest.window[0] = 20;   // left, top, right, bottom
    rest.window[1] = 50;
    rest.window[2] = 620;
    rest.window[3] = 450;
    rest.dragMode = 2;
    rest.straightKind = 0;
    // The two scroll values differ, and so do the label offsets of P, so exchanging horizontal and
    // vertical would fail the test.
    rest.scrollX = 9;
    rest.scrollY = 7;
    testing::WriteMacOldRest(o, rest);
    EXPECT_EQ(o.size(), 166u);

    // 1-3: points; P's label has the other platform's pi, its font is number 140.
    OldHead p = testing::Head(okPoint, tiPoint, "P\xB9");
    p.bounds[0] = 1;
    p.bounds[1] = 2;
    p.bounds[2] = 30;
    p.bounds[3] = 40;
    p.font = 140;
    p.size = 12;
    testing::WriteOldHead(o, p);
    testing::WritePointPayload(o, 10, 20, 9, 6);
    OldHead q = testing::Head(okPoint, tiPoint, "Q");
    testing::WriteOldHead(o, q);
    testing::WritePointPayload(o, 70, 100);
    OldHead r = testing::Head(okPoint, tiPoint, "R");
    testing::WriteOldHead(o, r);
    testing::WritePointPayload(o, 40, 10);
    // 4: an interior of the old kind 4 with screen vertices.
    OldHead poly = testing::Head(4, tiPolygon, "p1", ckPolygonInterior, 3);
    testing::WriteOldHead(o, poly);
    // Vertices of this kind are pairs of 16-bit numbers, 4 bytes each, where the newer interiors
    // store two float32.
    o.i16(3).point(10, 20).point(70, 100).point(40, 10);
    testing::WriteParents(o, {1, 2, 3});
    // 5: a circle of kind 3 and the old circle type.
    OldHead circle = testing::Head(okCircle, kOldCircleType, "c1", ckCircleByPoint, 2);
    testing::WriteOldHead(o, circle);
    o.realPoint(10, 20).f32(50).f32(1).f32(0);
    testing::WriteParents(o, {1, 2});
    // 6: a caption of version 3: 4 bytes, then a string of 256 bytes.
    OldHead caption = testing::Head(okText, tiCaption, "t1");
    caption.bounds[0] = 10;
    caption.bounds[1] = 10;
    caption.bounds[2] = 100;
    caption.bounds[3] = 30;
    testing::WriteOldHead(o, caption);
    // The carriage return becomes a CR LF pair and the curly quotes become plain ones. In the
    // literal, q ends the hex escape before it; a letter from a to f in its place would be taken
    // into the escape.
    o.zeros(4).macString("Line\rtwo \xD2q\xD3", 256);
    // 7: a distance with the old head; the other platform's margins are not used.
    OldHead m = testing::Head(okText, tiMeasurement, "m1", ckMeasurement, 2);
    testing::WriteOldHead(o, m);
    testing::WriteOldMeasureHead(o, mkDistance, 60.0, 1, 99, 99);
    testing::WriteOldString(o, "PQ = ");
    testing::WriteOldString(o, "\xA1");   // the degree sign
    o.zeros(34);
    testing::WriteParents(o, {1, 2});
    // 8: a calculation of version 3: no dimension, then its keys.
    OldHead calc = testing::Head(okText, tiMeasurement, "m2", ckMeasurement, 1);
    testing::WriteOldHead(o, calc);
    testing::WriteOldMeasureHead(o, mkCalculation, 0, 0);
    testing::WriteOldString(o, "m1 = ");
    testing::WriteOldString(o, "");
    o.zeros(34);
    // The key count comes straight after the name field, with no dimension before it. Reading one
    // here would swallow the count and the keys.
    o.i16(2).i16(-11).i16(5);
    testing::WriteParents(o, {7});
    // Record 2010: the circle is dashed.
    o.i16(2010).i32(4).i32(5);
    return o.b;
}

TEST_F(OldLayoutsTest, AVersion3FileOfTheOtherPlatformConvertsItsTextsFontsAndKinds)
{
    ASSERT_EQ(Read(MacVersion3File()), rcOk);
    ASSERT_EQ(objects.size(), 8u);
    // The window is stored as a rectangle, so the size is a difference: 620 - 20 = 600 across and
    // 450 - 50 = 400 down.
    EXPECT_EQ(windowWidth, 600);
    EXPECT_EQ(windowHeight, 400);
    EXPECT_EQ(second.dragMode, 2);
    EXPECT_EQ(second.straightKind, 0);
    // This platform's header rest has no preview zoom, so the drawing must end up with 100.
    EXPECT_EQ(second.previewZoom, 100);
    EXPECT_EQ(second.visibleRect.left, 9);
    EXPECT_EQ(second.visibleRect.top, 7);

    GeoObject* p = At(1);
    // One character of the file becomes two letters, so a converted label can be longer than the
    // stored one.
    EXPECT_STREQ(p->label.text, "Ppi");
    EXPECT_STREQ(p->label.markup, "Ppi");
    EXPECT_EQ(p->bounds.left, 1);   // (top, left, bottom, right) on the other platform
    EXPECT_EQ(p->bounds.top, 2);
    EXPECT_EQ(p->bounds.right, 30);
    EXPECT_EQ(p->bounds.bottom, 40);
    EXPECT_EQ(AsPoint(p)->labelOffsetX, 9);
    EXPECT_EQ(AsPoint(p)->labelOffsetY, 6);
    // Font 140 is Arial here, italic and bold; 12 of its units are 9 points.
    EXPECT_EQ(p->textStyle.fontIndex, 0);
    EXPECT_EQ(p->textStyle.styleBits, tsItalic | tsBold);
    EXPECT_EQ(p->textStyle.pointSize, 9);

    InteriorObject* poly = At<InteriorObject>(4);
    EXPECT_EQ(poly->kind, okInterior);
    ASSERT_EQ(poly->vertexCount, 3);
    EXPECT_EQ(InteriorWorldVertices(poly)[1].x, 70);
    EXPECT_EQ(InteriorWorldVertices(poly)[1].y, 100);
    EXPECT_EQ(poly->textStyle, services::GetNewObjectPreferences().labelStyle);

    GeoObject* circle = At(5);
    EXPECT_EQ(circle->kind, okCircle);
    EXPECT_EQ(circle->typeId, tiCircle);
    // The header of the circle has line weight 0. The dashes come from record 2010, which is read
    // after the objects and names number 5.
    EXPECT_EQ(circle->lineWeight, lwDashed);

    CaptionObject* caption = AsCaption(At(6));
    EXPECT_STREQ(caption->text, "Line\r\ntwo \"q\"");
    // The caption's box grows by 4 on each side: 10 - 4 = 6 at the left and top, 100 + 4 = 104 at
    // the right, 30 + 4 = 34 at the bottom.
    EXPECT_EQ(caption->bounds.left, 6);
    EXPECT_EQ(caption->bounds.top, 6);
    EXPECT_EQ(caption->bounds.right, 104);
    EXPECT_EQ(caption->bounds.bottom, 34);

    Measurement* m = AsMeasurement(At(7));
    // The file holds 99 for both margins; they are replaced by 4.
    EXPECT_EQ(m->marginX, 4);
    EXPECT_EQ(m->marginY, 4);
    EXPECT_STREQ(m->labelText, "PQ = ");
    EXPECT_STREQ(m->suffixText, "\xB0");

    // -11 is renumbered to -100 as in a Windows 8 file, and 5 stays.
    EXPECT_EQ(Keys(At(8)), (std::vector<int16_t>{-100, 5}));
    EXPECT_EQ(AsCalculation(AsMeasurement(At(8)))->unit.lengthPower, 0);
}

// The other platform's version 9, without the magic --------------------------------------

struct Mac9Damage {
    // The defaults of these fields give an intact file. Each field alters one stored number only;
    // the bytes that the number describes stay as they are, and that mismatch is the damage.
    int32_t captionCountDelta = 0;
    int32_t tableRows = 1;
    int32_t buttonPath = 3;
};

std::vector<uint8_t> MacVersion9File(const Mac9Damage& damage = {})
{
    Out o(true);
    testing::WriteFileStart(o, false, 10, 9);
    testing::WriteMacOldRest(o, OldRest{});
    // 1-2: points in font number 2 at a size that becomes the smallest.
    OldHead a = testing::Head(okPoint, tiPoint, "A");
    a.font = 2;
    a.size = 9;
    testing::WriteOldHead(o, a);
    testing::WritePointPayload(o, 10, 20);
    OldHead b = testing::Head(okPoint, tiPoint, "B");
    b.font = 5;
    testing::WriteOldHead(o, b);
    testing::WritePointPayload(o, 70, 100);
    // 3: a segment: its float64 label parameter and label offsets.
    OldHead seg = testing::Head(okStraight, tiSegment, "s", ckJoin, 2);
    testing::WriteOldHead(o, seg);
    // The offsets are given as x 3 and y -4 but are written with y first, so the differing signs
    // show whether the reader exchanges them back.
    o.realPoint(10, 20).realPoint(70, 100).f64(0.75).point(3, -4).u8(0).u8(strSegment);
    testing::WriteParents(o, {1, 2});
    // 4: a circle.
    OldHead circle = testing::Head(okCircle, tiCircle, "c", ckCircleByPoint, 2);
    testing::WriteOldHead(o, circle);
    o.realPoint(10, 20).f32(100).f32(0).f32(1);
    testing::WriteParents(o, {1, 2});
    // 5: an arc of the other platform: two rectangles more (58 bytes).
    OldHead arc = testing::Head(okArc, tiArc, "a", ckArcOnCircle, 3);
    testing::WriteOldHead(o, arc);
    o.realPoint(10, 20).f32(100).f32(0.5f).f32(0.5f).realPoint(110, 20).realPoint(10, 120);
    // The two rectangles add 16 bytes to the 36 before them, and the last 6 make 58. The reader
    // has to pass over them to find pointsInOrder and the parents.
    o.rect(1, 2, 3, 4).rect(5, 6, 7, 8).i32(0).u8(1).u8(0);
    testing::WriteParents(o, {4, 1, 2});
    // 6: a condensed caption with its counted text and style runs.
    OldHead caption = testing::Head(okText, tiCaption, "");
    caption.bounds[0] = 0;
    caption.bounds[1] = 0;
    caption.bounds[2] = 200;
    caption.bounds[3] = 20;
    // This bit is what makes the reader widen the caption's box.
    caption.style[0] = tsCondensed;
    caption.style[1] = 0;
    testing::WriteOldHead(o, caption);
    // The stated length is 38: 10 bytes of fixed fields, 4 for one line start and the text length,
    // 4 characters and 20 bytes of style runs. A delta of -30 leaves 8, less than the fixed fields
    // alone.
    testing::WriteMacCaptionPayload(o, "a\rb\xB9", {0}, 20, damage.captionCountDelta);
    // 7: a calculation without construction.
    OldHead k = testing::Head(okText, tiMeasurement, "k", ckFree);
    testing::WriteOldHead(o, k);
    testing::WriteOldMeasureHead(o, mkCalculation, 2.5, 0);
    testing::WriteOldString(o, "2.5 = ");
    testing::WriteOldString(o, "");
    o.zeros(34);
    // 8: a distance for the table.
    OldHead m = testing::Head(okText, tiMeasurement, "m", ckMeasurement, 2);
    testing::WriteOldHead(o, m);
    testing::WriteOldMeasureHead(o, mkDistance, 0, 1);
    testing::WriteOldString(o, "AB = ");
    testing::WriteOldString(o, "");
    o.zeros(34);
    testing::WriteParents(o, {1, 2});
    // 9: a table of the other platform: 6-byte cells, its strings as headers.
    OldHead table = testing::Head(okTable, tiTable, "T", ckTable, 1);
    testing::WriteOldHead(o, table);
    // The count covers the 10 bytes of fixed fields and one 32-byte header. The row count can be
    // altered by the damage option, while one row of cells is written in any case.
    o.i32(10 + 32).i16(40).i16(14).i16(1).i16(static_cast<int16_t>(damage.tableRows)).u8(1).u8(0);
    o.macString("d\xA1", 32);
    o.i16(1).u8(0).zeros(2).u8(0);          // row 0: parent 1
    o.f32(1.25f).u8(0).u8(0);               // row 1
    testing::WriteParents(o, {8});
    // 10: an Animate button: its count and its entry in the other byte order.
    OldHead button = testing::Head(okButton, tiActionButton, "Go", ckActionButton, 2);
    testing::WriteOldHead(o, button);
    o.i32(9 + 16).u8(abAnimate).i16(1).i32(0).i16(0);
    // One entry takes 16 bytes: the numbers of the moving point and its path, three words and two
    // single bytes. Both numbers must name objects in the file.
    o.i32(1).i32(damage.buttonPath).i16(0).i16(0).i16(30).u8(2).u8(1);
    testing::WriteParents(o, {1, 3});
    // Record 2011: object 1's param1.
    o.i16(2011).i32(8).i32(1).i32(0x01020304);
    // Record 2011 above holds pairs of an object number and a value. Its 8 bytes are one pair, for
    // object 1.
    return o.b;
}

TEST_F(OldLayoutsTest, AVersion9FileOfTheOtherPlatformReadsItsOwnPayloadForms)
{
    ASSERT_EQ(Read(MacVersion9File()), rcOk);
    ASSERT_EQ(objects.size(), 10u);

    GeoObject* a = At(1);
    EXPECT_EQ(a->textStyle.fontIndex, 2);   // Times New Roman
    // Sizes shrink by a quarter, as 12 becomes 9 in the version 3 file. 9 would give 6.75, which
    // is below the smallest size, 8.
    EXPECT_EQ(a->textStyle.pointSize, 8);
    // The four bytes of the value differ from one another, so a wrong byte order cannot pass.
    EXPECT_EQ(a->param1.number, 0x01020304);
    EXPECT_EQ(At(2)->textStyle.fontIndex, 0);   // no such number: the default font

    StraightObject* seg = At<StraightObject>(3);
    EXPECT_EQ(seg->labelParameter, 0.75f);
    EXPECT_EQ(seg->labelOffsetX, 3);
    EXPECT_EQ(seg->labelOffsetY, -4);
    EXPECT_EQ(seg->position2.y, 100);

    ArcObject* arc = At<ArcObject>(5);
    EXPECT_EQ(arc->startPoint.x, 110);
    EXPECT_EQ(arc->endPoint.y, 120);
    EXPECT_EQ(arc->pointsInOrder, 1);

    CaptionObject* caption = AsCaption(At(6));
    EXPECT_STREQ(caption->text, "a\r\nbpi");
    EXPECT_EQ(caption->marginX, 4);
    // Condensed: the box grows by a twentieth on each side.
    EXPECT_EQ(caption->bounds.left, -10);
    EXPECT_EQ(caption->bounds.right, 210);

    EXPECT_EQ(Keys(At(7)), (std::vector<int16_t>{-24, 0x4020, 0x0000}));

    TableObject* table = At<TableObject>(9);
    EXPECT_EQ(table->flipped, 1);
    EXPECT_EQ(table->rowCount, 1);
    EXPECT_STREQ(TableHeader(table, 0), "d\xB0");
    EXPECT_EQ(table->cells[0] | table->cells[1] << 8, 1);
    float v;
    // Cells take 6 bytes in this file but 5 in memory, so row 1 is found at offset 5 and not 6.
    std::memcpy(&v, table->cells + 5, 4);
    EXPECT_EQ(v, 1.25f);

    ActionButton* button = AsButton(At(10));
    EXPECT_EQ(button->buttonType, abAnimate);
    ASSERT_EQ(button->count, 1);
    ASSERT_EQ(button->entryCount, 1);
    EXPECT_EQ(ButtonEntries(button)[0].point, At(1));
    // The entry's object numbers have been turned into pointers to the objects themselves.
    EXPECT_EQ(ButtonEntries(button)[0].path, At(3));
    EXPECT_EQ(ButtonEntries(button)[0].steps, 30);
    EXPECT_EQ(ButtonEntries(button)[0].direction, 1);
}

// The other platform's version 12 --------------------------------------------------------

struct Mac12Options {
    // Includes the end record: seven objects and one more. It has to be raised to 9 when
    // macOnlyObject adds a record.
    int32_t count = 8;
    int16_t version = 12;
    uint8_t measureKind = mkDistance;
    bool macOnlyObject = false;
    size_t cut = 0;   // bytes cut from the end
};

// With default options this gives an intact file of seven objects, an end record and a selection
// record. The options change the count, version or measure kind, add one object, or shorten the
// file.
std::vector<uint8_t> MacVersion12File(const Mac12Options& options = {})
{
    Out o(true);
    testing::WriteFileStart(o, true, options.count, options.version);
    testing::Mac12Rest rest;
    rest.window[0] = 0;
    rest.window[1] = 0;
    rest.window[2] = 300;
    rest.window[3] = 200;
    rest.dragMode = 1;
    rest.newObjectStyle = 0x10;
    rest.newLineWeight = 1;
    rest.scrollX = 5;
    rest.scrollY = 6;
    // Class 0 gets a prefix that needs converting, class 5 a plain one, and the others stay empty.
    // Two filled classes far apart check the distance between the entries.
    rest.classes[0] = {"P\xB9", 1, 1, 0, 7};
    rest.classes[5] = {"m", 0, 0, 0, 3};
    rest.forms[0] = 1;
    rest.forms[1] = 4;
    rest.forms[2] = 6;
    rest.snapToGrid = 1;
    rest.polarGrid = 1;
    // In the file the order is angle, distance, calculation. Three different values make a mix-up
    // visible.
    rest.precisions[0] = 3;
    rest.precisions[1] = 4;
    rest.precisions[2] = 5;
    rest.angleUnit = 1;
    rest.distanceUnit = 2;
    testing::WriteMac12Rest(o, rest);
    EXPECT_EQ(o.size(), 12u + 354u);

    // 1-2: points with their own label and markup texts.
    OldHead a = testing::Head(okPoint, tiPoint, "A\xD5");
    // In this version label and markup are stored apart, so they are made different here to show
    // that neither is copied from the other.
    a.markup = "A_{1}";
    a.font = 5;
    a.size = 24;
    a.param2 = 1.5f;
    a.subscriptPos = 1;
    a.hasSubscript = 1;
    a.keepLabel = 1;
    testing::WriteMac12Head(o, a);
    testing::WritePointPayload(o, 10, 20, 2, 3);
    OldHead b = testing::Head(okPoint, tiPoint, "B");
    b.markup = "B";
    testing::WriteMac12Head(o, b);
    testing::WritePointPayload(o, 70, 100);
    // 3: a distance: the version 12 head and its three texts.
    OldHead m = testing::Head(okText, tiMeasurement, "m1", ckMeasurement, 2);
    testing::WriteMac12Head(o, m);
    // The margins of 99 must again give way to 4. After the measure kind come the form, 2, and the
    // byte flags.
    o.i16(99).i16(99).u8(options.measureKind).u8(2).u8(1).u8(0);
    // The name comes first and has 256 bytes, then the label and the suffix with 252 each. They
    // differ so that each text can be traced to its field.
    o.macString("AB = ", 256).macString("AB \xD0 ", 252).macString(" \xA1", 252);
    testing::WriteParents(o, {1, 2});
    // 4: a calculation: its dimension with a padding byte, keys not renumbered.
    OldHead calc = testing::Head(okText, tiMeasurement, "m2", ckMeasurement, 1);
    testing::WriteMac12Head(o, calc);
    o.i16(0).i16(0).u8(mkCalculation).u8(0).u8(0).u8(0);
    o.macString("", 256).macString("m1 = ", 252).macString("", 252);
    // The padding byte after the unit flag brings the dimension to 6 bytes, against 5 in the
    // Windows 8 file. Without stepping over it, the key count and the keys would be read one byte
    // off.
    o.i16(1).i16(-1).u8(1).u8(0).i16(2).i16(-11).i16(7);
    testing::WriteParents(o, {3});
    // 5: a polygon of version 12, with its label field.
    OldHead poly = testing::Head(okInterior, tiPolygon, "p", ckPolygonInterior, 2);
    poly.font = 2;
    poly.size = 16;
    testing::WriteMac12Head(o, poly);
    // The two float32 after the count are the label field that the older polygons lack.
    o.i16(2).f32(0.25f).f32(0.5f).realPoint(10, 20).realPoint(70, 100);
    testing::WriteParents(o, {1, 2});
    // 6: a caption.
    OldHead caption = testing::Head(okText, tiCaption, "");
    caption.bounds[0] = 0;
    caption.bounds[1] = 0;
    caption.bounds[2] = 100;
    caption.bounds[3] = 20;
    testing::WriteMac12Head(o, caption);
    testing::WriteMacCaptionPayload(o, "x \xA1 \x8E", {0}, 0);
    // 7: a coordinate system: the preferences' style, not converted.
    OldHead coords = testing::Head(okCoordSystem, tiCoordSystem, "", ckCoordSysByUnitPoint, 1);
    coords.font = 140;
    coords.size = 12;
    testing::WriteMac12Head(o, coords);
    o.realPoint(200, 150).f64(37.5);
    testing::WriteParents(o, {1});
    if (options.macOnlyObject) {
        // An object only the other platform has.
        OldHead only = testing::Head(okReserved9, tiGeometric, "");
        // Added after the seven others, so dropping it does not shift the numbers by which parents
        // and the selection refer to objects.
        testing::WriteMac12Head(o, only);
        o.i16(4).i16(0).i32(0);
    }
    // The end record: one object left out.
    OldHead end = testing::Head(255, 0, "", ckFree, 1);
    testing::WriteMac12Head(o, end);
    // The selection, in this byte order.
    o.i16(2000).i32(4).i32(2);
    // The selection record takes 2 + 4 + 4 = 10 bytes, so a cut of 1 to 9 bytes ends the file
    // inside it.
    o.b.resize(o.b.size() - options.cut);
    return o.b;
}

TEST_F(OldLayoutsTest, AVersion12FileOfTheOtherPlatformKeepsItsLabelClassesUnitsAndForms)
{
    ASSERT_EQ(Read(MacVersion12File()), rcOk);
    ASSERT_EQ(objects.size(), 7u);
    EXPECT_EQ(windowWidth, 300);
    EXPECT_EQ(windowHeight, 200);
    EXPECT_EQ(second.dragMode, 1);
    EXPECT_EQ(second.newObjectStyle, 0x10);
    EXPECT_EQ(second.newLineWeight, 1);
    EXPECT_EQ(second.previewZoom, 100);
    EXPECT_EQ(second.visibleRect.left, 5);
    EXPECT_EQ(second.visibleRect.top, 6);
    EXPECT_STREQ(second.labelClasses[0].prefix, "Ppi");
    EXPECT_EQ(second.labelClasses[0].alphabet, 1);
    EXPECT_EQ(second.labelClasses[0].subscript, 1);
    EXPECT_EQ(second.labelClasses[0].nextNumber, 7);
    EXPECT_STREQ(second.labelClasses[5].prefix, "m");
    EXPECT_EQ(second.labelClasses[5].nextNumber, 3);
    EXPECT_EQ(second.coordinatesForm, 1);
    EXPECT_EQ(second.lineEquationForm, 4);
    EXPECT_EQ(second.circleEquationForm, 6);
    EXPECT_EQ(second.snapToGrid, 1);
    EXPECT_EQ(second.polarGrid, 1);
    EXPECT_EQ(second.units.anglePrecision, 3);
    EXPECT_EQ(second.units.distancePrecision, 4);
    EXPECT_EQ(second.units.calcPrecision, 5);
    EXPECT_EQ(second.units.angleUnit, 1);
    EXPECT_EQ(second.units.distanceUnit, 2);

    GeoObject* a = At(1);
    EXPECT_STREQ(a->label.text, "A'");
    EXPECT_STREQ(a->label.markup, "A_{1}");
    EXPECT_EQ(a->label.subscriptPos, 1);
    EXPECT_EQ(a->label.hasSubscript, 1);
    EXPECT_EQ(a->keepLabel, 1);
    EXPECT_EQ(a->param2.real, 1.5f);
    EXPECT_EQ(a->textStyle.fontIndex, 0);
    // The same reduction by a quarter as in version 3: 24 becomes 18, and the polygon's 16 becomes
    // 12.
    EXPECT_EQ(a->textStyle.pointSize, 18);
    EXPECT_EQ(AsPoint(a)->labelOffsetX, 2);

    Measurement* m = AsMeasurement(At(3));
    EXPECT_EQ(m->measureKind, mkDistance);
    EXPECT_EQ(m->form, 2);
    EXPECT_EQ(m->marginX, 4);
    EXPECT_STREQ(m->nameText, "AB = ");
    EXPECT_STREQ(m->labelText, "AB - ");
    EXPECT_STREQ(m->suffixText, " \xB0");

    // The keys come back as written. -11, which the older versions turn into -100, stays -11 here.
    EXPECT_EQ(Keys(At(4)), (std::vector<int16_t>{-11, 7}));
    const UnitDimension unit = AsCalculation(AsMeasurement(At(4)))->unit;
    EXPECT_EQ(unit.lengthPower, 1);
    EXPECT_EQ(unit.anglePower, -1);
    EXPECT_EQ(unit.hasUnit, 1);

    InteriorObject* poly = At<InteriorObject>(5);
    EXPECT_EQ(poly->labelDirX, 0.25f);
    EXPECT_EQ(InteriorWorldVertices(poly)[1].y, 100);
    EXPECT_EQ(poly->textStyle.fontIndex, 2);
    EXPECT_EQ(poly->textStyle.pointSize, 12);

    // One stored character can also become two bytes: 0x8E turns into 0xA8 0xA6.
    EXPECT_STREQ(AsCaption(At(6))->text, "x \xB0 \xA8\xA6");

    GeoObject* coords = At(7);
    EXPECT_EQ(coords->kind, okCoordSystem);
    EXPECT_EQ(static_cast<testing::FakeCoordSystem*>(coords)->unitLength, 37.5);
    // The header's font 140 and size 12 are dropped for the preferences' style and not converted
    // as they would be for a point.
    EXPECT_EQ(coords->textStyle, services::GetNewObjectPreferences().labelStyle);
    // Reading a coordinate system also has to register it with the drawing, which keeps a separate
    // pointer to it.
    EXPECT_EQ(second.coordSystem, coords);

    EXPECT_EQ(second.selection, At(2));
}

TEST_F(OldLayoutsTest, AnObjectOnlyTheOtherPlatformHasIsDropped)
{
    Mac12Options options;
    // The eight records of the plain file and the extra one.
    options.count = 9;
    options.macOnlyObject = true;
    bool ok = false;
    // The code is not rcOk, yet the read succeeds: the file opens without the dropped object, and
    // the code only reports the loss.
    EXPECT_EQ(Read(MacVersion12File(options), &ok), rcDroppedMacObjects);
    EXPECT_TRUE(ok);
    EXPECT_EQ(objects.size(), 7u);
}

// Damaged files of each layout -------------------------------------------------------------

struct DamagedCase {
    // Shown through SCOPED_TRACE, so that a failure inside the loop names its case.
    const char* what;
    std::vector<uint8_t> file;
    int16_t result;
};

// Keeps the first bytes of a file. The minimum matters because resize with a larger size would
// lengthen the file with zeros.
std::vector<uint8_t> Cut(std::vector<uint8_t> file, size_t size)
{
    file.resize(std::min(size, file.size()));
    return file;
}

// Overwrites bytes in place and keeps the length. The patch must lie wholly inside the file, as
// the copy does not check for its end.
std::vector<uint8_t> Patched(std::vector<uint8_t> file, size_t at, std::vector<uint8_t> bytes)
{
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    return file;
}

TEST_F(OldLayoutsTest, DamagedFilesOfEachLayoutAreRefusedWithTheirCodes)
{
    const std::vector<uint8_t> w8 = WindowsVersion8File();
    const std::vector<uint8_t> mac3 = MacVersion3File();
    // Offsets: Windows 8's measurement texts start at 776; version 3's
    // records at 166, its interior's count at 410 and its caption at 506.
    Mac12Options count;
    // The file still holds seven objects, so this code can only come from a check of the stated
    // count itself.
    count.count = 16351;
    Mac12Options version10;
    version10.version = 10;
    Mac12Options version11;
    version11.version = 11;
    Mac12Options badKind;
    // No other byte changes, so the refusal rests on the measure kind alone.
    badKind.measureKind = 40;
    Mac9Damage captionCount;
    captionCount.captionCountDelta = -30;
    Mac9Damage tableRows;
    // 3000 rows of 6 bytes would need 18000 bytes of cells, while the file holds one such row.
    tableRows.tableRows = 3000;
    Mac9Damage buttonPath;
    // The file has ten objects, so number 12 names none.
    buttonPath.buttonPath = 12;
    Mac12Options cutEnd;
    cutEnd.cut = 2;   // inside the selection record
    // Each entry has one defect. The cut at 806 falls 30 bytes into a text field that starts at
    // 776, and the one at 662 falls 100 bytes into a string of 256. The patched vertex count
    // 0x7FFF would need 32767 * 4 bytes. A cut inside an extension record has its own code, not
    // rcDamaged.
    const std::vector<DamagedCase> cases = {
        {"Windows 8: the header rest ends before the first record", Cut(w8, 160), rcDamaged},
        {"Windows 8: a record cut inside its old texts", Cut(w8, 806), rcDamaged},
        {"Windows 9: the end record cut", WindowsVersion9File(true), rcDamaged},
        {"Windows 9: a negative object count",
         Patched(WindowsVersion9File(), 4, {0xFF, 0xFF, 0xFF, 0xFF}), rcDamaged},
        {"version 3: an object header cut", Cut(mac3, 166 + 64 + 30), rcDamaged},
        {"version 3: a caption's string cut", Cut(mac3, 662), rcDamaged},
        {"version 3: interior vertices beyond the file",
         Patched(mac3, 166 + 64 * 3 + 52, {0x7F, 0xFF}), rcDamaged},
        {"version 9: a caption's count too small for its text", MacVersion9File(captionCount), rcDamaged},
        {"version 9: table cells beyond the file", MacVersion9File(tableRows), rcDamaged},
        {"version 9: an animation path naming no object", MacVersion9File(buttonPath), rcDamaged},
        {"version 12: the header rest cut", Cut(MacVersion12File(), 12 + 300), rcDamaged},
        {"version 12: an unknown measure kind", MacVersion12File(badKind), rcDamaged},
        {"version 12: a record cut after its header", Cut(MacVersion12File(), 12 + 354 + 136 + 4), rcDamaged},
        {"version 12: an extension record cut", MacVersion12File(cutEnd), rcStreamReadPastEnd},
        {"version 12: too many objects, before anything else", MacVersion12File(count), rcTooManyObjects},
        {"big-endian version 10", MacVersion12File(version10), rcUnsupportedVersion},
        {"big-endian version 11", MacVersion12File(version11), rcUnsupportedVersion},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Read calls OpenSecond each time, so what the round before left open is closed first.
        CloseDrawing();
        testing::RecordingBox box;
        // Starts as true, so that the false expected below has to come from the reader.
        bool ok = true;
        EXPECT_EQ(Read(c.file, &ok), c.result);
        EXPECT_FALSE(ok);
        // A refusal is reported through the code alone; the reader must not show a message itself.
        EXPECT_TRUE(box.dialogs.empty());
    }
}

// Every prefix of each file is refused or read, never more: the reader stays
// inside the file whatever it ends with.
TEST_F(OldLayoutsTest, EveryCutOfEachLayoutIsReadSafely)
{
    const std::vector<std::vector<uint8_t>> files = {WindowsVersion8File(), WindowsVersion9File(), MacVersion3File(),
                                                     MacVersion9File(), MacVersion12File()};
    for (const auto& file : files) {
        // Tries the sizes 0, 7, 14 and so on, beginning with an empty file. As 7 is odd, the cuts
        // fall at different places within the 2-, 4- and 8-byte fields.
        for (size_t size = 0; size < file.size(); size += 7) {
            CloseDrawing();
            bool ok = false;
            const int16_t result = Read(Cut(file, size), &ok);
            // rcOk is accepted too, so ok is not checked here. rcDroppedMacObjects is not, because
            // none of the five files holds an object that would be dropped.
            EXPECT_TRUE(result == rcDamaged || result == rcStreamReadPastEnd || result == rcOk ||
                        result == rcUnsupportedVersion)
                << size << ": " << result;
        }
    }
}

} // namespace
} // namespace vistrel
