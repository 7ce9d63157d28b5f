#include "shell/pane_hooks.h"

#include <algorithm>

#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/link_cells.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(PaneHooks, GetPaneHooks)

namespace {

bool IsLineOrRay(const GeoObject* o)
{
    return o && (o->kind == okStraight || o->kind == okAxis) && AsStraight(o)->straightKind != strSegment;
}

// Lines and rays are drawn up to the clip rectangle: after it moved, their
// drawn parts are computed again, and so are the loci of lines or rays and
// the loci along them, whose samples hold where those lines were cut.
void ReclipLines(Dravel& d)
{
    Dravel* previous = SelectCurrentDravel(&d);
    for (GeoObject* o = d.objects; o; o = o->next) {
        if (!o->defined)
            continue;
        if (o->kind == okStraight || o->kind == okAxis) {
            // A line at both ends, a ray at its free end.
            UpdateStraightScreenGeometry(*AsStraight(o));
            UpdateObjectScreenGeometry(*o);
        } else if ((o->kind == okCurveLocus || o->kind == okPointLocus) &&
                   (IsLineOrRay(GetNthParent(o, 1)) || IsLineOrRay(GetNthParent(o, 2)))) {
            RecomputeObject(*o);
            UpdateObjectScreenGeometry(*o);
        }
    }
    if (previous != &d)
        SelectCurrentDravel(previous);
}

} // namespace

bool ExtendClipRect(Dravel& d)
{
    const RECT v = d.visibleRect;
    RECT& c = d.lineClipRect;
    if (v.left >= c.left && v.right <= c.right && v.top >= c.top && v.bottom <= c.bottom)
        return false;
    const int w = v.right - v.left;
    const int h = v.bottom - v.top;
    const int mw = std::min(2000, 10 * w);
    const int mh = std::min(2000, 10 * h);
    auto s16 = [](int x) { return static_cast<int16_t>(std::clamp(x, -32767, 32767)); };
    c.left = s16(std::max(std::min<int>(c.left, v.left - w), v.left - mw));
    c.right = s16(std::min(std::max<int>(c.right, v.right + w), v.right + mw));
    c.top = s16(std::max(std::min<int>(c.top, v.top - h), v.top - mh));
    c.bottom = s16(std::min(std::max<int>(c.bottom, v.bottom + h), v.bottom + mh));
    ReclipLines(d);
    return true;
}

PaneScrollBar ComputePaneScrollBar(int visMin, int visMax, int extMin, int extMax, int scrollUnit)
{
    auto clamp = [](int x) { return std::clamp(x, -10000, 10000); };
    visMin = clamp(visMin);
    visMax = clamp(visMax);
    extMin = clamp(extMin);
    extMax = clamp(extMax);
    const int lo = std::min(visMin, extMin);
    const int hi = std::max(visMax, extMax + scrollUnit + 1) - (visMax - visMin);
    PaneScrollBar b;
    b.min = (lo + 10000) >> 3;
    b.max = (std::max(hi, lo) + 10000) >> 3;
    b.pos = (visMin + 10000) >> 3;
    return b;
}

} // namespace vistrel
