/*
 * Builds tables of measurement values and lays them out, draws them, edits them and exports them
 * as text or plot data. Row 0 of a table's cell block says where each value comes from, by parent
 * number and component; the later rows hold sampled numbers with a state. Creating a table sets
 * row 0 and the parents, fills the first entry, makes the headers, and then sizes and places the
 * box. Any change to cells, headers, style or orientation needs LayoutTable before the next
 * drawing. Other layers reach this code through the hooks set by InstallTableServices.
 */
#include "commands/tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "commands/commands_services.h"
#include "commands/equation_components.h"
#include "commands/mouse_tools.h"
#include "commands/plot_points.h"
#include "geometry/find_construction.h"
#include "geometry/recompute_hooks.h"
#include "model/dravel.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/numeric_helpers.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/services_hooks.h"
#include "model/type_tree.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "render/draw_object.h"
#include "render/markup/text_device.h"
#include "render/name_builders.h"
#include "render/number_format.h"
#include "render/scaled_drawing.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"
#include "commands/construct_commands.h"

namespace vistrel {

int16_t TableTextInsetX = 1;
int16_t TableTextInsetY = 1;
int16_t TableFrameInsetX = 3;

VISTREL_SERVICE_TABLE(TableServices, GetTableServices)

namespace {

constexpr int16_t kTooManyValuesMessage = 35;
constexpr int16_t kNoParentsMessage = 34;
constexpr int kHeaderGap = 5;          // between a header and the box
constexpr int kHeaderCut = 28;         // a long header keeps this much before "..."
constexpr uint8_t kTableStep = 28;     // the script step of a table

// ScaleTableMetrics fills this by position, so the order of the fields matters; frameY holds
// TableRowPadding.
struct TableMetrics {
    int16_t cellMargin = 10, textX = 1, textY = 1, frameX = 3, frameY = 3;
};
// The unscaled metrics, meaningful only while MetricsScaled is true.
TableMetrics KeptMetrics;
bool MetricsScaled = false;

// Coordinates and sizes are stored in 16 bits; a value such as 40000 becomes 32767 instead of
// wrapping to a negative number.
int16_t Clamp16(int64_t v)
{
    return static_cast<int16_t>(std::clamp<int64_t>(v, -32767, 32767));
}

int RowBytes(const TableObject* t) { return kTableCellSize * std::max<int>(t->columnCount, 0); }

// Rows 0..capacity fit in the block.
int CapacityRows(const TableObject* t)
{
    const int row = RowBytes(t);
    // With no block, or one too small for row 0, the result is -1. A block of 11 rows gives 10,
    // because row 0 holds no entry.
    if (!t->cells || row <= 0 || t->cellsSize < row)
        return -1;
    return t->cellsSize / row - 1;
}

// Null means that the cell lies outside the block. The row is tested against the block and not
// against rowCount, which allows a row to be filled while it is being added. The offset is
// computed in 64 bits so that a large row number cannot overflow it.
uint8_t* CellAddress(TableObject* t, int row, int value)
{
    if (!t->cells || value < 0 || value >= t->columnCount || row < 0)
        return nullptr;
    const int64_t at = static_cast<int64_t>(RowBytes(t)) * row + static_cast<int64_t>(kTableCellSize) * value;
    if (at + kTableCellSize > t->cellsSize)
        return nullptr;
    return t->cells + at;
}

const uint8_t* CellAddress(const TableObject* t, int row, int value)
{
    return CellAddress(const_cast<TableObject*>(t), row, value);
}

void StoreCell(TableObject* t, int row, int value, float number, uint8_t state)
{
    uint8_t* cell = CellAddress(t, row, value);
    if (!cell)
        return;
    // An entry cell holds the float in its first four bytes and the state in the fifth. It is
    // copied bytewise because a cell need not be aligned for a float. Row 0 uses the same cells
    // with another layout.
    std::memcpy(cell, &number, sizeof number);
    cell[4] = state;
}

bool IsMeasure(const GeoObject* o) { return o && o->kind == okText && AsText(o)->isMeasurement; }

bool HasForm(const GeoObject* m)
{
    return IsMeasure(m) && AsMeasurement(m)->form != 0 && GetFormComponent(m, 1) != 0;
}

// A measurement with a form yields one column per component, three at most, ending at the first
// component that is 0; any other measurement yields one. TabulateSelection uses this both to count
// the columns and to assign them, so the two passes agree.
int ValueCountOf(const GeoObject* m)
{
    if (!HasForm(m))
        return 1;
    int n = 0;
    while (n < 3 && GetFormComponent(m, n + 1) != 0)
        ++n;
    return n;
}

// Cuts after whole characters only.
void CutText(std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return;
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = GbkCharLength(text, i);
        if (i + n > limit)
            break;
        i += n;
    }
    text.resize(i);
}

// The name of what a coordinates or equation measurement measures, without
// its leading word: "点 A" becomes "A".
std::string MeasuredObjectName(GeoObject* m)
{
    const Measurement* mm = AsMeasurement(m);
    std::string name;
    // Without a construction there is no parent to name, so the measurement's own label serves,
    // less the last two bytes when the name is automatic.
    if (m->construction == 0) {
        name = mm->labelText;
        if (mm->nameIsAutomatic && name.size() >= 2)
            name.resize(name.size() - 2);
        return name;
    }
    GeoObject* object = GetNthParent(m, 1);
    if (!object)
        return name;
    // The object's own label is the fallback. Its length is bounded by the field, which may be
    // filled without a terminator.
    if (!ComposeNameFromParents(object, false, name))
        name.assign(object->label.text, strnlen(object->label.text, sizeof object->label.text));
    const size_t blank = name.find(' ');
    if (blank != std::string::npos)
        name.erase(0, blank + 1);
    return name;
}

// A component column reads like "name[A]", with the component's name before the measured object's;
// a plain column takes the measurement's label. A column whose parent is not a measurement gets an
// empty header.
std::string MakeTableHeader(TableObject* t, int value)
{
    const TableColumnRef ref = TableColumnAt(t, value);
    GeoObject* m = GetNthParent(t, ref.parent);
    std::string header;
    if (IsMeasure(m)) {
        if (ref.component != 0) {
            GetComponentName(ref.component, header, true);
            header += "[" + MeasuredObjectName(m) + "]";
        } else {
            header = AsMeasurement(m)->labelText;
        }
    }
    TrimNumberText(header);
    // 28 bytes and three dots make 31, which leaves room for the terminator in the 32-byte field.
    if (header.size() >= static_cast<size_t>(kTableHeaderSize)) {
        CutText(header, kHeaderCut);
        header += ResString(2486);
    }
    return header;
}

// A header as the table keeps it: at most 31 bytes.
std::string StoredHeaderText(const std::string& text)
{
    std::string cut = text;
    CutText(cut, kTableHeaderSize - 1);
    return cut;
}

void StoreHeader(TableObject* t, int value, const std::string& text)
{
    char* h = TableHeader(t, value);
    const std::string cut = StoredHeaderText(text);
    // The whole field is cleared first. The copy brings no terminator, so the tail of a longer
    // earlier header would otherwise show behind a shorter one.
    std::memset(h, 0, kTableHeaderSize);
    std::memcpy(h, cut.data(), cut.size());
}

// The view points into the table itself, so it must not be kept across a StoreHeader on the same
// column or past the table's life.
std::string_view HeaderOf(const TableObject* t, int value)
{
    const char* h = TableHeader(t, value);
    return std::string_view(h, strnlen(h, kTableHeaderSize));
}

// Samples one measurement as it stands now. A parent that is absent, no measurement or not defined
// gives a missing cell, which shows as blank; a defined measurement without a usable value gives
// an undefined one, which shows a text. In both cases the stored number is 0.
void FillTableCell(TableObject* t, int row, int value)
{
    const TableColumnRef ref = TableColumnAt(t, value);
    GeoObject* m = ref.parent >= 1 ? GetNthParent(t, ref.parent) : nullptr;
    if (!IsMeasure(m) || !m->defined) {
        StoreCell(t, row, value, 0, tcsMissing);
        return;
    }
    double v = 0;
    bool undefined = false;
    if (ref.component != 0) {
        // A component number beyond the known range counts as undefined and is not passed on to
        // GetComponentValue.
        if (ref.component > kComponentCount) {
            undefined = true;
        } else {
            uint8_t u = 0;
            v = static_cast<double>(GetComponentValue(m, ref.component, u));
            undefined = u != 0;
        }
    } else {
        v = AsMeasurement(m)->value;
        undefined = AsMeasurement(m)->valueDefined == 0;
    }
    if (undefined || std::isnan(v)) {
        StoreCell(t, row, value, 0, tcsUndefined);
        return;
    }
    // A double such as 1e39 is finite but becomes infinite as a float, so the test comes after the
    // conversion. Negative zero compares equal to 0 and is stored as plain zero.
    const float f = static_cast<float>(v);
    if (std::isinf(f))
        StoreCell(t, row, value, 0, tcsInfinite);
    else
        StoreCell(t, row, value, f == 0 ? 0.0f : f, tcsNumber);
}

// Rows that do not fit in the block are silently left out by StoreCell, so the caller must make
// room first.
void FillTableRow(TableObject* t, int row)
{
    for (int i = 0; i < t->columnCount; ++i)
        FillTableCell(t, row, i);
}

// The box and its header strip, widened for the redraw.
RECT TableArea(const GeoObject* t)
{
    RECT area = kEmptyArea;
    GrowAreaByObject(area, t);
    WidenArea(area, 5);
    return area;
}

// Must run while the bounds, texts and orientation are still those on screen; erasing after a
// change would miss the old picture.
void EraseTable(GeoObject* t)
{
    EraseMode = 1;
    DrawObject(t);
    EraseMode = 0;
}

// How many shown objects meet the box widened by 5, within the view.
int Overlaps(const RECT& box, const RECT& visible, const GeoObject* self)
{
    RECT wide{Clamp16(box.left - 5), Clamp16(box.top - 5), Clamp16(box.right + 5), Clamp16(box.bottom + 5)};
    RECT area;
    // A box wholly outside the view counts no overlaps.
    if (!IntersectRects(wide, visible, area))
        return 0;
    int n = 0;
    for (GeoObject* o = CurrentDravel->objects; o; o = o->next) {
        if (o == self || o->hidden || !o->defined)
            continue;
        RECT extent;
        GetObjectExtentRect(extent, o);
        RECT common;
        if (!RectIsEmpty(extent) && IntersectRects(extent, area, common))
            ++n;
    }
    return n;
}

// Keeps the size, except where the clamp cuts the right or bottom edge.
void MoveBoxTo(GeoObject* t, int16_t left, int16_t top)
{
    const int w = t->bounds.right - t->bounds.left;
    const int h = t->bounds.bottom - t->bounds.top;
    t->bounds = {left, top, Clamp16(left + w), Clamp16(top + h)};
}

// Tries the top of the view and then the bottom, moving down only when fewer objects are met
// there; a tie stays at the top. Half the header width is added so that headers and box are
// centred together: in a view from 0 to 400, a box 100 wide with 40 of headers starts at 170, and
// the whole spans 130 to 270.
void PlaceTable(TableObject* t)
{
    const RECT& v = CurrentDravel->visibleRect;
    const int w = t->bounds.right - t->bounds.left;
    const int h = t->bounds.bottom - t->bounds.top;
    // The headers stand left of the box, or above it when flipped.
    const int left = (v.left + v.right) / 2 - w / 2 + t->labelWidth / 2;
    MoveBoxTo(t, Clamp16(left), Clamp16(v.top + 5));
    const int atTop = Overlaps(t->bounds, v, t);
    if (atTop == 0)
        return;
    const RECT top = t->bounds;
    MoveBoxTo(t, Clamp16(left), Clamp16(v.bottom - 5 - h));
    if (Overlaps(t->bounds, v, t) >= atTop)
        t->bounds = top;
}

void RecordTableStep(GeoObject* table, const PointerArray* measurements)
{
    if (!CurrentDravel->recordingScript)
        return;
    std::vector<int16_t> words;
    // The table's index comes first and the measurements follow in column order. If one of them
    // has no index, the step is dropped whole, not recorded with a gap.
    const int16_t self = construct::RecordScriptObject(table, 0, tiTable);
    if (self <= 0)
        return;
    words.push_back(self);
    for (int32_t i = 0; i < measurements->count; ++i) {
        const int16_t index = construct::RecordScriptObject(measurements->items()[i], 1, tiAnyMeasurement);
        if (index <= 0)
            return;
        words.push_back(index);
    }
    if (auto& f = GetCommandRecordingHooks().recordStep)
        f(kTableStep, words.data(), static_cast<int16_t>(words.size()));
}

} // namespace

// Clearing the flag makes a later RestoreTableMetrics do nothing, so it cannot put stale kept
// values over these defaults.
void InitTableUnit()
{
    TableCellMargin = 10;
    TableTextInsetX = TableTextInsetY = 1;
    TableFrameInsetX = TableRowPadding = 3;
    MetricsScaled = false;
}

// Scales from the kept metrics and not from the current ones, so repeated calls do not compound: a
// margin of 10 scaled by 2 and then by 3 becomes 20 and then 30. The originals are taken on the
// first call only, and RestoreTableMetrics puts them back.
void ScaleTableMetrics(float scaleX, float scaleY)
{
    if (!MetricsScaled)
        KeptMetrics = {TableCellMargin, TableTextInsetX, TableTextInsetY, TableFrameInsetX, TableRowPadding};
    MetricsScaled = true;
    auto scaled = [](int16_t v, float s) { return Clamp16(std::lround(double(v) * double(s))); };
    TableCellMargin = scaled(KeptMetrics.cellMargin, scaleX);
    TableTextInsetX = scaled(KeptMetrics.textX, scaleX);
    TableTextInsetY = scaled(KeptMetrics.textY, scaleY);
    TableFrameInsetX = scaled(KeptMetrics.frameX, scaleX);
    TableRowPadding = scaled(KeptMetrics.frameY, scaleY);
}

void RestoreTableMetrics()
{
    if (!MetricsScaled)
        return;
    TableCellMargin = KeptMetrics.cellMargin;
    TableTextInsetX = KeptMetrics.textX;
    TableTextInsetY = KeptMetrics.textY;
    TableFrameInsetX = KeptMetrics.frameX;
    TableRowPadding = KeptMetrics.frameY;
    MetricsScaled = false;
}

// Reads row 0, where the parent number stands low byte first and counts from 1. Outside the block
// the default reference comes back.
TableColumnRef TableColumnAt(const TableObject* t, int value)
{
    TableColumnRef ref;
    if (const uint8_t* cell = CellAddress(t, 0, value)) {
        ref.parent = static_cast<int16_t>(cell[0] | cell[1] << 8);
        ref.component = cell[2];
    }
    return ref;
}

bool TableCellAt(const TableObject* t, int row, int value, float& number, uint8_t& state)
{
    // Row 0 is refused because its bytes are a column reference and not a number. On false, number
    // and state are left untouched.
    const uint8_t* cell = row >= 1 && row <= t->rowCount ? CellAddress(t, row, value) : nullptr;
    if (!cell)
        return false;
    std::memcpy(&number, cell, sizeof number);
    state = cell[4];
    return true;
}

// Layout, drawing and text export all take their cell text from here, so the measured width
// matches what is drawn. A missing cell and a position outside the table both give an empty text.
std::string FormatTableCell(const TableObject* t, int row, int value)
{
    float number = 0;
    uint8_t state = tcsMissing;
    if (!TableCellAt(t, row, value, number, state))
        return {};
    switch (state) {
    case tcsNumber: {
        const int16_t precision = CurrentDravel ? CurrentDravel->units.calcPrecision : 2;
        return FormatReal(precision, static_cast<long double>(number));
    }
    case tcsUndefined: return ResString(1091);
    case tcsInfinite: return ResString(1095);
    default: return {};
    }
}

TableObject* NewTable(int16_t columns, int16_t rows)
{
    if (columns < 0 || rows < 0)
        return nullptr;
    // One row more than asked for, since row 0 describes the columns.
    TableObject* t = NewTableRecord(columns, rows, (rows + 1) * columns * kTableCellSize);
    if (!t)
        return nullptr;
    t->defined = 1;
    t->labelShown = 1;
    t->construction = ckTable;
    t->typeId = tiTable;
    t->textStyle = services::GetNewObjectPreferences().tableStyle;
    t->lineWeight = CurrentDravel ? CurrentDravel->newLineWeight : 0;
    return t;
}

// Checks the selection and counts its columns before allocating anything, so a refusal leaves the
// drawing as it was. The table joins the drawing's objects only once it is complete; a failure
// before that disposes of it.
bool TabulateSelection(PointerArray* measurements, GeoObject*& result)
{
    result = nullptr;
    if (!CurrentDravel || !measurements || measurements->count <= 0)
        return services::Beep(), false;
    int values = 0;
    for (int32_t i = 0; i < measurements->count; ++i) {
        GeoObject* m = measurements->items()[i];
        if (!IsMeasure(m))
            return services::Beep(), false;
        values += ValueCountOf(m);
    }
    if (values > kMaxTableValues) {
        // While the script tool is active the message is left out and the beep alone reports the
        // refusal.
        if (PointerMode != pmScriptTool)
            ShowErrorMessage(kTooManyValuesMessage);
        services::Beep();
        return false;
    }
    TableObject* t = NewTable(static_cast<int16_t>(values), kTableRowsPerBlock);
    if (!t)
        return services::Beep(), false;
    Dravel& d = *CurrentDravel;
    t->rowCount = 1;
    t->flipped = 0;
    const int16_t cx = Clamp16((d.visibleRect.left + d.visibleRect.right) / 2);
    const int16_t cy = Clamp16((d.visibleRect.top + d.visibleRect.bottom) / 2);
    // An empty box in the middle of the view; LayoutTable gives it a size and PlaceTable its
    // place.
    t->bounds = {cx, cy, cx, cy};
    int value = 0;
    for (int32_t i = 0; i < measurements->count; ++i) {
        GeoObject* m = measurements->items()[i];
        const int n = ValueCountOf(m);
        for (int k = 0; k < n; ++k, ++value) {
            uint8_t* cell = CellAddress(t, 0, value);
            // Parents count from 1, in the order of the measurements array. A measurement with
            // three components fills three columns that share one parent number and differ in the
            // component byte.
            const int16_t parent = static_cast<int16_t>(i + 1);
            cell[0] = static_cast<uint8_t>(parent & 0xFF);
            cell[1] = static_cast<uint8_t>(parent >> 8);
            cell[2] = HasForm(m) ? static_cast<uint8_t>(GetFormComponent(m, k + 1)) : 0;
        }
    }
    // The parents must be set before the first fill, because FillTableRow and MakeTableHeader look
    // the measurements up through them.
    if (!SetParentsFromArray(measurements, t)) {
        DisposeObject(t, false);
        return services::Beep(), false;
    }
    FillTableRow(t, 1);
    for (int i = 0; i < t->columnCount; ++i)
        StoreHeader(t, i, MakeTableHeader(t, i));
    // The layout measures the cells and headers just stored, and the placement needs the resulting
    // size, so this order matters.
    LayoutTable(t);
    PlaceTable(t);
    AddObject(t);
    if (!t->hidden) {
        DrawObject(t);
        if (!construct::ConstructingIntersection()) {
            DeselectAll();
            AddToSelection(t);
        }
    }
    RecordTableStep(t, measurements);
    if (UndoRecording)
        PushObjectUndo(t, uaCreate);
    result = t;
    return true;
}

// Appends a row with the measurements' present values. The silent form changes only the cells and
// the count, leaving layout, drawing and undo to the caller; the other form also redraws the table
// and adds an undo step.
void AddTableEntry(GeoObject* obj, bool silent)
{
    if (!obj || obj->kind != okTable || !CurrentDravel)
        return;
    TableObject* t = AsTable(obj);
    // A table without parents has no measurements to sample, so it cannot grow.
    if (t->construction == 0 || ParentCount(t) == 0) {
        ShowErrorMessage(kNoParentsMessage);
        return;
    }
    const int row = RowBytes(t);
    if (row <= 0 || t->rowCount >= kMaxTableEntries || t->rowCount < 0)
        return services::Beep();
    // The block grows several rows at a time, so most additions need no allocation. Growth depends
    // on capacity and not on the count alone, since undo can lower rowCount without shrinking the
    // block.
    if (CapacityRows(t) < t->rowCount + 1) {
        // Ten more rows; the block's size is kept in 32 bits.
        const int64_t size = static_cast<int64_t>(row) * (t->rowCount + 2 + kTableRowsPerBlock - 1);
        // The new block is obtained and filled before the old one is freed, so a failed allocation
        // leaves the table unchanged. The copy includes row 0, without which the columns would
        // lose their sources.
        void* cells = nullptr;
        if (size > std::numeric_limits<int32_t>::max() || !AllocMemorySized(cells, static_cast<size_t>(size)))
            return services::Beep();
        std::memset(cells, 0, static_cast<size_t>(size));
        if (t->cells)
            std::memcpy(cells, t->cells, static_cast<size_t>(std::min<int64_t>(t->cellsSize, size)));
        FreeMemory(t->cells);
        t->cells = static_cast<uint8_t*>(cells);
        t->cellsSize = static_cast<int32_t>(size);
    }
    if (silent) {
        ++t->rowCount;
        FillTableRow(t, t->rowCount);
        return;
    }
    construct::MarksOff marks;
    // The area and cell width are taken before the change, because LayoutTable overwrites both.
    const RECT before = TableArea(t);
    const int16_t oldWidth = t->cellWidth;
    EraseTable(t);
    ++t->rowCount;
    FillTableRow(t, t->rowCount);
    LayoutTable(t);
    DrawObject(t);
    // A new cell width shifts the grid, so the objects in the old area are redrawn as well.
    if (t->cellWidth != oldWidth)
        RedrawObjectsInRect(before, false);
    if (UndoRecording)
        PushObjectUndo(t, uaAddEntry);
    SelectionChanged = 1;
}

// Only the newest entry follows the measurements; earlier rows keep the values they had when they
// were added. The table stays defined even if a measurement is not, and the cell then shows blank.
void RefreshTableLastRow(GeoObject* obj)
{
    if (!obj || obj->kind != okTable)
        return;
    TableObject* t = AsTable(obj);
    t->defined = 1;
    if (t->rowCount < 1 || t->construction == 0 || ParentCount(t) == 0)
        return;
    FillTableRow(t, t->rowCount);
    LayoutTable(t);
}

// Recomputes the size from the texts, keeping the top left corner. It does not draw, so a table
// already on screen must be erased beforehand.
void LayoutTable(GeoObject* obj)
{
    if (!obj || obj->kind != okTable)
        return;
    TableObject* t = AsTable(obj);
    const LogFont font = StyleToLogFont(t->textStyle);
    const TextMetrics tm = GetFontMetrics(font);
    int widestHeader = 0;
    for (int i = 0; i < t->columnCount; ++i)
        widestHeader = std::max(widestHeader, TextWidthOf(font, HeaderOf(t, i)));
    int widestCell = 0;
    const int rows = std::min<int>(t->rowCount, std::max(CapacityRows(t), 0));
    for (int r = 1; r <= rows; ++r)
        for (int i = 0; i < t->columnCount; ++i)
            widestCell = std::max(widestCell, TextWidthOf(font, FormatTableCell(t, r, i)));
    t->rowHeight = Clamp16(int64_t(tm.tmHeight) + tm.tmExternalLeading + TableRowPadding);
    // The gap is part of labelWidth, which PlaceTable relies on when centring.
    t->labelWidth = Clamp16(widestHeader + kHeaderGap);
    t->labelAscent = Clamp16(tm.tmAscent);
    t->labelHeight = Clamp16(tm.tmHeight);
    // Flipped headers stand above their columns and have to fit the cell width; otherwise they
    // stand left of the box and do not affect it.
    if (t->flipped)
        widestCell = std::max(widestCell, widestHeader);
    t->cellWidth = Clamp16(int64_t(widestCell) + TableCellMargin);
    // Entries run across and values down, or the reverse when flipped. Three entries across at a
    // cell width of 50 with a frame inset of 3 give a box 3 * 50 + 1 + 3 = 154 wide.
    const int64_t across = t->flipped ? t->columnCount : std::max<int>(t->rowCount, 0);
    const int64_t down = t->flipped ? std::max<int>(t->rowCount, 0) : t->columnCount;
    // One pixel for the first grid line and the frame's inset; a box that
    // would pass the screen's 16 bits ends there.
    const int64_t width = across * t->cellWidth + 1 + TableFrameInsetX;
    const int64_t height = down * t->rowHeight + 1 + TableRowPadding;
    t->bounds.right = Clamp16(int64_t(t->bounds.left) + width);
    t->bounds.bottom = Clamp16(int64_t(t->bounds.top) + height);
}

void DrawTableCells(GeoObject* obj)
{
    if (!obj || obj->kind != okTable || !CurrentDC)
        return;
    TableObject* t = AsTable(obj);
    DeviceContext& dc = *CurrentDC;
    const LogFont previousFont = dc.SelectFont(StyleToLogFont(t->textStyle));
    const BkMode previousMode = dc.SetBkMode(BkMode::Transparent);
    const int left = t->bounds.left, top = t->bounds.top;
    // At least 1, because the clip computation below divides by both.
    const int cw = std::max<int>(t->cellWidth, 1), rh = std::max<int>(t->rowHeight, 1);
    const int entries = std::min<int>(std::max<int>(t->rowCount, 0), std::max(CapacityRows(t), 0));
    const int across = t->flipped ? t->columnCount : entries;
    const int down = t->flipped ? entries : t->columnCount;
    // Only the cells the clip box shows are drawn: a long table costs what it shows.
    const DevRect clip = dc.GetClipBox();
    // Both ends are widened by one cell and clamped to the grid, so a partly visible cell is not
    // lost to rounding. With left 100, cell width 50 and a clip from 260 to 360, the columns run
    // from 160 / 50 - 1 = 2 to 260 / 50 + 1 = 6.
    auto firstIn = [](int from, int size, int count, int low) {
        return std::clamp(static_cast<int>((int64_t(low) - from) / size) - 1, 0, count);
    };
    auto lastIn = [](int from, int size, int count, int high) {
        return std::clamp(static_cast<int>((int64_t(high) - from) / size) + 1, 0, count);
    };
    // An empty clip box is taken as no limit, and the whole grid is drawn.
    const bool clipped = clip.right > clip.left && clip.bottom > clip.top;
    const int c0 = clipped ? firstIn(left, cw, across, clip.left) : 0;
    const int c1 = clipped ? lastIn(left, cw, across, clip.right) : across;
    const int r0 = clipped ? firstIn(top, rh, down, clip.top) : 0;
    const int r1 = clipped ? lastIn(top, rh, down, clip.bottom) : down;
    auto x = [&](int c) { return static_cast<int>(std::clamp<int64_t>(int64_t(left) + int64_t(c) * cw, -32767, 32767)); };
    auto y = [&](int r) { return static_cast<int>(std::clamp<int64_t>(int64_t(top) + int64_t(r) * rh, -32767, 32767)); };
    for (int c = c0; c <= c1; ++c) {
        // One pixel past the last crossing, so that the corner where the lines meet is covered.
        dc.MoveTo({x(c), y(r0)});
        dc.LineTo({x(c), y(r1) + 1});
    }
    for (int r = r0; r <= r1; ++r) {
        dc.MoveTo({x(c0), y(r)});
        dc.LineTo({x(c1) + 1, y(r)});
    }
    // Numbers are right aligned; with the default metrics their text ends 4 px left of the cell's
    // right grid line and starts 2 px below its top line.
    const int rightInset = TableFrameInsetX + TableTextInsetX;
    const int topInset = TableRowPadding - TableTextInsetY;
    for (int r = r0; r < r1; ++r) {
        for (int c = c0; c < c1; ++c) {
            // Loop indices count from 0 while entries count from 1, hence the + 1 in the lookup.
            const int entry = t->flipped ? r : c;
            const int value = t->flipped ? c : r;
            const std::string text = FormatTableCell(t, entry + 1, value);
            if (text.empty())
                continue;
            const int width = dc.GetTextExtent(text).cx;
            dc.TextOut({x(c + 1) - rightInset - width, y(r) + topInset}, text);
        }
    }
    dc.SetBkMode(previousMode);
    dc.SelectFont(previousFont);
}

// Selects no font: it measures and draws with the one already in the device context, which has to
// be the table's own for the headers to match the layout.
void DrawTableHeaders(GeoObject* obj)
{
    if (!obj || obj->kind != okTable || !CurrentDC)
        return;
    TableObject* t = AsTable(obj);
    DeviceContext& dc = *CurrentDC;
    const BkMode previousMode = dc.SetBkMode(BkMode::Transparent);
    const TextMetrics tm = dc.GetTextMetrics();
    for (int i = 0; i < t->columnCount; ++i) {
        const std::string_view header = HeaderOf(t, i);
        if (header.empty())
            continue;
        const int width = dc.GetTextExtent(header).cx;
        int right = 0, top = 0;
        if (t->flipped) {
            // Right aligned under the column's right line: with left 100, cell width 50 and inset
            // 3, the second header ends at 100 + 100 - 3 = 197.
            right = int(t->bounds.left) + (i + 1) * t->cellWidth - TableFrameInsetX;
            top = int(t->bounds.top) - tm.tmHeight;
        } else {
            right = int(t->bounds.left) - kHeaderGap;
            // The same vertical offset as in DrawTableCells, so a header lines up with the numbers
            // of its row.
            top = int(t->bounds.top) + i * t->rowHeight + TableRowPadding - TableTextInsetY;
        }
        dc.TextOut({std::clamp(right - width, -32767, 32767), std::clamp(top, -32767, 32767)}, header);
    }
    dc.SetBkMode(previousMode);
}

// Columns count from 1 here. A null text or a column out of range leaves the headers alone, and -1
// for the font or size keeps the present one, so one call can change the style without touching a
// header.
void SetTableColumnHeader(GeoObject* obj, const char* text, const TextStyle& style, int16_t styleMask, int16_t column)
{
    if (!obj || obj->kind != okTable)
        return;
    TableObject* t = AsTable(obj);
    construct::MarksOff marks;
    const RECT before = TableArea(t);
    EraseTable(t);
    if (text && column >= 1 && column <= t->columnCount)
        StoreHeader(t, column - 1, text);
    if (style.fontIndex != -1)
        t->textStyle.fontIndex = style.fontIndex;
    if (style.pointSize != -1)
        t->textStyle.pointSize = style.pointSize;
    // Bits inside the mask come from style and the others stay: present bits 0101, new bits 0010
    // and mask 0011 give 0110.
    t->textStyle.styleBits =
        static_cast<int16_t>((style.styleBits & styleMask) | (t->textStyle.styleBits & ~styleMask));
    LayoutTable(t);
    DrawObject(t);
    RedrawObjectsInRect(before, false);
    // Only a call that sets the font, the size and this full mask passes the style on as the
    // preference; a partial change stays with this table.
    if (style.fontIndex != -1 && style.pointSize != -1 && styleMask == 231)
        if (auto& f = GetTableServices().setPreferenceTableStyle)
            f(t->textStyle);
    MarkDocumentModified();
}

// Tells which headers still equal the made ones, as a bit per column: columns 0 and 2 give 5.
// Taken before a name changes and handed to RemakeTableHeaders afterwards, it lets those headers
// follow the new name while typed ones stay. Both sides are compared in their stored, shortened
// form. Columns from 32 on are not covered.
uint32_t MadeTableHeaders(GeoObject* obj)
{
    if (!obj || obj->kind != okTable)
        return 0;
    TableObject* t = AsTable(obj);
    uint32_t columns = 0;
    for (int i = 0; i < t->columnCount && i < 32; ++i)
        if (HeaderOf(t, i) == StoredHeaderText(MakeTableHeader(t, i)))
            columns |= 1u << i;
    return columns;
}

void RemakeTableHeaders(GeoObject* obj, uint32_t columns)
{
    if (!obj || obj->kind != okTable)
        return;
    TableObject* t = AsTable(obj);
    for (int i = 0; i < t->columnCount && i < 32; ++i)
        if (columns & (1u << i))
            StoreHeader(t, i, MakeTableHeader(t, i));
    // Only the size is brought up to date; drawing is left to the caller.
    LayoutTable(t);
}

void FlipTable(GeoObject* obj)
{
    if (!obj || obj->kind != okTable)
        return;
    TableObject* t = AsTable(obj);
    construct::MarksOff marks;
    const RECT before = TableArea(t);
    EraseTable(t);
    // The cells stay as they are, since the orientation matters only to layout, drawing and text
    // export. The old area is redrawn because the new box may not cover it.
    t->flipped = !t->flipped;
    LayoutTable(t);
    DrawObject(t);
    RedrawObjectsInRect(before, false);
    MarkDocumentModified();
}

// Moves only the count. The cells of a removed entry stay in the block, so raising the count again
// brings back its values. The clamp keeps the count between 0 and what the block holds, and
// neither layout nor drawing happens here.
void ChangeTableRows(GeoObject* obj, int delta)
{
    if (!obj || obj->kind != okTable)
        return;
    TableObject* t = AsTable(obj);
    t->rowCount = static_cast<int16_t>(std::clamp(t->rowCount + delta, 0, std::max(CapacityRows(t), 0)));
}

// Gives tab-separated lines in the shape shown on screen: one line per value with its header in
// front, or, when flipped, a line of headers and then one line per entry. Headers are left out
// when the table's labels are hidden.
std::optional<std::string> TableToText(const GeoObject* obj)
{
    if (!obj || obj->kind != okTable)
        return std::nullopt;
    const TableObject* t = AsTable(obj);
    const int entries = std::min<int>(std::max<int>(t->rowCount, 0), std::max(CapacityRows(t), 0));
    const bool headers = t->labelShown != 0;
    // Measure first, then fill one block of that size.
    auto build = [&](std::string* out) {
        // With a null out the same code only counts bytes, so both passes yield the same length.
        size_t size = 0;
        auto put = [&](std::string_view s) {
            size += s.size();
            if (out)
                out->append(s);
        };
        if (!t->flipped) {
            for (int v = 0; v < t->columnCount; ++v) {
                if (headers) {
                    put(HeaderOf(t, v));
                    put("\t");
                }
                for (int e = 1; e <= entries; ++e) {
                    if (e > 1)
                        put("\t");
                    put(FormatTableCell(t, e, v));
                }
                put("\r\n");
            }
        } else {
            if (headers) {
                for (int v = 0; v < t->columnCount; ++v) {
                    if (v > 0)
                        put("\t");
                    put(HeaderOf(t, v));
                }
                put("\r\n");
            }
            for (int e = 1; e <= entries; ++e) {
                for (int v = 0; v < t->columnCount; ++v) {
                    if (v > 0)
                        put("\t");
                    put(FormatTableCell(t, e, v));
                }
                put("\r\n");
            }
        }
        return size;
    };
    const size_t size = build(nullptr);
    void* block = nullptr;
    // The block itself is not used: obtaining it shows that there is memory for the text, and a
    // failure returns no text before the string is built.
    if (!AllocMemorySized(block, size + 1))
        return std::nullopt;
    FreeMemory(block);
    std::string text;
    text.reserve(size);
    build(&text);
    return text;
}

// Uses the first two columns as x and y. An entry with a missing, undefined or infinite value in
// either is skipped, and reading ends at the first row the block does not hold.
std::vector<std::pair<float, float>> TablePlotPairs(const TableObject* t)
{
    std::vector<std::pair<float, float>> pairs;
    if (!t || t->columnCount < 2)
        return pairs;
    for (int e = 1; e <= t->rowCount; ++e) {
        float a = 0, b = 0;
        uint8_t sa = tcsMissing, sb = tcsMissing;
        if (!TableCellAt(t, e, 0, a, sa) || !TableCellAt(t, e, 1, b, sb))
            break;
        if (sa == tcsNumber && sb == tcsNumber)
            pairs.emplace_back(a, b);
    }
    return pairs;
}

// Picks the same entries as TablePlotPairs, but as displayed texts, so the values carry the
// drawing's calculation precision and not the full stored float.
std::vector<std::array<std::string, 2>> TablePlotTexts(const TableObject* t)
{
    std::vector<std::array<std::string, 2>> texts;
    if (!t || t->columnCount < 2)
        return texts;
    for (int e = 1; e <= t->rowCount; ++e) {
        float a = 0, b = 0;
        uint8_t sa = tcsMissing, sb = tcsMissing;
        if (!TableCellAt(t, e, 0, a, sa) || !TableCellAt(t, e, 1, b, sb))
            break;
        if (sa == tcsNumber && sb == tcsNumber)
            texts.push_back({FormatTableCell(t, e, 0), FormatTableCell(t, e, 1)});
    }
    return texts;
}

// Plots fixed points from the stored floats. The pairs count as rectangular even on a polar grid,
// which merely selects the kind of point.
void PlotTableData(GeoObject* obj)
{
    if (!obj || obj->kind != okTable || !CurrentDravel)
        return;
    const auto pairs = TablePlotPairs(AsTable(obj));
    if (pairs.empty())
        return;
    GeoObject* last = nullptr;
    PlotPoints(CurrentDravel->polarGrid != 0, false, pairs, last);
}

void InstallTableServices()
{
    // The metrics are set before the drawing and scaling hooks that use them are installed.
    InitTableUnit();
    GetDrawServices().drawTableCells = DrawTableCells;
    GetDrawServices().drawTableHeaders = DrawTableHeaders;
    GetRecomputeHooks().refreshTableLastRow = [](GeoObject& t) { RefreshTableLastRow(&t); };
    GetUndoEngineHooks().changeTableRows = ChangeTableRows;
    // A table entry added through the mouse hook is not silent, so it is drawn at once and can be
    // undone.
    GetMouseToolHooks().addTableEntry = [](GeoObject* t) { AddTableEntry(t, false); };
    GetScaledDrawServices().scaleTableMetrics = ScaleTableMetrics;
    GetScaledDrawServices().restoreTableMetrics = RestoreTableMetrics;
    GetPlotPointsServices().tableEntryTexts = [](GeoObject* t) { return TablePlotTexts(AsTable(t)); };
}

} // namespace vistrel
