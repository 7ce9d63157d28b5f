#include "model/object_label.h"

namespace vistrel {

ObjectLabel PendingLabel;

void ClearObjectLabel(ObjectLabel& label) { label = ObjectLabel{}; }

} // namespace vistrel
