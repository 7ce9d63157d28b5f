#pragma once
// Texts and text styles written by the program's big-endian edition. Its texts
// use that platform's character set and single carriage returns; its text
// styles name fonts by that platform's font numbers and give sizes in its
// units. These routines turn them into the program's own form while such
// files are read.
#include <cstdint>

namespace vistrel {

struct GeoObject;
struct ObjectRecordHeader;

// Converts a text in place: the punctuation the two platforms write apart,
// the other platform's accented letters and symbols as the program's own
// characters (or, where it has none, the nearest plain letter), CR into CR LF,
// and the pi byte into the calculator's pi text. text: zero-terminated, in a
// buffer of bufferSize bytes; the result never grows beyond bufferSize - 1
// characters (an expansion that does not fit is left out: a CR stays alone,
// a pi becomes the pi text's first character, a letter its plain one).
void ConvertMacText(char* text, int32_t bufferSize);

// The bytes ConvertMacText adds to a text of these bytes when there is room.
int32_t MacTextGrowth(const char* text, int32_t length);

// Converts obj's text style, whose font field holds a font number of the
// other platform and whose size is in its units; a caption or measurement
// whose size has to grow to the smallest size gets a box wide enough for it.
void ConvertMacFont(GeoObject* obj);

// A caption's text of n characters read from a file of the other platform, in
// a block of n + 1 bytes: the block is enlarged for what the conversion adds,
// the text converted, and the box of a condensed caption widened. False when
// no memory is left for the larger block (the old block is kept).
bool ConvertMacCaptionText(char*& text, int32_t n, ObjectRecordHeader& header);

} // namespace vistrel
