// Hit tests of arcs, sectors and arc segments, whose records come from the
// renderer's fixture with their screen geometry.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "geometry/hit_tests.h"
#include "geometry/screen_geometry.h"

namespace vistrel::test {
namespace {

class ArcHits : public DrawingFixture {};

struct ArcCase {
    int16_t typeId;
    int x, y;
    bool hit;
    const char* what;
};

TEST_F(ArcHits, arcs_near_their_curve_sectors_and_segments_anywhere_inside)
{
    // A quarter from the +x direction round to +y (downwards on the screen).
    const ArcCase cases[] = {
        {tiArc, 242, 192, true, "on the curve"},
        {tiArc, 244, 194, true, "2 pixels outside the curve"},
        {tiArc, 220, 170, false, "inside, away from the curve"},
        {tiArc, 158, 108, false, "on the circle beyond the span"},
        {tiSector, 220, 170, true, "inside the sector"},
        {tiSector, 203, 153, true, "near the centre"},
        {tiSector, 180, 130, false, "on the other side of the centre"},
        {tiSector, 250, 200, false, "outside the circle"},
        {tiArcSegment, 240, 190, true, "between the chord and the curve"},
        {tiArcSegment, 215, 165, false, "on the centre's side of the chord"},
    };
    for (const ArcCase& c : cases) {
        ArcObject* arc = AddArc(RealPoint{200, 150}, 60, 0, 2, c.typeId);
        if (c.typeId != tiArc)
            arc->kind = okArcInterior;
        UpdateObjectScreenGeometry(*arc);
        EXPECT_EQ(HitTestObject(*arc, POINT{int16_t(c.x), int16_t(c.y)}), c.hit) << c.what;
    }
}

} // namespace
} // namespace vistrel::test
