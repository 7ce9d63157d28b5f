/*
 * Turns pairs of numbers into points of the drawing's coordinate system and reads such pairs from
 * typed or pasted text. On the text side, ReadNumberPairs scans and trims numbers, PointRows holds
 * them as short texts, and CheckPointRow parses a row and reports its first fault. PlotPoints
 * takes finished floats and does not check the bound itself. It works on CurrentDravel, and the
 * undo record it fills serves both as the undo step and as the list of points to select.
 */
#include "commands/plot_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "commands/construct_commands.h"
#include "geometry/coordinate_systems.h"
#include "geometry/find_construction.h"
#include "geometry/points_on_objects.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/undo_engine.h"
#include "model/render_hooks.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(PlotPointsServices, GetPlotPointsServices)

namespace {

enum FixedPointStep : uint8_t {
    skFixedPointRect = 58,
    skFixedPointPolar = 59,
};

constexpr size_t kClipboardNumberLength = 20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The limit counts bytes, and a two-byte character that would straddle it is dropped whole: six
// ASCII letters followed by one such character keep the six letters.
std::string CutToEntry(std::string_view text)
{
    size_t keep = 0;
    while (keep < text.size()) {
        const size_t step = GbkCharLength(text, keep);
        if (keep + step > kPointEntryLength)
            break;
        keep += step;
    }
    return std::string(text.substr(0, keep));
}

// Copies the raw 32 bits, so 1.0 gives 0x3F800000. The duplicate key and the script step both
// carry coordinates in this form, without rounding.
uint32_t Bits(float f)
{
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// A step of a fixed point: its index, then x and y as 32-bit reals, low word first.
void RecordFixedPoint(GeoObject* point, uint8_t kind, float x, float y)
{
    const int16_t index = construct::RecordScriptObject(point, 0, tiPoint);
    if (index <= 0)
        return;
    const uint32_t bx = Bits(x), by = Bits(y);
    // For x = 1.0 the two words are 0x0000 and then 0x3F80.
    const int16_t words[5] = {index, static_cast<int16_t>(bx & 0xFFFF), static_cast<int16_t>(bx >> 16),
                              static_cast<int16_t>(by & 0xFFFF), static_cast<int16_t>(by >> 16)};
    if (auto& f = GetCommandRecordingHooks().recordStep)
        f(kind, words, 5);
}

} // namespace

// Works pair by pair: a fixed point is first looked up among the existing constructions and made
// only when none matches, while a free point is made each time. A failure midway ends the loop but
// keeps the finished points, so the result can be false with last set.
bool PlotPoints(bool polar, bool free, const std::vector<std::pair<float, float>>& points, GeoObject*& last)
{
    last = nullptr;
    Dravel* d = CurrentDravel;
    if (!d)
        return false;
    EnsureCoordinateSystem(false, nullptr, nullptr);
    CoordSystemObject* cs = d->coordSystem ? AsCoordSystem(d->coordSystem) : nullptr;
    if (!cs || points.empty())
        return false;
    // A free point needs a system that places it.
    if (free && !cs->defined)
        return false;
    const uint8_t construction = free ? ckFree : polar ? ckPlotFixedPolarPoint : ckPlotFixedPoint;
    const uint8_t stepKind = polar ? skFixedPointPolar : skFixedPointRect;
    const int32_t n = static_cast<int32_t>(points.size());

    UndoRecord* record = nullptr;
    if (UndoRecording) {
        // Room is reserved for the whole plot up front, before any point exists, so running out of
        // memory here leaves the drawing without a partial plot. The count then restarts at 0 and
        // grows with each finished point.
        record = NewUndoRecord(uaConstructSet, 2 * n);
        if (!record)
            return false;
        record->count = 0;
        record->plural = n > 1 ? 1 : 0;
        record->commonType = tiPoint;
    }
    bool complete = true;
    for (const auto& [x, y] : points) {
        GeoObject* point = nullptr;
        uint8_t outcome = coCreated;
        if (!free) {
            // A match needs the same kind of fixed point, the same system as parent and the same
            // bits in both coordinates.
            DuplicateKey key;
            key.anchor = cs;
            key.code = construction;
            key.parent1 = cs;
            key.parent3.pattern = static_cast<int32_t>(Bits(x));
            key.parent4.pattern = static_cast<int32_t>(Bits(y));
            key.matchType = mtBothParameters;
            point = FindExistingConstruction(key);
            outcome = key.outcome;
        }
        if (!point) {
            // A free point has no parent; a fixed point has one link cell, which takes the
            // coordinate system below.
            point = NewConstructedObject(okPoint, construction, tiPoint, free ? 0 : 1);
            if (!point) {
                // The points made so far stay, and stay undoable.
                complete = false;
                break;
            }
            if (free) {
                point->defined = 1;
                // Screen y grows downward, hence the minus. With the origin at (100, 200) and a
                // unit of 40, the pair (2, 3) lands at (180, 80).
                AsPoint(point)->position = RealPoint{static_cast<float>(cs->origin.x + x * cs->unitLength),
                                                     static_cast<float>(cs->origin.y - y * cs->unitLength)};
                UpdatePointScreenPosition(*AsPoint(point));
                if (!point->hidden)
                    render::DrawObject(point);
            } else {
                point->param1.real = x;
                point->param2.real = y;
                // The parent link and the dependent link must both exist before the point is
                // finished. When the second fails, the point is unlinked and disposed of here,
                // before the undo record or last can refer to it.
                LinkCellAt(point->parentChain)->first = cs;
                if (!AddDependent(cs, point)) {
                    RECT area = kEmptyArea;
                    UnlinkObject(point, area);
                    DisposeObject(point, false);
                    complete = false;
                    break;
                }
                FinishNewObject(point, false);
            }
        }
        if (!free && d->recordingScript) {
            // A polar step keeps r and theta (radians); the player turns theta
            // into the angle unit and back.
            if (polar)
                RecordFixedPoint(point, stepKind, std::hypot(x, y), std::atan2(y, x));
            else
                RecordFixedPoint(point, stepKind, x, y);
        }
        if (record) {
            TaggedEntry& e = record->tagged()[record->count];
            e.object = point;
            e.tag = outcome;
            ++record->count;
        }
        last = point;
    }
    // The record is walked here because it is freed or compacted just below and must not be read
    // after that.
    if (record && !construct::ConstructingIntersection())
        for (int i = 0; i < record->count; ++i) {
            GeoObject* p = record->tagged()[i].object;
            if (p->defined && !p->hidden && !IsSelected(p))
                AddToSelection(p);
        }
    if (record) {
        // No entry means that not even the first point succeeded, so there is nothing to undo.
        if (record->count == 0)
            FreeUndoRecord(record, false, false);
        else
            CompactConstructionUndo(record, uaConstruct);
    }
    return complete && last != nullptr;
}

// Numbers -------------------------------------------------------------------------------

double ParseEntryNumber(std::string_view text, int& stop, char decimalSeparator)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    double digits = 0;
    double divisor = 1;
    bool separator = false;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            digits = digits * 10 + (c - '0');
            if (separator)
                divisor *= 10;
            anyDigit = true;
        } else if (c == decimalSeparator && !separator) {
            separator = true;
        } else {
            break;
        }
    }
    stop = anyDigit && i == text.size() ? -1 : static_cast<int>(i);
    const double value = digits / divisor;
    return negative ? -value : value;
}

// Leaves at just behind what it read, so a second call continues from there. In "x=-1.5, 2" the
// first call gives "-1.5" and the next "2". A minus with no digit after it returns false, which
// ends the reading of pairs.
bool ReadClipboardNumber(std::string_view text, size_t& at, std::string& number, char decimalSeparator, char minus)
{
    number.clear();
    // A separator before a digit starts the number too: ".25" is a quarter.
    auto starts = [&](size_t i) {
        return IsDigit(text[i]) || text[i] == minus ||
               (text[i] == decimalSeparator && i + 1 < text.size() && IsDigit(text[i + 1]));
    };
    while (at < text.size() && !starts(at))
        at += GbkCharLength(text, at);
    if (at < text.size() && text[at] == minus) {
        number += '-';
        ++at;
    }
    bool separator = false;
    bool anyDigit = false;
    // The minus counts toward the 20 characters. Digits past the limit are not skipped: they begin
    // the next number.
    while (at < text.size() && number.size() < kClipboardNumberLength) {
        const char c = text[at];
        if (IsDigit(c)) {
            anyDigit = true;
        } else if (c == decimalSeparator && !separator) {
            separator = true;
        } else {
            break;
        }
        number += c;
        ++at;
    }
    return anyDigit;
}

std::string FitEntryText(std::string number)
{
    // Without its leading zeros a whole part that does not fit has at least
    // six digits left after the cut, so the value stays beyond the bound.
    const size_t digits = !number.empty() && number[0] == '-' ? 1 : 0;
    size_t zeros = 0;
    // A zero goes only when another digit follows it, so "00.5" becomes "0.5" and "-0012" becomes
    // "-12".
    while (digits + zeros + 1 < number.size() && number[digits + zeros] == '0' && IsDigit(number[digits + zeros + 1]))
        ++zeros;
    number.erase(digits, zeros);
    // "12345678" is cut to "1234567", still far above the bound of 1000, so the row check rejects
    // it.
    if (number.size() > kPointEntryLength)
        number.resize(kPointEntryLength);
    return number;
}

std::vector<std::array<std::string, 2>> ReadNumberPairs(std::string_view text, bool firstOnly, char decimalSeparator)
{
    // The clipboard block's size is the text and its terminator; a block above
    // 32767 bytes counts as 31743, and reading stops one byte before the size.
    size_t size = text.size() + 1;
    if (size > 32767)
        size = 31743;
    text = text.substr(0, size - 1);
    std::vector<std::array<std::string, 2>> pairs;
    size_t at = 0;
    std::string a, b;
    // Numbers pair up in reading order and an odd one at the end is dropped: "1 2 3" gives the
    // single pair 1 and 2.
    while (static_cast<int32_t>(pairs.size()) < kMaxPointRows) {
        if (!ReadClipboardNumber(text, at, a, decimalSeparator, '-') ||
            !ReadClipboardNumber(text, at, b, decimalSeparator, '-'))
            break;
        pairs.push_back({FitEntryText(a), FitEntryText(b)});
        if (firstOnly)
            break;
    }
    return pairs;
}

// Both columns are tested as numbers before either is tested against the bound, so "1500" beside
// "x" reports the second column as no number. A magnitude of exactly 1000 passes. A row with both
// texts empty is also invalid, and the empty flag lets the caller tell it apart.
PointRowCheck CheckPointRow(const std::array<std::string, 2>& row, bool polar, char decimalSeparator)
{
    PointRowCheck c;
    int stop1 = 0, stop2 = 0;
    c.first = ParseEntryNumber(row[0], stop1, decimalSeparator);
    c.second = ParseEntryNumber(row[1], stop2, decimalSeparator);
    c.empty = row[0].empty() && row[1].empty();
    auto invalid = [&](int column, int kind) {
        c.valid = false;
        c.column = column;
        c.kind = kind;
    };
    if (stop1 != -1)
        invalid(0, 1);
    else if (stop2 != -1)
        invalid(1, 1);
    else if (std::fabs(c.first) > kPointValueBound)
        invalid(0, 2);
    else if (!polar && std::fabs(c.second) > kPointValueBound)
        invalid(1, 2);
    return c;
}

// Rows ----------------------------------------------------------------------------------

void PointRows::SetText(int32_t r, int column, std::string_view text)
{
    // The input row accepts text too; rows outside the list and columns other than 0 and 1 are
    // ignored.
    if (r < 0 || r > LastRow() || column < 0 || column > 1)
        return;
    rows_[static_cast<size_t>(r)][static_cast<size_t>(column)] = CutToEntry(text);
}

bool PointRows::Add()
{
    // LastRow equals the number of rows above the input row, so the list can hold kMaxPointRows of
    // them plus the input row.
    if (LastRow() >= kMaxPointRows)
        return false;
    rows_.emplace_back();
    return true;
}

void PointRows::Delete(int32_t r)
{
    // Refusing the last index keeps the input row, so the list does not become empty.
    if (r < 0 || r >= LastRow())
        return;
    rows_.erase(rows_.begin() + r);
}

} // namespace vistrel
