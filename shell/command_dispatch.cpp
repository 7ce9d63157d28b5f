/*
 * Turns command numbers into decisions and leaves carrying them out to the caller.
 * RouteFrameCommand names the target of a command and the value it needs, such as an index, a bit
 * or a text size from TextSizeTable; CommandStopsAnimation tells whether motion must end first.
 * For the measure commands ChooseMeasureKind picks a kind from the selection, and
 * MeasureKindForObject adjusts it for each object measured.
 */
#include "shell/command_dispatch.h"

#include "model/geo_object.h"
#include "shell/window_menu.h"

namespace vistrel {

// Indexed by command id minus 3300. These are the starting values; ReadTextSizes replaces those
// for which the menu shows a number.
int16_t TextSizeTable[7] = {7, 8, 9, 10, 12, 18, 24};

namespace {

// Measurement kinds (owned by the measurements; the numbers are their codes).
enum : int {
    kLength = 0, kDistance = 1, kPerimeter = 2, kCircumference = 3, kAngle = 4, kArea = 5, kArcAngle = 6,
    kArcLength = 7, kSlope = 8, kRadius = 9, kPointLineDistance = 10, kPointRatio = 11, kSegmentRatio = 13,
    kArcAngleOfPoints = 14, kArcLengthOfPoints = 15, kCoordinates = 16, kLineEquation = 17, kCircleEquation = 18,
    kArcAngleOfArc = 19, kArcLengthOfArc = 20,
};
// A type id for IsTypeOrSubtype, not one of the measurement codes above.
constexpr int16_t kArcType = 25;

bool InRange(int32_t id, int32_t lo, int32_t hi) { return id >= lo && id <= hi; }

// Stops at atMost, so asking whether four objects are selected does not walk a long selection.
int SelectedCount(const GeoObject* s, int atMost)
{
    int n = 0;
    for (; s && n < atMost; s = s->selNext)
        ++n;
    return n;
}

} // namespace

VISTREL_SERVICE_TABLE(FrameCommandHooks, GetFrameCommandHooks)

FrameRoute RouteFrameCommand(int32_t id, const FrameCommandContext& c)
{
    // A command that matches no range below keeps this route and goes to the active child with its
    // own id.
    FrameRoute r{FrameTarget::ActiveChild, id, 0};
    // This comes before all the ranges, so over a drawing a pending selection change refuses every
    // command but the nudge.
    if (c.selectionChanged && c.topIsDrawing && id != cmNudgeSelection) {
        r.target = FrameTarget::Refused;
        return r;
    }
    if (InRange(id, 260, 289)) {
        r = {FrameTarget::OleVerb, id, id - 260};
    } else if (InRange(id, 2100, 2108)) {
        r = {FrameTarget::ActionButton, id, id};
    } else if (InRange(id, 515, 565)) {
        // The index runs against the ids: with 20 items in the popup, 515 gives 3, 516 gives 2 and
        // 518 gives 0.
        r = {FrameTarget::CustomTransformation, id, (c.transformPopupItemCount - 17) - (id - 515)};
    } else if (InRange(id, 601, 613)) {
        r = {FrameTarget::Measure, id, id};
    } else if (id == 615) {
        r = {FrameTarget::Calculate, id, 0};
    } else if (InRange(id, 1002, 1401)) {
        // 350 files and 50 script windows.
        r = {FrameTarget::ScriptToolMenu, id, id};
    } else if (InRange(id, 3020, 3047)) {
        r = {FrameTarget::SelectionColour, id, id - 3020};
    } else if (InRange(id, 3350, 3355)) {
        // The bits skip 8 and 16: 3350 to 3352 give 1, 2 and 4, while 3353 to 3355 give 32, 64 and
        // 128.
        int bit = 1 << (id - 3350);
        if (bit > 4)
            bit *= 4;
        r = {FrameTarget::TextStyleBit, id, bit};
    } else if (InRange(id, 3300, 3306)) {
        r = {FrameTarget::TextSize, id, TextSizeTable[id - 3300]};
    } else if (id >= 3400 && id <= 3399 + c.fontCount) {
        // The upper end follows the number of listed fonts, so with none the range is empty.
        r = {FrameTarget::Font, id, id - 3400};
    } else if (id == 3320) {
        r = {FrameTarget::TextLarger, id, 0};
    } else if (id == 3321) {
        r = {FrameTarget::TextSmaller, id, 0};
    } else if (InRange(id, 8089, 8099)) {
        r = {FrameTarget::ToolKey, id, id};
    } else if (id == 901) {
        // 960 lies inside the range 902 to 989 and must be tested before it, or it would be taken
        // for an ordinary help context.
        r = {FrameTarget::HelpIndex, id, 0};
    } else if (id == 960) {
        r = {FrameTarget::ContextHelp, id, 0};
    } else if (InRange(id, 902, 989)) {
        r = {FrameTarget::HelpContext, id, id};
    } else if (InRange(id, 150, 190)) {
        r = {FrameTarget::HiddenMenu, id, id};
    } else if (InRange(id, kFirstWindowCommand, kLastWindowCommand)) {
        r = {FrameTarget::WindowMenu, id, id - kFirstWindowCommand};
    } else if (id == kMoreWindowsCommand) {
        // The value -1 tells this command from the numbered windows, which count from 0.
        r = {FrameTarget::WindowMenu, id, -1};
    }
    return r;
}

// Commands outside these ranges, such as help command 902, leave the motion running. 24322 is
// Paste, which changes the drawing.
bool CommandStopsAnimation(int32_t id)
{
    if (id == 215 || id == 216)
        return false;
    return InRange(id, 300, 799) || InRange(id, 150, 190) || InRange(id, 2100, 3999) || id == 24325 ||
           id == 24322 || id == 208;
}

// Only the first selected objects are looked at: two points make 601 a distance, and any other
// pair makes it a distance from point to line.
MeasureChoice ChooseMeasureKind(int32_t id, const GeoObject* s)
{
    MeasureChoice m;
    const GeoObject* second = s ? s->selNext : nullptr;
    switch (id) {
    case 601: m.kind = s && second && s->kind == okPoint && second->kind == okPoint ? kDistance : kPointLineDistance; break;
    case 602: m.kind = kLength; break;
    case 603: m.kind = kSlope; break;
    case 604: m.kind = kRadius; break;
    case 605: m.kind = kCircumference; break;
    case 606: m.kind = kArea; break;
    case 607: m.kind = kPerimeter; break;
    case 608: m.kind = kAngle; break;
    case 609:
    case 610: {
        // An arc in first place wins over the count; otherwise four or more selected objects mean
        // an arc given by points, and fewer the plain kind.
        const bool arc = s && IsTypeOrSubtype(s->typeId, kArcType);
        const bool four = SelectedCount(s, 4) >= 4;
        if (id == 609)
            m.kind = arc ? kArcAngleOfArc : four ? kArcAngleOfPoints : kArcAngle;
        else
            m.kind = arc ? kArcLengthOfArc : four ? kArcLengthOfPoints : kArcLength;
        break;
    }
    case 611: m.kind = s && s->kind == okPoint ? kPointRatio : kSegmentRatio; break;
    case 612: m.kind = kCoordinates; break;
    case 613: m.kind = s && (s->kind == okStraight || s->kind == okAxis) ? kLineEquation : kCircleEquation; break;
    default: return m;
    }
    // These kinds, and the codes 16 to 20, are measured once for each selected object; the others
    // take the selection as a whole.
    switch (m.kind) {
    case kLength:
    case kPerimeter:
    case kCircumference:
    case kArea:
    case kSlope:
    case kRadius: m.eachSelected = true; break;
    default: m.eachSelected = m.kind >= kCoordinates && m.kind <= kArcLengthOfArc; break;
    }
    return m;
}

// The kind was chosen from the first object, so in a selection of a line and a circle each still
// gets its own equation. Other kinds pass through unchanged.
int MeasureKindForObject(int kind, const GeoObject* obj)
{
    if (kind == kLineEquation || kind == kCircleEquation)
        return obj && obj->kind == okCircle ? kCircleEquation : kLineEquation;
    return kind;
}

} // namespace vistrel
