// Drawings of the older Windows version 9 and of the big-endian edition's
// versions 3 and 8, written field by field, opened in the real program: the
// measurements are measured again, the calculations compiled and evaluated,
// the table laid out, an Animate button linked to its objects, a custom
// transformation read through the conversion buffer, and the other
// platform's texts and fonts converted.
#include <QMdiSubWindow>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "commands/custom_transformations.h"
#include "model/dravel.h"
#include "model/drawing_file_hooks.h"
#include "model/geo_object.h"
#include "model/messages.h"
#include "model/payload_records.h"
#include "render/object_colours.h"
#include "tests/model/old_layout_files.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;
using testing::OldHead;
using testing::Out;

constexpr int16_t kOldCircleType = 5;
constexpr uint8_t kOldInteriorKind = 4;   // version 3 numbered the kinds from 4 one lower
constexpr double kPi = 3.14159265358979323846;

OldHead Head(uint8_t kind, int16_t type, const char* label, uint8_t construction = ckFree, int16_t refCount = 0)
{
    OldHead h = testing::Head(kind, type, label, construction, refCount);
    h.bounds[2] = 120;
    return h;
}

// P (100, 100), Q (200, 100) and R (150, 50), in every file.
void WritePoints(Out& o, bool mac)
{
    OldHead p = Head(okPoint, tiPoint, mac ? "P\xD5" : "P");
    p.font = mac ? 140 : 1;
    p.size = mac ? 16 : 14;
    testing::WriteOldHead(o, p);
    testing::WritePointPayload(o, 100, 100);
    testing::WriteOldHead(o, Head(okPoint, tiPoint, "Q"));
    testing::WritePointPayload(o, 200, 100);
    testing::WriteOldHead(o, Head(okPoint, tiPoint, "R"));
    testing::WritePointPayload(o, 150, 50);
}

// The circle about P through Q, of the old circle type.
void WriteCircle(Out& o)
{
    OldHead c = Head(okCircle, kOldCircleType, "c", ckCircleByPoint, 2);
    c.bounds[2] = c.bounds[3] = 200;   // its box on the screen
    testing::WriteOldHead(o, c);
    o.realPoint(100, 100).f32(100).f32(1).f32(0);
    testing::WriteParents(o, {1, 2});
}

// The distance PQ, with its old head, texts and name field.
void WriteDistance(Out& o, const std::string& label, const std::string& suffix)
{
    testing::WriteOldHead(o, Head(okText, tiMeasurement, "m1", ckMeasurement, 2));
    testing::WriteOldMeasureHead(o, mkDistance, 1.0, 1, 4, 4);
    testing::WriteOldString(o, label);
    testing::WriteOldString(o, suffix);
    o.zeros(34);
    testing::WriteParents(o, {1, 2});
}

// A calculation of the distance (object 6): m1 + pi in the old key numbers.
void WriteCalculationOfTheDistance(Out& o, bool withDimension)
{
    OldHead m = Head(okText, tiMeasurement, "m2", ckMeasurement, 1);
    m.bounds[1] = 250;
    m.bounds[3] = 270;
    testing::WriteOldHead(o, m);
    testing::WriteOldMeasureHead(o, mkCalculation, 0, 0);
    testing::WriteOldString(o, "m1+pi = ");
    testing::WriteOldString(o, "");
    o.zeros(34);
    if (withDimension) {
        o.i16(1).i16(0).u8(1);
        if (o.be)
            o.u8(0);
    }
    o.i16(3).i16(-11).i16(-1).i16(-8);
    testing::WriteParents(o, {6});
}

// A calculation without construction: the constant of its old value 2.5.
void WriteConstant(Out& o)
{
    OldHead k = Head(okText, tiMeasurement, "k", ckFree);
    k.bounds[1] = 280;
    k.bounds[3] = 300;
    testing::WriteOldHead(o, k);
    testing::WriteOldMeasureHead(o, mkCalculation, 2.5, 0);
    testing::WriteOldString(o, "k = ");
    testing::WriteOldString(o, "");
    o.zeros(34);
}

// The arc on the circle from Q to S (100, 200), which lies on it: the older
// trailing byte, and on the other platform two rectangles more.
void WriteArc(Out& o)
{
    testing::WriteOldHead(o, Head(okPoint, tiPoint, "S"));
    testing::WritePointPayload(o, 100, 200);
    testing::WriteOldHead(o, Head(okArc, tiArc, "a", ckArcOnCircle, 3));
    o.realPoint(100, 100).f32(100).f32(1).f32(0).realPoint(200, 100).realPoint(100, 200);
    if (o.be)
        o.rect(0, 0, 1, 1).rect(0, 0, 1, 1);
    o.i32(0).u8(1).u8(0);
}

std::vector<uint8_t> MacVersion3Drawing()
{
    Out o(true);
    testing::WriteFileStart(o, true, 8, 3);
    testing::OldRest rest;
    rest.window[0] = 10;
    rest.window[1] = 20;
    rest.window[2] = 530;   // 520 wide
    rest.window[3] = 400;   // 380 high
    testing::WriteMacOldRest(o, rest);
    WritePoints(o, true);
    // 4: the triangle's interior of the old kind, with screen vertices.
    testing::WriteOldHead(o, Head(kOldInteriorKind, tiPolygon, "p", ckPolygonInterior, 3));
    o.i16(3).point(100, 100).point(200, 100).point(150, 50);
    testing::WriteParents(o, {1, 2, 3});
    WriteCircle(o);
    WriteDistance(o, "PQ \xD0 ", " \xA5");
    WriteCalculationOfTheDistance(o, false);
    // 8: a caption of two lines, its text in a 256-byte string.
    OldHead caption = Head(okText, tiCaption, "");
    caption.bounds[0] = 250;
    caption.bounds[1] = 200;
    caption.bounds[2] = 350;
    caption.bounds[3] = 240;
    testing::WriteOldHead(o, caption);
    o.zeros(4).macString("30\xA1\r\xD2" "caf\x8E\xD3", 256);
    return o.b;
}

std::vector<uint8_t> MacVersion8Drawing()
{
    Out o(true);
    testing::WriteFileStart(o, false, 13, 8);
    testing::WriteMacOldRest(o, testing::OldRest{});
    WritePoints(o, true);
    testing::WriteOldHead(o, Head(okStraight, tiSegment, "s", ckJoin, 2));
    o.realPoint(100, 100).realPoint(200, 100).f64(0.5).point(0, 0).u8(0).u8(strSegment);
    testing::WriteParents(o, {1, 2});
    WriteCircle(o);
    WriteDistance(o, "PQ = ", "");
    WriteCalculationOfTheDistance(o, true);
    WriteConstant(o);
    WriteArc(o);
    testing::WriteParents(o, {5, 2, 9});
    // 11: a table of the distance, in the other platform's cells.
    testing::WriteOldHead(o, Head(okTable, tiTable, "T", ckTable, 1));
    o.i32(10 + 32).i16(40).i16(14).i16(1).i16(1).u8(0).u8(0);
    o.macString("PQ", 32);
    o.i16(1).u8(0).zeros(2).u8(0);
    o.f32(1.0f).u8(0).u8(0);
    testing::WriteParents(o, {6});
    // 12: a condensed caption with style runs after its text.
    OldHead caption = Head(okText, tiCaption, "");
    caption.bounds[0] = 300;
    caption.bounds[1] = 300;
    caption.bounds[2] = 400;
    caption.bounds[3] = 320;
    caption.style[0] = tsCondensed;
    testing::WriteOldHead(o, caption);
    testing::WriteMacCaptionPayload(o, "r\rA\xB9", {0, 2}, 20);
    // 13: an Animate button moving P along the segment: its count and the
    // object numbers of its entry in the other byte order.
    OldHead button = Head(okButton, tiActionButton, "Go", ckActionButton, 2);
    button.bounds[1] = 340;
    button.bounds[3] = 360;
    testing::WriteOldHead(o, button);
    o.i32(9 + 16).u8(abAnimate).i16(1).i32(0).i16(0);
    o.i32(1).i32(4).i16(0).i16(0).i16(30).u8(2).u8(1);
    testing::WriteParents(o, {1, 4});
    return o.b;
}

std::vector<uint8_t> WindowsVersion9Drawing()
{
    Out o(false);
    testing::WriteFileStart(o, true, 11, 9);
    testing::OldRest rest;
    rest.width = 560;
    rest.height = 360;
    testing::WriteWindowsOldRest(o, rest);
    WritePoints(o, false);
    testing::WriteOldHead(o, Head(okInterior, tiPolygon, "p", ckPolygonInterior, 3));
    o.i16(3).realPoint(100, 100).realPoint(200, 100).realPoint(150, 50);
    testing::WriteParents(o, {1, 2, 3});
    WriteCircle(o);
    WriteDistance(o, "PQ = ", " px");
    WriteCalculationOfTheDistance(o, true);
    WriteConstant(o);
    WriteArc(o);
    testing::WriteParents(o, {5, 2, 9});
    // 11: a table without its row of column references.
    testing::WriteOldHead(o, Head(okTable, tiTable, "T", ckTable, 1));
    o.i32(17 + 32).i16(40).i16(14).i16(1).i16(1).u8(0).i32(0).i32(5).text("PQ", 32);
    o.f32(1.0f).u8(0);
    testing::WriteParents(o, {6});
    // Record 2005: a rotation about P by 0.5, named in the program's characters.
    Out body(false);
    const int32_t size = 43 + 57;
    body.i16(1).i32(size).i32(0).i32(size).text("\xD0\xFD\xD7\xAA", 33).i16(1);
    body.i32(1);
    for (int slot = 1; slot < 11; ++slot)
        body.i32(-1);
    body.u8(ckRotateFixed).u8(0).u8(0).u8(0).u8(1).f32(0.5f).f32(0);
    o.i16(2005).i32(static_cast<int32_t>(body.size())).bytes(body.b);
    return o.b;
}

class OlderDrawingsWindowTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        Prefs.maximizeNewDravel = 0;
        ASSERT_TRUE(OpenAsStarted());
        // A window of normal size: the next ones open so too, at their stored sizes.
        window_->parentWidget()->showNormal();
        Pump(10);
    }
    // Opens the bytes as a file in the program: the window they opened in.
    DravelWindow* Open(const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        DravelWindow* w = OpenInNewWindow(path);
        read.clear();
        if (w)
            for (GeoObject* o = w->dravel.objects; o; o = o->next)
                read.insert(read.begin(), o);
        return w;
    }
    GeoObject* At(size_t number) { return number <= read.size() ? read[number - 1] : nullptr; }
    static QSize WindowSize(DravelWindow* w)
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        return sub ? sub->size() : QSize();
    }
    // The distance PQ as the program measures it, and its calculation.
    void ExpectMeasuredAgain(GeoObject* distance, GeoObject* calculation)
    {
        ASSERT_TRUE(distance && calculation);
        const Measurement* m = AsMeasurement(distance);
        ASSERT_EQ(m->measureKind, mkDistance);
        EXPECT_TRUE(m->valueDefined);
        EXPECT_GT(m->value, 1.0);   // not the stored 1.0: measured again
        const Measurement* c = AsMeasurement(calculation);
        ASSERT_EQ(c->measureKind, mkCalculation);
        EXPECT_TRUE(c->valueDefined);
        EXPECT_NEAR(c->value, m->value + kPi, 1e-4);
        EXPECT_NE(std::string(c->valueText), "");
    }
    int16_t FontIndexOf(const char* face)
    {
        auto& hooks = GetDrawingFileHooks();
        for (int16_t f = 0; f < hooks.fontCount(); ++f)
            if (QString::fromStdString(hooks.fontName(f)).compare(face, Qt::CaseInsensitive) == 0)
                return f;
        return hooks.defaultFontIndex();
    }

    std::vector<GeoObject*> read;
};

TEST_F(OlderDrawingsWindowTest, AVersion3DrawingOfTheOtherPlatformOpensMeasuredAndConverted)
{
    test::RecordingMessageBox box;
    DravelWindow* w = Open("mac3.qdv", MacVersion3Drawing());
    ASSERT_TRUE(w);
    EXPECT_TRUE(box.shown().empty()) << box.last().TextUtf8();
    EXPECT_EQ(w->state, 0);
    EXPECT_EQ(WindowSize(w), QSize(520, 380));
    ASSERT_EQ(read.size(), 8u);

    EXPECT_STREQ(At(1)->label.text, "P'");
    EXPECT_EQ(At(1)->textStyle.fontIndex, FontIndexOf("Arial"));
    EXPECT_EQ(At(1)->textStyle.pointSize, 12);
    EXPECT_EQ(At(4)->kind, okInterior);
    EXPECT_EQ(AsInterior(At(4))->vertexCount, 3);
    EXPECT_EQ(InteriorWorldVertices(AsInterior(At(4)))[2].y, 50);
    EXPECT_EQ(At(5)->typeId, tiCircle);
    ExpectMeasuredAgain(At(6), At(7));
    EXPECT_STREQ(AsMeasurement(At(6))->labelText, "PQ - ");
    EXPECT_STREQ(AsMeasurement(At(6))->suffixText, " *");
    ASSERT_EQ(At(8)->kind, okText);
    EXPECT_STREQ(AsCaption(At(8))->text, "30\xB0\r\n\"caf\xA8\xA6\"");
    // The box did not count the margins there: it starts 4 pixels further out.
    EXPECT_EQ(At(8)->bounds.left, 246);
    EXPECT_EQ(At(8)->bounds.top, 196);
}

TEST_F(OlderDrawingsWindowTest, AVersion8DrawingOfTheOtherPlatformWithoutMagicOpensWithItsOwnForms)
{
    test::RecordingMessageBox box;
    DravelWindow* w = Open("mac8.qdv", MacVersion8Drawing());
    ASSERT_TRUE(w);
    EXPECT_TRUE(box.shown().empty()) << box.last().TextUtf8();
    EXPECT_EQ(WindowSize(w), QSize(600, 400));
    ASSERT_EQ(read.size(), 13u);

    EXPECT_EQ(At(4)->kind, okStraight);
    ExpectMeasuredAgain(At(6), At(7));
    EXPECT_TRUE(AsMeasurement(At(8))->valueDefined);
    EXPECT_DOUBLE_EQ(AsMeasurement(At(8))->value, 2.5);
    ASSERT_EQ(At(10)->kind, okArc);
    EXPECT_TRUE(At(10)->defined);
    ASSERT_EQ(At(11)->kind, okTable);
    const TableObject* table = AsTable(At(11));
    EXPECT_EQ(table->columnCount, 1);
    EXPECT_STREQ(TableHeader(table, 0), "PQ");
    ASSERT_EQ(At(12)->kind, okText);
    EXPECT_STREQ(AsCaption(At(12))->text, "r\r\nApi");
    EXPECT_EQ(At(12)->bounds.left, 295);   // condensed: a twentieth more on each side
    EXPECT_EQ(At(12)->bounds.right, 405);
    ASSERT_EQ(At(13)->kind, okButton);
    const ActionButton* button = AsButton(At(13));
    EXPECT_EQ(button->buttonType, abAnimate);
    ASSERT_EQ(button->entryCount, 1);
    EXPECT_EQ(ButtonEntries(button)[0].point, At(1));
    EXPECT_EQ(ButtonEntries(button)[0].path, At(4));
    EXPECT_EQ(ButtonEntries(button)[0].steps, 30);
    EXPECT_STREQ(button->label.text, "Go");
}

TEST_F(OlderDrawingsWindowTest, AWindowsVersion9DrawingOpensMeasuredWithItsTableRowAndTransformation)
{
    test::RecordingMessageBox box;
    DravelWindow* w = Open("win9.qdv", WindowsVersion9Drawing());
    ASSERT_TRUE(w);
    EXPECT_TRUE(box.shown().empty()) << box.last().TextUtf8();
    EXPECT_EQ(WindowSize(w), QSize(560, 360));
    ASSERT_EQ(read.size(), 11u);

    EXPECT_STREQ(At(1)->label.text, "P");
    EXPECT_EQ(At(1)->textStyle.fontIndex, 1);
    EXPECT_EQ(At(1)->textStyle.pointSize, 14);
    EXPECT_EQ(At(5)->typeId, tiCircle);
    ExpectMeasuredAgain(At(6), At(7));
    EXPECT_STREQ(AsMeasurement(At(6))->suffixText, " px");
    EXPECT_DOUBLE_EQ(AsMeasurement(At(8))->value, 2.5);
    ASSERT_EQ(At(10)->kind, okArc);
    ASSERT_EQ(At(11)->kind, okTable);
    TableObject* table = AsTable(At(11));
    ASSERT_EQ(table->columnCount, 1);
    // Row 0 was made on reading: the column measures parent 1.
    EXPECT_EQ(table->cells[0] | table->cells[1] << 8, 1);
    EXPECT_EQ(table->cellsSize, 10);

    const CustomTransformation* custom = w->dravel.customTransforms;
    ASSERT_TRUE(custom);
    EXPECT_STREQ(custom->name, "\xD0\xFD\xD7\xAA");
    ASSERT_EQ(custom->stepCount, 1);
    EXPECT_EQ(custom->steps()[0].constructionKind, ckRotateFixed);
    EXPECT_EQ(custom->steps()[0].objects[msCentre], At(1));
    EXPECT_FLOAT_EQ(custom->steps()[0].param1.real, 0.5f);
}

// A point's colour in a Windows version-8 drawing is its own; the other
// platform's files of that age kept something else in the byte, and their
// points are drawn in the first colour.
TEST_F(OlderDrawingsWindowTest, AWindowsVersion8PointKeepsItsColourAndTheOtherPlatformsDoesNot)
{
    constexpr uint8_t kRed = 0x0C;   // colour row 3
    for (const bool mac : {false, true}) {
        SCOPED_TRACE(mac ? "the other platform" : "Windows");
        Out o(mac);
        testing::WriteFileStart(o, true, 1, 8);
        if (mac)
            testing::WriteMacOldRest(o, testing::OldRest{});
        else
            testing::WriteWindowsOldRest(o, testing::OldRest{});
        OldHead p = Head(okPoint, tiPoint, "P");
        p.styleByte = kRed;
        p.labelShown = 0;
        testing::WriteOldHead(o, p);
        testing::WritePointPayload(o, 100, 100);
        test::RecordingMessageBox box;
        DravelWindow* w = Open(mac ? "mac8_colour.qdv" : "win8_colour.qdv", o.b);
        ASSERT_TRUE(w);
        ASSERT_EQ(read.size(), 1u);
        const uint8_t expected = mac ? 0 : kRed;
        EXPECT_EQ(At(1)->styleByte, expected);
        // The pixels of the point's ring, in the colour it was read with.
        w->Pane()->RefreshInvalid();
        const POINT s = AsPoint(At(1))->screenPos;
        const RECT& v = w->dravel.visibleRect;
        int inColour = 0;
        for (int y = s.y - 2; y <= s.y + 2; ++y)
            for (int x = s.x - 2; x <= s.x + 2; ++x)
                inColour += w->Pane()->Backing().Pixels().PixelAt(x - v.left, y - v.top) == (ObjectLineColour(expected) & 0xFFFFFF);
        EXPECT_GT(inColour, 4);
    }
}

// A damaged file of each layout: the window it was opening in closes again
// and the reason is shown.
TEST_F(OlderDrawingsWindowTest, DamagedOlderDrawingsAreRefusedWithTheirReasons)
{
    auto cut = [](std::vector<uint8_t> file, size_t size) {
        file.resize(size);
        return file;
    };
    std::vector<uint8_t> tooMany = MacVersion3Drawing();
    tooMany[4] = 0;   // the big-endian count 16351
    tooMany[5] = 0;
    tooMany[6] = 0x3F;
    tooMany[7] = 0xDF;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int32_t text;   // the reason's string
    };
    const std::vector<Case> cases = {
        {"version 3: its caption's string cut", cut(MacVersion3Drawing(), MacVersion3Drawing().size() - 100), 1163},
        {"version 3: too many objects", tooMany, 1171},
        {"version 8 without magic: cut inside its header rest", cut(MacVersion8Drawing(), 120), 1163},
        {"version 8 without magic: its Animate button cut", cut(MacVersion8Drawing(), MacVersion8Drawing().size() - 60), 1163},
        {"Windows 9: an object header cut", cut(WindowsVersion9Drawing(), 170 + 64 + 20), 1163},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DravelWindow* before = frame_->ActiveDravelWindow();
        test::RecordingMessageBox box;
        const std::string path = PathOf("damaged.qdv");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        frame_->OpenDocumentFile(path, false);
        Pump(10);
        EXPECT_EQ(frame_->ActiveDravelWindow(), before);
        ASSERT_EQ(box.shown().size(), 1u);
        EXPECT_EQ(box.last().text, ResString(c.text)) << box.last().TextUtf8();
    }
}

} // namespace
} // namespace vistrel
