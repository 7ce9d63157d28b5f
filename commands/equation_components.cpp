/*
 * Turns a measurement and a component code into a name or a number. A measurement that keeps its
 * value answers from its stored components. Any other is worked out afresh from its first parent,
 * the measured object, and its second, the coordinate system. Screen y is subtracted from the
 * origin's y, so values grow upwards, and lengths are divided by the unit length. GetFormComponent
 * supplies the codes that the other two functions take.
 */
#include "commands/equation_components.h"

#include <cmath>

#include "commands/commands_services.h"
#include "geometry/coord_system.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/numeric_helpers.h"
#include "model/payload_records.h"

namespace vistrel {

namespace {

// Codes run from 1 to kComponentCount and index keptComponents as code - 1, so both counts must
// change together.
static_assert(kComponentCount == kKeptComponentCount);

// The row is the numeric value of the measurement's form and the column is position - 1, so row
// order must follow EquationForm.
constexpr int16_t kFormComponents[7][3] = {
    {0, 0, 0}, {ecR, ecTheta, 0}, {ecX, ecY, 0}, {ecM, ecB, 0}, {ecA, ecCoefB, ecC}, {ecX1, ecY1, ecRadius}, {ecD, ecE, ecF},
};

// The measured object's first defining point (a point's position, a straight
// object's first point, a circle's centre).
bool DefiningPoint(const GeoObject* p, RealPoint& at)
{
    switch (p->kind) {
    case okPoint: at = static_cast<const PointObject*>(p)->position; return true;
    case okStraight:
    case okAxis: at = static_cast<const StraightObject*>(p)->position; return true;
    case okCircle:
    case okArc: at = static_cast<const CircleObject*>(p)->position; return true;
    default: return false;
    }
}

// Negative zero compares equal to 0, so it comes back as plain 0.0 and a horizontal line's negated
// slope carries no minus sign.
double PositiveZero(double v) { return v == 0 ? 0.0 : v; }

int AngleUnitNow() { return CurrentDravel ? CurrentDravel->units.angleUnit : static_cast<int>(auDegrees); }

} // namespace

void GetComponentName(int16_t component, std::string& text, bool axisNames)
{
    if (component < 0 || component > kComponentCount) {
        text = ResString(3200);
        return;
    }
    text = ResString(3200 + component);
    if (axisNames && (component == ecX || component == ecY) && CurrentDravel)
        if (const GeoObject* axis = GetAxis(CurrentDravel->coordSystem, component == ecX))
            text = axis->label.text;
}

int16_t GetFormComponent(const GeoObject* measurement, int position)
{
    if (!measurement || !IsMeasurementText(measurement) || position < 1 || position > 3)
        return 0;
    uint8_t form = AsMeasurement(measurement)->form;
    if (form < efPolar || form > efCircleGeneral)
        return 0;
    return kFormComponents[form][position - 1];
}

// Sets undefined to 1 on failure but never clears it, so the caller must zero it first. A result
// of NAN goes with the flag.
long double GetComponentValue(GeoObject* measurement, int16_t code, uint8_t& undefined)
{
    if (measurement && IsMeasurementText(measurement) && AsMeasurement(measurement)->keepsValue) {
        const Measurement* m = AsMeasurement(measurement);
        const double v = m->valueDefined && code >= 1 && code <= kKeptComponentCount ? m->keptComponents[code - 1] : NAN;
        if (std::isnan(v))
            undefined = 1;
        // Theta is stored unconverted, so a change of the drawing's angle unit shows at the next
        // read.
        if (code == ecTheta)
            return AngleToUnits(AngleUnitNow(), v, true);
        return v;
    }
    GeoObject* p = measurement && measurement->construction != 0 ? GetNthParent(measurement, 1) : nullptr;
    GeoObject* s = measurement ? GetNthParent(measurement, 2) : nullptr;
    RealPoint at{};
    if (!p || !s || s->kind != okCoordSystem || !DefiningPoint(p, at)) {
        undefined = 1;
        return NAN;
    }
    const CoordSystemObject* cs = AsCoordSystem(s);
    long double x0 = cs->origin.x, y0 = cs->origin.y, u = cs->unitLength;
    long double px = at.x, py = at.y;
    // These stay 0 for points and circles, which makes the slope and intercept cases report
    // undefined through their dx test.
    long double m = 0, dx = 0, dy = 0;
    if (p->kind == okStraight || p->kind == okAxis) {
        auto* line = static_cast<const StraightObject*>(p);
        m = line->slope;
        dx = line->dx;
        dy = line->dy;
    }
    // The stored slope is in screen terms, hence the plus sign. With origin (100, 100), unit 50, a
    // point at (150, 50) and m = -1, this gives (50 - 50) / 50 = 0: the line y = x.
    auto bValue = [&] { return ((y0 - py) + (px - x0) * m) / u; };
    switch (code) {
    case ecX:
    case ecX1:
    case ecUnused: return (px - x0) / u;
    case ecY:
    case ecY1: return (y0 - py) / u;
    case ecR: return std::sqrt((px - x0) * (px - x0) + (py - y0) * (py - y0)) / u;
    case ecTheta: {
        double angle = 0;
        RealPoint origin{cs->origin.x, cs->origin.y};
        RealPoint right{cs->origin.x + 10, cs->origin.y};
        if (!AngleBetweenVectors(right, origin, at, angle)) {
            undefined = 1;
            return NAN;
        }
        return AngleToUnits(AngleUnitNow(), angle, true);
    }
    case ecM:
        if (dx == 0) {
            undefined = 1;
            return NAN;
        }
        return PositiveZero(static_cast<double>(-m));
    case ecB:
        if (dx == 0) {
            undefined = 1;
            return NAN;
        }
        return bValue();
    case ecA:
    case ecCoefB:
    case ecC: {
        // Coefficients of a*x + b*y = c. Vertical and horizontal lines are set directly; others
        // are divided by n so that a + b + c = 1. For y = x + 2, m = -1 and bb = 2, so n = 2 and
        // the result is -0.5, 0.5, 1. A sum of 0 cannot be divided by, so n = 1 leaves the
        // coefficients unscaled.
        long double a = 0, b = 0, c = 0;
        if (dx == 0) {
            a = 1, b = 0, c = (px - x0) / u;
        } else if (dy == 0) {
            a = 0, b = 1, c = (y0 - py) / u;
        } else {
            long double bb = bValue();
            long double n = m + 1 + bb;
            if (n == 0)
                n = 1;
            a = m / n, b = 1 / n, c = bb / n;
        }
        long double r = code == ecA ? a : code == ecCoefB ? b : c;
        return r == 0 ? 0.0L : r;
    }
    case ecRadius:
    case ecD:
    case ecE:
    case ecF: {
        if (p->kind != okCircle && p->kind != okArc) {
            undefined = 1;
            return NAN;
        }
        // D, E and F belong to x² + y² + D*x + E*y + F = 0. Centre (1, 2) with radius 3 gives -2,
        // -4 and 1 + 4 - 9 = -4.
        long double x1 = (px - x0) / u, y1 = (y0 - py) / u;
        long double r = static_cast<const CircleObject*>(p)->radius / u;
        if (code == ecRadius)
            return r;
        if (code == ecD)
            return PositiveZero(static_cast<double>(-2 * x1));
        if (code == ecE)
            return PositiveZero(static_cast<double>(-2 * y1));
        return x1 * x1 + y1 * y1 - r * r;
    }
    default:
        undefined = 1;
        return NAN;
    }
}

} // namespace vistrel
