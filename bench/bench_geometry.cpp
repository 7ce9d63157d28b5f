// Recomputing a chain of 100,000 mixed constructions, parents first, as the
// drag engine does for the move list at every mouse move. Each link of the
// chain takes the segment before it and makes its midpoint, the perpendicular
// through it, the circle on the segment's end, both points where the two
// meet, their images under a rotation about the midpoint and the segment
// joining those images: the next link. Lengths are kept, so the whole chain
// stays defined.
#include <benchmark/benchmark.h>

#include <vector>

#include "geometry/recompute.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"

namespace vistrel {
namespace {

class Chain {
public:
    explicit Chain(int count)
    {
        previous_ = SelectCurrentDravel(&dravel_);
        CreateLinkCellTable(dravel_, static_cast<LinkHandle>(count) * 2 + 16);
        dravel_.lineClipRect = RECT{-2000, -2000, 2000, 2000};
        PointObject* p = Free(RealPoint{100, 100});
        PointObject* q = Free(RealPoint{180, 130});
        GeoObject* segment = Make<StraightObject>(okStraight, ckJoin, {p, q});
        while (static_cast<int>(order_.size()) < count) {
            GeoObject* m = Make<PointObject>(okPoint, ckMidpoint, {segment});
            GeoObject* perpendicular = Make<StraightObject>(okStraight, ckPerpendicular, {segment, m});
            AsStraight(perpendicular)->straightKind = strLine;
            GeoObject* circle = Make<CircleObject>(okCircle, ckCircleByPoint, {m, q});
            GeoObject* x = Make<PointObject>(okPoint, ckIntersectLineCircle1, {perpendicular, circle});
            GeoObject* y = Make<PointObject>(okPoint, ckIntersectLineCircle2, {perpendicular, circle});
            GeoObject* x2 = Make<PointObject>(okPoint, ckRotateFixed, {x, m});
            GeoObject* y2 = Make<PointObject>(okPoint, ckRotateFixed, {y, m});
            x2->param1.real = 0.3f;
            y2->param1.real = 0.3f;
            segment = Make<StraightObject>(okStraight, ckJoin, {x2, y2});
            q = AsPoint(x2);
        }
        order_.resize(static_cast<size_t>(count));
    }

    ~Chain()
    {
        for (GeoObject* o : owned_)
            FreeObjectRecord(o);
        FreeLinkCellTable(dravel_);
        SelectCurrentDravel(previous_);
    }

    void RecomputeAll()
    {
        for (GeoObject* o : order_)
            RecomputeObject(*o);
    }

    bool AllDefined() const
    {
        for (const GeoObject* o : order_)
            if (!o->defined)
                return false;
        return true;
    }

private:
    PointObject* Free(RealPoint at)
    {
        PointObject* p = AllocObjectRecordOf<PointObject>(kPointRecordSize);
        p->kind = okPoint;
        p->defined = 1;
        p->position = at;
        RealPointToPoint(at, p->screenPos);
        owned_.push_back(p);
        return p;
    }

    template <class T>
    GeoObject* Make(ObjectKind kind, uint8_t construction, std::initializer_list<GeoObject*> parents)
    {
        int32_t size = kind == okPoint ? kPointRecordSize : kind == okCircle ? kCircleRecordSize : kStraightRecordSize;
        T* o = AllocObjectRecordOf<T>(size);
        o->kind = kind;
        o->construction = construction;
        std::vector<GeoObject*> list(parents);
        LinkCell* last = nullptr;
        for (size_t i = 0; i < list.size(); i += 2) {
            LinkHandle h = AllocLinkCell();
            LinkCell* cell = LinkCellAt(h);
            cell->next = 0;
            cell->first = list[i];
            cell->second = i + 1 < list.size() ? list[i + 1] : nullptr;
            if (last)
                last->next = h;
            else
                o->parentChain = h;
            last = cell;
        }
        RecomputeObject(*o);
        owned_.push_back(o);
        order_.push_back(o);
        return o;
    }

    Dravel dravel_;
    Dravel* previous_ = nullptr;
    std::vector<GeoObject*> owned_;
    std::vector<GeoObject*> order_;
};

void RecomputeChainOfMixedConstructions(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Chain chain(count);
    if (!chain.AllDefined()) {
        state.SkipWithError("the chain does not stay defined");
        return;
    }
    for (auto _ : state)
        chain.RecomputeAll();
    state.SetItemsProcessed(state.iterations() * count);
    // Seconds per object, shown with an SI prefix ("45n" is 45 ns).
    state.counters["per_object"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(RecomputeChainOfMixedConstructions)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vistrel
