/*
 * Works out the number behind a measurement or calculation and turns it into display text.
 * UpdateMeasurementValue checks the parents, lets ComputeValue derive the number from their
 * geometry, stores it with a valueDefined flag and, on request, has FormatMeasurementText fill
 * valueText. Calculations run a token program that reads the stored values of other measurements,
 * so those have to be updated first. Values are stored in the drawing's current units, so a change
 * of units leaves them stale until they are computed again.
 */
#include "commands/measurements.h"

#include <cmath>
#include <cstring>

#include "commands/calculations.h"
#include "commands/commands_services.h"
#include "commands/equation_components.h"
#include "commands/expression_engine.h"
#include "commands/measure_text_bridge.h"
#include "geometry/transform_geometry.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/numeric_helpers.h"
#include "model/type_tree.h"
#include "platform/text_encoding.h"
#include "render/object_names.h"
#include "render/value_texts.h"

namespace vistrel {

namespace {

constexpr long double kPiL = 3.141592653589793238462643383279502884L;

// Read afresh at each use, so a unit change takes effect with the next computation; without a
// current drawing the default settings apply.
UnitSettings Units() { return CurrentDravel ? CurrentDravel->units : UnitSettings{}; }
double Length(double pixels) { return DistanceToUnits(Units().distanceUnit, pixels); }
double Angle(double radians) { return AngleToUnits(Units().angleUnit, radians, false); }

// What a pixel and a radian make in the drawing's units, to the powers of the
// measurement's dimension; coordinates and equations have none.
double UnitsPerPixelAndRadian(const GeoObject* obj)
{
    if (KeptComponentCount(AsMeasurement(obj)->measureKind))
        return 1;
    UnitDimension d;
    GetMeasureDimension(obj, d);
    // With a pixel worth 0.5 units, lengthPower 2 and anglePower 0 the factor is 0.25.
    const double f = std::pow(Length(1), d.lengthPower) * std::pow(AngleToUnits(Units().angleUnit, 1, true), d.anglePower);
    // ValueToKeep divides by this factor, so a zero, infinite or NaN result is replaced by 1.
    return std::isfinite(f) && f != 0 ? f : 1;
}

// Leaves the output untouched on failure; the kind test is what makes the cast to PointObject
// valid.
bool PointAt(const GeoObject* o, RealPoint& at)
{
    if (!o || o->kind != okPoint)
        return false;
    at = static_cast<const PointObject*>(o)->position;
    return true;
}

double Distance(RealPoint a, RealPoint b)
{
    long double dx = static_cast<long double>(a.x) - b.x, dy = static_cast<long double>(a.y) - b.y;
    return static_cast<double>(std::sqrt(dx * dx + dy * dy));
}

// Callers read both kinds through CircleObject, for the centre in position and for the radius.
bool IsCurve(const GeoObject* o) { return o && (o->kind == okCircle || o->kind == okArc); }

// An arc's central angle in radians; its directions are kept in eighths of a turn.
double ArcTheta(const ArcObject* arc)
{
    // A quarter of pi per step: directions 1 and 3 differ by 2, which gives pi / 2. The result is
    // never negative, whichever end comes first.
    return std::fabs(static_cast<double>(arc->endAngle) - arc->startAngle) * static_cast<double>(kPiL) / 4;
}

// Gives two answers at once: the return value tells whether each parent exists, valuesDefined
// whether the measurements among them have a number. Null links are skipped, and an empty chain
// answers true to both.
bool AllParentsDefined(const GeoObject* m, bool& valuesDefined)
{
    bool all = true;
    valuesDefined = true;
    ForEachInChain(m->parentChain, [&](GeoObject* p) {
        if (!p)
            return;
        if (!p->defined)
            all = false;
        if (IsMeasurementText(p) && !AsMeasurement(p)->valueDefined)
            valuesDefined = false;
    });
    return all;
}

// A segment joining two points has a length while the points exist, even
// when they coincide and the segment itself does not.
bool JoinedPointsDefined(const GeoObject* segment)
{
    if (!segment || segment->construction != ckJoin)
        return false;
    const GeoObject* a = GetNthParent(segment, 1);
    const GeoObject* b = GetNthParent(segment, 2);
    return a && b && a->defined && b->defined;
}

int SignOf(double x) { return x < 0 ? -1 : x > 0 ? 1 : 0; }

// The angle from the first point through the second to the third around the
// centre, going the long way when the middle point lies on the far side.
bool AngleThroughPoints(RealPoint c, RealPoint p1, RealPoint p2, RealPoint p3, double& sum)
{
    double a1 = 0, a2 = 0;
    if (!AngleBetweenVectors(p1, c, p2, a1) || !AngleBetweenVectors(p2, c, p3, a2))
        return false;
    sum = a1 + a2;
    // Opposite signs mean the path turns back on itself. With a1 = 2 and a2 = -1 the plain sum 1
    // would miss the middle point, so a full turn is taken off and the result is about -5.28.
    if (SignOf(a1) != SignOf(a2)) {
        double larger = std::fabs(a1) >= std::fabs(a2) ? a1 : a2;
        sum += larger > 0 ? -2 * static_cast<double>(kPiL) : 2 * static_cast<double>(kPiL);
    }
    return true;
}

// The radius of a circle interior in pixels, taken as the distance between its first two vertices;
// 0 when it has fewer than two.
double InteriorRim(const GeoObject* interior)
{
    auto* in = static_cast<const InteriorObject*>(interior);
    if (in->vertexCount < 2)
        return 0;
    const RealPoint* v = InteriorWorldVertices(in);
    return Distance(v[0], v[1]);
}

bool IsCircleInterior(const GeoObject* o)
{
    return o && o->kind == okInterior && static_cast<const InteriorObject*>(o)->isCircle;
}
bool IsPolygon(const GeoObject* o)
{
    return o && o->kind == okInterior && !static_cast<const InteriorObject*>(o)->isCircle;
}

// The value of one kind; false when it does not exist.
bool ComputeValue(GeoObject* obj, double& v)
{
    Measurement* m = AsMeasurement(obj);
    GeoObject* p1 = GetNthParent(obj, 1);
    GeoObject* p2 = GetNthParent(obj, 2);
    GeoObject* p3 = GetNthParent(obj, 3);
    GeoObject* p4 = GetNthParent(obj, 4);
    RealPoint a{}, b{}, c{}, d{};
    switch (m->measureKind) {
    case mkLength: {
        if (!p1 || p1->kind != okStraight)
            return false;
        auto* s = static_cast<const StraightObject*>(p1);
        // A segment whose two points coincide is itself undefined but still measures 0;
        // UpdateMeasurementValue lets it get this far through JoinedPointsDefined.
        v = s->defined ? Length(std::hypot(static_cast<double>(s->dx), static_cast<double>(s->dy))) : 0;
        return true;
    }
    case mkDistance:
        if (!PointAt(p1, a) || !PointAt(p2, b))
            return false;
        v = Length(Distance(a, b));
        return true;
    case mkPerimeter:
        if (p1 && p1->kind == okArcInterior) {
            auto* arc = static_cast<const ArcObject*>(p1);
            double r = Length(arc->radius);
            // A segment is closed by its chord, any other arc interior by two radii. For radius 2
            // and a quarter turn the perimeters are about 3.14 + 2.83 = 5.97 and 3.14 + 4 = 7.14.
            double extra = p1->typeId == tiArcSegment ? Length(Distance(arc->startPoint, arc->endPoint)) : 2 * r;
            v = r * ArcTheta(arc) + extra;
            return true;
        }
        if (!IsPolygon(p1))
            return false;
        v = Length(PolygonAreaOrPerimeter(false, p1));
        return true;
    case mkCircumference:
        if (p1 && p1->kind == okCircle)
            v = static_cast<double>(2 * kPiL * Length(static_cast<const CircleObject*>(p1)->radius));
        else if (IsCircleInterior(p1))
            v = static_cast<double>(2 * kPiL * Length(InteriorRim(p1)));
        else
            return false;
        return true;
    case mkAngle: {
        double angle = 0;
        // The second parent is the vertex.
        if (!PointAt(p1, a) || !PointAt(p2, b) || !PointAt(p3, c) || !AngleBetweenVectors(a, b, c, angle))
            return false;
        v = Angle(angle);
        return true;
    }
    case mkArea:
        if (p1 && p1->kind == okArcInterior) {
            auto* arc = static_cast<const ArcObject*>(p1);
            double r = Length(arc->radius);
            double theta = ArcTheta(arc);
            v = r * r * theta / 2;
            if (p1->typeId == tiArcSegment) {
                RealPoint mid{(arc->startPoint.x + arc->endPoint.x) / 2, (arc->startPoint.y + arc->endPoint.y) / 2};
                double triangle =
                    Length(Distance(arc->startPoint, arc->endPoint)) * Length(Distance(arc->position, mid)) / 2;
                // The sector is corrected by the triangle between chord and centre: taken off up
                // to half a turn, added beyond it. For radius 2 and a quarter turn, 3.14 - 2
                // leaves about 1.14.
                v += theta <= static_cast<double>(kPiL) ? -triangle : triangle;
            }
        } else if (p1 && p1->kind == okCircle) {
            double r = Length(static_cast<const CircleObject*>(p1)->radius);
            v = static_cast<double>(kPiL * r * r);
        } else if (IsCircleInterior(p1)) {
            double r = Length(InteriorRim(p1));
            v = static_cast<double>(kPiL * r * r);
        } else if (IsPolygon(p1)) {
            // Length converts lengths, not areas, so the root is converted and then squared. At 50
            // pixels to the unit, 10000 square pixels give a side of 100, then 2, and an area of
            // 4.
            double side = Length(std::sqrt(PolygonAreaOrPerimeter(true, p1)));
            v = side * side;
        } else {
            return false;
        }
        return true;
    case mkArcAngle:
    case mkArcLength: {
        double angle = 0;
        // Here the curve is the second parent, between the two points; the kinds measured through
        // three points have it first.
        if (!IsCurve(p2) || !PointAt(p1, a) || !PointAt(p3, c))
            return false;
        auto* circle = static_cast<const CircleObject*>(p2);
        if (!AngleBetweenVectors(a, circle->position, c, angle))
            return false;
        // The angle keeps its sign, while a length is made positive.
        v = m->measureKind == mkArcAngle ? Angle(angle) : std::fabs(angle * Length(circle->radius));
        return true;
    }
    case mkSlope: {
        if (!p1 || (p1->kind != okStraight && p1->kind != okAxis))
            return false;
        auto* s = static_cast<const StraightObject*>(p1);
        // A vertical line has no slope, so the measurement has no value.
        if (s->dx == 0)
            return false;
        // The sign is turned against the stored slope: 0.5 there is reported as -0.5. For a
        // horizontal line this can yield -0, which UpdateMeasurementValue evens out.
        v = -static_cast<double>(s->slope);
        return true;
    }
    case mkRadius:
        if (IsCurve(p1))
            v = Length(static_cast<const CircleObject*>(p1)->radius);
        else if (IsCircleInterior(p1))
            v = Length(InteriorRim(p1));
        else
            return false;
        return true;
    case mkPointLineDistance: {
        if (!p1 || (p1->kind != okStraight && p1->kind != okAxis) || !PointAt(p2, b))
            return false;
        auto* s = static_cast<const StraightObject*>(p1);
        long double xl = s->position.x, yl = s->position.y, xp = b.x, yp = b.y, k = s->slope;
        // Measures to the whole line, not to the ends of a segment. For a line through (0, 0) with
        // slope 1 and the point (2, 0) this is 2 / sqrt(2), about 1.41. A vertical line has no
        // usable slope and takes the horizontal gap instead.
        long double dist = s->dx == 0 ? std::fabs(xp - xl) : std::fabs((yl - yp) + k * (xp - xl)) / std::sqrt(k * k + 1);
        v = Length(static_cast<double>(dist));
        return true;
    }
    case mkPointRatio: {
        bool ok = false;
        if (!PointAt(p1, a) || !PointAt(p2, b) || !PointAt(p3, c))
            return false;
        // A ratio has no unit, so pixel positions go in without conversion.
        v = GetSignedPointRatio(a, b, c, ok);
        return ok;
    }
    case mkCalculation: {
        auto* program = static_cast<const RpnProgram*>(obj->param1.pointer);
        if (!program)
            return false;
        double r = 0;
        EvaluateRpnProgram(program, CalcReferenceValue, ApplyCalcFunction, r);
        v = r;
        // NaN is how an operand or function without a result reports itself through the program.
        // Infinity passes and counts as a defined value.
        return !std::isnan(r);
    }
    case mkSegmentRatio: {
        bool ok = false;
        if (!p1 || !p2 || p1->kind != okStraight || p2->kind != okStraight)
            return false;
        v = GetLengthRatio(*static_cast<const StraightObject*>(p1), *static_cast<const StraightObject*>(p2), ok);
        return ok;
    }
    case mkArcAngleOfPoints:
    case mkArcLengthOfPoints: {
        double sum = 0;
        if (!IsCurve(p1) || !PointAt(p2, b) || !PointAt(p3, c) || !PointAt(p4, d))
            return false;
        auto* circle = static_cast<const CircleObject*>(p1);
        if (!AngleThroughPoints(circle->position, b, c, d, sum))
            return false;
        v = m->measureKind == mkArcAngleOfPoints ? Angle(sum) : std::fabs(sum * Length(circle->radius));
        return true;
    }
    case mkCoordinates:
    case mkLineEquation:
    case mkCircleEquation:
        v = 0;  // the components are computed when asked for
        return true;
    case mkArcAngleOfArc:
    case mkArcLengthOfArc: {
        if (!p1 || p1->kind != okArc)
            return false;
        auto* arc = static_cast<const ArcObject*>(p1);
        // Taken from the arc's own directions, so this angle is never negative, unlike those
        // measured through points.
        double theta = ArcTheta(arc);
        v = m->measureKind == mkArcAngleOfArc ? Angle(theta) : std::fabs(theta * Length(arc->radius));
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Works in pixels, or square pixels for the area, and leaves the conversion to the caller. The
// area is half the absolute sum of cross products, so the direction of the vertices does not
// matter: a 4 by 3 rectangle sums to 24 or -24 and gives 12. Anything but a polygon gives 0.
double PolygonAreaOrPerimeter(bool area, const GeoObject* polygon)
{
    if (!IsPolygon(polygon))
        return 0;
    auto* in = static_cast<const InteriorObject*>(polygon);
    const RealPoint* v = InteriorWorldVertices(in);
    int n = in->vertexCount;
    long double sum = 0;
    for (int i = 0; i < n; ++i) {
        // The remainder leads from the last vertex back to the first and so closes the outline.
        RealPoint p = v[i], q = v[(i + 1) % n];
        if (area)
            sum += static_cast<long double>(p.x) * q.y - static_cast<long double>(q.x) * p.y;
        else
            sum += Distance(p, q);
    }
    return static_cast<double>(area ? std::fabs(sum) / 2 : sum);
}

int16_t MeasurePrecision(const GeoObject* obj)
{
    UnitSettings u = Units();
    switch (AsMeasurement(obj)->measureKind) {
    case mkAngle:
    case mkArcAngle:
    case mkArcAngleOfPoints:
    case mkArcAngleOfArc:
        return u.anglePrecision;
    case mkSlope:
    case mkPointRatio:
    case mkSegmentRatio:
        return u.calcPrecision;
    case mkCalculation: {
        if (!IsCalculation(obj))
            return u.calcPrecision;
        // Just a plain length or a plain angle takes the matching precision. A calculation with
        // lengthPower 2 uses calcPrecision, although a measured area falls to distancePrecision
        // below.
        const UnitDimension& d = AsCalculation(obj)->unit;
        if (d.lengthPower == 1 && d.anglePower == 0)
            return u.distancePrecision;
        if (d.lengthPower == 0 && d.anglePower == 1)
            return u.anglePrecision;
        return u.calcPrecision;
    }
    default:
        return u.distancePrecision;
    }
}

// Supplies one operand to the program evaluator, in the drawing's current units, with NaN standing
// for a missing one.
void CalcReferenceValue(const RpnToken& token, double& value)
{
    UnitSettings u = Units();
    switch (token.code) {
    case kRefAngleConstant:
        // Constants in a program are stored apart from the display unit and converted at every
        // evaluation, so they follow a change of units.
        value = AngleToUnits(u.angleUnit, token.real, false);
        return;
    case kRefDistanceConstant:
        value = DistanceToUnits(u.distanceUnit, token.real);
        return;
    case kRefValue: {
        auto* m = static_cast<GeoObject*>(token.object);
        // valueDefined is not looked at here; UpdateMeasurementValue does not run the program
        // while a measurement among the parents lacks a value.
        value = m && IsMeasurementText(m) ? AsMeasurement(m)->value : NAN;
        return;
    }
    // Any other code is a component number, for instance of a coordinate or equation measurement.
    default: {
        uint8_t undefined = 0;
        long double c = GetComponentValue(static_cast<GeoObject*>(token.object), token.code, undefined);
        value = undefined ? NAN : static_cast<double>(c);
        return;
    }
    }
}

// Function codes count downwards from kcFunction, so kcFunction - 3 is the square root; the case
// order is therefore part of the program format. A missing argument is treated as NaN.
void ApplyCalcFunction(int16_t code, double* argument, double& value)
{
    long double x = argument ? *argument : NAN;
    int unit = Units().angleUnit;
    auto toRadians = [&](long double a) { return static_cast<long double>(AngleFromUnits(unit, static_cast<double>(a))); };
    auto fromRadians = [&](long double r) { return AngleToUnits(unit, static_cast<double>(r), true); };
    auto toInt32 = [](long double r) {
        // Written as a negated test so that NaN is refused too. Results must lie strictly inside
        // plus or minus 2147483648, otherwise the function has no value.
        if (!(std::fabs(r) < 2147483648.0L))
            return static_cast<double>(NAN);
        return static_cast<double>(r);
    };
    switch (kcFunction - code) {
    case 0: value = static_cast<double>(std::sin(toRadians(x))); break;
    case 1: value = static_cast<double>(std::cos(toRadians(x))); break;
    case 2: value = static_cast<double>(std::fabs(x)); break;
    case 3: value = x < 0 ? NAN : static_cast<double>(std::sqrt(x)); break;
    // Zero gives minus infinity, which stays a defined value; a negative argument gives NaN.
    case 4: value = static_cast<double>(std::log(x)); break;
    // In the default rounding mode halves go to the even neighbour, so 2.5 becomes 2 and 3.5
    // becomes 4.
    case 5: value = toInt32(std::nearbyint(x)); break;
    case 6: value = toInt32(std::trunc(x)); break;
    case 7: {
        long double r = toRadians(x);
        value = static_cast<double>(std::sin(r) / std::cos(r));
        break;
    }
    // Narrowing to float absorbs small rounding excess: 1.00000001 becomes 1 and keeps its arc
    // sine, where the wider value would give NaN. The price is an argument of about seven digits.
    case 8: value = fromRadians(std::asin(static_cast<long double>(static_cast<float>(x)))); break;
    case 9: value = fromRadians(std::acos(static_cast<long double>(static_cast<float>(x)))); break;
    case 10: value = fromRadians(std::atan(x)); break;
    case 11: value = static_cast<double>(std::log(x) / 2.302585093L); break;
    case 12: value = x < 0 ? -1 : x > 0 ? 1 : 0; break;
    default: value = NAN; break;
    }
}

// Recomputes one measurement from its parents as they are now. One with construction 0 is left
// alone unless forced, but its text can still be rebuilt.
void UpdateMeasurementValue(GeoObject* obj, uint8_t force, uint8_t withText)
{
    if (!obj || !IsMeasurementText(obj))
        return;
    Measurement* m = AsMeasurement(obj);
    // One copied without the parents it measured has nothing to measure:
    // it stands for the value it had, in the units the drawing has now.
    if (m->keepsValue) {
        m->value = m->keptValue * UnitsPerPixelAndRadian(obj);
    } else if (force || obj->construction != 0) {
        bool valuesDefined = true;
        bool defined = AllParentsDefined(obj, valuesDefined);
        // A length is the one kind allowed an undefined parent, provided that the segment joins
        // two existing points.
        if (m->measureKind == mkLength && !defined)
            defined = JoinedPointsDefined(GetNthParent(obj, 1));
        obj->defined = defined ? 1 : 0;
        if (defined) {
            // Without parents there is nothing to measure, yet AllParentsDefined has answered
            // true. A calculation is exempt, as it may consist of constants alone.
            if (m->measureKind != mkCalculation && ParentCount(obj) == 0) {
                m->value = NAN;
                m->valueDefined = 0;
            } else if (m->measureKind == mkCalculation && !valuesDefined) {
                // Just the flag drops; the last number stays in value, so readers have to check
                // valueDefined first.
                m->valueDefined = 0;
            } else {
                double v = 0;
                bool ok = ComputeValue(obj, v) && !std::isnan(v);
                if (ok && v == 0)
                    v = 0.0;  // never -0
                if (ok)
                    m->value = v;
                m->valueDefined = ok ? 1 : 0;
            }
        }
    }
    // Comes last because the text depends on defined, valueDefined and value, and runs for
    // undefined measurements as well.
    if (withText)
        FormatMeasurementText(obj, obj->label.hasSubscript);
}

// The inverse of the keepsValue branch in UpdateMeasurementValue. A value of 3 with a pixel worth
// 0.5 units is kept as 6, and shows as 1.5 once a pixel is worth 0.25. The object must be a
// measurement, since nothing here tests it.
KeptValue ValueToKeep(GeoObject* obj)
{
    const Measurement* m = AsMeasurement(obj);
    // A measurement that already stands for a value passes that on unchanged, as it has no parents
    // to derive it from.
    if (m->keepsValue)
        return KeptValueOf(m);
    KeptValue kept;
    // One that does not exist now has no value to stand for.
    kept.valueDefined = obj->defined && m->valueDefined ? 1 : 0;
    kept.value = m->value / UnitsPerPixelAndRadian(obj);
    kept.componentCount = KeptComponentCount(m->measureKind);
    for (int16_t c = 1; c <= kept.componentCount; ++c) {
        uint8_t undefined = 0;
        const double v = static_cast<double>(GetComponentValue(obj, c, undefined));
        // Components are numbered from 1 but stored from index 0. The theta component is turned
        // back from the display unit; the others are kept as they come, and a missing one becomes
        // NaN.
        kept.components[c - 1] = undefined ? NAN : c == ecTheta ? AngleFromUnits(Units().angleUnit, v) : v;
    }
    return kept;
}

// Writes valueText from the stored state without recomputing a plain value. The tests go in order
// of precedence: an object that does not exist, then one without a value, then equations and
// coordinates, which build their own text, and last number plus unit.
void FormatMeasurementText(GeoObject* obj, uint8_t mathFormat)
{
    if (!obj || !IsMeasurementText(obj))
        return;
    Measurement* m = AsMeasurement(obj);
    std::string text;
    if (!obj->defined) {
        text = "non-existing";
    } else if (!m->valueDefined) {
        text = ResString(1091);
    } else if (m->measureKind >= mkCoordinates && m->measureKind <= mkCircleEquation) {
        m->value = 0;
        FormatEquationText(obj, mathFormat != 0, text);
    } else {
        UnitSettings u = Units();
        // An infinite result gets a text of its own instead of going through the number formatter.
        if (m->measureKind == mkCalculation && ClassifyDouble(m->value) == rcInfinite)
            text = ResString(1095);
        else
            text = MeasureNumberText(MeasurePrecision(obj), m->value);
        std::string unit;
        bool noBlank = false;
        switch (m->measureKind) {
        case mkLength: case mkDistance: case mkPerimeter: case mkCircumference: case mkArcLength:
        case mkRadius: case mkPointLineDistance: case mkArcLengthOfPoints: case mkArcLengthOfArc:
            // The unit setting is added to the first string's number, so setting 2 reads string
            // 1058; the strings must stay in the order of the setting's values.
            unit = ResString(1056 + u.distanceUnit);
            break;
        case mkAngle: case mkArcAngle: case mkArcAngleOfPoints: case mkArcAngleOfArc:
            if (u.angleUnit == auRadians) {
                unit = ResString(1074);
            } else {
                unit = ResString(1078 + u.angleUnit);
                // Angle units other than radians follow the number directly.
                noBlank = true;
            }
            break;
        case mkArea: {
            std::string word = ResString(1056 + u.distanceUnit);
            // Math format expresses the square by markup after the unit, plain text by a separate
            // word before or after it.
            if (mathFormat)
                unit = word + "{u:2}";
            else
                // The order string is empty as shipped: the power word comes first.
                unit = ResString(2309).c_str()[0] == 0 ? ResString(2304) + word : word + ResString(2304);
            break;
        }
        case mkCalculation:
            if (IsCalculation(obj)) {
                const UnitDimension& d = AsCalculation(obj)->unit;
                // A result without dimension has no unit at all.
                if (d.lengthPower != 0 || d.anglePower != 0)
                    unit = CalculationUnitText(d, mathFormat, noBlank);
            }
            break;
        default:
            break;
        }
        // An empty unit, as when a calculation hides its units, must not leave a trailing blank.
        if (!unit.empty())
            text += noBlank ? unit : " " + unit;
    }
    if (text.size() > kMeasureValueMax) {
        std::string ellipsis = ResString(2486);
        // Shortened so that text and ellipsis together fill exactly kMeasureValueMax bytes. The
        // subtraction is unsigned, so the ellipsis must not be longer than that limit.
        text.resize(kMeasureValueMax - ellipsis.size());
        // Do not leave half of a two-byte character before the ellipsis.
        size_t i = 0;
        // Steps from the start because a second byte may look like a lead byte when seen alone. If
        // the cut fell inside a character, the last step ends one past the size and the stray lead
        // byte is dropped.
        while (i < text.size())
            i += IsGbkLeadByte(static_cast<uint8_t>(text[i])) ? 2 : 1;
        if (i > text.size())
            text.pop_back();
        text += ellipsis;
    }
    std::strncpy(m->valueText, text.c_str(), kMeasureValueMax);
    // strncpy adds no terminator when the text fills the limit, so valueText needs
    // kMeasureValueMax + 1 bytes.
    m->valueText[kMeasureValueMax] = 0;
}

} // namespace vistrel
