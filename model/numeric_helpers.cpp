/*
 * Computes results purely from the arguments, so the functions can be called in any order. The
 * trigonometric, direction and mapping formulas widen their operands to long double and narrow the
 * outcome to the result type. Values that return to 16-bit coordinates follow one of two policies:
 * the point mappings saturate through RoundToInt16Clamped, while point offsets and the constrained
 * drag wrap around through Wrap16. Input without a meaningful answer shows in the return value:
 * NaN from the arc functions, false from the angle and intersection routines.
 */
#include "model/numeric_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/text_encoding.h"

namespace vistrel {

namespace {

using Extended = long double;

constexpr Extended kPi = 3.141592653589793L;
// The angle routine keeps the ten-decimal constants stored drawings were made with.
constexpr Extended kAnglePi = 3.1415926535L;
constexpr Extended kAngleHalfPi = 1.57079632675L;
// Compared both with vector components and with dot and cross products, so it acts as a length in
// one place and as a squared length in the other.
constexpr float kAngleTolerance = 0.0004f;

// Keeps the low 16 bits, so sums wrap modulo 65536: 40000 becomes -25536.
int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

} // namespace

int16_t MinInt16(int16_t a, int16_t b) { return a < b ? a : b; }
int16_t MaxInt16(int16_t a, int16_t b) { return a > b ? a : b; }

int32_t RoundToInt32Clamped(float x)
{
    // NaN must go first: it fails both range comparisons and would reach the integer cast, which
    // is undefined for it.
    if (std::isnan(x))
        return -2147483647;
    // A float cannot hold 2147483647 (the nearest is 2^31), so the limits are compared in double,
    // where they are exact.
    const double d = x;
    if (d > 2147483647.0)
        return 2147483647;
    if (d < -2147483647.0)
        return -2147483647;
    const double r = std::nearbyint(d);
    // A float just below 2^31 cannot round past it, but keep the cast safe.
    if (r > 2147483647.0)
        return 2147483647;
    if (r < -2147483647.0)
        return -2147483647;
    return static_cast<int32_t>(r);
}

int16_t ClampLongToInt16(int32_t value, bool nonNegative)
{
    // The upper limit applies in both modes. The lower one differs: -40000 gives 0 with
    // nonNegative and -32767 without, and -32768 also becomes -32767.
    if (value > 32767)
        return 32767;
    if (nonNegative) {
        if (value < 0)
            return 0;
    } else if (value < -32767) {
        return -32767;
    }
    return static_cast<int16_t>(value);
}

float SingleFromWords(uint16_t low, uint16_t high)
{
    // The bits are copied rather than converted: high 0x3F80 with low 0 gives 0x3F800000, which is
    // 1.0.
    const uint32_t bits = (static_cast<uint32_t>(high) << 16) | low;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

RealClass ClassifyDouble(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // The mask drops the sign bit, so -0.0 is classed as zero and both infinities fall in one
    // class.
    const uint64_t exponent = (bits >> 52) & 0x7FF;
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (exponent == 0x7FF)
        return fraction == 0 ? rcInfinite : rcNaN;
    if (exponent == 0)
        return fraction == 0 ? rcZero : rcDenormal;
    return rcNormal;
}

bool BuffersEqual(const void* a, const void* b, int16_t n)
{
    // Besides treating empty ranges as equal, this keeps a negative n from turning into a huge
    // size_t.
    if (n <= 0)
        return true;
    return std::memcmp(a, b, static_cast<size_t>(n)) == 0;
}

bool StringsEqual(const char* a, const char* b, bool caseSensitive)
{
    // Two null pointers are equal, but null differs from an empty text.
    if (!a || !b)
        return a == b;
    if (caseSensitive)
        return std::strcmp(a, b) == 0;
    // Latin letters compare without case; a two-byte character must match
    // exactly, so its trail byte is never folded as if it were a letter.
    const std::string_view sa(a), sb(b);
    size_t i = 0;
    while (i < sa.size() && i < sb.size()) {
        const size_t la = GbkCharLength(sa, i);
        const size_t lb = GbkCharLength(sb, i);
        if (la != lb)
            return false;
        if (la == 1) {
            if (FoldAscii(static_cast<unsigned char>(sa[i])) != FoldAscii(static_cast<unsigned char>(sb[i])))
                return false;
        } else if (sa.compare(i, la, sb, i, lb) != 0) {
            return false;
        }
        i += la;
    }
    // The loop stops at the end of the shorter text, so a mere prefix gets this far: "ab" against
    // "abc" is settled by the sizes.
    return sa.size() == sb.size();
}

void ReverseBytes(void* buffer, int16_t n)
{
    if (n <= 1)
        return;
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::reverse(bytes, bytes + n);
}

void AdvanceHugePointer(unsigned char*& p, int32_t count) { p += count; }

float ArcSin(float x)
{
    // At exactly 1 or -1 the formula below would divide by sqrt(0), so both ends are answered
    // directly.
    if (x == 1.0f)
        return static_cast<float>(kPi / 2);
    if (x == -1.0f)
        return static_cast<float>(-kPi / 2);
    if (std::fabs(x) > 1.0f)
        return std::numeric_limits<float>::quiet_NaN();
    const Extended e = x;
    // Uses asin(x) = atan(x / sqrt(1 - x^2)): 0.5 gives atan(0.577), about 0.5236. A NaN argument
    // passes the tests above and comes out as NaN.
    return static_cast<float>(std::atan(e / std::sqrt(1 - e * e)));
}

float ArcCos(float x)
{
    // Only -1 needs its own case, because 1 + e would be 0; at 1 the formula yields atan(0) = 0.
    if (x == -1.0f)
        return static_cast<float>(kPi);
    if (std::fabs(x) > 1.0f)
        return std::numeric_limits<float>::quiet_NaN();
    const Extended e = x;
    // Half-angle form: the tangent of half the result is sqrt((1 - x) / (1 + x)), so 0 gives 2 *
    // atan(1), which is pi / 2.
    return static_cast<float>(2 * std::atan(std::sqrt((1 - e) / (1 + e))));
}

bool AngleBetweenVectors(RealPoint p1, RealPoint vertex, RealPoint p3, double& angle)
{
    const float ux = p1.x - vertex.x, uy = p1.y - vertex.y;
    const float vx = p3.x - vertex.x, vy = p3.y - vertex.y;
    // Only the ray to p3 is tested here. If p1 coincides with the vertex, dot and cross are both 0
    // and the final return reports failure.
    if (std::fabs(vx) < kAngleTolerance && std::fabs(vy) < kAngleTolerance)
        return false;
    const float dot = static_cast<float>(static_cast<Extended>(ux) * vx + static_cast<Extended>(uy) * vy);
    // The order of the factors makes counter-clockwise positive with y downwards: rays (1, 0) and
    // (0, -1) give +1.
    const float cross = static_cast<float>(static_cast<Extended>(uy) * vx - static_cast<Extended>(ux) * vy);
    if (std::fabs(dot) > kAngleTolerance) {
        // atan covers only the half turn where dot is positive, so a negative dot needs pi added
        // with the sign of cross. Rays (1, 0) and (-1, -1) give dot -1 and cross 1: -pi/4 + pi =
        // 3pi/4. Opposite rays have cross 0 and give +pi.
        Extended a = std::atan(static_cast<Extended>(cross) / dot);
        if (dot < 0)
            a += cross >= 0 ? kAnglePi : -kAnglePi;
        angle = static_cast<double>(a);
        return true;
    }
    // With dot too small to divide by, the rays are taken as perpendicular and the sign of cross
    // picks the side.
    if (cross > kAngleTolerance) {
        angle = static_cast<double>(kAngleHalfPi);
        return true;
    }
    if (cross < -kAngleTolerance) {
        angle = static_cast<double>(-kAngleHalfPi);
        return true;
    }
    return false;
}

void DirectionFromCentreDegrees(const RECT& rect, POINT p, int16_t& degrees)
{
    // The centre keeps its half pixel: edges 0 and 5 give 2.5.
    const Extended cx = (static_cast<Extended>(rect.left) + rect.right) / 2;
    const Extended cy = (static_cast<Extended>(rect.top) + rect.bottom) / 2;
    const Extended dx = p.x - cx;
    const Extended dyUp = cy - p.y;
    // A point level with the centre would divide by zero below; the centre itself counts as 90.
    if (dyUp == 0) {
        degrees = dx >= 0 ? 90 : 270;
        return;
    }
    // atan yields -90 to 90, measured from the vertical. Points below the centre are turned by
    // 180: 10 right and 10 down gives -45, then 135. Upper left points are turned by 360: -45
    // becomes 315.
    int16_t d = RoundToInt16Clamped(static_cast<float>(std::atan(dx / dyUp) * 180 / kPi));
    if (dyUp < 0)
        d = static_cast<int16_t>(d + 180);
    else if (d < 0)
        d = static_cast<int16_t>(d + 360);
    degrees = d;
}

PseudoAngle DirectionPseudoAngle(RealPoint from, RealPoint to, float start)
{
    const Extended dx = static_cast<Extended>(to.x) - from.x;
    const Extended dy = static_cast<Extended>(to.y) - from.y;
    Extended a;
    // Dividing the smaller component by the larger keeps the ratio within -1 to 1, and the offset
    // selects the sector: (1, 1) gives 1, (-1, 1) gives -1 + 4 = 3, (1, -1) gives -1 + 8 = 7.
    // Coinciding points give 0.
    if (std::fabs(dy) <= std::fabs(dx)) {
        if (dx > 0)
            a = dy >= 0 ? dy / dx : dy / dx + 8;
        else if (dx == 0)
            a = 0;
        else
            a = dy / dx + 4;
    } else {
        a = dy > 0 ? 2 - dx / dy : 6 - dx / dy;
    }
    if (!std::isfinite(a) || !std::isfinite(start))
        return static_cast<float>(a);
    // Far from start, jump by whole turns first so the loops below stay short.
    if (std::fabs(a - start) > 64)
        a -= 8 * std::floor((a - start) / 8);
    for (int i = 0; a < start && i < 16; ++i)
        a += 8;
    for (int i = 0; a >= static_cast<Extended>(start) + 8 && i < 16; ++i)
        a -= 8;
    return static_cast<float>(a);
}

void ConstrainDragVector(POINT origin, POINT& p)
{
    int32_t wx = static_cast<int32_t>(p.x) - origin.x;
    int32_t wy = static_cast<int32_t>(p.y) - origin.y;
    // Zero components become 1, so M below cannot be 0 even when p equals origin.
    if (wx == 0)
        wx = 1;
    if (wy == 0)
        wy = 1;
    const bool majorIsX = std::abs(wx) >= std::abs(wy);
    const int32_t major = majorIsX ? wx : wy;
    const int32_t minor = majorIsX ? wy : wx;
    const int32_t M = std::abs(major);
    const int32_t m = std::abs(minor);
    // The slope in percent chooses the direction; 268 and 577 are 1000 times the tangents of 15
    // and 30 degrees. The longer component stays as it is and the shorter one is recomputed: (100,
    // -30) has r = 30, so n = 27 and the result is (100, -27).
    const int32_t r = (100 * m) / M;

    auto scaled = [M](int32_t k) {
        const int32_t q = (M * k) / 1000;
        const int32_t t = (M * k) % 1000;
        return t < 500 ? q : q + 1;
    };
    int32_t n;
    if (r <= 13)
        n = 0;
    else if (r <= 41)
        n = scaled(268);
    else if (r <= 77)
        n = scaled(577);
    else
        n = M;
    const int32_t newMinor = minor < 0 ? -n : n;
    const int32_t nx = majorIsX ? major : newMinor;
    const int32_t ny = majorIsX ? newMinor : major;
    p.x = Wrap16(origin.x + nx);
    p.y = Wrap16(origin.y + ny);
}

// Right and bottom are exclusive, so equal edges already mean empty.
bool RectIsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

void IncludeRect(const RECT& src, RECT& dest)
{
    // There is no test for emptiness: an all-zero src still stretches dest to reach (0, 0).
    dest.left = std::min(dest.left, src.left);
    dest.top = std::min(dest.top, src.top);
    dest.right = std::max(dest.right, src.right);
    dest.bottom = std::max(dest.bottom, src.bottom);
}

bool IntersectRects(const RECT& a, const RECT& b, RECT& dest)
{
    // Built in a local so that dest may be the same object as a or b.
    RECT r;
    r.left = std::max(a.left, b.left);
    r.top = std::max(a.top, b.top);
    r.right = std::min(a.right, b.right);
    r.bottom = std::min(a.bottom, b.bottom);
    // Touching edges do not intersect: 0..10 and 10..20 give left = right = 10, and dest is
    // zeroed.
    if (RectIsEmpty(a) || RectIsEmpty(b) || RectIsEmpty(r)) {
        dest = RECT{};
        return false;
    }
    dest = r;
    return true;
}

POINT ClampPointToRect(const RECT& r, POINT p)
{
    if (p.x < r.left)
        p.x = r.left;
    else if (p.x > r.right)
        p.x = static_cast<int16_t>(r.right - 1);
    if (p.y < r.top)
        p.y = r.top;
    else if (p.y > r.bottom)
        p.y = static_cast<int16_t>(r.bottom - 1);
    return p;
}

void MakePoint(POINT& p, int16_t x, int16_t y)
{
    p.x = x;
    p.y = y;
}

void OffsetPoint(POINT d, POINT& p)
{
    p.x = Wrap16(static_cast<int32_t>(p.x) + d.x);
    p.y = Wrap16(static_cast<int32_t>(p.y) + d.y);
}

void SubtractFromPoint(POINT d, POINT& p)
{
    p.x = Wrap16(static_cast<int32_t>(p.x) - d.x);
    p.y = Wrap16(static_cast<int32_t>(p.y) - d.y);
}

bool PointsEqual(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

void PointToRealPoint(POINT p, RealPoint& r)
{
    r.x = p.x;
    r.y = p.y;
}

void MapPointsToDevice(POINT* points, int16_t count, const PointMapping& m)
{
    for (int i = 0; i < count; ++i) {
        POINT& q = points[i];
        const int32_t dx = static_cast<int32_t>(q.x) - m.sourceOriginX;
        const int32_t dy = static_cast<int32_t>(q.y) - m.sourceOriginY;
        // With source origin 100, device origin 10 and scale 2, 103 maps to 10 + 3 * 2 = 16.
        q.x = RoundToInt16Clamped(static_cast<float>(m.deviceOriginX + static_cast<Extended>(dx) * m.scaleX));
        q.y = RoundToInt16Clamped(static_cast<float>(m.deviceOriginY + static_cast<Extended>(dy) * m.scaleY));
    }
}

void MapPointsFromDevice(POINT* points, int16_t count, const PointMapping& m)
{
    for (int i = 0; i < count; ++i) {
        POINT& q = points[i];
        const int32_t dx = static_cast<int32_t>(q.x) - m.deviceOriginX;
        const int32_t dy = static_cast<int32_t>(q.y) - m.deviceOriginY;
        // Inverts the mapping above and needs non-zero scales. Rounding can prevent an exact round
        // trip: with those origins and scale 0.5, 103 goes to 12 and returns as 104.
        q.x = RoundToInt16Clamped(static_cast<float>(m.sourceOriginX + static_cast<Extended>(dx) / m.scaleX));
        q.y = RoundToInt16Clamped(static_cast<float>(m.sourceOriginY + static_cast<Extended>(dy) / m.scaleY));
    }
}

void MapRealPointToDevice(RealPoint& r, const PointMapping& m)
{
    // Stays in float, so fractions survive and nothing is clamped to the 16-bit range.
    r.x = static_cast<float>(m.deviceOriginX + (static_cast<Extended>(r.x) - m.sourceOriginX) * m.scaleX);
    r.y = static_cast<float>(m.deviceOriginY + (static_cast<Extended>(r.y) - m.sourceOriginY) * m.scaleY);
}

} // namespace vistrel
