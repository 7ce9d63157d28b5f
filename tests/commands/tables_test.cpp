// Tables of real measurements: their lines, headers, entries and growth, the
// limits of their values and of their box, their text, the pairs they plot,
// their undo, and their drawing into an image.
#include "commands/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "commands/equation_components.h"
#include "commands/measurements.h"
#include "geometry/coord_system.h"
#include "geometry/points_on_paths.h"
#include "geometry/recompute.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "platform/raster_device_context.h"
#include "render/markup/text_device.h"
#include "render/text_styles.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

// Builds tables from measured points on a fresh drawing and checks what the table functions store,
// print, lay out, undo and draw. A test places points, measures them, tabulates the measurements
// and gets a table whose first entry is already taken; moving a point and adding an entry then
// appends the new values. The table functions work through global state: the current drawing, the
// undo switch, the pointer mode, the table metrics and CurrentDC. SetUp therefore has to select
// the drawing before anything is created, and a test that changes the pointer mode, the metrics or
// CurrentDC puts them back itself.
class Tables : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallPathHooks();
        InstallCommandsServices();
        // A fixed resolution keeps sizes that depend on the screen the same on any machine;
        // TearDown removes the hook again.
        GetShellHooks().screenResolution = [] { return int16_t{72}; };
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        // The expected texts rest on these settings: distances in pixels, printed with two
        // decimals, such as 141.42.
        dravel.units = UnitSettings{1, 2, 2, auDegrees, duPixels};
        dravel.visibleRect = {0, 0, 600, 400};
        UndoRecording = 1;
    }
    void TearDown() override
    {
        // The two undo calls take no drawing, so they act on the current one and have to run while
        // it still holds its objects and lists.
        ClearUndoList();
        ClearRedoList();
        ClearDravel(dravel);
        GetShellHooks().screenResolution = nullptr;
        UndoRecording = 1;
    }
    PointObject* Point(float x, float y, const char* label)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        std::strcpy(p->label.text, label);
        AddObject(p);
        return p;
    }
    // Returns the head of the object list, which is the new measurement because new objects go in
    // front. A refused measurement fails the expectation but does not stop the test, and the head
    // is then some older object. The array only carries the parents into the call and is freed
    // right after it.
    GeoObject* Measure(std::vector<GeoObject*> parents, uint8_t kind)
    {
        PointerArray* a = NewPointerArray(static_cast<int32_t>(parents.size()));
        for (size_t i = 0; i < parents.size(); ++i)
            a->items()[i] = parents[i];
        EXPECT_TRUE(CreateMeasurement(a, kind));
        FreePointerArray(a);
        return dravel.objects;
    }
    GeoObject* Distance(GeoObject* a, GeoObject* b) { return Measure({a, b}, mkDistance); }
    // Fills the record by hand instead of running a command. It must be both in the object list
    // and in dravel.coordSystem before coordinates are measured.
    CoordSystemObject* Axes(RealPoint origin, double unit)
    {
        auto* cs = AllocObjectRecordOf<CoordSystemObject>(kCoordSystemRecordSize);
        cs->kind = okCoordSystem;
        cs->typeId = tiCoordSystem;
        cs->defined = 1;
        cs->origin = origin;
        cs->unitLength = unit;
        AddObject(cs);
        dravel.coordSystem = cs;
        return cs;
    }
    // The order of the measurements becomes the order of the table's parents and so of its lines.
    // Gives null when the selection is refused, so callers assert the result before using it.
    TableObject* Tabulate(std::vector<GeoObject*> measurements)
    {
        PointerArray* a = NewPointerArray(static_cast<int32_t>(measurements.size()));
        for (size_t i = 0; i < measurements.size(); ++i)
            a->items()[i] = measurements[i];
        GeoObject* t = nullptr;
        const bool ok = TabulateSelection(a, t);
        FreePointerArray(a);
        return ok ? AsTable(t) : nullptr;
    }
    static std::string Header(const TableObject* t, int i) { return TableHeader(t, i); }
    // Moves a free point and recomputes the measurements that depend on it.
    void MoveTo(PointObject* p, float x, float y)
    {
        // The order matters: position first, then the point's own recompute, then the measurement
        // values. The table is not touched; it takes the new values only when AddTableEntry is
        // called.
        p->position = {x, y};
        RecomputeObject(*p);
        for (GeoObject* o = dravel.objects; o; o = o->next)
            if (o->kind == okText && AsText(o)->isMeasurement)
                UpdateMeasurementValue(o, 1, 1);
    }

    Dravel dravel;
};

TEST_F(Tables, a_distance_and_a_points_coordinates_give_three_lines)
{
    Axes({100, 300}, 50);
    PointObject* a = Point(100, 300, "A");
    PointObject* b = Point(200, 200, "B");
    GeoObject* ab = Distance(a, b);
    GeoObject* coords = Measure({b}, mkCoordinates);
    TableObject* t = Tabulate({ab, coords});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->columnCount, 3);
    EXPECT_EQ(t->rowCount, 1);
    EXPECT_EQ(t->construction, ckTable);
    EXPECT_EQ(t->typeId, tiTable);
    EXPECT_EQ(GetNthParent(t, 1), ab);
    EXPECT_EQ(GetNthParent(t, 2), coords);
    // Parents count from 1 but columns from 0, so column 0 belongs to parent 1. The coordinates
    // are one parent that fills two columns, x and y.
    EXPECT_EQ(TableColumnAt(t, 0).parent, 1);
    EXPECT_EQ(TableColumnAt(t, 1).component, ecX);
    EXPECT_EQ(TableColumnAt(t, 2).component, ecY);
    EXPECT_EQ(Header(t, 1), "x[B]");
    EXPECT_EQ(Header(t, 2), "y[B]");
    // Entries count from 1 and columns from 0 here. B lies at (200, 200), the origin at (100, 300)
    // and a unit is 50 pixels: x is (200 - 100) / 50 = 2, and y is (300 - 200) / 50 = 2 because
    // screen y runs downward.
    EXPECT_EQ(FormatTableCell(t, 1, 1), "2.00");
    EXPECT_EQ(FormatTableCell(t, 1, 2), "2.00");
    // The distance stays in pixels and ignores the axes' unit: the root of 100² + 100² is 141.42.
    EXPECT_EQ(FormatTableCell(t, 1, 0), "141.42");
    EXPECT_EQ(dravel.selection, t);
    ASSERT_TRUE(dravel.undoList);
    EXPECT_EQ(dravel.undoList->action, uaCreate);
}

TEST_F(Tables, fifteen_values_are_taken_and_sixteen_refused)
{
    test::RecordingMessageBox box;
    PointObject* a = Point(0, 0, "A");
    std::vector<GeoObject*> m;
    for (int i = 0; i < 16; ++i)
        m.push_back(Distance(a, Point(10.0f * (i + 1), 0, "P")));
    // The braces hold two iterators, so the vector is made from that range: the first 15 of the 16
    // measurements.
    TableObject* t = Tabulate({m.begin(), m.begin() + 15});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->columnCount, 15);
    EXPECT_TRUE(box.shown().empty());
    EXPECT_EQ(Tabulate(m), nullptr);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(1184));
    // A script tool beeps only.
    PointerMode = pmScriptTool;
    EXPECT_EQ(Tabulate(m), nullptr);
    // The pointer mode is global and TearDown does not reset it, so it must go back to idle here.
    PointerMode = pmIdle;
    EXPECT_EQ(box.shown().size(), 1u);
}

TEST_F(Tables, entries_keep_their_moment_and_the_block_grows_by_ten_rows)
{
    PointObject* a = Point(0, 0, "A");
    PointObject* b = Point(30, 40, "B");
    TableObject* t = Tabulate({Distance(a, b)});
    ASSERT_TRUE(t);
    const int32_t rowBytes = kTableCellSize * 1;
    // One entry is taken at creation, yet the block already has 11 rows: ten for entries and one
    // more.
    EXPECT_EQ(t->cellsSize, 11 * rowBytes);  // room for ten entries
    // Nine more entries fill the ten places exactly, so the block must not have grown yet. The
    // next one takes it from 11 to 21 rows.
    for (int i = 1; i <= 9; ++i) {
        MoveTo(b, 30, 40.0f + i);
        AddTableEntry(t, false);
    }
    EXPECT_EQ(t->rowCount, 10);
    EXPECT_EQ(t->cellsSize, 11 * rowBytes);
    MoveTo(b, 0, 100);
    AddTableEntry(t, false);
    EXPECT_EQ(t->rowCount, 11);
    EXPECT_EQ(t->cellsSize, 21 * rowBytes);
    // The first entry must survive the move to a larger block: (0, 0) to (30, 40) is 50.
    EXPECT_EQ(FormatTableCell(t, 1, 0), "50.00");
    EXPECT_EQ(FormatTableCell(t, 11, 0), "100.00");
    ASSERT_TRUE(dravel.undoList);
    EXPECT_EQ(dravel.undoList->action, uaAddEntry);
    // Undo lowers the count, Redo raises it again, the values kept.
    UndoSteps(true);
    EXPECT_EQ(t->rowCount, 10);
    // The undone entry is still in the block but is no cell any more.
    float number = 0;
    uint8_t state = 0;
    EXPECT_FALSE(TableCellAt(t, 11, 0, number, state));
    EXPECT_TRUE(TableCellAt(t, 10, 0, number, state));
    const auto text = TableToText(t);
    ASSERT_TRUE(text);
    // Unflipped, the single value gives one line. With its label a tab stands before each of the
    // 10 entries; without it only the 9 gaps between them have one. An undone entry leaking into
    // the text would add a tab.
    EXPECT_EQ(std::count(text->begin(), text->end(), '\t'), t->labelShown ? 10 : 9);
    RedoSteps(true);
    EXPECT_EQ(t->rowCount, 11);
    EXPECT_EQ(FormatTableCell(t, 11, 0), "100.00");
}

TEST_F(Tables, without_memory_an_entry_is_refused_and_the_table_kept)
{
    PointObject* a = Point(0, 0, "A");
    TableObject* t = Tabulate({Distance(a, Point(3, 4, "B"))});
    ASSERT_TRUE(t);
    // With the entry from creation this makes ten, so the block is full and the next entry has to
    // allocate.
    for (int i = 0; i < 9; ++i)
        AddTableEntry(t, true);
    ASSERT_EQ(t->rowCount, 10);
    const uint8_t* cells = t->cells;
    FailNextAllocations(3);
    AddTableEntry(t, false);
    // Ends the forced failures, which would otherwise reach later allocations.
    FailNextAllocations(0);
    EXPECT_EQ(t->rowCount, 10);
    // The same pointer shows that the old block was neither freed nor replaced when growing
    // failed.
    EXPECT_EQ(t->cells, cells);
    EXPECT_EQ(FormatTableCell(t, 10, 0), "5.00");
}

TEST_F(Tables, a_table_without_parents_says_so_and_keeps_its_entries)
{
    test::RecordingMessageBox box;
    TableObject* t = Tabulate({Distance(Point(0, 0, "A"), Point(6, 8, "B"))});
    ASSERT_TRUE(t);
    FreeLinkChain(t->parentChain);
    // The chain has just been freed, so the table must not keep its number.
    t->parentChain = 0;
    t->construction = 0;
    AddTableEntry(t, false);
    EXPECT_EQ(t->rowCount, 1);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(1183));
    EXPECT_EQ(FormatTableCell(t, 1, 0), "10.00");
}

TEST_F(Tables, cells_tell_undefined_infinite_and_missing_values)
{
    PointObject* a = Point(0, 0, "A");
    GeoObject* d = Distance(a, Point(3, 4, "B"));
    TableObject* t = Tabulate({d});
    ASSERT_TRUE(t);
    // Entry 1 holds the valid 5.00 from creation. The three states follow in entries 2 to 4: value
    // undefined, value too large, measurement itself undefined.
    AsMeasurement(d)->valueDefined = 0;
    AddTableEntry(t, true);
    // Defined again, so that entry 3 differs from a normal one only by its size.
    AsMeasurement(d)->valueDefined = 1;
    AsMeasurement(d)->value = 1e300;   // beyond a 32-bit real
    AddTableEntry(t, true);
    d->defined = 0;
    AddTableEntry(t, true);
    EXPECT_EQ(FormatTableCell(t, 2, 0), ResString(1091));
    EXPECT_EQ(FormatTableCell(t, 3, 0), ResString(1095));
    EXPECT_EQ(FormatTableCell(t, 4, 0), "");
    EXPECT_EQ(FormatTableCell(t, 5, 0), "");   // past the entries
}

TEST_F(Tables, a_long_header_is_cut_to_twenty_eight_characters)
{
    PointObject* a = Point(0, 0, "A");
    GeoObject* d = Distance(a, Point(3, 4, "B"));
    std::strcpy(AsMeasurement(d)->labelText, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn = ");
    TableObject* t = Tabulate({d});
    ASSERT_TRUE(t);
    // 26 capitals and "ab" make the 28 characters kept; the three dots come on top, so the header
    // is 31 long.
    EXPECT_EQ(Header(t, 0), "ABCDEFGHIJKLMNOPQRSTUVWXYZab...");
}

TEST_F(Tables, the_text_has_one_line_a_value_or_one_an_entry_when_flipped)
{
    PointObject* a = Point(0, 0, "A");
    PointObject* b = Point(3, 4, "B");
    GeoObject* ab = Distance(a, b);
    GeoObject* ba = Distance(b, Point(3, 0, "C"));
    std::strcpy(AsMeasurement(ab)->labelText, "m1 = ");
    std::strcpy(AsMeasurement(ba)->labelText, "m2 = ");
    TableObject* t = Tabulate({ab, ba});
    ASSERT_TRUE(t);
    MoveTo(b, 6, 8);
    AddTableEntry(t, false);
    MoveTo(b, 3, 0);
    AddTableEntry(t, false);
    // B moves from (3, 4) to (6, 8) to (3, 0). Its distance to A is 5, 10, 3, and to C at (3, 0)
    // it is 4, √73 = 8.54, 0. The " = " of a label is left out of the header.
    EXPECT_EQ(TableToText(t), std::optional<std::string>("m1\t5.00\t10.00\t3.00\r\n"
                                                          "m2\t4.00\t8.54\t0.00\r\n"));
    FlipTable(t);
    EXPECT_EQ(t->flipped, 1);
    EXPECT_EQ(TableToText(t), std::optional<std::string>("m1\tm2\r\n5.00\t4.00\r\n10.00\t8.54\r\n3.00\t0.00\r\n"));
    // Hiding the labels removes the header line when flipped and the first field of a line when
    // not.
    t->labelShown = 0;
    EXPECT_EQ(TableToText(t), std::optional<std::string>("5.00\t4.00\r\n10.00\t8.54\r\n3.00\t0.00\r\n"));
    FlipTable(t);
    EXPECT_EQ(TableToText(t), std::optional<std::string>("5.00\t10.00\t3.00\r\n4.00\t8.54\t0.00\r\n"));
    FailNextAllocations(3);
    // Failed memory gives no text at all, which a caller can tell from an empty text.
    EXPECT_EQ(TableToText(t), std::nullopt);
    FailNextAllocations(0);
}

TEST_F(Tables, the_box_grows_with_entries_and_turns_when_flipped)
{
    PointObject* a = Point(0, 0, "A");
    TableObject* t = Tabulate({Distance(a, Point(3, 4, "B")), Distance(a, Point(6, 8, "C"))});
    ASSERT_TRUE(t);
    for (int i = 0; i < 3; ++i)
        AddTableEntry(t, true);
    LayoutTable(t);
    const TextMetrics tm = GetFontMetrics(StyleToLogFont(t->textStyle));
    EXPECT_EQ(t->rowHeight, tm.tmHeight + tm.tmExternalLeading + 3);
    // Four entries run across and two values down, with 4 pixels beyond the cells in both
    // directions. Flipping swaps the two counts.
    EXPECT_EQ(t->bounds.right - t->bounds.left, 4 * t->cellWidth + 4);
    EXPECT_EQ(t->bounds.bottom - t->bounds.top, 2 * t->rowHeight + 4);
    // A copy, because FlipTable lays out the same bounds anew; the top left corner has to stay
    // where it was.
    const RECT before = t->bounds;
    FlipTable(t);
    EXPECT_EQ(t->bounds.left, before.left);
    EXPECT_EQ(t->bounds.top, before.top);
    EXPECT_EQ(t->bounds.right - t->bounds.left, 2 * t->cellWidth + 4);
    EXPECT_EQ(t->bounds.bottom - t->bounds.top, 4 * t->rowHeight + 4);
    EXPECT_GE(t->cellWidth, t->labelWidth - 5 + 10);
}

TEST_F(Tables, a_box_of_thousands_of_entries_ends_at_the_screen_limit)
{
    TableObject* t = Tabulate({Distance(Point(0, 0, "A"), Point(3, 4, "B"))});
    ASSERT_TRUE(t);
    for (int i = 0; i < 3000; ++i)
        AddTableEntry(t, true);
    LayoutTable(t);
    EXPECT_EQ(t->rowCount, 3001);
    // 3001 cells side by side would pass the largest 16-bit coordinate, so the right edge stops
    // there instead of wrapping to a negative number.
    EXPECT_EQ(t->bounds.right, 32767);
    EXPECT_GT(t->bounds.right, t->bounds.left);
    // Drawing it shows what the image holds and touches nothing beyond.
    RasterDeviceContext dc(Bitmap::Create(400, 300, false, kWhite), ScreenFontsShared(), false);
    DeviceContext* previous = CurrentDC;
    CurrentDC = &dc;
    // Starts the box far left of the image, so that cells lie off both of its sides while others
    // cross it.
    t->bounds.left = -20000;
    LayoutTable(t);
    DrawTableCells(t);
    // The context is local to this test, so the global pointer must not outlive it.
    CurrentDC = previous;
}

TEST_F(Tables, scaled_metrics_widen_the_cells_and_come_back)
{
    TableObject* t = Tabulate({Distance(Point(0, 0, "A"), Point(3, 4, "B"))});
    ASSERT_TRUE(t);
    const int16_t width = t->cellWidth, height = t->rowHeight;
    // Three times across and twice down: the margin goes from 10 to 30, the row padding from 3 to
    // 6.
    ScaleTableMetrics(3, 2);
    EXPECT_EQ(TableCellMargin, 30);
    EXPECT_EQ(TableRowPadding, 6);
    LayoutTable(t);
    // Only the margin and padding grow, not the text: 30 - 10 = 20 wider and 6 - 3 = 3 higher. The
    // table takes this over at its next layout.
    EXPECT_EQ(t->cellWidth, width + 20);
    EXPECT_EQ(t->rowHeight, height + 3);
    // The metrics are shared by all tables, so they have to be restored before another test lays
    // one out.
    RestoreTableMetrics();
    EXPECT_EQ(TableCellMargin, 10);
    EXPECT_EQ(TableRowPadding, 3);
    EXPECT_EQ(TableFrameInsetX, 3);
    LayoutTable(t);
    EXPECT_EQ(t->cellWidth, width);
}

TEST_F(Tables, plotted_pairs_skip_entries_without_two_numbers)
{
    PointObject* a = Point(0, 0, "A");
    GeoObject* first = Distance(a, Point(3, 4, "B"));
    GeoObject* second = Distance(a, Point(6, 8, "C"));
    TableObject* t = Tabulate({first, second});
    ASSERT_TRUE(t);
    AsMeasurement(second)->valueDefined = 0;
    AddTableEntry(t, true);
    AsMeasurement(second)->valueDefined = 1;
    AsMeasurement(first)->value = 1e300;
    AddTableEntry(t, true);
    AsMeasurement(first)->value = 7;
    AddTableEntry(t, true);
    const auto pairs = TablePlotPairs(t);
    // Of four entries, the second lacks its second number and the third has an infinite first one.
    // Entries 1 (5, 10) and 4 (7, 10) remain, in their order.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_FLOAT_EQ(pairs[0].first, 5);
    EXPECT_FLOAT_EQ(pairs[0].second, 10);
    EXPECT_FLOAT_EQ(pairs[1].first, 7);
}

TEST_F(Tables, drawn_cells_show_their_texts_inside_the_grid)
{
    TableObject* t = Tabulate({Distance(Point(0, 0, "A"), Point(3, 4, "B"))});
    ASSERT_TRUE(t);
    // Only the corner counts; LayoutTable works out the right and bottom edges from it.
    t->bounds = {100, 100, 100, 100};
    LayoutTable(t);
    RasterDeviceContext dc(Bitmap::Create(400, 300, false, kWhite), ScreenFontsShared(), false);
    dc.FillRect(DevRect{0, 0, 400, 300}, Brush::Solid(Rgb(255, 255, 255)));
    DeviceContext* previous = CurrentDC;
    CurrentDC = &dc;
    dc.SelectPen(Pen{PenStyle::Solid, 0, kBlack});
    DrawTableCells(t);
    dc.SelectFont(StyleToLogFont(t->textStyle));
    DrawTableHeaders(t);
    CurrentDC = previous;
    // Counts the pixels that are not white in a rectangle whose right and bottom edges are
    // excluded.
    auto ink = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += dc.GetPixel({x, y}) != Rgb(255, 255, 255);
        return n;
    };
    const RECT& b = t->bounds;
    // The grid's lines at the cell's edges, the value inside, the header left of the box.
    EXPECT_EQ(ink(b.left, b.top + 2, b.left + 1, b.top + t->rowHeight - 1), t->rowHeight - 3);
    // The strip is one pixel wide and runs from top + 2 to before top + rowHeight - 1, which is
    // rowHeight - 3 pixels. A full count therefore means a line without gaps.
    EXPECT_EQ(ink(b.left + t->cellWidth, b.top + 2, b.left + t->cellWidth + 1, b.top + t->rowHeight - 1),
              t->rowHeight - 3);
    EXPECT_GT(ink(b.left + 2, b.top + 2, b.left + t->cellWidth - 1, b.top + t->rowHeight - 1), 0);
    EXPECT_GT(ink(b.left - t->labelWidth, b.top, b.left - 4, b.top + t->rowHeight), 0);
    // The table has one entry, so nothing may be drawn to the right of its only cell.
    EXPECT_EQ(ink(b.left + t->cellWidth + 2, b.top, b.left + t->cellWidth + 40, b.bottom + 20), 0);
}

} // namespace
} // namespace vistrel
