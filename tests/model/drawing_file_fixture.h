#pragma once
// A current drawing for the file tests, with stand-ins for the geometry
// records the file carries (coordinate systems and loci) and a font list, and
// builders for small figures linked as the commands link them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/dravel.h"
#include "model/drawing_file_hooks.h"
#include "model/extension_records.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/type_tree.h"
#include "model/undo_hooks.h"
#include "file_test_util.h"

namespace vistrel::testing {

// The geometry layer's coordinate system and locus, as far as the file sees them.
struct FakeCoordSystem : GeoObject {
    RealPoint origin;
    double unitLength = 0;
};
struct FakeLocus : GeoObject {
    GeoObject* traced = nullptr;
    uint8_t closedPath = 0;
    uint8_t drawConnected = 0;
};

inline const std::vector<std::string>& TestFonts()
{
    static const std::vector<std::string> fonts = {"Arial", "SimSun", "Times New Roman"};
    return fonts;
}

class FileDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetRenderHooks() = RenderHooks{};
        GetServiceHooks() = ServiceHooks{};
        GetUndoHooks() = UndoHooks{};
        InstallFileHooks();
        InstallPayloadDisposers();
        ASSERT_TRUE(LoadTypeTable());
        MemoryExhausted = 0;
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
    }
    void TearDown() override
    {
        FailNextAllocations(0);
        CloseDrawing();
        GetRenderHooks() = RenderHooks{};
        GetServiceHooks() = ServiceHooks{};
        GetUndoHooks() = UndoHooks{};
        GetDrawingFileHooks() = DrawingFileHooks{};
        MemoryExhausted = 0;
    }

    void CloseDrawing()
    {
        if (open) {
            SelectCurrentDravel(&dravel);
            FreeStoredFontNames(dravel);
            ClearDravel(dravel);
            open = false;
        }
        if (secondOpen) {
            SelectCurrentDravel(&second);
            FreeStoredFontNames(second);
            ClearDravel(second);
            secondOpen = false;
        }
        SelectCurrentDravel(nullptr);
    }

    // A new, empty drawing made current, to read a file into.
    Dravel& OpenSecond()
    {
        InitDravel(second, 1);
        SelectCurrentDravel(&second);
        secondOpen = true;
        return second;
    }

    static void InstallFileHooks()
    {
        auto& h = GetDrawingFileHooks();
        h = DrawingFileHooks{};
        h.newCoordinateSystem = [](uint8_t construction, const CoordSystemFileData& d) -> GeoObject* {
            auto* c = AllocObjectRecordOf<FakeCoordSystem>(181);
            if (!c)
                return nullptr;
            InitObjectRecord(c, okCoordSystem);
            c->typeId = tiCoordSystem;
            c->construction = construction;
            c->origin = d.origin;
            c->unitLength = d.unitLength;
            return c;
        };
        h.getCoordSystem = [](const GeoObject* o, CoordSystemFileData& d) {
            auto* c = static_cast<const FakeCoordSystem*>(o);
            d.origin = c->origin;
            d.unitLength = c->unitLength;
            return true;
        };
        h.newLocus = [](const LocusFileData& d) -> GeoObject* {
            auto* l = AllocObjectRecordOf<FakeLocus>(200);
            if (!l)
                return nullptr;
            InitObjectRecord(l, d.traced && d.traced->kind == okPoint ? okPointLocus : okCurveLocus);
            l->traced = d.traced;
            l->closedPath = d.closedPath;
            l->drawConnected = d.drawConnected;
            l->param1.number = d.sampleCount;
            return l;
        };
        h.getLocus = [](const GeoObject* o, LocusFileData& d) {
            auto* l = static_cast<const FakeLocus*>(o);
            d.traced = l->traced;
            d.sampleCount = l->param1.number;
            d.closedPath = l->closedPath;
            d.drawConnected = l->drawConnected;
            return true;
        };
        h.fontCount = [] { return static_cast<int16_t>(TestFonts().size()); };
        h.fontName = [](int16_t i) { return TestFonts()[static_cast<size_t>(i)]; };
        h.defaultFontIndex = [] { return static_cast<int16_t>(0); };
    }

    template <class T>
    T* Add(T* obj, std::vector<GeoObject*> parents = {}, const char* label = nullptr)
    {
        EXPECT_NE(obj, nullptr);
        if (!parents.empty()) {
            PointerArray* arr = NewPointerArray(static_cast<int32_t>(parents.size()));
            for (size_t i = 0; i < parents.size(); ++i)
                *PointerArrayAt(static_cast<int32_t>(i), arr) = parents[i];
            EXPECT_TRUE(SetParentsFromArray(arr, obj));
            FreePointerArray(arr);
        }
        if (label)
            std::strncpy(obj->label.text, label, sizeof obj->label.text - 1);
        AddObject(obj);
        return obj;
    }

    PointObject* Point(float x, float y, const char* label = nullptr)
    {
        return Add(NewPoint(RealPoint{x, y}, tiPoint, ckFree), {}, label);
    }
    StraightObject* Segment(PointObject* a, PointObject* b, const char* label = nullptr)
    {
        return Add(NewStraight(a->position, b->position, strSegment, tiSegment, ckJoin), {a, b}, label);
    }
    PointObject* Midpoint(StraightObject* s, const char* label = nullptr)
    {
        RealPoint m{(s->position.x + s->position2.x) / 2, (s->position.y + s->position2.y) / 2};
        return Add(NewPoint(m, tiMidpoint, ckMidpoint), {s}, label);
    }

    static std::vector<GeoObject*> ObjectsOldestFirst(const Dravel& d)
    {
        std::vector<GeoObject*> v;
        for (GeoObject* o = d.objects; o; o = o->next)
            v.insert(v.begin(), o);
        return v;
    }

    static std::vector<GeoObject*> Parents(const GeoObject* o)
    {
        std::vector<GeoObject*> v;
        ForEachInChain(o->parentChain, [&](GeoObject* d) { v.push_back(d); });
        return v;
    }

    Dravel dravel;
    Dravel second;
    bool open = true;
    bool secondOpen = false;
    TempFolder dir;
};

// Little-endian bytes written out by hand in the tests.
class Le {
public:
    Le& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Le& i16(int16_t v)
    {
        b.push_back(static_cast<uint8_t>(v & 0xFF));
        b.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
        return *this;
    }
    Le& i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Le& f32(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return i32(static_cast<int32_t>(u));
    }
    Le& f64(double d)
    {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
        return *this;
    }
    Le& text(const std::string& s, size_t field)
    {
        for (size_t i = 0; i < field; ++i)
            b.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    Le& raw(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Le& zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Le& bytes(const std::vector<uint8_t>& v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    std::vector<uint8_t> b;
};

} // namespace vistrel::testing
