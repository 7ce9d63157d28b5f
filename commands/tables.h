#pragma once
// Tables: the values of chosen measurements recorded over time. Each line of
// a table is one tabulated value (a measurement's value, or one component of
// a coordinates or equation measurement) and each entry the values of one
// moment: the first at creation, one more at every Add Entry. Row 0 of the
// cell block says which parent and component each line shows; rows 1 and up
// hold the entries' values, frozen when they were taken.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/payload_records.h"
#include "model/text_style.h"
#include "platform/service.h"

namespace vistrel {

constexpr int16_t kMaxTableValues = 15;
// Rows a new table has room for, and the rows the block grows by.
constexpr int16_t kTableRowsPerBlock = 10;
// Entries are counted in 16 bits, as the file stores them.
constexpr int16_t kMaxTableEntries = 32767;

// The table metrics: the margin added to the widest cell text, the inset of
// a text in its cell and the frame's inset. Scaled drawing multiplies them by
// its scales while a table is laid out and drawn at another size.
// TableCellMargin and TableRowPadding (the frame's vertical inset) are the
// commands' globals of commands_services.h.
extern int16_t TableTextInsetX;
extern int16_t TableTextInsetY;
extern int16_t TableFrameInsetX;
void InitTableUnit();
void ScaleTableMetrics(float scaleX, float scaleY);
void RestoreTableMetrics();

// The descriptor of line `value` (0-based): the parent (from 1) and the
// component (0 the measurement's value).
struct TableColumnRef {
    int16_t parent = 0;
    uint8_t component = 0;
};
TableColumnRef TableColumnAt(const TableObject* table, int value);
// The cell of entry `row` (from 1) and line `value`; false past the entries
// or outside the block.
bool TableCellAt(const TableObject* table, int row, int value, float& number, uint8_t& state);

// The text of a cell: the number with the drawing's calculation precision,
// "undefined", "infinite" or nothing for a measurement that is gone.
std::string FormatTableCell(const TableObject* table, int row, int value);

// Builds a table of the measurements, in column order; false (and a beep,
// with message 35 for 16 or more values outside a script tool) when none is made.
bool TabulateSelection(PointerArray* measurements, GeoObject*& table);
// Appends an entry with the current values. Unless silent, it is redrawn,
// undoable and the menus follow.
void AddTableEntry(GeoObject* table, bool silent);
// RefreshTableLastRow and LayoutTable are in commands_services.h, as the
// layers below call them.
void FlipTable(GeoObject* table);
// Which headers of a table show what the program makes of its values' names
// now (bit c for column c), and making those again, laid out.
uint32_t MadeTableHeaders(GeoObject* table);
void RemakeTableHeaders(GeoObject* table, uint32_t columns);
// Rows shown and not shown: undo and redo of Add Entry.
void ChangeTableRows(GeoObject* table, int delta);

// The table as lines of TAB-separated texts ending CR LF; nothing when
// memory is short.
std::optional<std::string> TableToText(const GeoObject* table);

// The pairs (value 1, value 2) of the entries whose first two cells are
// numbers, in entry order.
std::vector<std::pair<float, float>> TablePlotPairs(const TableObject* table);
// The cell texts of those entries, for the rows of the Plot Points dialog.
std::vector<std::array<std::string, 2>> TablePlotTexts(const TableObject* table);

// What the tables need of features built elsewhere.
struct TableServices {
    // A table's font given whole becomes the style of new tables.
    Service<void(const TextStyle& style)> setPreferenceTableStyle{"setPreferenceTableStyle"};
};
TableServices& GetTableServices();

// Installs the table routines into the layers that call them.
void InstallTableServices();

} // namespace vistrel
