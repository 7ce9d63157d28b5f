// Arc and circle records come from files: any angles, radii and positions,
// including NaNs, infinities and huge values, must leave the screen geometry,
// the span test, the intersections and the transformations without a hang
// or undefined behaviour.
#include <cstdint>
#include <cstring>

#include "geometry/circle_geometry.h"
#include "geometry/intersections.h"
#include "geometry/screen_geometry.h"
#include "geometry/transform_geometry.h"

using namespace vistrel;

namespace {

// Hands out the input as consecutive floats with any bit pattern. Once fewer than four bytes
// remain it returns 0, so input of any length can fill all the objects: 10 bytes give two floats
// and then zeros.
struct Reader {
    const uint8_t* data;
    size_t size;
    float Next()
    {
        float f = 0;
        if (size >= sizeof f) {
            std::memcpy(&f, data, sizeof f);
            data += sizeof f;
            size -= sizeof f;
        }
        return f;
    }
};

} // namespace

// A full input is 104 bytes: the 4 leading bytes and 25 floats, of which 10 go to the arc, 2 to
// the span test, 3 to the circle, 4 to the straight object and 6 to the transformation. Reordering
// the reads changes what a saved input means.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first four bytes hold flags; the reals follow.
    const uint8_t flags = size > 0 ? data[0] : 0;
    // With fewer than four bytes the reader starts empty, yet the first byte still supplies the
    // flags.
    Reader in{data + (size >= 4 ? 4 : size), size >= 4 ? size - 4 : 0};
    ArcObject arc;
    arc.kind = (flags & 1) ? okArcInterior : okArc;
    arc.typeId = (flags & 2) ? tiSector : tiArc;
    arc.defined = 1;
    arc.position = {in.Next(), in.Next()};
    arc.radius = in.Next();
    arc.startPoint = {in.Next(), in.Next()};
    arc.endPoint = {in.Next(), in.Next()};
    arc.startAngle = in.Next();
    arc.endAngle = in.Next();
    arc.labelParameter = in.Next();
    arc.pointsInOrder = (flags & 4) ? 1 : 0;

    UpdateObjectScreenGeometry(arc);
    RECT r;
    GetLabelRect(arc, r);
    PointWithinArcSpan({in.Next(), in.Next()}, arc);

    CircleObject circle;
    circle.kind = okCircle;
    circle.defined = 1;
    circle.position = {in.Next(), in.Next()};
    circle.radius = in.Next();
    UpdateCircleScreenGeometry(circle);
    RealPoint p;
    IntersectCircles(arc, circle, true, p);
    IntersectCircles(circle, arc, false, p);

    StraightObject s;
    s.kind = okStraight;
    // Shares its bits with the arc's flags: 7 gives a sector interior with ordered points and
    // straight kind 7 % 3 = 1.
    s.straightKind = static_cast<uint8_t>(flags % 3);
    s.defined = 1;
    s.position = {in.Next(), in.Next()};
    s.position2 = {in.Next(), in.Next()};
    UpdateStraightScreenGeometry(s);
    UpdateObjectScreenGeometry(s);
    bool tangent;
    IntersectLineCircle(s, arc, true, p, tangent);
    IntersectLineCircle(s, circle, false, p, tangent);
    // A line met with itself exercises the coincident case.
    IntersectLines(s, s, p);

    TransformCentre = {in.Next(), in.Next()};
    TransformAngle = in.Next();
    DragDilationRatio = in.Next();
    TransformVector = {in.Next(), in.Next()};
    // The in-place calls work on a copy, one upon the other's result, because the arc is needed
    // again below.
    ArcObject image = arc;
    RotateObjectInPlace(image);
    TranslateObjectInPlace(image);
    bool defined;
    DilateObjectInPlace(image, defined);
    ReflectObject(arc, s, image);
    ComputeArcAngles(image);

    RealPoint centre, start, end;
    float radius, startAngle, endAngle;
    RECT bounds, circleRect;
    uint8_t inOrder;
    MakeCircleThroughThreePoints(arc.position, arc.startPoint, arc.endPoint, centre, radius, start, end, startAngle,
                                 endAngle, bounds, circleRect, inOrder);
    MakeArcOnCircle(arc.position, arc.startPoint, arc.endPoint, radius, start, end, startAngle, endAngle, bounds,
                    circleRect);
    MakeCircleFromCentrePoint(circle.position, arc.endPoint, radius, bounds);
    return 0;
}
