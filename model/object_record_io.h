#pragma once
// Reading one object record of a drawing file: the header and the payload of
// its kind become one object made with the constructor of that kind; its
// common fields are then taken from the header, and it is linked to its
// parents by their numbers. Every count, size, number and code is checked
// before use: a record that breaks them fails and the file is damaged.
#include <cstdint>
#include <vector>

#include "model/drawing_file_format.h"
#include "model/drawing_file_hooks.h"
#include "model/old_file_layouts.h"

namespace vistrel {

class FileStream;
struct GeoObject;

// Where a parent's chain of dependants ends, once it was looked up.
struct ChildTail {
    uint32_t last = 0;
    bool known = false;
};

// What the reader of one file knows while it reads the records.
struct RecordReadContext {
    int16_t version = kDravelFileVersion;
    int16_t version2 = kDravelFileVersion;
    uint8_t foreign = 0;
    uint8_t direct = 1;
    OldFileLayout layout = olCurrent;  // which older layout the records follow
    PointerArrayView numberMap;  // the objects read so far
    int32_t streamSize = 0;
    // The last cell of each parent's dependants chain by the parent's number,
    // so that linking many dependants to one parent does not walk its chain
    // each time; sized to the numbers of the file.
    std::vector<ChildTail>* childTails = nullptr;
};

// Reads one record's header and payload and makes its object. True with obj
// nullptr: the end record (kind 255), or no memory for the object. False: the
// record failed; result is set when the failure has a code of its own
// (-108, -109, -115), else it is left alone.
bool ReadObjectRecord(FileStream& stream, const RecordReadContext& ctx, ObjectRecordHeader& header,
                      GeoObject*& obj, int16_t& result);

// Copies the header's common fields into obj, converting old values.
void ApplyRecordHeader(GeoObject* obj, const ObjectRecordHeader& header, const RecordReadContext& ctx);

// Links obj to the parents the record names, skipping -1 (a parent left out
// when the drawing was saved; obj is then read as undefined, except a Show,
// Hide or Series button). False (with result set when it has a code of its
// own) when a number names no object read before.
bool ReadParentNumbers(FileStream& stream, const RecordReadContext& ctx, int16_t refCount, GeoObject* obj,
                       int16_t& result);

// Frees an object that never entered the drawing, with its links.
void DisposeUnreadObject(GeoObject* obj);

} // namespace vistrel
