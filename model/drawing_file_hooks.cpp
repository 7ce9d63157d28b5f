/*
 * Supplies the accessor through which the drawing reader reaches its hooks.
 */
#include "model/drawing_file_hooks.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(DrawingFileHooks, GetDrawingFileHooks)

} // namespace vistrel
