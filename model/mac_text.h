#pragma once
// Texts written by the program's big-endian edition use that platform's
// character set and single carriage returns. ConvertMacText turns such a text
// into the program's own form in place: the few punctuation bytes that differ,
// CR into CR LF, and the pi byte into the calculator's pi text.
#include <cstdint>

namespace vistrel {

// text: zero-terminated, in a buffer of bufferSize bytes; the result never
// grows beyond bufferSize - 1 characters (an expansion that does not fit is
// left out: a CR stays alone, a pi becomes the pi text's first character).
void ConvertMacText(char* text, int32_t bufferSize);

// The bytes ConvertMacText adds to a text of these bytes when there is room.
int32_t MacTextGrowth(const char* text, int32_t length);

} // namespace vistrel
