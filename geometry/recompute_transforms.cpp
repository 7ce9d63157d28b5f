// Images under translations, rotations, dilations and reflections. The
// parameter (from the parents or the stored values) and the image by the
// object's kind are worked out with the transformation geometry, which also
// leaves the parameter in the shared transformation globals.
#include "geometry/recompute_kinds.h"
#include "geometry/transform_geometry.h"

namespace vistrel::recompute {

void TransformationImage(GeoObject& object)
{
    // The image has its source's kind (and an interior its vertex count); a
    // damaged file that links something else gets no image.
    const GeoObject* source = AnyParent(object, 1);
    bool matches = source != nullptr && source->kind == object.kind;
    if (matches && object.kind == okInterior)
        matches = AsInterior(source)->vertexCount == AsInterior(&object)->vertexCount;
    if (!matches) {
        object.defined = 0;
        return;
    }
    RecomputeTransformationImage(object);
}

} // namespace vistrel::recompute
