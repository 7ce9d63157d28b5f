#pragma once
// The largest figure a drawing file holds, as a classroom fan: one free point
// P0 in the middle of a 1920 x 1080 pane and, for each of many free points Pi
// spread over the pane, a hidden segment P0-Pi and its midpoint. Dragging P0
// moves every segment and every midpoint. With MaxFileObjects objects the fan
// has 5,449 full spokes and one last spoke without its midpoint.
//
// The objects are made by the constructors the commands use (automatic
// labels, measured), linked both ways and recomputed, in the current drawing.
// Header only: the tests and the benchmarks build the same figure.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/result_codes.h"

namespace vistrel::fan {

constexpr int kPaneWidth = 1920;
constexpr int kPaneHeight = 1080;
constexpr RealPoint kRoot{960, 540};

// Objects of a fan with `spokes` full spokes (1 + 3 * spokes), and the spokes
// of the largest fan a file holds (with its one extra half spoke).
constexpr int32_t ObjectsOf(int32_t spokes) { return 1 + 3 * spokes; }
constexpr int32_t kLargestSpokes = (MaxFileObjects - 1) / 3;
static_assert(ObjectsOf(kLargestSpokes) + 2 == MaxFileObjects, "a half spoke fills the file");

// The far ends: the centres of a grid over the pane, 10 pixels from its
// edges, as fine as the spokes need, leaving out the cells within 30 pixels
// of P0 so that a press on P0 takes P0 and not a midpoint next to it.
inline std::vector<RealPoint> SpokeEnds(int32_t spokes)
{
    auto nearRoot = [](RealPoint p) {
        const float dx = p.x - kRoot.x, dy = p.y - kRoot.y;
        return dx * dx + dy * dy < 30.0f * 30.0f;
    };
    for (int32_t columns = 1;; ++columns) {
        const int32_t rows = std::max<int32_t>(1, columns * kPaneHeight / kPaneWidth);
        const float cx = static_cast<float>(kPaneWidth - 20) / static_cast<float>(columns);
        const float cy = static_cast<float>(kPaneHeight - 20) / static_cast<float>(rows);
        std::vector<RealPoint> ends;
        for (int32_t j = 0; j < rows && static_cast<int32_t>(ends.size()) < spokes; ++j)
            for (int32_t i = 0; i < columns && static_cast<int32_t>(ends.size()) < spokes; ++i) {
                RealPoint p{10 + cx * static_cast<float>(i) + cx / 2, 10 + cy * static_cast<float>(j) + cy / 2};
                if (!nearRoot(p))
                    ends.push_back(p);
            }
        if (static_cast<int32_t>(ends.size()) == spokes)
            return ends;
    }
}

inline void Link(GeoObject* obj, std::initializer_list<GeoObject*> parents)
{
    GeoObject* head = nullptr;
    GeoObject* tail = nullptr;
    for (GeoObject* p : parents)
        AppendToChain(head, tail, p);
    SetParentsFromList(head, obj);
}

inline void Finish(GeoObject* obj)
{
    AddObject(obj);
    RecomputeObject(*obj);
    UpdateObjectScreenGeometry(*obj);
}

// Builds the fan in CurrentDravel and returns P0. halfSpoke adds the last
// free point and segment that make the largest fan the most a file holds.
inline PointObject* BuildFan(int32_t spokes, bool halfSpoke = false)
{
    PointObject* root = NewPoint(kRoot, tiPoint, ckFree);
    AddObject(root);
    const std::vector<RealPoint> ends = SpokeEnds(spokes + (halfSpoke ? 1 : 0));
    for (int32_t i = 0; i < static_cast<int32_t>(ends.size()); ++i) {
        PointObject* end = NewPoint(ends[static_cast<size_t>(i)], tiPoint, ckFree);
        AddObject(end);
        StraightObject* segment = NewStraight(root->position, end->position, strSegment, tiSegment, ckJoin);
        Link(segment, {root, end});
        segment->hidden = 1;
        Finish(segment);
        if (i >= spokes)
            break;
        PointObject* mid = NewPoint(kRoot, tiMidpoint, ckMidpoint);
        Link(mid, {segment});
        Finish(mid);
    }
    return root;
}

// Every object's stored geometry, in list order (what a move may change).
// The coordinates as bits: a position is the same only when every bit is.
struct StoredPosition {
    uint32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint8_t defined = 0;
    friend bool operator==(const StoredPosition&, const StoredPosition&) = default;
};

inline std::vector<StoredPosition> StoredPositions(const Dravel& d)
{
    std::vector<StoredPosition> out;
    for (const GeoObject* o = d.objects; o; o = o->next) {
        StoredPosition p;
        p.defined = o->defined;
        RealPoint first{}, second{};
        if (o->kind == okPoint) {
            first = AsPoint(o)->position;
        } else if (o->kind == okStraight) {
            first = AsStraight(o)->position;
            second = AsStraight(o)->position2;
        }
        p.x1 = std::bit_cast<uint32_t>(first.x);
        p.y1 = std::bit_cast<uint32_t>(first.y);
        p.x2 = std::bit_cast<uint32_t>(second.x);
        p.y2 = std::bit_cast<uint32_t>(second.y);
        out.push_back(p);
    }
    return out;
}

} // namespace vistrel::fan
