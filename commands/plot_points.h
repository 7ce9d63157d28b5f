#pragma once
// Graph > Plot Points: pairs of numbers, typed, pasted or taken from a
// two-value table, become points of the drawing's coordinate system. Fixed
// points keep their coordinates when the system moves or is rescaled; free
// points are only placed there once.
//
// The dialog (dialog 140, in the window layer) keeps its rows here: each row
// holds two texts of at most kPointEntryLength characters, and the last row
// is always the empty input row.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/geo_object.h"
#include "platform/service.h"

namespace vistrel {

// Characters an entry (and so a row's text) holds.
constexpr size_t kPointEntryLength = 7;
// Largest magnitude a value may have (in polar form only r is limited).
constexpr double kPointValueBound = 1000;
// Rows the dialog takes: the undo record of one plot holds two entries a
// point and stays within its 64 KB.
constexpr int32_t kMaxPointRows = 8000;

// Makes the points (x, y) in units of the coordinate system, each pair
// rectangular; polar only chooses the kind of fixed point. free: free points
// placed once, else points fixed on the grid. Existing fixed points are
// reused. One undo step; the points are selected. True when the last point
// exists (last is set).
bool PlotPoints(bool polar, bool free, const std::vector<std::pair<float, float>>& points, GeoObject*& last);

// An entry's number: an optional minus sign, digits and at most one decimal
// separator. stop is -1 when the whole text is a number with a digit,
// otherwise where reading stopped (0 for an empty text).
double ParseEntryNumber(std::string_view text, int& stop, char decimalSeparator);

// The next number of pasted text from at: everything before a digit, a minus
// sign or a separator followed by a digit is skipped; then a minus sign,
// digits and one separator, 20 characters at most. False when no digit was
// found.
bool ReadClipboardNumber(std::string_view text, size_t& at, std::string& number, char decimalSeparator, char minus);
// A pasted number made to fit an entry: without leading zeros, cut to the
// entry's length. Only decimals are lost from a number within the bound; one
// whose whole part does not fit stays beyond the bound, so the check reports
// it instead of taking another value.
std::string FitEntryText(std::string number);
// The pairs of numbers in pasted text (all of them, or only the first),
// fitted to the entries. The text counts as a clipboard block: above 32767
// bytes only the first 31742 are read.
std::vector<std::array<std::string, 2>> ReadNumberPairs(std::string_view text, bool firstOnly, char decimalSeparator);

// What is wrong with a row: kind 1 not a number, 2 beyond the bound, with the
// column (0 first value, 1 second).
struct PointRowCheck {
    bool valid = true;
    int column = 0;
    int kind = 0;
    double first = 0;
    double second = 0;
    bool empty = false;   // both texts empty
};
PointRowCheck CheckPointRow(const std::array<std::string, 2>& row, bool polar, char decimalSeparator);

// The rows of the dialog.
class PointRows {
public:
    PointRows() : rows_(1) {}
    int32_t LastRow() const { return static_cast<int32_t>(rows_.size()) - 1; }
    const std::array<std::string, 2>& Row(int32_t r) const { return rows_.at(static_cast<size_t>(r)); }
    // Stores a text, cut to an entry's length without splitting a character.
    void SetText(int32_t r, int column, std::string_view text);
    // A new empty input row; false at kMaxPointRows.
    bool Add();
    // Removes a row; the rows after it move up and the input row stays.
    void Delete(int32_t r);

private:
    std::vector<std::array<std::string, 2>> rows_;
};

// What the dialog takes of the tables: the two cell texts of each entry of a
// two-value table whose cells are both numbers, in entry order.
struct PlotPointsServices {
    Service<std::vector<std::array<std::string, 2>>(GeoObject* table)> tableEntryTexts{"tableEntryTexts"};
};
PlotPointsServices& GetPlotPointsServices();

} // namespace vistrel
