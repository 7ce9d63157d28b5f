// Drawings holding loci, read from files written byte by byte, sampled by
// the real engine, saved and opened again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <memory>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/drag_engine.h"
#include "geometry/install_geometry_hooks.h"
#include "geometry/locus.h"
#include "model/dravel.h"
#include "model/drawing_file_hooks.h"
#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/link_cells.h"
#include "model/result_codes.h"
#include "model/type_tree.h"
#include "tests/geometry/locus_file_bytes.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using testing::BuildMidpointLocusFile;
using testing::MidpointLocusFile;

// Writes small drawing files byte by byte, opens them through the reader and checks the loci that
// come out: parent order, sample count, sample positions and the refusal of damaged records. A
// test alters the fields of a MidpointLocusFile, passes it to OpenBuilt and compares the result
// with values worked out from the same fields. The fixture keeps each drawing it opens until
// TearDown, and the stored block that the built files embed.
std::vector<GeoObject*> Parents(const GeoObject* o)
{
    std::vector<GeoObject*> v;
    ForEachInChain(o->parentChain, [&](GeoObject* p) { v.push_back(p); });
    return v;
}

// Returns the first match in list order, or nullptr. The kind is part of the key because the built
// file gives the midpoint and its locus the same label, "M".
GeoObject* Find(const Dravel& d, const char* label, uint8_t kind)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == kind && std::string(o->label.text) == label)
            return o;
    return nullptr;
}

class LocusFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFileHooks = GetDrawingFileHooks();
        InstallGeometryHooks();
        InstallDragEngineHooks();
        ASSERT_TRUE(LoadTypeTable());
        box = std::make_unique<test::RecordingMessageBox>(idOk);
        InitDravel(fresh, 1);
        // The block comes from a freshly initialised drawing, and BuildMidpointLocusFile copies it
        // in between the file's opening fields and the first record.
        WriteDravelStoredBlock(fresh, stored);
        path = (std::filesystem::temp_directory_path() / ("vistrel_locus_" + std::to_string(::getpid()))).string();
    }
    void TearDown() override
    {
        // Each drawing is made current before it is cleared. The fixture's own drawing comes last,
        // and the current pointer is then nulled because that drawing dies with the fixture.
        for (Dravel* d : opened) {
            SelectCurrentDravel(d);
            ClearDravel(*d);
            delete d;
        }
        SelectCurrentDravel(&fresh);
        ClearDravel(fresh);
        SelectCurrentDravel(nullptr);
        std::remove((path + ".qdv").c_str());
        std::remove((path + "-2.qdv").c_str());
        box.reset();
        GetDrawingFileHooks() = savedFileHooks;
    }

    // Opens the file into a new current drawing; nullptr when it fails.
    Dravel* Open(const std::string& file, int16_t& result)
    {
        auto* d = new Dravel;
        InitDravel(*d, 1);
        // The new drawing stays current after the call; the round-trip test relies on this when it
        // saves without naming a drawing.
        SelectCurrentDravel(d);
        // Listed before the file is read, so a drawing whose file is refused is still cleared and
        // deleted in TearDown.
        opened.push_back(d);
        result = 1;
        return OpenDravelFileByName(file.c_str(), result) ? d : nullptr;
    }
    Dravel* OpenBuilt(const MidpointLocusFile& m, int16_t& result)
    {
        testing::WriteFileBytes(path + ".qdv", BuildMidpointLocusFile(m, std::vector<uint8_t>(stored.begin(), stored.end())));
        return Open(path + ".qdv", result);
    }

    // Every sample of the midpoint locus against its own computation: the
    // driver at angle 2 pi i / n on the circle, the midpoint of it and A.
    static void ExpectMidpointCircle(const LocusObject& l, const MidpointLocusFile& m)
    {
        const int32_t n = LocusSampleCount(&l);
        // A wrong count ends only this helper, before the loop can read past the samples; the
        // calling test goes on.
        ASSERT_EQ(n, m.samples);
        const PointLocusSample* s = PointSamples(&l);
        // Halving the way to A turns the driver's circle into one of half the radius. With the
        // default fields that is radius 50 about (310, 190): at i = 10 of 40 the driver is at
        // (200, 300) and the midpoint at (310, 240).
        const double cx = (m.ox + m.ax) / 2.0, cy = (m.oy + m.ay) / 2.0;
        for (int32_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const double u = 2 * 3.14159265358979323846 * i / n;
            const double px = m.ox + m.radius * std::cos(u), py = m.oy + m.radius * std::sin(u);
            EXPECT_NEAR(s[i].position.x, (px + m.ax) / 2, 1e-3);
            EXPECT_NEAR(s[i].position.y, (py + m.ay) / 2, 1e-3);
            EXPECT_NEAR(std::hypot(s[i].position.x - cx, s[i].position.y - cy), m.radius / 2, 1e-3);
            EXPECT_NEAR(s[i].parameter, u, 1e-5);
            EXPECT_EQ(s[i].state, lsConnected);  // the first joins the last: a closed curve
            EXPECT_EQ(s[i].screen.x, RoundToInt16Clamped(s[i].position.x));
        }
        EXPECT_FLOAT_EQ(l.startParameter, 0);
        EXPECT_NEAR(l.endParameter, 2 * 3.14159265358979323846, 1e-5);
    }

    DrawingFileHooks savedFileHooks;
    std::unique_ptr<test::RecordingMessageBox> box;
    Dravel fresh{};
    std::array<uint8_t, kDravelStoredBlockSize> stored{};
    std::string path;
    std::vector<Dravel*> opened;
};

TEST_F(LocusFileTest, a_drawing_holding_a_locus_opens_with_the_locus_sampled)
{
    MidpointLocusFile m;
    int16_t result = 0;
    Dravel* d = OpenBuilt(m, result);
    ASSERT_NE(d, nullptr) << "result " << result;
    EXPECT_EQ(result, rcOk);
    GeoObject* locus = nullptr;
    for (GeoObject* o = d->objects; o; o = o->next)
        if (o->kind == okPointLocus)
            locus = o;
    ASSERT_NE(locus, nullptr);
    GeoObject* mid = Find(*d, "M", okPoint);
    GeoObject* circle = Find(*d, "c1", okCircle);
    GeoObject* driver = Find(*d, "P", okPoint);
    GeoObject* segment = Find(*d, "j", okStraight);
    EXPECT_EQ(locus->typeId, tiPointLocus);
    EXPECT_EQ(locus->construction, ckLocus);
    // The file names the traced object by its number, 7, and lists the parents as 3, 4, 6, 7. In
    // memory 7 moves to the front and the others keep their order, giving M, c1, P, j.
    EXPECT_EQ(AsLocus(locus)->tracedObject, mid);
    // In memory the traced object comes first.
    EXPECT_EQ(Parents(locus), (std::vector<GeoObject*>{mid, circle, driver, segment}));
    EXPECT_EQ(locus->defined, 1);
    EXPECT_EQ(AsLocus(locus)->closedPath, 1);
    ExpectMidpointCircle(*AsLocus(locus), m);
    // Sampling left the figure as it was.
    EXPECT_FLOAT_EQ(AsPoint(driver)->position.x, m.ox);
    EXPECT_FLOAT_EQ(AsPoint(driver)->position.y, m.oy + m.radius);
    // The file stores M at (0, 0), so these values can only come from recomputing it: (200 + 420)
    // / 2 = 310 and (300 + 180) / 2 = 240.
    EXPECT_FLOAT_EQ(AsPoint(mid)->position.x, (m.ox + m.ax) / 2);
    EXPECT_FLOAT_EQ(AsPoint(mid)->position.y, (m.oy + m.radius + m.ay) / 2);
    EXPECT_TRUE(box->shown().empty());
}

TEST_F(LocusFileTest, a_locus_saved_and_opened_again_keeps_its_parents_and_samples)
{
    MidpointLocusFile m;
    // The payload and the record head each carry the count, so both are set. 120 differs from the
    // struct's default of 40, so a count lost on the way would show.
    m.samples = m.headParam1 = 120;
    int16_t result = 0;
    Dravel* d = OpenBuilt(m, result);
    ASSERT_NE(d, nullptr) << "result " << result;
    ASSERT_TRUE(SaveDravelFile((path + "-2.qdv").c_str()));
    Dravel* again = Open(path + "-2.qdv", result);
    ASSERT_NE(again, nullptr) << "result " << result;
    GeoObject* locus = nullptr;
    for (GeoObject* o = again->objects; o; o = o->next)
        if (o->kind == okPointLocus)
            locus = o;
    ASSERT_NE(locus, nullptr);
    // The order survives only if writer and reader agree on where the traced object stands. The
    // expected pointers are looked up in the second drawing, since the first is still alive with
    // objects of its own.
    EXPECT_EQ(Parents(locus),
              (std::vector<GeoObject*>{Find(*again, "M", okPoint), Find(*again, "c1", okCircle),
                                       Find(*again, "P", okPoint), Find(*again, "j", okStraight)}));
    ExpectMidpointCircle(*AsLocus(locus), m);
}

TEST_F(LocusFileTest, the_sample_count_of_a_file_is_kept_within_the_array)
{
    struct Case {
        int16_t payload;
        int32_t head;
        int32_t expected;
    };
    // 65368 / 21 leaves room for 3112 whole samples, so 30000 is cut to that and 3112 itself
    // passes unchanged. A count of 1 is raised to 2. Where the two counts disagree the payload
    // wins: 40 stays 40 beside a head of 0x7FFFFFFF or -5.
    for (const Case& c : {Case{30000, 30000, 65368 / 21}, Case{1, 1, 2}, Case{40, 0x7FFFFFFF, 40},
                          Case{40, -5, 40}, Case{3112, 3112, 3112}}) {
        SCOPED_TRACE(c.payload);
        MidpointLocusFile m;
        m.samples = c.payload;
        m.headParam1 = c.head;
        int16_t result = 0;
        Dravel* d = OpenBuilt(m, result);
        ASSERT_NE(d, nullptr) << "result " << result;
        GeoObject* locus = d->objects;
        ASSERT_EQ(locus->kind, okPointLocus);
        EXPECT_EQ(LocusSampleCount(locus), c.expected);
        // The head's count is brought into line with the samples held, whatever the file said.
        EXPECT_EQ(locus->param1.number, c.expected);
        EXPECT_EQ(locus->defined, 1);
    }
}

TEST_F(LocusFileTest, a_locus_without_its_traced_object_first_is_damaged)
{
    struct Case {
        const char* what;
        int16_t samples;
        int16_t traced;
        std::vector<int16_t> parents;
    };
    // Numbers follow the file's records: 3 the circle, 4 P, 5 A, 6 PA, 7 M, 8 the locus. So 9 lies
    // beyond the locus itself, 5 has been read but is not a parent, {3, 7} has nothing between
    // path and traced object, and {3, 6, 7} has the segment in the driver's place.
    const std::vector<Case> cases = {
        {"no samples", 0, 7, {3, 4, 6, 7}},
        {"traced object not read yet", 40, 9, {3, 4, 6, 7}},
        {"traced object not among the parents", 40, 5, {3, 4, 6, 7}},
        {"no driver", 40, 7, {3, 7}},
        {"driver not a point", 40, 7, {3, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MidpointLocusFile m;
        m.samples = c.samples;
        m.tracedNumber = c.traced;
        m.locusParents = c.parents;
        int16_t result = 0;
        EXPECT_EQ(OpenBuilt(m, result), nullptr);
        EXPECT_EQ(result, rcDamaged);
    }
}

} // namespace
} // namespace vistrel
