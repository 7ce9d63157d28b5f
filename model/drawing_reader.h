#pragma once
// The drawing file reader: fills a new, empty drawing (CurrentDravel) from a
// drawing file. Objects are rebuilt with the constructors of their kinds and
// linked to their parents; what the file does not store is recomputed; the
// extension records follow; objects of kinds this program does not have are
// dropped after reading. Files of the older Windows versions (8 and 9) and of
// the big-endian edition (3, 8, 9 and 12) are converted as they are read.
#include <cstdint>

namespace vistrel {

class FileStream;
struct Dravel;
struct GeoObject;

// True when the drawing was read (result 0, -111 or -113); result is one of
// the ResultCode values or a stream status otherwise.
bool ReadDravelFile(FileStream& stream, Dravel& dravel, uint8_t withHistory, uint8_t markModified, int16_t& result);

// Opens the file by name and reads it into CurrentDravel (no history).
bool OpenDravelFileByName(const char* name, int16_t& result);

// Undo of one object read with history.
void RecordLoadedObjectUndo(GeoObject* obj);
void RehideLoadedObjects();
// Deletes the placeholders (and their dependants) read for unknown kinds;
// -111 (kind 9 only), -112 (kind 6 only) or -113.
int16_t DropPlaceholderObjects(GeoObject* placeholder);

} // namespace vistrel
