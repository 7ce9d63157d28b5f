/*
 * Serves typed reads either straight from the stream or through a buffer in which bufPos matches
 * logicalPos, bufCount ends the loaded bytes and remaining counts the file bytes not yet loaded.
 * BeginFileRecords picks the mode and must come first; EndFileRecords frees the buffer and comes
 * last. In between, a buffered request makes its bytes available, copies or converts them, and
 * then advances through SeekFileRecord, which also reloads the buffer when the new position lies
 * outside it.
 */
#include "model/record_reader.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "model/drawing_file_format.h"
#include "model/file_stream.h"
#include "model/memory.h"
#include "model/old_file_layouts.h"
#include "model/result_codes.h"

namespace vistrel {

RecordReader TheRecordReader;

namespace {

RecordReader& R = TheRecordReader;

// nullptr when the allocation fails. The block is released with FreeMemory.
uint8_t* NewBuffer(size_t size)
{
    void* p = nullptr;
    if (!AllocMemorySized(p, size))
        return nullptr;
    return static_cast<uint8_t*>(p);
}

void ReverseUnits(uint8_t* p, size_t n, size_t unit)
{
    // Only whole units are reversed; a shorter rest stays as it is. With unit 2 the bytes 12 34 56
    // 78 become 34 12 78 56, with unit 4 they become 78 56 34 12.
    for (size_t i = 0; i + unit <= n; i += unit)
        std::reverse(p + i, p + i + unit);
}

bool IsConvertedVersion(uint8_t byteSwap, int16_t version)
{
    int low = version & 0xFF;
    if (byteSwap)
        return low == 3 || low == 8 || low == 9 || low == 12;
    // BeginFileRecords has already sent little-endian 10 to 12 to the direct mode, so of this
    // range only 8 and 9 get here.
    return version >= 8 && version <= 12;
}

// Codes 7 to 11: a record of an older layout rebuilt in the current one. The
// source bytes are made available first, so a conversion never reads past
// what the file holds; the destination stays zero when the request fails.
bool ReadConvertedRecord(RecordFieldCode code, uint8_t* dest, uint16_t n)
{
    const auto version = static_cast<int16_t>(R.version & 0xFF);
    const OldFileLayout layout = OldFileLayoutOf(R.byteSwap, version);
    if (layout == olCurrent || layout == olUnreadable)
        return false;
    // The length in the old layout, while n is the size of the rebuilt record. The position moves
    // on by source, not by n.
    size_t source = 0;
    bool advance = true;
    switch (code) {
    case rfFileHeader:
        if (n != kFileHeaderRestLength)
            return false;
        source = OldHeaderRestLength(layout, R.logicalPos);
        // The caller moves to the first record, which follows an old rest
        // at a fixed offset.
        advance = layout == olMac12;
        break;
    case rfObjectHeader:
        if (n != kObjectRecordHeaderLength)
            return false;
        source = OldObjectHeaderLength(layout);
        break;
    case rfMeasureRecord:
        if (n < OldMeasureHeadDestination(layout))
            return false;
        source = OldMeasureHeadLength(layout);
        break;
    case rfString:
        if (n == 0)
            return false;
        source = OldStringLength(layout, n);
        break;
    case rfOldPadding:
        source = kOldNameFieldLength;
        break;
    default:
        return false;   // codes above 12 read nothing
    }
    if (source == 0 || !EnsureRecordBuffered(source))
        return false;
    // Taken only after EnsureRecordBuffered, which may shift the unread bytes or replace the
    // buffer.
    const std::span<const uint8_t> src(R.buffer + R.bufPos, source);
    switch (code) {
    case rfFileHeader:
        ConvertOldHeaderRest(layout, src, std::span<uint8_t, kFileHeaderRestLength>(dest, kFileHeaderRestLength));
        break;
    case rfObjectHeader:
        ConvertOldObjectHeader(layout, version, src,
                               std::span<uint8_t, kObjectRecordHeaderLength>(dest, kObjectRecordHeaderLength));
        break;
    case rfMeasureRecord:
        ConvertOldMeasureHead(layout, src, std::span<uint8_t>(dest, n));
        break;
    case rfString:
        ConvertOldString(layout, src, reinterpret_cast<char*>(dest), n);
        break;
    default:
        break;   // the old name field: the destination is the empty text
    }
    // Comes after the conversion, because the seek can refill the buffer that src points into.
    if (advance)
        SeekFileRecord(R.logicalPos + static_cast<int32_t>(source));
    return true;
}

} // namespace

// Records start at the stream's present position. The state is overwritten without freeing a
// buffer, so a file read before must have been closed with EndFileRecords.
int16_t BeginFileRecords(FileStream& stream, uint8_t byteSwap, int16_t version)
{
    R = RecordReader{};
    R.stream = &stream;
    R.byteSwap = byteSwap;
    R.version = version;
    int low = version & 0xFF;
    if (!byteSwap && low >= 10 && low <= 12) {
        R.direct = 1;
        return rcOk;
    }
    if (!IsConvertedVersion(byteSwap, version))
        return rcUnsupportedVersion;
    R.buffer = NewBuffer(RecordBufferSize);
    if (!R.buffer)
        return rcOutOfMemory;
    R.bufferSize = RecordBufferSize;
    R.direct = 0;
    R.logicalPos = stream.GetPos();
    R.streamSize = stream.GetSize();
    R.remaining = std::max<int32_t>(R.streamSize - R.logicalPos, 0);
    R.bufPos = 0;
    R.bufCount = 0;
    return RefillRecordBuffer();
}

int16_t RefillRecordBuffer()
{
    // An exhausted file is no error here; callers see the shortage in the byte count.
    if (!R.buffer || R.remaining == 0)
        return 0;
    size_t unread = R.bufCount - R.bufPos;
    // The ranges can overlap, hence memmove. With 2048 bytes loaded and bufPos 2000, the last 48
    // move to the front and up to 2000 new ones follow.
    std::memmove(R.buffer, R.buffer + R.bufPos, unread);
    R.bufPos = 0;
    R.bufCount = unread;
    size_t c = std::min<size_t>(R.bufferSize - R.bufCount, static_cast<size_t>(R.remaining));
    R.stream->Read(R.buffer + R.bufCount, c);
    if (R.stream->status != stOk && c < static_cast<size_t>(R.remaining))
        return R.stream->status;
    R.bufCount += c;
    R.remaining -= static_cast<int32_t>(c);
    return 0;
}

bool EnsureRecordBuffered(size_t n)
{
    // A buffer smaller than the request could not hold it in one piece, so it grows to exactly n
    // and takes the unread bytes along.
    if (n > R.bufferSize) {
        uint8_t* grown = NewBuffer(n);
        if (!grown)
            return false;
        size_t unread = R.bufCount - R.bufPos;
        std::memcpy(grown, R.buffer + R.bufPos, unread);
        FreeMemory(R.buffer);
        R.buffer = grown;
        R.bufPos = 0;
        R.bufCount = unread;
        R.bufferSize = n;
    }
    // One refill is enough: it packs the unread bytes at the front and bufferSize is at least n by
    // now, so a count still short means the file has no more.
    if (R.bufCount - R.bufPos < n) {
        if (RefillRecordBuffer() != 0 || R.bufCount - R.bufPos < n)
            return false;
    }
    return true;
}

bool ReadFileRecord(RecordFieldCode code, void* destination, uint16_t n)
{
    auto* dest = static_cast<uint8_t*>(destination);
    // In the direct mode code is ignored and the destination is not cleared first.
    if (R.direct) {
        R.stream->Read(dest, n);
        return R.stream->status == stOk;
    }
    std::memset(dest, 0, n);
    if (!R.buffer)
        return false;
    switch (code) {
    case rfBytes:
    case rfInt16:
    case rfInt32:
    case rfInt32s:
    case rfDouble:
    case rfReal:
    case rfRealPoint:
    case rfCalcKeys: {
        if (!EnsureRecordBuffered(n))
            return false;
        std::memcpy(dest, R.buffer + R.bufPos, n);
        if (R.byteSwap) {
            // Each number is reversed on its own: an rfInt32 request of 8 bytes is two units of 4.
            size_t unit = code == rfBytes ? 1 : code == rfInt16 || code == rfCalcKeys ? 2 : code == rfDouble ? 8 : 4;
            ReverseUnits(dest, n, unit);
        }
        if (code == rfCalcKeys && R.version < 10) {
            // Older files numbered the function keys 89 lower down.
            for (size_t i = 0; i + 2 <= n; i += 2) {
                // The bytes are little-endian by now, whichever order the file had. -11 becomes
                // -100 and -199 becomes -288; words outside the range stay.
                int16_t w = static_cast<int16_t>(dest[i] | dest[i + 1] << 8);
                if (w >= -199 && w <= -11) {
                    w = static_cast<int16_t>(w - 89);
                    dest[i] = static_cast<uint8_t>(w & 0xFF);
                    dest[i + 1] = static_cast<uint8_t>((w >> 8) & 0xFF);
                }
            }
        }
        SeekFileRecord(R.logicalPos + n);
        return true;
    }
    default:
        return ReadConvertedRecord(code, dest, n);
    }
}

int32_t FileRecordPosition()
{
    if (R.direct)
        return R.stream->GetPos();
    return R.logicalPos;
}

void SeekFileRecord(int32_t position)
{
    if (R.direct) {
        R.stream->Seek(position);
        return;
    }
    if (!R.buffer)
        return;
    // at is the index the position would have in the buffer: bufPos 100 and a move of 4 give 104,
    // which needs no reading while it is below bufCount. Moving back to index 0 or before it,
    // reaching bufCount, or not moving at all reloads from the stream.
    int64_t d = static_cast<int64_t>(position) - R.logicalPos;
    int64_t at = static_cast<int64_t>(R.bufPos) + d;
    if ((d < 0 && at > 0) || (d > 0 && at < static_cast<int64_t>(R.bufCount))) {
        R.bufPos = static_cast<size_t>(at);
    } else {
        R.bufPos = R.bufCount = 0;
        // A position outside the file leaves nothing to read; requests then fail.
        int32_t clamped = std::clamp(position, 0, R.streamSize);
        R.stream->Seek(clamped);
        R.remaining = position < 0 ? 0 : R.streamSize - clamped;
        // The result is not needed: after a failed fill the next EnsureRecordBuffered finds too
        // few bytes and reports it.
        RefillRecordBuffer();
    }
    // Kept unclamped so that relative skips stay exact. In a file of 5000 bytes a seek to 6000
    // loads nothing, and a skip of -2000 from there arrives at 4000.
    R.logicalPos = position;
}

void SkipFileRecord(int16_t n)
{
    SeekFileRecord(FileRecordPosition() + n);
}

void EndFileRecords()
{
    if (R.buffer) {
        FreeMemory(R.buffer);
        R.buffer = nullptr;
        R.direct = 0;
        // Leaves the stream just after the last byte loaded, which can lie well past logicalPos.
        R.stream->Seek(R.streamSize - R.remaining);
    }
    R.stream = nullptr;
}

} // namespace vistrel
