/*
 * Checks a drawing record and its label and text-style helpers from outside: the byte layout of
 * the stored block, start-up defaults, serial numbers, and what clearing releases. The layout
 * tests compare two independent descriptions, one filling the fields and one listing the bytes, so
 * a change to the layout must be made in both. Other tests put recording lambdas into global hooks
 * and check which calls arrive, how often or in what order. A drawing passes through InitDravel,
 * then SelectCurrentDravel where a call depends on the current drawing, and finally ClearDravel.
 */
#include "model/dravel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "model/geo_object.h"
#include "model/memory.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/undo_hooks.h"
#include "tests/model/drawing_fixture.h"

namespace vistrel {
namespace {

// The hook tables and CurrentDravel are globals, so each test starts from default hooks and no
// current drawing. Other globals, such as DravelSerialCounter and MemoryExhausted, are not reset
// here; tests that depend on them set them themselves.
class DrawingRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetRenderHooks() = RenderHooks{};
        GetServiceHooks() = ServiceHooks{};
        GetUndoHooks() = UndoHooks{};
        CurrentDravel = nullptr;
    }
    void TearDown() override
    {
        // The lambdas put into the hooks capture locals of the test body by reference, and
        // CurrentDravel can point at a local drawing. Both would dangle once the body returns, so
        // they are dropped here.
        GetRenderHooks() = RenderHooks{};
        GetServiceHooks() = ServiceHooks{};
        GetUndoHooks() = UndoHooks{};
        CurrentDravel = nullptr;
    }
};

// A drawing whose stored fields all hold distinct values.
void FillStoredFields(Dravel& d)
{
    d.tool = tkCompass;
    d.straightKind = strRay;
    d.dragMode = 2;
    d.newObjectStyle = 0x0D;
    d.newLineWeight = lwThick;
    for (int i = 0; i < kLabelClassSlots; ++i) {
        LabelClass& c = d.labelClasses[i];
        std::memset(c.prefix, 0, sizeof c.prefix);
        c.prefix[0] = static_cast<char>('a' + i);
        c.prefix[32] = 0;
        c.alphabet = static_cast<uint8_t>(i % 4);
        c.subscript = static_cast<uint8_t>(i & 1);
        c.prefixHasMarkup = static_cast<uint8_t>(i == 3);
        // Four different bytes make a wrong byte order show up. For i = 2 the value is 0x01020302,
        // stored as 02 03 02 01.
        c.nextNumber = 0x01020300 + i;
    }
    // Replaces the loop's value for the last class, so that a negative 32-bit number is covered
    // too.
    d.labelClasses[6].nextNumber = -2;
    d.reservedByte = 0;
    d.toolsPaletteShown = 1;
    d.previewZoom = 0x1234;
    d.oleObjectCounter = -3;
    d.coordinatesForm = efPolar;
    d.lineEquationForm = efStandardLine;
    d.circleEquationForm = efCircleGeneral;
    d.units = UnitSettings{1, 2, 3, auRadians, duPixels};
    d.snapToGrid = 1;
    d.polarGrid = 1;
}

// The stored block as its layout gives it, written out byte by byte.
std::array<uint8_t, 304> ExpectedStoredBytes()
{
    // Numbers stand here in place of the enum names, so renumbering an enum constant breaks the
    // test instead of silently changing the stored form.
    std::array<uint8_t, 304> b{};
    b[0] = 4;     // tool: compass
    b[1] = 1;     // straightKind: ray
    b[2] = 2;     // dragMode
    b[3] = 0x0D;  // newObjectStyle
    b[4] = 1;     // newLineWeight: thick
    for (int i = 0; i < 7; ++i) {
        // Five single bytes come first, then seven records of 40 bytes: class 3 starts at 5 + 120
        // = 125, and the last one ends just before offset 285.
        size_t at = 5 + 40 * i;      // label class i
        b[at] = 'a' + i;              // prefix[33] at 0
        b[at + 33] = i % 4;           // alphabet
        b[at + 34] = i & 1;           // subscript
        b[at + 35] = i == 3;          // prefixHasMarkup
        // i is at most 6, so adding it never carries into the three higher bytes.
        b[at + 36] = 0x00 + i;        // nextNumber, int32 little-endian
        b[at + 37] = 0x03;
        b[at + 38] = 0x02;
        b[at + 39] = 0x01;
    }
    // Class 6 starts at 5 + 240 = 245, so its nextNumber lies at 281 to 284. In two's complement,
    // -2 is FE FF FF FF.
    b[5 + 240 + 36] = 0xFE;  // class 6: nextNumber -2
    b[5 + 240 + 37] = 0xFF;
    b[5 + 240 + 38] = 0xFF;
    b[5 + 240 + 39] = 0xFF;
    b[285] = 0;     // reservedByte
    b[286] = 1;     // toolsPaletteShown
    b[287] = 0x34;  // previewZoom 0x1234
    b[288] = 0x12;
    b[289] = 0xFD;  // oleObjectCounter -3
    b[290] = 0xFF;
    b[291] = 1;     // coordinatesForm: polar
    b[292] = 4;     // lineEquationForm: standard
    b[293] = 6;     // circleEquationForm: general
    b[294] = 1;     // units.anglePrecision
    b[295] = 0;
    b[296] = 2;     // units.distancePrecision
    b[297] = 0;
    b[298] = 3;     // units.calcPrecision
    b[299] = 0;
    b[300] = 2;     // units.angleUnit: radians
    b[301] = 2;     // units.distanceUnit: pixels
    b[302] = 1;     // snapToGrid
    b[303] = 1;     // polarGrid
    return b;
}

TEST_F(DrawingRecord, stored_block_bytes_follow_the_file_layout)
{
    Dravel d;
    FillStoredFields(d);
    std::array<uint8_t, 304> out{};
    // No expected byte is 0xAA, so an offset the writer skips is reported as a mismatch, even
    // where zero is expected.
    out.fill(0xAA);
    WriteDravelStoredBlock(d, out);
    std::array<uint8_t, 304> expected = ExpectedStoredBytes();
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], expected[i]) << "offset " << i;
}

TEST_F(DrawingRecord, stored_block_reads_back_into_the_same_fields)
{
    std::array<uint8_t, 304> bytes = ExpectedStoredBytes();
    Dravel d;
    d.objects = reinterpret_cast<GeoObject*>(&d);  // fields outside the block stay as they are
    ReadDravelStoredBlock(bytes, d);
    Dravel e;
    FillStoredFields(e);
    std::array<uint8_t, 304> again{};
    WriteDravelStoredBlock(d, again);
    // Comparing the whole rewritten block also covers the fields that have no check of their own
    // below.
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(d.tool, e.tool);
    EXPECT_EQ(d.units, e.units);
    EXPECT_EQ(d.labelClasses[6].nextNumber, -2);
    EXPECT_EQ(d.previewZoom, 0x1234);
    EXPECT_EQ(d.objects, reinterpret_cast<GeoObject*>(&d));
}

TEST_F(DrawingRecord, unterminated_label_prefix_in_a_file_is_cut_to_a_string)
{
    std::array<uint8_t, 304> bytes = ExpectedStoredBytes();
    // Fills the prefix up to and including the place of its terminator. The reader must give up
    // the 33rd character, which leaves a length of 32.
    std::memset(&bytes[5], 'x', 33);  // class 0: 33 characters, no terminator
    Dravel d;
    ReadDravelStoredBlock(bytes, d);
    EXPECT_EQ(std::strlen(d.labelClasses[0].prefix), 32u);
    EXPECT_EQ(d.labelClasses[0].alphabet, 0);
}

TEST_F(DrawingRecord, new_drawing_defaults)
{
    NewObjectPreferences prefs;
    prefs.thickLines = 1;
    prefs.units = UnitSettings{2, 1, 3, auDirectedDegrees, duCentimetres};
    GetServiceHooks().newObjectPreferences = [&] { return prefs; };
    int prompts = 0, resets = 0;
    GetServiceHooks().resetStatusPrompt = [&] { ++prompts; };
    // The name set here must still be there after InitDravel. This shows that the hook receives
    // the drawing's own label block and that nothing clears it afterwards.
    GetRenderHooks().resetLabelClasses = [&](LabelClassBlock& c) {
        ++resets;
        c[lcCircle].prefix[0] = 'c';
    };

    Dravel d;
    InitDravel(d, 1);
    // Left and top lie beyond right and bottom, so this extent contains no point, unlike the zero
    // rectangles below, which sit at the origin.
    EXPECT_EQ(d.contentExtent, (RECT{32767, 32767, -32767, -32767}));
    EXPECT_EQ(d.visibleRect, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(d.lineClipRect, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(d.straightKind, strSegment);
    EXPECT_EQ(d.tool, tkTranslateArrow);
    EXPECT_EQ(d.dragMode, 0);
    EXPECT_EQ(d.coordinatesForm, efRectangular);
    EXPECT_EQ(d.lineEquationForm, efSlopeIntercept);
    EXPECT_EQ(d.circleEquationForm, efCircleCentreRadius);
    EXPECT_EQ(d.previewZoom, 100);
    EXPECT_EQ(d.units, prefs.units);
    EXPECT_EQ(d.newLineWeight, 1);
    EXPECT_EQ(d.newObjectStyle, 2);
    EXPECT_EQ(d.toolsPaletteShown, 1);
    // 0x8001 is 32769, too large for int16_t. The cast turns it into -32767, so both sides compare
    // as the same signed value.
    EXPECT_EQ(d.stamp, static_cast<int16_t>(0x8001));
    EXPECT_EQ(d.objects, nullptr);
    EXPECT_EQ(d.coordSystem, nullptr);
    EXPECT_EQ(d.snapToGrid, 0);
    EXPECT_EQ(d.polarGrid, 0);
    EXPECT_EQ(d.labelClasses[lcCircle].prefix[0], 'c');
    EXPECT_EQ(d.linkCells.count, 150u);
    // Cell index 0 means "no cell", so the free list of a new table starts at 1.
    EXPECT_EQ(d.freeCell, 1u);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(prompts, 1);
    ClearDravel(d);
}

TEST_F(DrawingRecord, drawings_get_consecutive_serial_numbers)
{
    DravelSerialCounter = 0;  // as the OLE start-up leaves it
    Dravel a, b;
    InitDravel(a, 1);
    InitDravel(b, 1);
    EXPECT_EQ(a.serialNumber, 0);
    EXPECT_EQ(b.serialNumber, 1);
    EXPECT_EQ(DravelSerialCounter, 2);
    ClearDravel(a);
    ClearDravel(b);
}

TEST_F(DrawingRecord, clearing_another_drawing_keeps_the_current_one)
{
    std::vector<Dravel*> switches;
    GetServiceHooks().currentDravelChanged = [&](Dravel* d) { switches.push_back(d); };
    Dravel a, b;
    InitDravel(a, 1);
    InitDravel(b, 1);
    SelectCurrentDravel(&a);
    ClearDravel(b);
    EXPECT_EQ(CurrentDravel, &a);
    // Clearing b makes it current for the duration and then switches back to a. The list starts
    // with a, so neither InitDravel call reported a switch.
    EXPECT_EQ((std::vector<Dravel*>{&a, &b, &a}), switches);
    ClearDravel(a);
    EXPECT_EQ(CurrentDravel, nullptr);
}

TEST_F(DrawingRecord, clearing_frees_what_the_drawing_owns)
{
    Dravel d;
    InitDravel(d, 1);
    // The object and link calls below take no drawing argument, so d has to be current before
    // them.
    SelectCurrentDravel(&d);
    // Objects with links, a caption with text, font names: the leak checker
    // of the test run catches anything left behind.
    PointObject* a = NewPoint(RealPoint{1, 1}, tiPoint, ckFree);
    AddObject(a);
    GeoObject* m = NewConstructedObject(okPoint, ckMidpoint, tiMidpoint, 1);
    LinkCellAt(m->parentChain)->first = a;
    ASSERT_TRUE(AddDependent(a, m));
    CaptionObject* c = NewCaption(tiCaption, ckFree);
    void* text = nullptr;
    // Three bytes hold "hi" and its terminator. The text comes from AllocMemory because
    // ClearDravel has to release it.
    ASSERT_TRUE(AllocMemory(text, 3));
    std::memcpy(text, "hi", 3);
    c->text = static_cast<char*>(text);
    AddObject(c);
    for (int i = 0; i < 2; ++i) {
        void* p = nullptr;
        ASSERT_TRUE(AllocMemory(p, 40));
        auto* entry = new (p) FontNameEntry();
        entry->next = d.fontNames;
        d.fontNames = entry;
    }
    // Only an address to recognise, not a real script. The hooks compare or ignore it, and the
    // test holds only while ClearDravel passes it on without reading through it.
    Script* recording = reinterpret_cast<Script*>(&a);
    d.recordingScript = recording;
    std::vector<std::string> calls;
    GetServiceHooks().captureScriptAttributes = [&](Script* s) { calls.push_back(s == recording ? "capture" : "?"); };
    GetServiceHooks().stopScript = [&](Script*, int16_t position) { calls.push_back("stop " + std::to_string(position)); };
    GetServiceHooks().freeCustomTransformations = [&] { calls.push_back("transforms"); };
    GetUndoHooks().freeUndoLists = [&](Dravel& which) { calls.push_back(&which == &d ? "undo" : "?"); };
    GetRenderHooks().clearTraceBufferOf = [&](Dravel* which) { calls.push_back(which == &d ? "traces" : "?"); };

    ClearDravel(d);
    // Comparing the whole list fixes the order as well as the number of calls: attributes are
    // captured before the script is stopped, and the undo lists go before the traces.
    EXPECT_EQ((std::vector<std::string>{"capture", "stop 0", "undo", "transforms", "traces"}), calls);
    EXPECT_EQ(d.objects, nullptr);
    EXPECT_EQ(d.fontNames, nullptr);
    EXPECT_EQ(d.linkCells.cells, nullptr);
    EXPECT_EQ(d.recordingScript, nullptr);
    EXPECT_EQ(CurrentDravel, nullptr);
}

TEST_F(DrawingRecord, drawing_without_its_initial_table_has_no_cells)
{
    Dravel d;
    // Makes the allocation of the link cell table fail inside InitDravel. The count goes back to 0
    // afterwards so that no later allocation is affected.
    FailNextAllocations(1);
    InitDravel(d, 1);
    FailNextAllocations(0);
    EXPECT_EQ(d.linkCells.cells, nullptr);
    EXPECT_EQ(d.freeCell, 0u);
    SelectCurrentDravel(&d);
    // Cleared first, so the 1 expected below can only come from AllocLinkCell finding no table.
    MemoryExhausted = 0;
    EXPECT_EQ(AllocLinkCell(), 0u);
    EXPECT_EQ(MemoryExhausted, 1);
    MemoryExhausted = 0;
    ClearDravel(d);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// The parts add up to 75: text 33 bytes at 0, markup 39 at 33, subscriptPos 2 at 72, hasSubscript
// 1 at 74. The closing brace of the six-character markup therefore lands at 33 + 5 = 38.
TEST(StoredLabels, label_block_is_75_bytes_at_fixed_offsets)
{
    ObjectLabel label;
    std::strcpy(label.text, "c(1)");
    std::strcpy(label.markup, "c{l:1}");
    label.subscriptPos = 0x0102;
    label.hasSubscript = 1;
    std::array<uint8_t, 75> out{};
    out.fill(0xEE);
    WriteObjectLabel(label, out);
    EXPECT_EQ(out[0], 'c');
    EXPECT_EQ(out[3], ')');
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[32], 0);
    EXPECT_EQ(out[33], 'c');
    EXPECT_EQ(out[38], '}');
    EXPECT_EQ(out[71], 0);
    EXPECT_EQ(out[72], 0x02);
    EXPECT_EQ(out[73], 0x01);
    EXPECT_EQ(out[74], 1);
    ObjectLabel back;
    ReadObjectLabel(out, back);
    EXPECT_STREQ(back.text, "c(1)");
    EXPECT_STREQ(back.markup, "c{l:1}");
    EXPECT_EQ(back.subscriptPos, 0x0102);
    EXPECT_EQ(back.hasSubscript, 1);
}

TEST(StoredLabels, unterminated_texts_are_cut)
{
    std::array<uint8_t, 75> in{};
    // Neither text has a terminator, so each loses its last byte to one: 33 - 1 = 32 and 39 - 1 =
    // 38 characters.
    in.fill('z');
    ObjectLabel label;
    ReadObjectLabel(in, label);
    EXPECT_EQ(std::strlen(label.text), 32u);
    EXPECT_EQ(std::strlen(label.markup), 38u);
}

TEST(StoredLabels, text_style_is_three_little_endian_words)
{
    std::array<uint8_t, 6> out{};
    // Bold and italic together give 3, stored as 3, 0. The word 0x0102 becomes 2, 1, and -1
    // becomes two 0xFF bytes, which must read back as a negative number.
    WriteTextStyle(TextStyle{tsBold | tsItalic, 0x0102, -1}, out);
    EXPECT_EQ(out, (std::array<uint8_t, 6>{3, 0, 2, 1, 0xFF, 0xFF}));
    EXPECT_EQ(ReadTextStyle(out), (TextStyle{3, 0x0102, -1}));
}

} // namespace
} // namespace vistrel
