// Drawings saved and opened again through the real geometry engine: the
// reader recomputes with RecomputeObject and rebuilds coordinate systems
// through the hooks the engine installs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/install_geometry_hooks.h"
#include "geometry/recompute.h"
#include "model/drawing_file_hooks.h"
#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/object_list.h"
#include "model/type_tree.h"
#include "geometry/coord_system.h"
#include "model/dravel.h"
#include "model/link_cells.h"

namespace vistrel {
namespace {

// Brace initialisation in a helper keeps the figure below readable; the arguments are world
// coordinates.
RealPoint P(float x, float y) { return RealPoint{x, y}; }

// Inserting each object at the front turns the list round, so the vector runs from the list's tail
// to its head.
std::vector<GeoObject*> ObjectsOldestFirst(const Dravel& d)
{
    std::vector<GeoObject*> v;
    for (GeoObject* o = d.objects; o; o = o->next)
        v.insert(v.begin(), o);
    return v;
}

TEST(DrawingFileEngine, segment_midpoint_and_coordinate_system_survive_a_round_trip)
{
    // A copy of the whole hook set: installing the engine changes the global one, which is put
    // back from this copy at the end.
    DrawingFileHooks saved = GetDrawingFileHooks();
    InstallGeometryHooks();
    LoadTypeTable();
    // The process id in the name keeps test processes running side by side from writing to the
    // same file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vistrel_engine_" + std::to_string(::getpid()) + ".qdv")).string();
    {
        // A drawing built the way the commands build one.
        Dravel w;
        InitDravel(w, 1);
        Dravel* before = SelectCurrentDravel(&w);
        // Parents must be made first: the recompute at the end reads their coordinates. The
        // pointer array only carries the parents into the link call and is freed straight
        // afterwards.
        auto linked = [](GeoObject* obj, std::vector<GeoObject*> parents) {
            PointerArray* arr = NewPointerArray(static_cast<int32_t>(parents.size()));
            for (size_t i = 0; i < parents.size(); ++i)
                *PointerArrayAt(static_cast<int32_t>(i), arr) = parents[i];
            EXPECT_TRUE(SetParentsFromArray(arr, obj));
            FreePointerArray(arr);
            AddObject(obj);
            RecomputeObject(*obj);
            return obj;
        };
        GeoObject* a = linked(NewPoint(P(10, 20), tiPoint, ckFree), {});
        GeoObject* b = linked(NewPoint(P(110, 60), tiPoint, ckFree), {});
        // The ends given here are placeholders; the recompute inside the helper replaces them with
        // the positions of a and b.
        GeoObject* s = linked(NewStraight(P(0, 0), P(1, 0), strSegment, tiSegment, ckJoin), {a, b});
        linked(NewPoint(P(0, 0), tiPoint, ckMidpoint), {s});
        // Has no parents to compute from, so origin and unit length are given directly and the
        // object skips the helper.
        GeoObject* cs = GetDrawingFileHooks().newCoordinateSystem(ckCoordSysByUnitPoint, {P(200, 200), 37.5});
        ASSERT_NE(cs, nullptr);
        cs->typeId = tiCoordSystem;
        AddObject(cs);
        w.coordSystem = cs;
        ASSERT_TRUE(SaveDravelFile(path.c_str()));
        // The pointers a, b, s and cs are not used past this point; what follows looks only at
        // what the reader made.
        ClearDravel(w);
        SelectCurrentDravel(before);
    }
    Dravel d;
    InitDravel(d, 1);
    Dravel* previous = SelectCurrentDravel(&d);
    int16_t result = 0;
    ASSERT_TRUE(OpenDravelFileByName(path.c_str(), result)) << "result " << int(result);
    EXPECT_EQ(result, 0);
    std::vector<GeoObject*> objs = ObjectsOldestFirst(d);
    int points = 0, coords = 0;
    const PointObject* mid = nullptr;
    for (GeoObject* o : objs) {
        if (o->kind == okPoint && o->construction == ckMidpoint)
            mid = AsPoint(o);
        points += o->kind == okPoint;
        if (o->kind == okCoordSystem) {
            ++coords;
            EXPECT_FLOAT_EQ(AsCoordSystem(o)->origin.x, 200);
            EXPECT_DOUBLE_EQ(AsCoordSystem(o)->unitLength, 37.5);
        }
    }
    // The two free points and the midpoint.
    EXPECT_EQ(points, 3);
    EXPECT_EQ(coords, 1);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->defined, 1);
    // Halfway between (10, 20) and (110, 60): (10 + 110) / 2 = 60 and (20 + 60) / 2 = 40. The
    // point was created at (0, 0), so only a recompute can have put it here.
    EXPECT_FLOAT_EQ(mid->position.x, 60);
    EXPECT_FLOAT_EQ(mid->position.y, 40);
    ClearDravel(d);
    SelectCurrentDravel(previous);
    std::remove(path.c_str());
    GetDrawingFileHooks() = saved;
}

} // namespace
} // namespace vistrel
