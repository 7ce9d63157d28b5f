#pragma once
// Drawings as pictures: a metafile of the objects (and of the traces while
// they are shown) for the clipboard, the Copy of traces, and a whole drawing
// exported as a placeable metafile file (the ".wmf" type of Save As). The
// objects are drawn into the metafile by scaled drawing at scale 1.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "platform/clipboard.h"
#include "platform/screen_types.h"
#include "platform/service.h"

namespace vistrel {

// The rectangle of a picture: the defined, shown objects (includeObjects)
// and the traces while they are shown (clipTraces: only their visible part),
// clamped to +-10000. Also stored as Dravel.contentExtent.
RECT GetVisibleBounds(bool includeObjects, bool clipTraces);
// The rectangle of the objects of a cut or copy.
RECT GetTransferBounds(GeoObject* chain);
// A metafile of CurrentDravel's rectangle: all objects, or the selected ones
// unless traces are shown; nullopt when none can be made.
std::optional<ClipPicture> RecordPicture(const RECT& rect, bool allObjects, uint8_t printMode);
// The picture put on the clipboard; emptyFirst is cleared once it went.
bool RenderMetafilePicture(const RECT& rect, bool allObjects, bool& emptyFirst);
// Copy while traces are shown: the choice of dialog 157, then the picture.
void CopyTraces();
// The drawing as a placeable metafile file; false when nothing was written.
bool WritePlaceableMetafile(Dravel& dravel, const std::string& path);

// What picture export needs of other parts of the program.
struct PictureServices {
    // The bounds of the trace buffer while traces are shown.
    Service<std::optional<RECT>()> traceBufferBounds{"traceBufferBounds"};
    // Dialog 157: 102 traces and all objects, 103 traces only, 0 cancelled.
    Service<int()> runCopyTracesDialog{"runCopyTracesDialog"};
};
PictureServices& GetPictureServices();

} // namespace vistrel
