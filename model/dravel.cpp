/*
 * Converts the file-format part of a drawing record to and from its 304-byte block, and handles
 * the record's set-up, teardown and selection as current. The writer and reader each walk the
 * block with a private cursor, so the two must visit the same fields in the same order and widths.
 * InitDravel resets the record before creating its link-cell table. ClearDravel makes the drawing
 * current for the duration of the teardown, because some of the routines it calls take no drawing
 * argument, then restores the earlier selection.
 */
#include "model/dravel.h"

#include "model/drawing_checkpoint.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/list_walk_hints.h"
#include "model/memory.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/undo_hooks.h"

namespace vistrel {

Dravel* CurrentDravel = nullptr;
int16_t DravelSerialCounter = 0;

namespace {

// Little-endian writer and reader over the stored block.
struct BlockWriter {
    // The cursor only moves forward and is not checked against the span, so the widths written
    // must add up to no more than 304.
    std::span<uint8_t, kDravelStoredBlockSize> out;
    size_t at = 0;
    void U8(uint8_t v) { out[at++] = v; }
    void I16(int16_t v)
    {
        // Going through unsigned gives the two's complement bytes: -2 becomes 0xFFFE and is stored
        // as FE, FF.
        auto u = static_cast<uint16_t>(v);
        U8(static_cast<uint8_t>(u & 0xFF));
        U8(static_cast<uint8_t>(u >> 8));
    }
    void I32(int32_t v)
    {
        auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
    }
    void Bytes(const void* p, size_t n)
    {
        auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            U8(b[i]);
    }
};

// Mirror of BlockWriter: each call consumes as many bytes as its counterpart wrote.
struct BlockReader {
    std::span<const uint8_t, kDravelStoredBlockSize> in;
    size_t at = 0;
    uint8_t U8() { return in[at++]; }
    int16_t I16()
    {
        // Two separate statements fix the order of the reads; inside one expression the compiler
        // could call U8 for the high byte first.
        uint16_t lo = U8();
        uint16_t hi = U8();
        // Bytes 9C, FF combine to 0xFF9C, which the cast turns into -100.
        return static_cast<int16_t>(lo | (hi << 8));
    }
    int32_t I32()
    {
        // Collected unsigned, so a top byte of 0x80 or more can be shifted by 24 without signed
        // overflow.
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(U8()) << (8 * i);
        return static_cast<int32_t>(u);
    }
    void Bytes(void* p, size_t n)
    {
        auto* b = static_cast<uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            b[i] = U8();
    }
};

} // namespace

// Offsets within the stored block (the file header adds 22):
//   0 tool, 1 straightKind, 2 dragMode, 3 newObjectStyle, 4 newLineWeight,
//   5 labelClasses (7 x 40: prefix[33], alphabet, subscript, prefixHasMarkup,
//   nextNumber int32), 285 reservedByte, 286 toolsPaletteShown,
//   287 previewZoom, 289 oleObjectCounter, 291 coordinatesForm,
//   292 lineEquationForm, 293 circleEquationForm, 294 units (anglePrecision,
//   distancePrecision, calcPrecision, angleUnit, distanceUnit),
//   302 snapToGrid, 303 polarGrid.
void WriteDravelStoredBlock(const Dravel& d, std::span<uint8_t, kDravelStoredBlockSize> out)
{
    // Fields go out one by one, which keeps struct padding and the machine's byte order out of the
    // file. Adding, resizing or reordering one changes the format and must be matched in
    // ReadDravelStoredBlock.
    BlockWriter w{out};
    w.U8(d.tool);
    w.U8(d.straightKind);
    w.U8(d.dragMode);
    w.U8(d.newObjectStyle);
    w.U8(d.newLineWeight);
    for (const LabelClass& c : d.labelClasses) {
        w.Bytes(c.prefix, sizeof c.prefix);
        w.U8(c.alphabet);
        w.U8(c.subscript);
        w.U8(c.prefixHasMarkup);
        w.I32(c.nextNumber);
    }
    w.U8(d.reservedByte);
    w.U8(d.toolsPaletteShown);
    w.I16(d.previewZoom);
    w.I16(d.oleObjectCounter);
    w.U8(d.coordinatesForm);
    w.U8(d.lineEquationForm);
    w.U8(d.circleEquationForm);
    w.I16(d.units.anglePrecision);
    w.I16(d.units.distancePrecision);
    w.I16(d.units.calcPrecision);
    w.U8(d.units.angleUnit);
    w.U8(d.units.distanceUnit);
    w.U8(d.snapToGrid);
    w.U8(d.polarGrid);
}

void ReadDravelStoredBlock(std::span<const uint8_t, kDravelStoredBlockSize> in, Dravel& d)
{
    BlockReader r{in};
    d.tool = r.U8();
    d.straightKind = r.U8();
    d.dragMode = r.U8();
    d.newObjectStyle = r.U8();
    d.newLineWeight = r.U8();
    for (LabelClass& c : d.labelClasses) {
        r.Bytes(c.prefix, sizeof c.prefix);
        // A file may hold an unterminated prefix; the label code expects a string.
        c.prefix[sizeof c.prefix - 1] = 0;
        c.alphabet = r.U8();
        c.subscript = r.U8();
        c.prefixHasMarkup = r.U8();
        c.nextNumber = r.I32();
    }
    d.reservedByte = r.U8();
    d.toolsPaletteShown = r.U8();
    d.previewZoom = r.I16();
    d.oleObjectCounter = r.I16();
    d.coordinatesForm = r.U8();
    d.lineEquationForm = r.U8();
    d.circleEquationForm = r.U8();
    d.units.anglePrecision = r.I16();
    d.units.distancePrecision = r.I16();
    d.units.calcPrecision = r.I16();
    d.units.angleUnit = r.U8();
    d.units.distanceUnit = r.U8();
    d.snapToGrid = r.U8();
    d.polarGrid = r.U8();
}

void InitDravel(Dravel& d, uint8_t paletteShown)
{
    NewObjectPreferences prefs = services::GetNewObjectPreferences();
    d.objects = nullptr;
    d.selection = nullptr;
    d.moveList = nullptr;
    d.lastSelected = nullptr;
    d.marks.fill(nullptr);
    // Signed, this is -32767, which leaves 65534 higher values before the int16_t range ends.
    d.stamp = kFirstStamp;
    d.serialNumber = DravelSerialCounter;
    // The sum is computed as int and narrowed back, so 32767 is followed by -32768 and serial
    // numbers can repeat after 65536 drawings.
    DravelSerialCounter = static_cast<int16_t>(DravelSerialCounter + 1);
    d.customTransforms = nullptr;
    d.pendingButton = nullptr;
    d.pendingButtonStep = 0;
    d.units = prefs.units;
    render::ResetLabelClasses(d.labelClasses);
    d.tool = tkTranslateArrow;
    d.straightKind = strSegment;
    d.dragMode = 0;  // dmTranslate
    d.undoList = nullptr;
    d.redoList = nullptr;
    d.stepScript = nullptr;
    d.recordingScript = nullptr;
    d.anyHidden = 0;
    d.newLineWeight = prefs.thickLines;
    d.newObjectStyle = 2;
    d.toolsPaletteShown = paletteShown;
    d.fontNames = nullptr;
    d.previewZoom = 100;
    d.reservedByte = 0;
    d.visibleRect = RECT{0, 0, 0, 0};
    d.lineClipRect = d.visibleRect;
    // Left and top exceed right and bottom, so widening by minimum and maximum takes on the first
    // object's bounds instead of including the origin.
    d.contentExtent = kEmptyContentExtent;
    d.coordSystem = nullptr;
    d.polarGrid = 0;
    d.snapToGrid = 0;
    d.coordinatesForm = efRectangular;
    d.lineEquationForm = efSlopeIntercept;
    d.circleEquationForm = efCircleCentreRadius;
    CreateLinkCellTable(d, kInitialLinkCells);
    services::ResetStatusPrompt();
}

// Releases what the record points to, not the record itself. Tool, style and unit settings keep
// their values.
void ClearDravel(Dravel& d)
{
    // An operation that closed its own drawing has nothing to take back.
    DrawingCheckpoint::ForgetDrawing(d);
    ForgetListOrder(d);
    Dravel* remembered = CurrentDravel;
    bool wasCurrent = remembered == &d;
    if (!wasCurrent)
        SelectCurrentDravel(&d);

    // Attributes are captured while the script is still running and the drawing's objects still
    // exist; both scripts are stopped before any object is disposed of.
    if (d.recordingScript) {
        services::CaptureScriptAttributes(d.recordingScript);
        services::StopScript(d.recordingScript, 0);
    }
    if (d.stepScript)
        services::StopScript(d.stepScript, 0);

    // The cells go with the table below.
    for (GeoObject* obj = d.objects; obj;) {
        // The link is read first because obj must not be touched once disposed of.
        GeoObject* next = obj->next;
        DisposeObject(obj, true);
        obj = next;
    }
    // Emptied at once, so that nothing called from here on can walk the list into freed objects.
    d.objects = nullptr;
    undo::FreeUndoLists(d);
    // Takes no drawing, so it depends on the selection made above, and it has to run before
    // customTransforms is cleared below.
    services::FreeCustomTransformations();
    FreeLinkCellTable(d);
    for (FontNameEntry* entry = d.fontNames; entry;) {
        FontNameEntry* next = entry->next;
        FreeMemory(entry);
        entry = next;
    }
    d.fontNames = nullptr;
    render::ClearTraceBufferOf(&d);

    d.paneHandle = nullptr;
    d.selection = nullptr;
    d.moveList = nullptr;
    d.lastSelected = nullptr;
    d.marks.fill(nullptr);
    d.customTransforms = nullptr;
    d.pendingButton = nullptr;
    d.redoList = nullptr;
    d.undoList = nullptr;
    d.recordingScript = nullptr;
    d.stepScript = nullptr;
    d.recordingStartUndo = nullptr;
    d.coordSystem = nullptr;

    // If this drawing was current, nothing is selected afterwards, so CurrentDravel does not keep
    // pointing at an emptied record. Otherwise the drawing that was current on entry comes back.
    SelectCurrentDravel(wasCurrent ? nullptr : remembered);
}

// The global changes before the hook runs, so code reached from the hook already sees the new
// drawing. The hook runs even when the selection stays the same.
Dravel* SelectCurrentDravel(Dravel* dravel)
{
    Dravel* previous = CurrentDravel;
    CurrentDravel = dravel;
    services::CurrentDravelChanged(dravel);
    return previous;
}

} // namespace vistrel
