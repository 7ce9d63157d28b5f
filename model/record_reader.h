#pragma once
// The record reader: the drawing reader asks it for one field or record at a
// time, naming the destination, its size and what kind of data it is. Files of
// the current layout in little-endian order go straight to the stream (the
// direct mode). Big-endian files and the older layouts are read through a
// buffer of its own, with every number reversed and old records rebuilt in the
// current layout. A logical position lets callers skip unknown growth of
// records. Only one file is read at a time: the state is global.
#include <cstddef>
#include <cstdint>

namespace vistrel {

class FileStream;

enum RecordFieldCode : uint8_t {
    rfBytes = 0,         // copied as they are
    rfInt16 = 1,         // two-byte units, exchanged when big-endian
    rfInt32 = 2,         // four-byte units, reversed when big-endian
    rfInt32s = 3,        // as rfInt32
    rfDouble = 4,        // eight-byte units, reversed when big-endian
    rfReal = 5,          // as rfInt32 (a float32, or a Macintosh point, which becomes x, y)
    rfRealPoint = 6,     // as rfInt32 (RealPoints keep the order x, y)
    rfFileHeader = 7,    // the current 314-byte header rest, built from an old one
    rfObjectHeader = 8,  // the current 116-byte object header, built from an old one
    rfMeasureRecord = 9, // the current 7-byte measurement head (plus the old value)
    rfString = 10,       // one string of the older layouts
    rfOldPadding = 11,   // the old 34-byte measurement name field, skipped
    rfCalcKeys = 12      // calculation key words
};

struct RecordReader {
    FileStream* stream = nullptr;
    uint8_t byteSwap = 0;
    int16_t version = 0;
    uint8_t direct = 0;
    uint8_t* buffer = nullptr;  // nil in the direct mode
    size_t bufferSize = 0;      // 2048 at first, grown to the largest request
    size_t bufPos = 0;
    size_t bufCount = 0;
    int32_t logicalPos = 0;
    int32_t remaining = 0;
    int32_t streamSize = 0;
};

// The one record reader (read by the conversions and by tests).
extern RecordReader TheRecordReader;

constexpr size_t RecordBufferSize = 2048;

// 0, -115 (version not readable), -108 (no memory for the buffer), or the
// stream's status when the first fill fails.
int16_t BeginFileRecords(FileStream& stream, uint8_t byteSwap, int16_t version);
// True when the request was met. Converted requests leave the destination
// zero when they fail.
bool ReadFileRecord(RecordFieldCode code, void* destination, uint16_t n);
int32_t FileRecordPosition();
void SeekFileRecord(int32_t position);
void SkipFileRecord(int16_t n);
void EndFileRecords();

bool EnsureRecordBuffered(size_t n);
int16_t RefillRecordBuffer();

} // namespace vistrel
