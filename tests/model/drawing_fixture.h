/*
 * Gives each test an empty drawing inside the program's global state and puts that state back
 * afterwards. SetUp clears the hook tables, installs two recorders and makes the member drawing
 * current. The helpers then add objects to it, and the chain readers copy linked lists into
 * vectors, so a test can compare order and length at once.
 */
#pragma once
// A drawing made current for a test, with recording stand-ins for the layers
// above the model, and helpers that build small figures through the same
// routines as the commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"

namespace vistrel::test {

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetRenderHooks() = RenderHooks{};
        GetServiceHooks() = ServiceHooks{};
        GetServiceHooks().beep = [this] { ++beeps; };
        GetRenderHooks().toggleSelectionMarks = [this](GeoObject* o) { toggled.push_back(o); };
        MemoryExhausted = 0;
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
    }
    void TearDown() override
    {
        FailNextAllocations(0);
        ClearDravel(dravel);
        MemoryExhausted = 0;
        SelectionChanged = 0;
        InteriorHatchPhase = 0;
        // The recorders capture this fixture, so they must leave the global hooks before it is
        // destroyed.
        GetRenderHooks() = RenderHooks{};
        GetServiceHooks() = ServiceHooks{};
    }

    // A free point in the drawing.
    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        AddObject(p);
        return p;
    }

    // An object of a kind constructed from parents, linked as the commands do.
    GeoObject* Constructed(ObjectKind kind, uint8_t construction, int16_t typeId, std::vector<GeoObject*> parents)
    {
        PointerArray* arr = NewPointerArray(static_cast<int32_t>(parents.size()));
        for (size_t i = 0; i < parents.size(); ++i)
            *PointerArrayAt(static_cast<int32_t>(i), arr) = parents[i];
        // Any kind other than okPoint and okStraight becomes a circle. The geometry is a
        // placeholder, such as a segment from (0, 0) to (1, 0), and is not worked out from the
        // parents.
        GeoObject* obj = kind == okPoint      ? static_cast<GeoObject*>(NewPoint(RealPoint{}, typeId, construction))
                         : kind == okStraight ? static_cast<GeoObject*>(NewStraight(RealPoint{}, RealPoint{1, 0},
                                                                                    strSegment, typeId, construction))
                                              : static_cast<GeoObject*>(NewCircle(RealPoint{}, 1, 0, 0, RECT{},
                                                                                  typeId, construction));
        // A failed link is recorded, but the object is still added and returned.
        EXPECT_TRUE(SetParentsFromArray(arr, obj));
        FreePointerArray(arr);
        AddObject(obj);
        return obj;
    }

    // Follows scratchNext, so it shows the chain as last threaded; a null head gives an empty
    // vector.
    static std::vector<GeoObject*> Chain(GeoObject* head)
    {
        std::vector<GeoObject*> v;
        for (GeoObject* o = head; o; o = o->scratchNext)
            v.push_back(o);
        return v;
    }

    static std::vector<GeoObject*> Dependants(const GeoObject* o)
    {
        std::vector<GeoObject*> v;
        ForEachInChain(o->childChain, [&](GeoObject* d) { v.push_back(d); });
        return v;
    }

    static std::vector<GeoObject*> Parents(const GeoObject* o)
    {
        std::vector<GeoObject*> v;
        ForEachInChain(o->parentChain, [&](GeoObject* d) { v.push_back(d); });
        return v;
    }

    Dravel dravel;
    int beeps = 0;
    // One entry per call, in call order, so an object toggled twice appears twice.
    std::vector<GeoObject*> toggled;
};

} // namespace vistrel::test
