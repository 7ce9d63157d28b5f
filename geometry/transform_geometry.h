#pragma once
// The four transformations (translation, rotation, dilation, reflection) as
// they are shared by image objects and by the drag engine: the parameter of an
// image worked out from its parents or its stored values, the point maps that
// apply the current parameter to one point, the maps that move a whole object
// in place, and the perpendicular and parallel through a point.
//
// The parameter being applied lives in the globals below. Whoever computes an
// image overwrites them; the drag engine saves TransformCentre around the
// redraw of moving objects.
#include <cstdint>

#include "model/geo_object.h"
#include "model/numeric_helpers.h"

namespace vistrel {

// Rotation angle in radians, counter-clockwise on the screen.
extern float TransformAngle;
// Translation, dy taken upward: a point moves by (dx, -dy) in drawing coordinates.
struct TranslationVector {
    float dx = 0;
    float dy = 0;
};
extern TranslationVector TransformVector;
extern float DragDilationRatio;
// Centre of rotation and dilation.
extern RealPoint TransformCentre;

// pi/2 and -pi/2 held as 32-bit reals, so that an angle stored as a 32-bit
// real compares equal to them and the quarter turn is mapped exactly.
extern float RightAngle;
extern float MinusRightAngle;
// Sets the two constants (start-up); they are also valid before it runs.
void InitTransformConstants();

// Parameters of an image (parent 1 the source, parent 2 the centre or mirror,
// further parents by construction kind). Each returns true when the parameter
// could be computed.
bool GetRotationAngle(const GeoObject& image, float& angle);
// dy taken upward. On false the outputs may hold partial values.
bool GetTranslationVector(const GeoObject& image, float& dx, float& dy);
bool GetDilationRatio(const GeoObject& image, float& ratio);

// |a| / |b| of two straight objects' defining segments; 0 and ok false when |b| is 0.
float GetLengthRatio(const StraightObject& a, const StraightObject& b, bool& ok);
// |P1P3| / |P1P2|, negative when P3 lies on the far side of P1; 0 and ok
// false when P1 and P2 coincide; 0 when P3 coincides with P1.
float GetSignedPointRatio(RealPoint p1, RealPoint p2, RealPoint p3, bool& ok);

// Point maps; source and destination may be the same point.
void TranslatePoint(RealPoint source, RealPoint& destination);
void RotatePoint(RealPoint source, RealPoint& destination);
void DilatePoint(RealPoint source, RealPoint& destination);
// Mirror image of p in the line through a and b. A mirror whose two points
// coincide has no line: p is returned unchanged (callers treat the image as
// undefined, see MirrorIsDegenerate).
void ReflectPoint(RealPoint p, RealPoint a, RealPoint b, RealPoint& destination);
bool MirrorIsDegenerate(const StraightObject& mirror);
void OffsetRealPoint(RealPoint vector, RealPoint& point);
// An integer screen point dilated like DilatePoint, rounded with clamping.
void DilateIntPoint(POINT& point);

// Clears defined when a dilated coordinate has magnitude 150000 or more.
bool CheckImagePoint(RealPoint p, bool& defined);

// Object maps: the object is changed in place and its screen geometry refreshed.
void TranslateObjectInPlace(GeoObject& object);
void RotateObjectInPlace(GeoObject& object);   // arcs and arc interiors; others unchanged
void DilateObjectInPlace(GeoObject& object, bool& defined);
// Writes the mirror image of source (in the line of mirror) into image.
void ReflectObject(const GeoObject& source, const StraightObject& mirror, GeoObject& image);
// Copies the geometry of an arc or arc interior (not its label fields).
void CopyArcGeometry(ArcObject& image, const ArcObject& source);

// Change the two defining points in place into the perpendicular (parallel)
// through q, of the same length and centred on q.
void MakePerpendicularThrough(RealPoint q, RealPoint& p1, RealPoint& p2);
void MakeParallelThrough(RealPoint q, RealPoint& p1, RealPoint& p2);

// The geometry phase of an image of a transformation (construction kinds 3,
// 5, 13, 14, 24 to 26, 29 and 37 to 48) once its parents are known to be
// defined: sets the parameter globals, then the image of parent 1 by the
// image's ObjectKind. Clears image.defined when the parameter cannot be
// computed or a coordinate leaves its range.
void RecomputeTransformationImage(GeoObject& image);

} // namespace vistrel
