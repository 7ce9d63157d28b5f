#pragma once
// The drawing file layouts the reader accepts besides the current one: files
// of versions 8 and 9 written on Windows (little-endian), and files of versions
// 3, 8, 9 and 12 written by the program's big-endian edition (its own byte
// order, character set and font numbers). Nothing is written in them.
//
// The record reader rebuilds the current header rest, object header and
// measurement head from these layouts with the converters below; each reads
// only inside the source bytes whose number the matching ...Length routine
// gives, so a caller that has made that many bytes available is safe.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vistrel {

enum OldFileLayout : uint8_t {
    olCurrent = 0,     // versions 10 to 12 on Windows: no conversion
    olWindowsOld = 1,  // versions 8 and 9 on Windows
    olMacOld = 2,      // versions 3, 8 and 9 of the big-endian edition
    olMac12 = 3,       // version 12 of the big-endian edition
    olUnreadable = 4,  // any other version
};

OldFileLayout OldFileLayoutOf(uint8_t byteSwap, int16_t version);

// Where the object records begin after an old header rest (file offsets).
constexpr int32_t kWindowsOldRecordsStart = 170;
constexpr int32_t kMacOldRecordsStart = 166;
constexpr size_t kMac12HeaderRestLength = 354;   // the records follow it directly

constexpr size_t kOldObjectHeaderLength = 52;
constexpr size_t kMac12ObjectHeaderLength = 136;
constexpr size_t kOldMeasureHeadLength = 16;
constexpr size_t kMac12MeasureHeadLength = 8;
constexpr size_t kOldStringFieldLength = 66;
constexpr size_t kOldNameFieldLength = 34;

// The current measurement head (7 bytes) and, for the old head, the old
// float64 value after it.
constexpr size_t kMeasureHeadLength = 7;
constexpr size_t kOldMeasureHeadWithValue = 15;

// Bytes an old header rest takes from restStart (the file position after the
// version numbers): up to the first object record, or the 354 of version 12.
// 0 when the layout has no such header.
size_t OldHeaderRestLength(OldFileLayout layout, int32_t restStart);
// The current 314-byte header rest (headerLength, scrollOrigin, windowSize,
// the stored drawing fields) from an old one.
void ConvertOldHeaderRest(OldFileLayout layout, std::span<const uint8_t> src, std::span<uint8_t, 314> dest);

size_t OldObjectHeaderLength(OldFileLayout layout);
// The current 116-byte object header, with no record or header length (the
// old records have none: every payload is read exactly).
void ConvertOldObjectHeader(OldFileLayout layout, int16_t version, std::span<const uint8_t> src,
                            std::span<uint8_t, 116> dest);

size_t OldMeasureHeadLength(OldFileLayout layout);
// The room a destination needs: 15 bytes for the old head, 7 for version 12.
size_t OldMeasureHeadDestination(OldFileLayout layout);
void ConvertOldMeasureHead(OldFileLayout layout, std::span<const uint8_t> src, std::span<uint8_t> dest);

// One string field of the older layouts for a destination of n bytes: 66
// bytes in the versions below 10, n rounded up to even in version 12.
size_t OldStringLength(OldFileLayout layout, uint16_t n);
void ConvertOldString(OldFileLayout layout, std::span<const uint8_t> src, char* dest, uint16_t n);

// A string of the big-endian edition (a length byte, then the characters) into
// a zero-terminated text of at most min(capacity, destSize - 1) characters,
// converted to the program's characters within destSize.
void ReadMacString(std::span<const uint8_t> field, size_t capacity, char* dest, size_t destSize);

} // namespace vistrel
