#pragma once
// The geometry phase of RecomputeObject, one function per construction kind,
// grouped by family; and the parent accessors they share. Only recompute.cpp
// and the family files include this.
#include "geometry/coord_system.h"
#include "model/geo_object.h"

namespace vistrel::recompute {

// Parent n (from 1) of the object when it has the expected kind, else
// nullptr (a damaged file may link anything): the object is then undefined.
PointObject* PointParent(const GeoObject& object, int n);
StraightObject* StraightParent(const GeoObject& object, int n);   // straight object or axis
CircleObject* CircleParent(const GeoObject& object, int n);       // circle, arc or arc interior
ArcObject* ArcParent(const GeoObject& object, int n);             // arc or arc interior
InteriorObject* InteriorParent(const GeoObject& object, int n);
CoordSystemObject* CoordSystemParent(const GeoObject& object, int n);
GeoObject* TextParent(const GeoObject& object, int n);            // measurement or calculation
GeoObject* AnyParent(const GeoObject& object, int n);

// The value of measurement parent n; false when it has none.
bool MeasuredParentValue(const GeoObject& object, int n, double& value);

// Points (recompute_points.cpp).
void Midpoint(GeoObject& object);
void IntersectionOfLines(GeoObject& object);
void PointOnStraight(GeoObject& object);
void PointOnCircle(GeoObject& object);
void IntersectionOfLineAndCircle(GeoObject& object);
void IntersectionOfCircles(GeoObject& object);
void PointOnArc(GeoObject& object);
void PointOnPerimeter(GeoObject& object);

// Straight objects (recompute_straight.cpp).
void Join(GeoObject& object);
void Perpendicular(GeoObject& object);
void Parallel(GeoObject& object);
void AngleBisector(GeoObject& object);

// Circles, arcs and interiors (recompute_circles.cpp).
void CircleByPoint(GeoObject& object);
void CircleByRadius(GeoObject& object);
void PolygonInterior(GeoObject& object);
void CircleInterior(GeoObject& object);
void ArcThroughPoints(GeoObject& object);
void ArcOnCircle(GeoObject& object);
void ArcInterior(GeoObject& object);

// Images of transformations (recompute_transforms.cpp).
void TransformationImage(GeoObject& object);

// Texts, tables and pictures (recompute_measures.cpp).
void Measurement(GeoObject& object);
void Attached(GeoObject& object);
void PlacedBetween(GeoObject& object);

// Coordinate systems, axes and plotted objects (recompute_coordinates.cpp).
void CoordSysByUnitPoint(GeoObject& object);
void CoordSysByCircle(GeoObject& object);
void CoordSysByMeasure(GeoObject& object);
void CoordSysBySegment(GeoObject& object);
void AxisX(GeoObject& object);
void AxisY(GeoObject& object);
void UnitPoint(GeoObject& object);
void PlotX(GeoObject& object);
void PlotY(GeoObject& object);
void PlotPoint(GeoObject& object);
void PlotPolarPoint(GeoObject& object);
void PlotRadius(GeoObject& object);
void PlotDirection(GeoObject& object);
void PlotFixedPoint(GeoObject& object);

// Loci (recompute_loci.cpp).
void Locus(GeoObject& object);
void PointOnLocus(GeoObject& object);

// Tables have their own definedness rule (recompute.cpp).
void RecomputeTable(GeoObject& object);

} // namespace vistrel::recompute
