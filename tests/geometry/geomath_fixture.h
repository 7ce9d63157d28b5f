#pragma once
// A drawing with a link-cell table, so that objects built on the stack can be
// given parents, and builders of the object kinds the geometry works on.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <memory>
#include <vector>

#include "geometry/screen_geometry.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/payload_records.h"

namespace vistrel::testing {

inline PointObject MakePointObject(float x, float y, uint8_t construction = ckFree)
{
    PointObject p;
    p.kind = okPoint;
    p.typeId = tiPoint;
    p.defined = 1;
    p.construction = construction;
    p.position = {x, y};
    RealPointToPoint(p.position, p.screenPos);
    return p;
}

inline StraightObject MakeStraightObject(RealPoint a, RealPoint b, StraightKind kind = strSegment)
{
    StraightObject s;
    s.kind = okStraight;
    s.typeId = kind == strLine ? tiLine : kind == strRay ? tiRay : tiSegment;
    s.straightKind = kind;
    s.defined = 1;
    s.position = a;
    s.position2 = b;
    UpdateStraightScreenGeometry(s);
    return s;
}

inline CircleObject MakeCircleObject(RealPoint centre, float radius)
{
    CircleObject c;
    c.kind = okCircle;
    c.typeId = tiCircle;
    c.defined = 1;
    c.position = centre;
    c.radius = radius;
    UpdateCircleScreenGeometry(c);
    return c;
}

// A measurement whose value is this (or has none).
inline Measurement MakeMeasurement(std::optional<double> value)
{
    Measurement m;
    m.kind = okText;
    m.typeId = tiMeasurement;
    m.construction = ckMeasurement;
    m.isMeasurement = 1;
    m.defined = 1;
    m.value = value.value_or(0);
    m.valueDefined = value.has_value() ? 1 : 0;
    return m;
}

// An arc given by its centre, radius and the directions of its ends in
// eighths of a turn (8 right, 10 below, 6 above): it runs counter-clockwise
// on the screen from the start to the end.
ArcObject MakeArcObject(RealPoint centre, float radius, float startEighths, float endEighths,
                        int16_t typeId = tiArc);

// Owns interior records (they carry their vertices behind the record).
class InteriorStore {
public:
    InteriorObject* Make(const std::vector<RealPoint>& world, bool isCircle = false);
    ~InteriorStore();

private:
    std::vector<GeoObject*> records_;
};

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Gives obj these parents in chain order (two per cell).
    void Link(GeoObject& obj, std::initializer_list<GeoObject*> parents);

    std::unique_ptr<Dravel> dravel_;
    Dravel* previous_ = nullptr;
};

} // namespace vistrel::testing
