#pragma once
// The drawing file writer: the current drawing (CurrentDravel) into an open
// stream, in the layout of drawing_file_format.h. Objects are numbered so
// that every object's parents come before it; undefined free objects, and
// undefined objects with a parent that was left out, are left out and
// counted in the end record (and a locus whose traced object was).
#include <cstdint>
#include <vector>

#include "model/drawing_file_format.h"

namespace vistrel {

class FileStream;
struct GeoObject;

// Writes the whole drawing. True when everything was written; the stream has
// reported its own failures, and an object that could not be saved has been
// reported with message 1274. (A failed picture save also fails the call, so a
// caller never takes it for a saved drawing.) A drawing of more objects than a
// file holds (MaxFileObjects) is refused with message 1275 before a byte is
// written.
bool WriteDravelFile(FileStream& stream);

// Saves CurrentDravel to the file name: written to a temporary file beside it
// and renamed over the old file only when all was written. False leaves the
// old file as it was.
bool SaveDravelFile(const char* name);

bool WriteDravelFileHeader(FileStream& stream, int32_t objectCount);

// The numbering of one save, in the order the passes over the object list
// decide the objects (newest first, one pass per dependency level), computed
// in time linear in the number of objects. Sets every object's fileNumber
// (-1 left out, 1.. its number) and returns the written objects in record order.
struct WriteOrder {
    std::vector<GeoObject*> records;
    int32_t objectCount = 0;
    int16_t leftOut = 0;
    std::vector<int16_t> fontIndexes;  // of every listed object, each once, in list order
};
WriteOrder NumberObjectsForWrite();

// The header of a written object.
ObjectRecordHeader MakeObjectRecordHeader(const GeoObject* obj, int16_t refCount);

// Payload bytes of one object; false when the object's data cannot be had
// (a picture whose data the OLE service cannot give).
bool BuildObjectPayload(const GeoObject* obj, std::vector<uint8_t>& payload);

// Parent numbers of obj (chain order, -1 for a parent left out).
std::vector<int16_t> ParentNumbersForWrite(GeoObject* obj);
void ParentNumbersForWrite(GeoObject* obj, std::vector<int16_t>& numbers);

// The query used by the metafile export.
bool DrawingHasLinesOrRays(bool selectionOnly);

// Moves count bytes between the OLE library's buffer and the stream in chunks
// of at most 32768 bytes that never cross a 64 KB boundary of the buffer's
// offset; returns count, or 0 when the stream failed.
int32_t TransferOleStreamData(FileStream& stream, uint8_t* buffer, int32_t count, bool write,
                              uint32_t segmentOffset = 0, std::vector<int32_t>* chunks = nullptr);

// The callbacks through which the OLE client library reads (Get) and writes
// (Put) an object's data on the drawing's file stream.
int32_t OleStreamGet(FileStream& stream, uint8_t* buffer, int32_t count);
int32_t OleStreamPut(FileStream& stream, const uint8_t* buffer, int32_t count);

} // namespace vistrel
