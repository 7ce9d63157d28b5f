#pragma once
// The tagged records after a drawing's objects: the selection (2000), the
// face names of the fonts the objects use (2001) and the custom
// transformations (2005). Readers skip what they do not know, except records
// below tag 1000, which must be understood.
#include <cstdint>
#include <vector>

#include "model/dravel.h"
#include "model/drawing_file_hooks.h"

namespace vistrel {

class FileStream;

// A font a file named that the system does not have; kept so that saving the
// drawing again writes the same name for the same index.
struct StoredFontName : FontNameEntry {
    int16_t fontIndex = 0;     // FontCount and up, in list order
    char faceName[32] = {};
};

// Writes 2000, 2001 and 2005 as they apply; the stream's status after the
// last write, 0 when nothing was written. fontIndexes, when given, are the
// font indexes of the drawing's objects, each once, in object list order (the
// writer gathers them as it numbers the objects); else they are found here.
int16_t WriteExtensionRecords(FileStream& stream, const std::vector<int16_t>* fontIndexes = nullptr);

// Reads records through the record reader until the end of the file; 0,
// -108, -115, or a stream status.
int16_t ReadExtensionRecords(FileStream& stream, const PointerArrayView& numberMap, uint8_t foreign);

// The name stored for a font index: the installed font's, a name a file gave,
// or empty.
void FontNameForIndex(int16_t index, char (&name)[32]);

// Frees the drawing's stored font names.
void FreeStoredFontNames(Dravel& dravel);

} // namespace vistrel
