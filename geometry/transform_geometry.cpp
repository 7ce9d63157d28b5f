/*
 * Computes the images of objects under translation, rotation, dilation and reflection.
 * RecomputeTransformationImage reads the parameters from the image's construction and parents,
 * stores them in the global transform variables (a mirror is passed directly instead), and then
 * maps the source's geometry into the image. The point maps read those globals, so they must be
 * set before an object map runs, and one recomputation overwrites the values of the one before.
 * Arcs and dilations are first copied from the source and then changed in place; the other cases
 * are mapped point by point from source to image.
 */
#include "geometry/transform_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/circle_geometry.h"
#include "geometry/screen_geometry.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "geometry/screen_geometry_hooks.h"

namespace vistrel {

// These variables are the hidden arguments of TranslatePoint, RotatePoint, DilatePoint and
// DilateIntPoint. Their starting angle of 0 and ratio of 1 leave a point where it is.
float TransformAngle = 0;
TranslationVector TransformVector;
float DragDilationRatio = 1;
RealPoint TransformCentre;
// RotatePoint compares the angle with this float for equality, so an angle meant as a quarter turn
// has to carry exactly this rounded value to take the exact branch.
float RightAngle = static_cast<float>(std::numbers::pi / 2);
float MinusRightAngle = -static_cast<float>(std::numbers::pi / 2);

namespace {

using Ext = long double;

// An image coordinate at or beyond this magnitude leaves the drawable range.
constexpr float kImageLimit = 150000.0f;

// Parents are counted from 1: the source is 1, and the centre, mirror or first translation parent
// is 2. Rotation and dilation parameters begin at 3.
const GeoObject* ParentAt(const GeoObject& object, int n) { return GetNthParent(&object, n); }

// Position of a parent that must be a point. A missing parent or one of
// another kind (a damaged file) gives false, and the image is undefined.
bool PointPosition(const GeoObject* object, RealPoint& position)
{
    if (object == nullptr || object->kind != okPoint) return false;
    position = AsPoint(object)->position;
    return true;
}

bool IsStraightKind(const GeoObject& o) { return o.kind == okStraight || o.kind == okAxis; }
bool IsArcKind(const GeoObject& o) { return o.kind == okArc || o.kind == okArcInterior; }

// An image has its source's kind; the payloads read through the image's kind
// must be there in the source as well.
bool SameGeometry(const GeoObject& a, const GeoObject& b)
{
    // A straight object and an axis may stand for each other here, as may an arc and an arc
    // interior, since each pair is read through the same payload type.
    if (IsStraightKind(a)) return IsStraightKind(b);
    if (IsArcKind(a)) return IsArcKind(b);
    return a.kind == b.kind;
}

// A measurement or calculation parent's value, false while it has none (or
// when the parent is no measurement at all).
bool MeasuredValue(const GeoObject* object, double& value)
{
    return object != nullptr && geohooks::MeasuredValue(*object, value);
}

// Takes three consecutive parents as arm point, vertex and arm point, starting at number first. A
// parent that is missing or no point makes the angle unavailable.
bool MarkedAngle(const GeoObject& image, int first, double& angle)
{
    RealPoint a, v, c;
    if (!PointPosition(ParentAt(image, first), a) || !PointPosition(ParentAt(image, first + 1), v) ||
        !PointPosition(ParentAt(image, first + 2), c))
        return false;
    return AngleBetweenVectors(a, v, c, angle);
}

// The angle is in radians and the resulting dy points upward: a quarter turn with r = 10 gives
// about (0, 10), which TranslatePoint subtracts from the downward y.
void PolarVector(double theta, double r, float& dx, float& dy)
{
    dx = static_cast<float>(static_cast<Ext>(r) * std::cos(static_cast<Ext>(theta)));
    dy = static_cast<float>(static_cast<Ext>(r) * std::sin(static_cast<Ext>(theta)));
}

enum class TransformFamily { none, translation, rotation, dilation, reflection };

TransformFamily FamilyOf(uint8_t construction)
{
    switch (construction) {
    case ckReflect: return TransformFamily::reflection;
    case ckRotateFixed:
    case ckRotateByMarkedAngle:
    case ckRotateByMeasure: return TransformFamily::rotation;
    case ckDilateFixed:
    case ckDilateByPointRatio:
    case ckDilateBySegmentRatio:
    case ckDilateByMeasure: return TransformFamily::dilation;
    case ckTranslateFixed:
    case ckTranslateByVector: return TransformFamily::translation;
    default:
        // This range test relies on the numbering of the construction codes: a code placed between
        // these two counts as a translation, and one outside them must be listed above or it has
        // no family.
        if (construction >= ckTranslateMeasuredAngle && construction <= ckTranslateMeasuredDxDy)
            return TransformFamily::translation;
        return TransformFamily::none;
    }
}

// The smaller count keeps both vertex arrays within bounds when source and image differ: counts of
// 5 and 4 give 4, and a negative count gives 0.
int SharedVertexCount(const InteriorObject& a, const InteriorObject& b)
{
    return std::max(0, std::min<int>(a.vertexCount, b.vertexCount));
}

// Image of every world point of source under map, written into image (not
// for arcs: they keep their angles and are moved in place).
template <typename Map>
void MapByKind(const GeoObject& sourceObject, GeoObject& imageObject, Map map)
{
    // The image's kind selects the branch, so the source must already have passed SameGeometry.
    // World coordinates are written first and the screen values are then derived from them.
    if (imageObject.kind == okPoint) {
        auto& image = *AsPoint(&imageObject);
        map(AsPoint(&sourceObject)->position, image.position);
        UpdatePointScreenPosition(image);
    } else if (IsStraightKind(imageObject)) {
        auto& image = *AsStraight(&imageObject);
        const auto& source = *AsStraight(&sourceObject);
        map(source.position, image.position);
        map(source.position2, image.position2);
        UpdateStraightScreenGeometry(image);
    } else if (imageObject.kind == okCircle) {
        auto& image = *AsCircle(&imageObject);
        const auto& source = *AsCircle(&sourceObject);
        map(source.position, image.position);
        // The radius can be taken over unchanged because the maps passed in here are translations,
        // rotations and reflections, which preserve lengths. Dilation takes another path.
        image.radius = source.radius;
        image.screenRadius = RoundToInt16Clamped(image.radius);
        RealPointToPoint(image.position, image.screenPos);
        CircleBoundsRect(image.position, image.radius, image.bounds);
    } else if (imageObject.kind == okInterior) {
        auto& image = *AsInterior(&imageObject);
        const auto& source = *AsInterior(&sourceObject);
        const RealPoint* from = InteriorWorldVertices(&source);
        RealPoint* to = InteriorWorldVertices(&image);
        POINT* screen = InteriorScreenVertices(&image);
        for (int i = SharedVertexCount(image, source) - 1; i >= 0; --i) {
            map(from[i], to[i]);
            RealPointToPoint(to[i], screen[i]);
        }
        // The box is refreshed after the loop, once the shared vertices have their new positions.
        UpdateInteriorBounds(&image);
    }
}

// Dilation works in place, so the image must start from the source's own geometry at each
// recomputation. Without this copy a ratio of 2 would give 4 times the size on the second pass.
void CopyDilationSource(const GeoObject& sourceObject, GeoObject& imageObject)
{
    if (imageObject.kind == okPoint) {
        AsPoint(&imageObject)->position = AsPoint(&sourceObject)->position;
    } else if (IsStraightKind(imageObject)) {
        AsStraight(&imageObject)->position = AsStraight(&sourceObject)->position;
        AsStraight(&imageObject)->position2 = AsStraight(&sourceObject)->position2;
    } else if (imageObject.kind == okCircle) {
        AsCircle(&imageObject)->position = AsCircle(&sourceObject)->position;
        AsCircle(&imageObject)->radius = AsCircle(&sourceObject)->radius;
    } else if (imageObject.kind == okInterior) {
        auto& image = *AsInterior(&imageObject);
        const auto& source = *AsInterior(&sourceObject);
        int n = SharedVertexCount(image, source);
        std::copy_n(InteriorWorldVertices(&source), n, InteriorWorldVertices(&image));
        std::copy_n(InteriorScreenVertices(&source), n, InteriorScreenVertices(&image));
    } else if (IsArcKind(imageObject)) {
        CopyArcGeometry(*AsArc(&imageObject), *AsArc(&sourceObject));
    }
}

// The bounds come last because they are computed from the angles, the end points and the circle
// rectangle, which have to match the moved arc by then. The first argument tells a sector from the
// other arc shapes.
void RefreshArcAfterMove(ArcObject& arc)
{
    ComputeArcAngles(arc);
    UpdateCircleScreenGeometry(arc);
    GetArcBoundsRect(arc.typeId == tiSector, arc.startAngle, arc.endAngle, arc.startPoint, arc.endPoint,
                     arc.circleRect, arc.bounds);
}

bool BeyondCircleLimit(const CircleObject& c)
{
    // The whole extent counts, not just the centre: a centre at x = 140000 with radius 20000
    // reaches 160000 and is out of range. An extent of exactly 150000 still passes, whereas
    // CheckImagePoint rejects a coordinate of that size.
    Ext x = c.position.x, y = c.position.y, r = c.radius;
    // Written as negations so that a NaN counts as out of range.
    return !(x + r <= kImageLimit) || !(x - r >= -kImageLimit) || !(y + r <= kImageLimit) ||
           !(y - r >= -kImageLimit);
}

// Opposite edges move by the same amount, so width and height stay the same as long as the sums
// fit 16 bits.
void MoveRect(RECT& r, POINT by)
{
    r.left = static_cast<int16_t>(r.left + by.x);
    r.right = static_cast<int16_t>(r.right + by.x);
    r.top = static_cast<int16_t>(r.top + by.y);
    r.bottom = static_cast<int16_t>(r.bottom + by.y);
}

} // namespace

// The negative value is derived from the positive one so that both quarter turns have the same
// rounded magnitude in the equality tests of RotatePoint.
void InitTransformConstants()
{
    RightAngle = static_cast<float>(std::numbers::pi / 2);
    MinusRightAngle = -RightAngle;
}

// Parameters -------------------------------------------------------------------

bool GetRotationAngle(const GeoObject& image, float& angle)
{
    // The angle is in radians, and it is written only when its source gives a value. On false the
    // caller's variable, which is the global TransformAngle during a recomputation, keeps its
    // earlier value.
    switch (image.construction) {
    case ckRotateFixed:
        angle = image.param1.real;
        return true;
    // The source is parent 1 and the centre parent 2, so the three points of the marked angle are
    // parents 3 to 5.
    case ckRotateByMarkedAngle: {
        double a = 0;
        if (!MarkedAngle(image, 3, a)) return false;
        angle = static_cast<float>(a);
        return true;
    }
    case ckRotateByMeasure: {
        double v = 0;
        if (!MeasuredValue(ParentAt(image, 3), v)) return false;
        angle = static_cast<float>(UnitsToAngle(v));
        return true;
    }
    default:
        return true;
    }
}

bool GetDilationRatio(const GeoObject& image, float& ratio)
{
    // The branches report a missing parent by returning at once, while the two ratio helpers
    // report a zero-length divisor through ok. In that second case ratio has already been set to
    // 0, so the result must be tested before the ratio is used.
    bool ok = true;
    switch (image.construction) {
    case ckDilateFixed:
        ratio = image.param1.real;
        break;
    // Parent 3 is the common origin, parent 4 marks the distance that counts as 1, and parent 5
    // sets the signed distance compared with it.
    case ckDilateByPointRatio: {
        RealPoint p1, p2, p3;
        if (!PointPosition(ParentAt(image, 3), p1) || !PointPosition(ParentAt(image, 4), p2) ||
            !PointPosition(ParentAt(image, 5), p3))
            return false;
        ratio = GetSignedPointRatio(p1, p2, p3, ok);
        break;
    }
    // The ratio is the length of parent 3 divided by that of parent 4, so exchanging the two
    // parents inverts it.
    case ckDilateBySegmentRatio: {
        const GeoObject* a = ParentAt(image, 3);
        const GeoObject* b = ParentAt(image, 4);
        if (a == nullptr || b == nullptr || !IsStraightKind(*a) || !IsStraightKind(*b)) return false;
        ratio = GetLengthRatio(*AsStraight(a), *AsStraight(b), ok);
        break;
    }
    case ckDilateByMeasure: {
        double v = 0;
        if (!MeasuredValue(ParentAt(image, 3), v)) return false;
        ratio = static_cast<float>(v);
        break;
    }
    default:
        break;
    }
    // Only a point has an image under ratio 0: the centre.
    if (ok && ratio == 0 && image.kind != okPoint) ok = false;
    return ok;
}

// Gives the vector with dy upward, in drawing units. In the measured forms the numbers of the
// parents depend on the construction, because the measurements and angle points follow the source
// directly; there is no centre in between.
bool GetTranslationVector(const GeoObject& image, float& dx, float& dy)
{
    double theta = 0, r = 0, r2 = 0;
    switch (image.construction) {
    // Both fixed forms read their parameters as horizontal and vertical parts; no polar conversion
    // takes place here.
    case ckTranslateFixed:
    case ckTranslateFixedPolar:
        dx = image.param1.real;
        dy = image.param2.real;
        return true;
    case ckTranslateByVector: {
        RealPoint a, b;
        if (!PointPosition(ParentAt(image, 2), a) || !PointPosition(ParentAt(image, 3), b)) return false;
        // Drawing coordinates have y downward; the vector's dy is taken upward.
        dx = static_cast<float>(static_cast<Ext>(b.x) - a.x);
        // From (10, 50) to (30, 20) the vector is dx = 20 and dy = 30, because the second point
        // lies higher on the screen.
        dy = static_cast<float>(-(static_cast<Ext>(b.y) - a.y));
        return true;
    }
    case ckTranslateMeasuredAngle:
        if (!MeasuredValue(ParentAt(image, 2), theta)) return false;
        // The measured angle is converted from user units, whereas the stored distance is used as
        // it is, already in drawing units.
        PolarVector(UnitsToAngle(theta), image.param1.real, dx, dy);
        return true;
    case ckTranslateMarkedAngle:
        if (!MarkedAngle(image, 2, theta)) return false;
        PolarVector(theta, image.param1.real, dx, dy);
        return true;
    case ckTranslateMeasuredPolar:
        if (!MeasuredValue(ParentAt(image, 2), theta)) return false;
        if (!MeasuredValue(ParentAt(image, 3), r)) return false;
        PolarVector(UnitsToAngle(theta), UnitsToDistance(r), dx, dy);
        return true;
    // The distance is parent 2 here and the three angle points are parents 3 to 5, unlike the form
    // with a fixed distance, where the points begin at 2.
    case ckTranslateMarkedAngleMeasuredDistance:
        if (!MeasuredValue(ParentAt(image, 2), r)) return false;
        if (!MarkedAngle(image, 3, theta)) return false;
        PolarVector(theta, UnitsToDistance(r), dx, dy);
        return true;
    case ckTranslateMeasuredDistance:
        if (!MeasuredValue(ParentAt(image, 2), r)) return false;
        // The stored parameter is the angle in this form, passed on in radians without conversion;
        // only the measured distance is converted.
        PolarVector(image.param1.real, UnitsToDistance(r), dx, dy);
        return true;
    case ckTranslateMeasuredDx:
        if (!MeasuredValue(ParentAt(image, 2), r)) return false;
        dx = static_cast<float>(UnitsToDistance(r));
        dy = image.param1.real;
        return true;
    case ckTranslateMeasuredDy:
        if (!MeasuredValue(ParentAt(image, 2), r)) return false;
        dx = image.param1.real;
        dy = static_cast<float>(UnitsToDistance(r));
        return true;
    case ckTranslateMeasuredBoth:
        if (!MeasuredValue(ParentAt(image, 2), r)) return false;
        // A single measurement supplies both parts, so the shift runs diagonally, to the right and
        // upward for a positive value.
        dx = dy = static_cast<float>(UnitsToDistance(r));
        return true;
    // The horizontal part is written before the second measurement is checked, so after false the
    // pair must not be used as a vector.
    case ckTranslateMeasuredDxDy:
        if (!MeasuredValue(ParentAt(image, 2), r)) return false;
        dx = static_cast<float>(UnitsToDistance(r));
        if (!MeasuredValue(ParentAt(image, 3), r2)) return false;
        dy = static_cast<float>(UnitsToDistance(r2));
        return true;
    default:
        return true;
    }
}

// Divides the length of a by that of b: components 6 and 8 against 3 and 4 give 10 / 5 = 2. A
// zero-length b has no ratio and clears ok. A zero-length a gives a valid 0, which
// GetDilationRatio then accepts only for point images.
float GetLengthRatio(const StraightObject& a, const StraightObject& b, bool& ok)
{
    Ext la = static_cast<Ext>(a.dx) * a.dx + static_cast<Ext>(a.dy) * a.dy;
    Ext lb = static_cast<Ext>(b.dx) * b.dx + static_cast<Ext>(b.dy) * b.dy;
    if (lb == 0) {
        ok = false;
        return 0;
    }
    ok = true;
    return static_cast<float>(std::sqrt(la) / std::sqrt(lb));
}

// The size is the distance P1 to P3 over the distance P1 to P2, and the sign tells on which side
// of P1 the third point lies. With P1 = (0, 0), P2 = (10, 0) and P3 = (-5, 0) the size is 0.5 and
// the angle a half turn, so the result is -0.5.
float GetSignedPointRatio(RealPoint p1, RealPoint p2, RealPoint p3, bool& ok)
{
    Ext ux = static_cast<Ext>(p2.x) - p1.x, uy = static_cast<Ext>(p2.y) - p1.y;
    Ext d12 = ux * ux + uy * uy;
    if (d12 == 0) {
        ok = false;
        return 0;
    }
    ok = true;
    // With P3 on P1 there is no direction to measure an angle from, so the ratio 0 is returned
    // before the angle is asked for.
    if (p3.x == p1.x && p3.y == p1.y) return 0;
    Ext vx = static_cast<Ext>(p3.x) - p1.x, vy = static_cast<Ext>(p3.y) - p1.y;
    Ext ratio = std::sqrt((vx * vx + vy * vy) / d12);
    double angle = 0;
    AngleBetweenVectors(p2, p1, p3, angle);
    if (std::fabs(angle) > std::numbers::pi / 2) ratio = -ratio;   // P3 beyond P1
    return static_cast<float>(ratio);
}

// Point maps -------------------------------------------------------------------

void TranslatePoint(RealPoint source, RealPoint& destination)
{
    // The vector's dy is upward while y grows downward, hence the minus sign: (10, 50) moved by dx
    // = 20, dy = 30 becomes (30, 20).
    destination = {static_cast<float>(static_cast<Ext>(source.x) + TransformVector.dx),
                   static_cast<float>(static_cast<Ext>(source.y) - TransformVector.dy)};
}

// The source is passed by value, so source and destination may be the same variable, as the
// in-place arc code uses it. A positive angle turns counterclockwise on the screen.
void RotatePoint(RealPoint source, RealPoint& destination)
{
    Ext cx = TransformCentre.x, cy = TransformCentre.y;
    Ext dx = source.x - cx, dy = source.y - cy;
    // The quarter turns are exact, so that rotating by them twice or four
    // times gives back the same figure.
    if (TransformAngle == RightAngle) {
        // About the centre (0, 0), the point (10, 0) goes to (0, -10), which is straight up
        // because y grows downward.
        destination = {static_cast<float>(cx + dy), static_cast<float>(cy - dx)};
    } else if (TransformAngle == MinusRightAngle) {
        destination = {static_cast<float>(cx - dy), static_cast<float>(cy + dx)};
    } else {
        Ext c = std::cos(static_cast<Ext>(TransformAngle));
        Ext s = std::sin(static_cast<Ext>(TransformAngle));
        // The signs differ from the textbook formula because y points downward. With cosine 0 and
        // sine 1 this reduces to the quarter turn above.
        destination = {static_cast<float>(cx + dx * c + dy * s), static_cast<float>(cy + dy * c - dx * s)};
    }
}

// A negative ratio puts the image on the other side of the centre: with centre x = 100 and ratio
// -0.5, x = 130 becomes 85. A ratio of 0 gives the centre itself.
void DilatePoint(RealPoint source, RealPoint& destination)
{
    Ext cx = TransformCentre.x, cy = TransformCentre.y, k = DragDilationRatio;
    destination = {static_cast<float>(cx + (source.x - cx) * k), static_cast<float>(cy + (source.y - cy) * k)};
}

void ReflectPoint(RealPoint p, RealPoint a, RealPoint b, RealPoint& destination)
{
    Ext ex = static_cast<Ext>(b.x) - a.x, ey = static_cast<Ext>(b.y) - a.y;
    Ext len2 = ex * ex + ey * ey;
    // With coinciding mirror points there is no line to project on, so the point is returned as it
    // is and the division below is avoided.
    if (len2 == 0) {
        destination = p;
        return;
    }
    // t locates the foot of the perpendicular along the mirror, and the image lies as far beyond
    // the foot as p lies before it. For a mirror from (0, 0) to (10, 0) and p = (3, 4), t is 0.3,
    // the foot (3, 0) and the image (3, -4).
    Ext t = ((p.x - static_cast<Ext>(a.x)) * ex + (p.y - static_cast<Ext>(a.y)) * ey) / len2;
    Ext fx = a.x + t * ex, fy = a.y + t * ey;
    destination = {static_cast<float>(2 * fx - p.x), static_cast<float>(2 * fy - p.y)};
}

bool MirrorIsDegenerate(const StraightObject& mirror)
{
    return mirror.position.x == mirror.position2.x && mirror.position.y == mirror.position2.y;
}

// This is a plain sum in drawing coordinates, so the vector's y must already point downward;
// TranslateObjectInPlace changes the sign before calling.
void OffsetRealPoint(RealPoint vector, RealPoint& point)
{
    point.x += vector.x;
    point.y += vector.y;
}

void DilateIntPoint(POINT& point)
{
    Ext cx = TransformCentre.x, cy = TransformCentre.y, k = DragDilationRatio;
    point.x = RoundToInt16Clamped(static_cast<float>(cx + (point.x - cx) * k));
    point.y = RoundToInt16Clamped(static_cast<float>(cy + (point.y - cy) * k));
}

// Sets defined to false on failure but does not set it to true on success, so one flag can collect
// several checks. The caller has to start it as true.
bool CheckImagePoint(RealPoint p, bool& defined)
{
    // A NaN has no magnitude to compare: it fails as well.
    if (!(std::fabs(p.x) < kImageLimit) || !(std::fabs(p.y) < kImageLimit)) {
        defined = false;
        return false;
    }
    return true;
}

// Object maps ------------------------------------------------------------------

void TranslateObjectInPlace(GeoObject& object)
{
    // The sign of dy is changed once here, because OffsetRealPoint adds without regard to the
    // upward direction of the transform vector.
    RealPoint v{TransformVector.dx, -TransformVector.dy};
    switch (object.kind) {
    case okPoint: {
        auto& p = *AsPoint(&object);
        OffsetRealPoint(v, p.position);
        UpdatePointScreenPosition(p);
        break;
    }
    case okStraight:
    case okAxis: {
        auto& s = *AsStraight(&object);
        OffsetRealPoint(v, s.position);
        OffsetRealPoint(v, s.position2);
        UpdateStraightScreenGeometry(s);
        break;
    }
    case okCircle: {
        auto& c = *AsCircle(&object);
        OffsetRealPoint(v, c.position);
        // A translation leaves the radius alone, so only the centre and the box derived from it
        // are refreshed.
        RealPointToPoint(c.position, c.screenPos);
        CircleBoundsRect(c.position, c.radius, c.bounds);
        break;
    }
    case okInterior: {
        auto& in = *AsInterior(&object);
        RealPoint* world = InteriorWorldVertices(&in);
        POINT* screen = InteriorScreenVertices(&in);
        for (int i = in.vertexCount - 1; i >= 0; --i) {
            OffsetRealPoint(v, world[i]);
            RealPointToPoint(world[i], screen[i]);
        }
        UpdateInteriorBounds(&in);
        break;
    }
    case okArc:
    case okArcInterior: {
        auto& a = *AsArc(&object);
        POINT s;
        // The real coordinates move by the exact vector, the screen centre and the bounds by the
        // vector rounded to whole pixels. The angles are not recomputed, since a translation does
        // not turn the arc.
        RealPointToPoint(v, s);
        OffsetRealPoint(v, a.position);
        OffsetPoint(s, a.screenPos);
        OffsetRealPoint(v, a.endPoint);
        OffsetRealPoint(v, a.startPoint);
        MoveRect(a.bounds, s);
        UpdateCircleScreenGeometry(a);
        break;
    }
    default:
        break;
    }
}

void RotateObjectInPlace(GeoObject& object)
{
    // Other kinds are left unchanged here; RecomputeTransformationImage rotates them through
    // MapByKind instead.
    if (!IsArcKind(object)) return;
    auto& a = *AsArc(&object);
    RotatePoint(a.position, a.position);
    RealPointToPoint(a.position, a.screenPos);
    RotatePoint(a.endPoint, a.endPoint);
    RotatePoint(a.startPoint, a.startPoint);
    RefreshArcAfterMove(a);
}

void DilateObjectInPlace(GeoObject& object, bool& defined)
{
    // The flag starts as true and is cleared when a checked image coordinate leaves the drawable
    // range. The geometry may be partly changed by then, so it must not be used once the flag is
    // false.
    defined = true;
    switch (object.kind) {
    case okText:
    case okTable:
    case okButton: {
        // Only the top left corner is dilated and the box follows it at its old size. About (0, 0)
        // with ratio 2, the box 10, 20, 40, 30 becomes 20, 40, 50, 50.
        RECT& b = object.bounds;
        POINT corner{b.left, b.top};
        DilateIntPoint(corner);
        MoveRect(b, POINT{static_cast<int16_t>(corner.x - b.left), static_cast<int16_t>(corner.y - b.top)});
        break;
    }
    case okPoint: {
        auto& p = *AsPoint(&object);
        DilatePoint(p.position, p.position);
        // Screen values are derived only from a position that passed the range check, so an image
        // out of range keeps its earlier screen position.
        if (CheckImagePoint(p.position, defined)) UpdatePointScreenPosition(p);
        break;
    }
    case okStraight:
    case okAxis: {
        auto& s = *AsStraight(&object);
        DilatePoint(s.position, s.position);
        if (!CheckImagePoint(s.position, defined)) break;
        DilatePoint(s.position2, s.position2);
        if (!CheckImagePoint(s.position2, defined)) break;
        UpdateStraightScreenGeometry(s);
        break;
    }
    case okCircle: {
        auto& c = *AsCircle(&object);
        DilatePoint(c.position, c.position);
        if (CheckImagePoint(c.position, defined)) RealPointToPoint(c.position, c.screenPos);
        // A negative ratio moves the centre across but must not make the radius negative: ratio -2
        // turns a radius of 15 into 30.
        c.radius = static_cast<float>(std::fabs(static_cast<Ext>(DragDilationRatio) * c.radius));
        // A centre inside the range is not enough, since a large radius can still carry the edge
        // beyond it.
        if (BeyondCircleLimit(c)) {
            defined = false;
        } else {
            c.screenRadius = RoundToInt16Clamped(c.radius);
            CircleBoundsRect(c.position, c.radius, c.bounds);
        }
        break;
    }
    case okInterior: {
        auto& in = *AsInterior(&object);
        RealPoint* world = InteriorWorldVertices(&in);
        POINT* screen = InteriorScreenVertices(&in);
        for (int i = in.vertexCount - 1; i >= 0; --i) {
            DilatePoint(world[i], world[i]);
            // The loop stops at the first vertex out of range and leaves those with lower indexes
            // undilated, since the whole interior is then undefined.
            if (!CheckImagePoint(world[i], defined)) break;
            RealPointToPoint(world[i], screen[i]);
        }
        // A circle interior's box is the square around its centre; a
        // polygon's box is left to the caller.
        if (defined && in.isCircle && in.vertexCount >= 2) {
            // The radius is the screen distance from the centre, vertex 0, to vertex 1 on the rim.
            // For (100, 100) and (103, 104) it is 5, and the box runs from 95 to 106 both ways
            // because right and bottom lie one past the edge.
            Ext ex = static_cast<Ext>(screen[1].x) - screen[0].x;
            Ext ey = static_cast<Ext>(screen[1].y) - screen[0].y;
            int16_t d = RoundToInt16Clamped(static_cast<float>(std::sqrt(ex * ex + ey * ey)));
            in.bounds = {static_cast<int16_t>(screen[0].x - d), static_cast<int16_t>(screen[0].y - d),
                         static_cast<int16_t>(screen[0].x + d + 1), static_cast<int16_t>(screen[0].y + d + 1)};
        }
        break;
    }
    case okArc:
    case okArcInterior: {
        auto& a = *AsArc(&object);
        DilatePoint(a.position, a.position);
        RealPointToPoint(a.position, a.screenPos);
        a.radius = static_cast<float>(std::fabs(static_cast<Ext>(DragDilationRatio) * a.radius));
        a.screenRadius = RoundToInt16Clamped(a.radius);
        DilatePoint(a.endPoint, a.endPoint);
        DilatePoint(a.startPoint, a.startPoint);
        // A negative ratio also turns the arc by half a turn, so the angles have to be found again
        // from the new end points. The order flag can stay, because a dilation does not reverse
        // the sense of turning.
        RefreshArcAfterMove(a);
        break;
    }
    default:
        break;
    }
}

void ReflectObject(const GeoObject& sourceObject, const StraightObject& mirror, GeoObject& imageObject)
{
    RealPoint a = mirror.position, b = mirror.position2;
    auto reflect = [&](RealPoint p, RealPoint& out) { ReflectPoint(p, a, b, out); };
    switch (sourceObject.kind) {
    case okPoint:
    case okStraight:
    case okAxis:
    case okInterior:
        // The image's kind decides inside MapByKind, while the switch here looks at the source, so
        // the two must have matching geometry.
        MapByKind(sourceObject, imageObject, reflect);
        break;
    case okCircle: {
        // The caller copies the radius.
        auto& image = *AsCircle(&imageObject);
        reflect(AsCircle(&sourceObject)->position, image.position);
        RealPointToPoint(image.position, image.screenPos);
        CircleBoundsRect(image.position, image.radius, image.bounds);
        break;
    }
    case okArc:
    case okArcInterior: {
        const auto& source = *AsArc(&sourceObject);
        auto& image = *AsArc(&imageObject);
        image.radius = source.radius;
        image.screenRadius = source.screenRadius;
        reflect(source.position, image.position);
        RealPointToPoint(image.position, image.screenPos);
        // A reflection reverses the sense of turning: start and end change places.
        RealPoint newStart, newEnd;
        // Both new end points are computed before either is stored, so the exchange also works
        // when source and image are the same object.
        reflect(source.endPoint, newStart);
        reflect(source.startPoint, newEnd);
        image.startPoint = newStart;
        image.endPoint = newEnd;
        image.pointsInOrder = source.pointsInOrder ? 0 : 1;
        RefreshArcAfterMove(image);
        break;
    }
    default:
        break;
    }
}

// Copies the complete set of real, screen and hit values, so the image is consistent before it is
// moved. The type id is not among them: the image keeps its own, which RefreshArcAfterMove reads
// to recognise a sector.
void CopyArcGeometry(ArcObject& image, const ArcObject& source)
{
    image.position = source.position;
    image.radius = source.radius;
    image.screenPos = source.screenPos;
    image.screenRadius = source.screenRadius;
    image.hitInnerSq = source.hitInnerSq;
    image.hitOuterSq = source.hitOuterSq;
    image.startPoint = source.startPoint;
    image.endPoint = source.endPoint;
    image.startAngle = source.startAngle;
    image.endAngle = source.endAngle;
    image.circleRect = source.circleRect;
    image.bounds = source.bounds;
    image.pointsInOrder = source.pointsInOrder;
}

// Straight constructions ---------------------------------------------------------

void MakeParallelThrough(RealPoint q, RealPoint& p1, RealPoint& p2)
{
    // The shift is q minus the midpoint of the two points, so q becomes the new midpoint and the
    // direction is kept. For (0, 0), (10, 0) and q = (5, 7) the shift is (0, 7), giving (0, 7) and
    // (10, 7).
    Ext vx = q.x - static_cast<Ext>(p1.x) - (static_cast<Ext>(p2.x) - p1.x) / 2;
    Ext vy = q.y - static_cast<Ext>(p1.y) - (static_cast<Ext>(p2.y) - p1.y) / 2;
    p1 = {static_cast<float>(p1.x + vx), static_cast<float>(p1.y + vy)};
    p2 = {static_cast<float>(p2.x + vx), static_cast<float>(p2.y + vy)};
}

void MakePerpendicularThrough(RealPoint q, RealPoint& p1, RealPoint& p2)
{
    // Turning both points a quarter about the origin makes the direction perpendicular but moves
    // the line elsewhere; the parallel shift then brings it onto q. For (0, 0), (10, 0) and q =
    // (5, 7) the turned points are (0, 0) and (0, 10), and the result is (5, 2) and (5, 12).
    p1 = {-p1.y, p1.x};
    p2 = {-p2.y, p2.x};
    MakeParallelThrough(q, p1, p2);
}

// Images -------------------------------------------------------------------------

void RecomputeTransformationImage(GeoObject& image)
{
    // The parents must be up to date before this runs, since their current values are read. The
    // defined flag is only cleared here and not set, so the caller has to set it beforehand for an
    // image that may have become valid again.
    TransformFamily family = FamilyOf(image.construction);
    const GeoObject* source = ParentAt(image, 1);
    const GeoObject* second = ParentAt(image, 2);
    if (family == TransformFamily::none) return;
    // The kinds are compared before the payloads are read, because the code below treats the
    // source as having the image's payload.
    if (source == nullptr || !SameGeometry(image, *source)) {
        image.defined = 0;
        return;
    }

    bool defined = true;
    switch (family) {
    case TransformFamily::rotation:
        defined = GetRotationAngle(image, TransformAngle);
        // The centre is stored whatever the angle gave.
        defined &= PointPosition(second, TransformCentre);
        break;
    case TransformFamily::dilation:
        defined = GetDilationRatio(image, DragDilationRatio);
        defined &= PointPosition(second, TransformCentre);
        break;
    case TransformFamily::translation:
        defined = GetTranslationVector(image, TransformVector.dx, TransformVector.dy);
        break;
    case TransformFamily::reflection:
        // A mirror whose two points coincide is no line: no image.
        defined = second != nullptr && IsStraightKind(*second) && !MirrorIsDegenerate(*AsStraight(second));
        break;
    default:
        break;
    }
    // An image without valid parameters returns before its geometry is touched, so it keeps the
    // coordinates of its last valid state.
    if (!defined) {
        image.defined = 0;
        return;
    }

    if (family == TransformFamily::dilation) {
        CopyDilationSource(*source, image);
        DilateObjectInPlace(image, defined);
        // DilateObjectInPlace leaves a polygon's box alone, so it is brought up to date here,
        // provided that the vertices stayed in range.
        if (image.kind == okInterior && defined) UpdateInteriorBounds(AsInterior(&image));
        if (!defined) image.defined = 0;
        return;
    }

    // Arcs go their own way because they also carry angles, an order flag and hit values, which
    // MapByKind does not handle.
    if (IsArcKind(image)) {
        if (family == TransformFamily::reflection) {
            ReflectObject(*source, *AsStraight(second), image);
        } else {
            // The copy gives the in-place step a fresh start from the source, so repeated
            // recomputations do not add up.
            CopyArcGeometry(*AsArc(&image), *AsArc(source));
            if (family == TransformFamily::translation) TranslateObjectInPlace(image);
            else RotateObjectInPlace(image);
        }
        return;
    }

    switch (family) {
    case TransformFamily::translation:
        // The map functions take no parameters of their own for the motion; they use the vector or
        // the centre and angle stored in the globals above.
        MapByKind(*source, image, TranslatePoint);
        break;
    case TransformFamily::rotation:
        MapByKind(*source, image, RotatePoint);
        break;
    case TransformFamily::reflection: {
        RealPoint a = AsStraight(second)->position, b = AsStraight(second)->position2;
        MapByKind(*source, image, [&](RealPoint p, RealPoint& out) { ReflectPoint(p, a, b, out); });
        break;
    }
    default:
        break;
    }
}

} // namespace vistrel
