#pragma once
// Pure numeric helpers shared by every layer: clamped rounding to screen
// integers, inverse trigonometry, classification of stored reals, angle and
// direction measures, the constrained drag vector, rectangle and point
// arithmetic on 16-bit screen coordinates, document/device point mapping and
// byte reversal. None of them allocates, keeps state or reports errors.
#include <cstdint>

#include "platform/screen_types.h"

namespace vistrel {

// World coordinates in drawing pixels, y downwards like the screen.
struct RealPoint {
    float x = 0;
    float y = 0;
};

// Document coordinates to device coordinates for scaled output.
struct PointMapping {
    int16_t deviceOriginX = 0;
    int16_t deviceOriginY = 0;
    int16_t sourceOriginX = 0;
    int16_t sourceOriginY = 0;
    float scaleX = 1;   // device units per document unit
    float scaleY = 1;
};

// Orders directions without trigonometry: a full turn is 8, exact at the
// multiples of 45 degrees (0 = +x, 2 = +y, 4 = -x, 6 = -y, y downwards),
// monotonic in the true angle in between.
using PseudoAngle = float;

enum RealClass : uint8_t {
    rcNaN = 1,
    rcInfinite = 2,
    rcZero = 3,
    rcNormal = 4,
    rcDenormal = 5,
};

// Integers and rounding ----------------------------------------------------

int16_t MinInt16(int16_t a, int16_t b);
int16_t MaxInt16(int16_t a, int16_t b);

// Nearest integer (ties to even), clamped to +-32767; NaN gives -32767.
// Here, not in its own file: a drag step asks for it for every moving point.
inline int16_t RoundToInt16Clamped(float x)
{
    if (x != x)
        return -32767;
    if (x > 32767.0f)
        return 32767;
    if (x < -32767.0f)
        return -32767;
    // Adding and taking away 1.5 * 2^23 rounds in the current rounding mode
    // (ties to even by default), as nearbyint does, for every value below
    // 2^22, without a call into the library.
    constexpr float kRounder = 12582912.0f;
    return static_cast<int16_t>((x + kRounder) - kRounder);
}
// Nearest integer (ties to even), clamped to +-2147483647; NaN gives -2147483647.
int32_t RoundToInt32Clamped(float x);
// Clamps to 32767 above; below to 0 (nonNegative) or -32767.
int16_t ClampLongToInt16(int32_t value, bool nonNegative);

// The real whose bit pattern is high * 65536 + low.
float SingleFromWords(uint16_t low, uint16_t high);
RealClass ClassifyDouble(double x);

bool BuffersEqual(const void* a, const void* b, int16_t n);
// Locale-aware comparison of two zero-terminated texts; true when equal.
bool StringsEqual(const char* a, const char* b, bool caseSensitive);

// Reverses the first n bytes in place (one stored number between byte orders).
void ReverseBytes(void* buffer, int16_t n);

// Flat memory: a plain pointer advance.
void AdvanceHugePointer(unsigned char*& p, int32_t count);

// Inverse trigonometry (NaN outside [-1, 1]) ---------------------------------

float ArcSin(float x);
float ArcCos(float x);

// Angles and directions -----------------------------------------------------

// Directed angle at vertex from the ray to p1 to the ray to p3, in (-pi, pi],
// positive counter-clockwise on the screen. False (angle untouched) when undefined.
bool AngleBetweenVectors(RealPoint p1, RealPoint vertex, RealPoint p3, double& angle);

// Bearing of p from the centre of rect in whole degrees 0..359, clockwise on
// the screen from straight up.
void DirectionFromCentreDegrees(const RECT& rect, POINT p, int16_t& degrees);

// Pseudo-angle of the direction from -> to, brought into [start, start + 8).
PseudoAngle DirectionPseudoAngle(RealPoint from, RealPoint to, float start);

// Turns the vector origin -> p to the nearest multiple of 15 degrees (shift-drag).
void ConstrainDragVector(POINT origin, POINT& p);

// Rectangles and points -----------------------------------------------------

bool RectIsEmpty(const RECT& r);
inline void RectFromPoints(POINT a, POINT b, RECT& r)
{
    r.left = a.x < b.x ? a.x : b.x;
    r.top = a.y < b.y ? a.y : b.y;
    r.right = a.x < b.x ? b.x : a.x;
    r.bottom = a.y < b.y ? b.y : a.y;
}
void IncludeRect(const RECT& src, RECT& dest);
bool IntersectRects(const RECT& a, const RECT& b, RECT& dest);
POINT ClampPointToRect(const RECT& r, POINT p);
void MakePoint(POINT& p, int16_t x, int16_t y);
void OffsetPoint(POINT d, POINT& p);
void SubtractFromPoint(POINT d, POINT& p);
bool PointsEqual(POINT a, POINT b);
void PointToRealPoint(POINT p, RealPoint& r);
inline void RealPointToPoint(RealPoint r, POINT& p)
{
    p.x = RoundToInt16Clamped(r.x);
    p.y = RoundToInt16Clamped(r.y);
}

// Point mapping ---------------------------------------------------------------

void MapPointsToDevice(POINT* points, int16_t count, const PointMapping& m);
void MapPointsFromDevice(POINT* points, int16_t count, const PointMapping& m);
void MapRealPointToDevice(RealPoint& r, const PointMapping& m);

} // namespace vistrel
