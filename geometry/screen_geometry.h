#pragma once
// The integer screen data every object keeps beside its drawing coordinates:
// screen positions, screen radius and hit rings, the drawn part of lines and
// rays, bounding rectangles, and values derived from the geometry (the
// parameter of a point on a path, the hit limit of a straight object).
// Screen coordinates are drawing coordinates rounded to 16 bits; the scroll
// position is applied later by the device context.
#include <cstdint>

#include "model/geo_object.h"
#include "model/numeric_helpers.h"

namespace vistrel {

// Beyond +-30000 a coordinate is limited and the point becomes undefined.
void UpdatePointScreenPosition(PointObject& point);
// Straight objects and axes.
void UpdateStraightScreenGeometry(StraightObject& straight);
// Also for arcs and arc interiors; runs whatever the defined flag says.
void UpdateCircleScreenGeometry(CircleObject& circle);
void UpdateArcLabelDirection(ArcObject& arc);
// Refreshes the derived values after an object was created, moved, read,
// undone or redone.
void UpdateObjectScreenGeometry(GeoObject& object);
// Screen rectangle of the object's label.
void GetLabelRect(const GeoObject& object, RECT& rect);
// The world vertices of an interior, behind its screen vertices.
RealPoint* GetPolygonWorldVertices(InteriorObject& interior);
const RealPoint* GetPolygonWorldVertices(const InteriorObject& interior);

} // namespace vistrel
