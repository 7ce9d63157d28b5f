#include "model/drawing_file_hooks.h"

namespace vistrel {

DrawingFileHooks& GetDrawingFileHooks()
{
    static DrawingFileHooks hooks;
    return hooks;
}

} // namespace vistrel
