#pragma once
// Payload records of the kinds whose behaviour lives above the model
// (measurements, calculations, tables and action buttons in commands/,
// pictures in shell/) but whose data the drawing file carries. They are plain
// data on the common head, allocated with AllocObjectRecordOf, so the file
// reader can make them and the owners can use the same records.
#include <cstdint>

#include "model/geo_object.h"

namespace vistrel {

// Measurements and calculations ---------------------------------------------------

enum MeasureKind : uint8_t {
    mkLength = 0,
    mkDistance = 1,
    mkPerimeter = 2,
    mkCircumference = 3,
    mkAngle = 4,
    mkArea = 5,
    mkArcAngle = 6,
    mkArcLength = 7,
    mkSlope = 8,
    mkRadius = 9,
    mkPointLineDistance = 10,
    mkPointRatio = 11,
    mkCalculation = 12,
    mkSegmentRatio = 13,
    mkArcAngleOfPoints = 14,
    mkArcLengthOfPoints = 15,
    mkCoordinates = 16,
    mkLineEquation = 17,
    mkCircleEquation = 18,
    mkArcAngleOfArc = 19,
    mkArcLengthOfArc = 20,
};
constexpr uint8_t kMeasureKindCount = 21;

struct UnitDimension {
    int16_t lengthPower = 0;
    int16_t anglePower = 0;
    uint8_t hasUnit = 0;
};

constexpr int kKeptComponentCount = 16;  // component ids 1 to 16 of coordinates and equations

constexpr int kMeasureNameMax = 255;   // characters of nameText
constexpr int kMeasureLabelMax = 250;  // characters of labelText and of suffixText
constexpr int kMeasureValueMax = 64;
constexpr int32_t kMeasurementRecordSize = 1018;
constexpr int32_t CalculationRecordSize(int keys) { return 1025 + 2 * keys; }

// Kind okText with isMeasurement 1. A calculation (measureKind mkCalculation)
// continues with CalculationTail and its key words in the same block.
struct Measurement : TextObject {
    uint8_t measureKind = mkLength;   // MeasureKind
    uint8_t form = 0;                 // EquationForm of coordinates and equations
    double value = 0;
    int32_t dragSavedPos = 0;         // drag bookkeeping; 0 in files
    uint8_t dragMoved = 0;
    uint8_t valueDefined = 0;
    uint8_t nameIsAutomatic = 0;
    char nameText[kMeasureNameMax + 1] = {};
    char labelText[kMeasureLabelMax + 1] = {};
    char suffixText[kMeasureLabelMax + 1] = {};
    char valueText[kMeasureValueMax + 1] = {};
    int16_t nameAbove = 0;
    int16_t nameWidth = 0;
    int16_t nameBelow = 0;
    int16_t pendingTopLeft[2] = {};
    uint8_t pendingPlacement = 0;
    // 1 for one copied without the parents it measured: it stands for the
    // value it had, kept in pixels and radians so that it shows in the
    // drawing's units, and nothing recomputes it. Coordinates and equations
    // keep their components as well, by id (1 to 16; theta in radians), NaN
    // for one that did not exist.
    uint8_t keepsValue = 0;
    double keptValue = 0;
    double keptComponents[kKeptComponentCount] = {};
};

struct Calculation : Measurement {
    UnitDimension unit;
    int16_t keyCount = 0;   // followed by keyCount int16 CalcKey words
};

inline Measurement* AsMeasurement(GeoObject* o) { return static_cast<Measurement*>(o); }
inline const Measurement* AsMeasurement(const GeoObject* o) { return static_cast<const Measurement*>(o); }
inline Calculation* AsCalculation(GeoObject* o) { return static_cast<Calculation*>(o); }
inline const Calculation* AsCalculation(const GeoObject* o) { return static_cast<const Calculation*>(o); }
inline int16_t* CalculationKeys(Calculation* c) { return reinterpret_cast<int16_t*>(c + 1); }
inline const int16_t* CalculationKeys(const Calculation* c) { return reinterpret_cast<const int16_t*>(c + 1); }

// True for a text object of a measurement type (tiAnyMeasurement or below).
bool IsMeasurementText(const GeoObject* obj);
bool IsCalculation(const GeoObject* obj);

// The value a measurement without parents stands for, as drawing files and
// the clipboard carry it after the measurement's other fields, where readers
// that do not know it skip it: valueDefined, the value in pixels and radians,
// the number of components (0, or kKeptComponentCount for coordinates and
// equations) and the components, all little-endian.
struct KeptValue {
    uint8_t valueDefined = 0;
    double value = 0;
    uint8_t componentCount = 0;
    double components[kKeptComponentCount] = {};
};
constexpr size_t KeptValueSize(uint8_t componentCount) { return 10 + 8 * static_cast<size_t>(componentCount); }
// The components a measurement of the kind keeps: coordinates and equations have them.
uint8_t KeptComponentCount(uint8_t measureKind);
// What a measurement that keeps its value holds.
KeptValue KeptValueOf(const Measurement* m);
// Makes m stand for the kept value (keepsValue 1); its value in the
// drawing's units is made when it is next updated.
void KeepValue(Measurement* m, const KeptValue& kept);

class ByteWriter;
class ByteReader;
void WriteKeptValue(ByteWriter& w, const KeptValue& kept);
// False when the bytes hold no kept value; r has then read past them.
bool ReadKeptValue(ByteReader& r, KeptValue& kept);

// Allocates a measurement (keys < 0) or a calculation record with room for
// keys words; InitCaption done, isMeasurement 1. nullptr without memory.
Measurement* NewMeasurementRecord(int16_t typeId, uint8_t construction, int keys);

// Tables ------------------------------------------------------------------------

constexpr int kTableHeaderSize = 32;
constexpr int kTableCellSize = 5;
constexpr int32_t TableRecordSize(int columns) { return 182 + 32 * columns; }

enum TableCellState : uint8_t { tcsNumber = 0, tcsUndefined = 1, tcsInfinite = 2, tcsMissing = 3 };

// Followed in the same block by columnCount headers of 32 characters.
struct TableObject : GeoObject {
    int16_t cellWidth = 0;
    int16_t rowHeight = 0;
    int16_t columnCount = 0;
    int16_t rowCount = 0;
    uint8_t flipped = 0;
    uint8_t* cells = nullptr;  // owned: rows 0..capacity of columnCount 5-byte cells
    int32_t cellsSize = 0;
};

inline TableObject* AsTable(GeoObject* o) { return static_cast<TableObject*>(o); }
inline const TableObject* AsTable(const GeoObject* o) { return static_cast<const TableObject*>(o); }
inline char* TableHeader(TableObject* t, int column) { return reinterpret_cast<char*>(t + 1) + kTableHeaderSize * column; }
inline const char* TableHeader(const TableObject* t, int column)
{
    return reinterpret_cast<const char*>(t + 1) + kTableHeaderSize * column;
}
// A table record with room for the headers and a zero cell block of
// (rows + 1) x columns cells; nullptr without memory.
TableObject* NewTableRecord(int16_t columns, int16_t rows, int32_t cellsSize);
// For a cell block stored without its row of column references (older files):
// moves the cell rows down by one and fills row 0, column i referring to
// parent i (counted from 1), component 0. The block's last row is dropped to
// make room, so the block must have been made one row larger.
void InsertTableDescriptorRow(TableObject* t);

// Action buttons -------------------------------------------------------------------

enum ActionButtonType : uint8_t {
    abMove = 0,
    abShow = 1,
    abHide = 2,
    abAnimate = 3,
    abSeries = 4,
    abMovie = 5,
    abPlaySound = 6,
};

constexpr int kMaxAnimationEntries = 10;
constexpr int32_t kButtonFixedLength = 9;        // buttonType, count, outerSeries, outerPosition
constexpr int32_t kStoredAnimationEntryLength = 16;

struct StoredAnimationEntry {
    GeoObject* point = nullptr;
    GeoObject* path = nullptr;
    int16_t step = 0;
    int16_t remaining = 0;
    int16_t steps = 0;
    uint8_t speed = 0;
    uint8_t direction = 0;
};

// Followed in the same block by entryCount StoredAnimationEntry (Animate
// buttons) and then tailLength bytes kept as they were read.
struct ActionButton : GeoObject {
    uint8_t buttonType = abMove;
    int16_t count = 0;
    GeoObject* outerSeries = nullptr;
    int16_t outerPosition = 0;
    // Held in memory only: a series queued by opening its drawing, not by
    // the user, runs its buttons but opens none of its pictures.
    uint8_t unasked = 0;
    int16_t entryCount = 0;
    int32_t tailLength = 0;
};

inline ActionButton* AsButton(GeoObject* o) { return static_cast<ActionButton*>(o); }
inline const ActionButton* AsButton(const GeoObject* o) { return static_cast<const ActionButton*>(o); }
inline StoredAnimationEntry* ButtonEntries(ActionButton* b) { return reinterpret_cast<StoredAnimationEntry*>(b + 1); }
inline const StoredAnimationEntry* ButtonEntries(const ActionButton* b)
{
    return reinterpret_cast<const StoredAnimationEntry*>(b + 1);
}
inline uint8_t* ButtonTail(ActionButton* b) { return reinterpret_cast<uint8_t*>(ButtonEntries(b) + b->entryCount); }
inline const uint8_t* ButtonTail(const ActionButton* b)
{
    return reinterpret_cast<const uint8_t*>(ButtonEntries(b) + b->entryCount);
}
// The stored length L of the button fields.
inline int32_t ButtonStoredLength(const ActionButton* b)
{
    return kButtonFixedLength + kStoredAnimationEntryLength * b->entryCount + b->tailLength;
}
ActionButton* NewButtonRecord(int16_t typeId, uint8_t construction, int16_t entries, int32_t tailLength);

// Pictures ---------------------------------------------------------------------------

enum OleState : uint8_t { osStatic = 0, osLink = 1, osEmbedded = 2, osInserting = 3 };
constexpr int32_t kOleRecordSize = 211;
constexpr int32_t kDocumentOleHeaderLength = 49;

// Kind okPicture. Without an OLE client library the object's data is kept as
// the bytes the file held, so saving writes them back unchanged.
struct OleObjectRecord : GeoObject {
    uint8_t oleState = osStatic;
    uint8_t updateState = 0;
    uint8_t reserved1 = 0;
    int16_t defaultVerb = 0;
    int16_t reserved2 = 0;
    // Seconds a series waits after showing it. Stored in the header word
    // that readers before it carry through unchanged, so their files keep
    // their bytes; 0 in new pictures.
    int16_t delay = 0;
    char className[33] = {};
    void* client = nullptr;         // OleClientBlock of the OLE service, when there is one
    int32_t clientVersion = 0;      // as stored at writing time
    uint8_t* data = nullptr;        // owned: the object's stream data
    int32_t dataSize = 0;
};

inline OleObjectRecord* AsPicture(GeoObject* o) { return static_cast<OleObjectRecord*>(o); }
inline const OleObjectRecord* AsPicture(const GeoObject* o) { return static_cast<const OleObjectRecord*>(o); }
OleObjectRecord* NewPictureRecord(int16_t typeId, uint8_t construction);

// Frees what the records of this header own beyond their block (a table's
// cells, a picture's data, a caption's text); the block stays.
void FreePayloadData(GeoObject* obj);

// Lets DisposeObject free a table's cells and a picture's data until the
// commands and the shell install their own disposers (which must free them too).
void InstallPayloadDisposers();

} // namespace vistrel
