// Loci and points on loci. Both go through the locus sampler, which
// recomputes the chain between the driver and the traced object.
#include "geometry/recompute_hooks.h"
#include "geometry/recompute_kinds.h"
#include "geometry/screen_geometry.h"

namespace vistrel::recompute {

void Locus(GeoObject& object) { recomputehooks::RecomputeLocus(object); }

void PointOnLocus(GeoObject& object)
{
    GeoObject* locus = AnyParent(object, 1);
    if (!locus || (locus->kind != okPointLocus && locus->kind != okCurveLocus)) {
        object.defined = 0;
        return;
    }
    PointObject& p = *AsPoint(&object);
    object.defined = recomputehooks::GetPointOnLocus(*locus, object.param1.real, p.position) ? 1 : 0;
    if (object.defined)
        UpdatePointScreenPosition(*AsPoint(&object));
}

} // namespace vistrel::recompute
