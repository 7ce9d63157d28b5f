#pragma once
// The record of one drawing. It lies in the document window that shows the
// drawing and lives as long as that window. It heads every list of the drawing
// (objects, selection, moves, undo and redo), owns its link-cell table and
// holds the tool state, default styles, automatic-label state, measurement
// forms, units and grid flags.
//
// The fields from `tool` to `polarGrid` are a file format: the drawing file
// header stores them as 304 bytes (WriteDravelStoredBlock / ReadDravelStoredBlock).
// Nothing else of the record is stored, and no code relies on its memory layout.
//
// Most routines do not take a drawing: they work on CurrentDravel, switched
// by SelectCurrentDravel.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/label_class.h"
#include "model/link_cells.h"
#include "model/unit_settings.h"
#include "platform/handles.h"
#include "platform/screen_types.h"

namespace vistrel {

struct GeoObject;
struct UndoRecord;            // undo records
struct Script;                // scripts/
struct CustomTransformation;  // commands/

// Tools of the tools palette (owned by the commands; the drawing keeps one).
enum ToolKind : uint8_t {
    tkTranslateArrow = 0,
    tkDilateArrow = 1,
    tkRotateArrow = 2,
    tkPoint = 3,
    tkCompass = 4,
    tkSegment = 5,
    tkRay = 6,
    tkLine = 7,
    tkText = 8,
    tkInfo = 9,
    tkScriptTool = 10,
    tkNone = 11,
};

// Forms of coordinate and equation measurements.
enum EquationForm : uint8_t {
    efPolar = 1,
    efRectangular = 2,
    efSlopeIntercept = 3,
    efStandardLine = 4,
    efCircleCentreRadius = 5,
    efCircleGeneral = 6,
};

// Slots of Dravel.marks.
enum MarkSlot : uint8_t {
    msCentre = 0,
    msMirror = 1,
    msAngle1 = 2,
    msAngle2 = 3,
    msAngle3 = 4,
    msVector1 = 5,
    msVector2 = 6,
    msRatio1 = 7,
    msRatio2 = 8,
    msRatio3 = 9,
    msDistance = 10,
};
constexpr int kMarkSlotCount = 11;

// A font name read from a drawing file. Each entry is one heap block
// (AllocMemory) that begins with its link; the drawing frees each whole.
struct FontNameEntry {
    FontNameEntry* next = nullptr;
};

constexpr RECT kEmptyContentExtent{32767, 32767, -32767, -32767};
constexpr int16_t kFirstStamp = static_cast<int16_t>(0x8001);
constexpr LinkHandle kInitialLinkCells = 150;

struct Dravel {
    WindowHandle paneHandle = nullptr;   // the drawing pane: owner of messages, source of the DC
    RECT visibleRect;                    // visible part in logical coordinates; left/top = window origin
    RECT contentExtent;                  // defined shown objects, widened by 15, within +-10000
    RECT lineClipRect;                   // lines and rays are extended to it
    GeoObject* objects = nullptr;        // object list, newest first
    GeoObject* selection = nullptr;      // selection, newest first
    GeoObject* moveList = nullptr;
    GeoObject* lastSelected = nullptr;
    std::array<GeoObject*, kMarkSlotCount> marks{};
    CustomTransformation* customTransforms = nullptr;
    GeoObject* pendingButton = nullptr;  // action button to perform at the next idle step
    int16_t pendingButtonStep = 0;
    UndoRecord* redoList = nullptr;      // newest redoable record
    UndoRecord* undoList = nullptr;      // newest undoable record
    Script* recordingScript = nullptr;   // script being recorded into
    Script* stepScript = nullptr;        // script bound for playback in this drawing
    void* oleClientDoc = nullptr;
    int16_t serialNumber = 0;
    UndoRecord* recordingStartUndo = nullptr;
    LinkCellTable linkCells;             // the drawing's cells
    LinkHandle freeCell = 0;             // first free cell, 0 when none is free
    int16_t stamp = 0;                   // traversal stamp, compared signed
    CursorHandle toolCursor = nullptr;
    uint8_t anyHidden = 0;
    FontNameEntry* fontNames = nullptr;
    GeoObject* coordSystem = nullptr;

    // Stored in the drawing file, in this order (304 bytes).
    uint8_t tool = tkTranslateArrow;     // ToolKind
    uint8_t straightKind = 2;            // StraightKind of the straightedge (strSegment)
    uint8_t dragMode = 0;                // DragMode (dmTranslate)
    uint8_t newObjectStyle = 2;          // styleByte of new objects
    uint8_t newLineWeight = 0;           // LineWeight of new straights, circles and arcs
    LabelClassBlock labelClasses{};
    uint8_t reservedByte = 0;
    uint8_t toolsPaletteShown = 0;
    int16_t previewZoom = 100;
    int16_t oleObjectCounter = 0;
    uint8_t coordinatesForm = efRectangular;
    uint8_t lineEquationForm = efSlopeIntercept;
    uint8_t circleEquationForm = efCircleCentreRadius;
    UnitSettings units;
    uint8_t snapToGrid = 0;
    uint8_t polarGrid = 0;
};

// Size of the stored block from `tool` to `polarGrid`.
constexpr size_t kDravelStoredBlockSize = 304;

// Writes the stored block, little-endian, into out (304 bytes).
void WriteDravelStoredBlock(const Dravel& dravel, std::span<uint8_t, kDravelStoredBlockSize> out);
// Reads the stored block into the drawing's fields; nothing else changes.
void ReadDravelStoredBlock(std::span<const uint8_t, kDravelStoredBlockSize> in, Dravel& dravel);

// Globals ---------------------------------------------------------------------
extern Dravel* CurrentDravel;        // nullptr while no drawing window is active
extern int16_t DravelSerialCounter;  // numbers each new drawing

// Initialises a new drawing record; paletteShown: the tools palette is shown.
void InitDravel(Dravel& dravel, uint8_t paletteShown);
// Frees everything the drawing owns; the previous current drawing stays
// current (none when this one was).
void ClearDravel(Dravel& dravel);
// Makes dravel (or nothing) current and returns the previous current drawing.
// The window layer (device context, palette, window origin) follows through a hook.
Dravel* SelectCurrentDravel(Dravel* dravel);

} // namespace vistrel
