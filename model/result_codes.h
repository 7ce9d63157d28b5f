#pragma once
// Result codes of the file readers and writers. Lower layers return these
// small codes; the shell turns them into messages (ShowFileError).
#include <cstdint>

namespace vistrel {

enum ResultCode : int16_t {
    rcOk = 0,
    rcTooManyObjects = 22,      // objectCount above MaxFileObjects (message 22, string 1171)
    rcStreamError = -1,         // a stream status passed on (-1 .. -4)
    rcStreamReadPastEnd = -3,
    rcOutOfMemory = -108,       // string 1165
    rcOleLoadFailed = -109,     // string 1164
    rcDamaged = -110,           // string 1163; every failure without a code of its own
    rcDroppedMacObjects = -111, // read; placeholders of kind 9 dropped
    rcDroppedKind6 = -112,      // read; placeholders of kind 6 dropped
    rcDroppedUnknown = -113,    // read; placeholders of other unknown kinds dropped
    rcFormatError = -114,
    rcUnsupportedVersion = -115 // string 1603: version unreadable or a record that must be understood
};

// The largest drawing a file may hold.
constexpr int32_t MaxFileObjects = 16350;

} // namespace vistrel
