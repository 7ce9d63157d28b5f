// Loci made from selections, sampled along every kind of path, evaluated at
// any place and refused where the selection defines none.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "drag_scene.h"
#include "geometry/drag_propagation.h"
#include "geometry/find_construction.h"
#include "geometry/install_geometry_hooks.h"
#include "geometry/locus.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "model/type_tree.h"
#include "model/undo_records.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using testing::DragScene;
// Builds small figures in a DragScene, makes loci from them and compares the samples with
// positions worked out independently. Some tests go through the selection and DoConstructLocus,
// others call ConstructLocus directly through LocusOf. MidpointFigure sets the fixture's object
// pointers and has to run before a test uses them, and again once the scene is replaced. Hooks
// that a test installs stay in force until TearDown clears them.
constexpr double kPi = 3.14159265358979323846;

// Keeps the chain's order, which the tests compare exactly: traced object, path, driver, then what
// lies between driver and traced object.
std::vector<GeoObject*> Parents(const GeoObject* o)
{
    std::vector<GeoObject*> v;
    ForEachInChain(o->parentChain, [&](GeoObject* p) { v.push_back(p); });
    return v;
}

// Collects loci of points and of curves alike, so an empty result shows that a refused command
// left neither behind.
std::vector<LocusObject*> Loci(const Dravel& d)
{
    std::vector<LocusObject*> v;
    for (GeoObject* o = d.objects; o; o = o->next)
        if (IsLocusKind(o->kind))
            v.push_back(AsLocus(o));
    return v;
}

// Gives each test its own scene and a recording message box, so that tests can check which
// messages appeared and that none did.
class LocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallGeometryHooks();
        ASSERT_TRUE(LoadTypeTable());
        scene = std::make_unique<DragScene>();
        box = std::make_unique<test::RecordingMessageBox>(idOk);
        // The construction test expects an uaConstruct entry at the head of the undo list, so
        // recording is switched on for it here.
        UndoRecording = 1;
    }
    void TearDown() override
    {
        scene.reset();
        box.reset();
        // Drops the lambdas that tests install; some of them capture the test's locals by
        // reference, and those are gone by now.
        GetConstructionHooks() = ConstructionHooks{};
    }
    Dravel& D() { return scene->dravel(); }

    // A circle about O (200, 200) through Q, P on it, a free A, PA and its midpoint M.
    void MidpointFigure()
    {
        o = scene->Point(200, 200);
        q = scene->Point(300, 200);
        c = scene->CircleByPoint(o, q);
        // The two words are 10000 times the cosine and sine of the angle, so P starts at 90
        // degrees, at (200, 300), and M at (310, 240).
        p = scene->PointOnCircle(c, 0, 10000);
        a = scene->Point(420, 180);
        pa = scene->Join(p, a);
        m = scene->Midpoint(pa);
    }
    // Skips the selection analysis and takes the three roles as given. A failure is recorded
    // without ending the test and may give nullptr, so callers assert on the result before using
    // it.
    LocusObject* LocusOf(GeoObject* traced, GeoObject* driver, GeoObject* path)
    {
        GeoObject* l = nullptr;
        EXPECT_TRUE(ConstructLocus(traced, driver, path, l, false));
        return l ? AsLocus(l) : nullptr;
    }

    std::unique_ptr<DragScene> scene;
    std::unique_ptr<test::RecordingMessageBox> box;
    // These point into the current scene; after scene is reset they are stale until MidpointFigure
    // runs again.
    PointObject *o = nullptr, *q = nullptr, *p = nullptr, *a = nullptr, *m = nullptr;
    CircleObject* c = nullptr;
    StraightObject* pa = nullptr;
};

TEST_F(LocusTest, a_driver_and_a_point_made_from_it_give_its_locus_in_either_order)
{
    for (bool driverFirst : {true, false}) {
        SCOPED_TRACE(driverFirst);
        // A new scene for each order lets the count of loci start from none, so exactly one must
        // be made each time.
        scene.reset();
        scene = std::make_unique<DragScene>();
        box->Clear();
        MidpointFigure();
        scene->Select(driverFirst ? std::vector<GeoObject*>{p, m} : std::vector<GeoObject*>{m, p});
        EXPECT_TRUE(AnalyseLocusSelection(false, nullptr, nullptr, nullptr));
        DoConstructLocus();
        std::vector<LocusObject*> loci = Loci(D());
        ASSERT_EQ(loci.size(), 1u);
        LocusObject* l = loci[0];
        EXPECT_EQ(l->kind, okPointLocus);
        EXPECT_EQ(l->typeId, tiPointLocus);
        EXPECT_EQ(Parents(l), (std::vector<GeoObject*>{m, c, p, pa}));
        EXPECT_EQ(LocusSampleCount(l), 40);  // the preference's default
        EXPECT_EQ(l->closedPath, 1);
        // The command replaces the two selected objects with the new locus, which is left selected
        // alone.
        EXPECT_EQ(D().selection, l);
        EXPECT_EQ(D().selection->selNext, nullptr);
        ASSERT_NE(D().undoList, nullptr);
        EXPECT_EQ(D().undoList->action, uaConstruct);
        // The samples: M as P runs once around the circle.
        const PointLocusSample* s = PointSamples(l);
        for (int i = 0; i < 40; ++i) {
            // The step is a fortieth of a turn, not a thirty-ninth: on a closed path a sample at
            // the full turn would repeat the first.
            const double u = 2 * kPi * i / 40;
            EXPECT_NEAR(s[i].position.x, (200 + 100 * std::cos(u) + 420) / 2, 1e-3);
            EXPECT_NEAR(s[i].position.y, (200 + 100 * std::sin(u) + 180) / 2, 1e-3);
        }
        // The same selection again finds the locus.
        scene->Select({p, m});
        DoConstructLocus();
        EXPECT_EQ(Loci(D()).size(), 1u);
        EXPECT_TRUE(box->shown().empty());
    }
}

TEST_F(LocusTest, of_two_points_on_paths_the_one_that_carries_the_other_drives)
{
    MidpointFigure();
    // R lies on PA, which hangs from P. Moving P therefore carries R along, while moving R along
    // PA leaves P where it is.
    PointObject* r = scene->PointOnStraight(pa, 0.25f);
    for (auto order : {std::vector<GeoObject*>{p, r}, std::vector<GeoObject*>{r, p}}) {
        scene->Select(order);
        GeoObject *traced = nullptr, *driver = nullptr, *path = nullptr;
        EXPECT_TRUE(AnalyseLocusSelection(true, &traced, &driver, &path));
        EXPECT_EQ(driver, p);
        EXPECT_EQ(traced, r);
        // The circle was not selected; the path is taken from the driver, which was constructed on
        // it.
        EXPECT_EQ(path, c);
    }
}

TEST_F(LocusTest, selections_that_define_no_locus_leave_the_command_disabled)
{
    MidpointFigure();
    PointObject* f = scene->Point(50, 50);
    PointObject* b = scene->Point(90, 70);
    StraightObject* fb = scene->Join(f, b);
    PointObject* n = scene->Midpoint(fb);
    struct Case {
        const char* what;
        std::vector<GeoObject*> selection;
        bool shift;
        bool locus;
    };
    // F, B, FB and N form a figure apart from the circle, so N depends on F but not on P. Without
    // Shift the driver must already lie on a path; with Shift a free point is accepted together
    // with a path and a traced object. The last case is enabled although F does not move M: that
    // is found out only when the locus is constructed, which then refuses with a message.
    const std::vector<Case> cases = {
        {"the driver and its own path", {p, c}, false, false},
        {"one object", {m}, false, false},
        {"four objects", {p, m, c, a}, false, false},
        {"two free points", {f, b, c}, true, false},
        {"driver, its path and a dependant", {p, c, m}, false, true},
        {"a free driver without Shift", {f, c, n}, false, false},
        {"a free driver with Shift", {f, c, n}, true, true},
        {"with Shift, a traced object the free point does not move", {f, c, m}, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        scene->Select(k.selection);
        // The three outputs may be null when only the yes or no is wanted, as for enabling a
        // command.
        EXPECT_EQ(AnalyseLocusSelection(k.shift, nullptr, nullptr, nullptr), k.locus);
    }
}

TEST_F(LocusTest, a_free_point_is_carried_along_the_path)
{
    MidpointFigure();
    PointObject* f = scene->Point(50, 50);
    // F starts off the circle, but carrying it around makes N the midpoint of a circle point and
    // A, so N runs through the same places as M in the other tests.
    StraightObject* fa = scene->Join(f, a);
    PointObject* n = scene->Midpoint(fa);
    scene->Select({f, c, n});
    DoConstructLocus();
    std::vector<LocusObject*> loci = Loci(D());
    ASSERT_EQ(loci.size(), 1u);
    EXPECT_EQ(Parents(loci[0]), (std::vector<GeoObject*>{n, c, f, fa}));
    const PointLocusSample* s = PointSamples(loci[0]);
    // Steps of 7 test samples 0, 7, 14, 21, 28 and 35, spread over the whole turn.
    for (int i = 0; i < 40; i += 7) {
        const double u = 2 * kPi * i / 40;
        EXPECT_NEAR(s[i].position.x, (200 + 100 * std::cos(u) + 420) / 2, 1e-3);
    }
    // Sampling moved F around the circle; afterwards it has to be back at its own place.
    EXPECT_FLOAT_EQ(f->position.x, 50);
}

TEST_F(LocusTest, refusals_explain_themselves_and_make_nothing)
{
    MidpointFigure();
    PointObject* f = scene->Point(50, 50);
    PointObject* b = scene->Point(90, 70);
    StraightObject* fb = scene->Join(f, b);
    PointObject* n = scene->Midpoint(fb);
    struct Case {
        const char* what;
        std::vector<GeoObject*> selection;
        int32_t title;
    };
    // M does not move with F; N moves with F, but so does the path FB.
    for (const Case& k : {Case{"traced object not moved", {f, c, m}, 1656}, Case{"path moved", {f, fb, n}, 1654}}) {
        SCOPED_TRACE(k.what);
        // Cleared for each case, so the count of one message below belongs to this refusal alone.
        box->Clear();
        scene->Select(k.selection);
        DoConstructLocus();
        EXPECT_TRUE(Loci(D()).empty());
        ASSERT_EQ(box->shown().size(), 1u);
        // The title tells the two refusals apart; a message alone would not show that the right
        // reason was found.
        EXPECT_EQ(box->last().title, ResString(k.title));
    }
}

TEST_F(LocusTest, a_polygon_path_raises_the_count_and_puts_samples_on_its_corners)
{
    std::vector<GeoObject*> corners;
    // 100 x 50: the corners lie at a third, a half and five sixths of the way.
    for (RealPoint v : {RealPoint{100, 100}, RealPoint{200, 100}, RealPoint{200, 150}, RealPoint{100, 150}})
        corners.push_back(scene->Point(v.x, v.y));
    InteriorObject* poly = scene->Polygon(corners);
    PointObject* driver = AsPoint(scene->Make(okPoint, ckPointOnPerimeter, tiPoint, {poly}));
    driver->param1.real = 0.1f;
    // The place on the perimeter was set directly in param1, so the driver has to be recomputed
    // before anything is built on it.
    RecomputeObject(*driver);
    PointObject* fixed = scene->Point(400, 300);
    StraightObject* seg = scene->Join(driver, fixed);
    PointObject* mid = scene->Midpoint(seg);
    LocusObject* l = LocusOf(mid, driver, poly);
    ASSERT_NE(l, nullptr);
    // Twice four corners is only 8, so the default of 40 stands.
    EXPECT_EQ(LocusSampleCount(l), 40);
    // The perimeter is 300, with corners after 100, 150 and 250. In fortieths that is 13.33, 20
    // and 33.33, and rounding up gives samples 14, 20 and 34.
    const PointLocusSample* s = PointSamples(l);
    auto midpointOf = [&](RealPoint v) { return RealPoint{(v.x + 400) / 2, (v.y + 300) / 2}; };
    // Sample 14 (the first past 1/3) sits on the corner (200, 100) ...
    EXPECT_FLOAT_EQ(s[14].position.x, midpointOf({200, 100}).x);
    EXPECT_FLOAT_EQ(s[14].position.y, midpointOf({200, 100}).y);
    // Only the position is moved onto the corner. The parameter keeps its even spacing, 14 / 40 =
    // 0.35, although the corner lies at 0.333.
    EXPECT_FLOAT_EQ(s[14].parameter, 14.0f / 40);
    // ... and 20 on (200, 150), 34 on (100, 150).
    EXPECT_FLOAT_EQ(s[20].position.y, midpointOf({200, 150}).y);
    EXPECT_FLOAT_EQ(s[34].position.x, midpointOf({100, 150}).x);

    // Twice a polygon's vertex count when that is more.
    std::vector<GeoObject*> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(scene->Point(300 + 80 * std::cos(2 * kPi * i / 30), 300 + 80 * std::sin(2 * kPi * i / 30)));
    InteriorObject* big = scene->Polygon(many);
    PointObject* d2 = AsPoint(scene->Make(okPoint, ckPointOnPerimeter, tiPoint, {big}));
    PointObject* m2 = scene->Midpoint(scene->Join(d2, fixed));
    LocusObject* l2 = LocusOf(m2, d2, big);
    ASSERT_NE(l2, nullptr);
    // Here twice the 30 vertices gives 60, which is more than 40 and takes its place.
    EXPECT_EQ(LocusSampleCount(l2), 60);
}

TEST_F(LocusTest, the_sample_array_never_passes_its_limit)
{
    MidpointFigure();
    LocusObject* point = LocusOf(m, p, c);
    ASSERT_NE(point, nullptr);
    ResizeLocusSamples(point, 32767);
    EXPECT_EQ(LocusSampleCount(point), 3112);   // 65368 / 21
    // 3112 samples of 21 bytes take 65352 bytes; one more would pass 65368.
    EXPECT_EQ(point->sampleBytes, 3112 * 21);
    EXPECT_EQ(point->defined, 1);
    ResizeLocusSamples(point, 1);
    // A locus keeps at least two samples, so a request for one is raised.
    EXPECT_EQ(LocusSampleCount(point), 2);
    // A locus of a circle: circles about M through A.
    CircleObject* circle = scene->CircleByPoint(m, a);
    // Tracing a circle gives a curve locus. Its samples take 17 bytes instead of 21, so more fit
    // under the same limit: 3845 of them take 65365 bytes.
    LocusObject* curve = LocusOf(circle, p, c);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->kind, okCurveLocus);
    ResizeLocusSamples(curve, 32767);
    EXPECT_EQ(LocusSampleCount(curve), 3845);   // 65368 / 17
    // Without memory the old samples stay.
    FailNextAllocations(3);   // the reserves are given up and tried again
    ResizeLocusSamples(curve, 100);
    FailNextAllocations(0);
    // The count and the array change together or not at all: the refused request for 100 leaves
    // all 3845 samples in place.
    EXPECT_EQ(LocusSampleCount(curve), 3845);
}

TEST_F(LocusTest, while_a_script_records_the_locus_is_one_step_over_four_objects)
{
    MidpointFigure();
    std::vector<std::pair<GeoObject*, int16_t>> objects;
    std::vector<std::vector<int16_t>> steps;
    // Stands in for the script recorder. Objects are numbered from 1 in the order they are
    // reported, and the step refers to them by these numbers.
    GetConstructionHooks().recordScriptObject = [&](GeoObject* obj, uint8_t, int16_t type) {
        objects.push_back({obj, type});
        return static_cast<int16_t>(objects.size());
    };
    GetConstructionHooks().recordScriptStep = [&](uint8_t kind, int16_t count, int16_t r1, int16_t r2, int16_t r3,
                                                  int16_t r4) { steps.push_back({kind, count, r1, r2, r3, r4}); };
    D().recordingScript = reinterpret_cast<Script*>(&objects);  // only tested for being set
    LocusObject* l = LocusOf(m, p, c);
    // Cleared before an ASSERT can end the test, because the pointer does not lead to a real
    // script and must not be seen as one in TearDown.
    D().recordingScript = nullptr;
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0], (std::pair<GeoObject*, int16_t>{p, tiPoint}));
    EXPECT_EQ(objects[1], (std::pair<GeoObject*, int16_t>{c, tiCircle}));
    EXPECT_EQ(objects[2], (std::pair<GeoObject*, int16_t>{m, m->typeId}));
    EXPECT_EQ(objects[3], (std::pair<GeoObject*, int16_t>{l, tiPointLocus}));
    ASSERT_EQ(steps.size(), 1u);
    // After the kind and the count of 4 come the references: locus 4, traced point 3, driver 1 and
    // path 2, by the numbers handed out above.
    EXPECT_EQ(steps[0], (std::vector<int16_t>{skLocus, 4, 4, 3, 1, 2}));
}

// Sampling --------------------------------------------------------------------------------

TEST_F(LocusTest, sampling_leaves_the_figure_exactly_as_it_was)
{
    MidpointFigure();
    LocusObject* l = LocusOf(m, p, c);
    ASSERT_NE(l, nullptr);
    // Taken once the locus exists, so the comparison covers only the recompute and the evaluation.
    // Both have to move the driver along its path and put it back.
    const auto before = scene->State();
    const ObjectParam param = p->param1;
    RecomputeObject(*l);
    RealPoint at;
    EXPECT_TRUE(EvaluateLocusAt(at, *l, 0.3f));
    EXPECT_EQ(scene->State(), before) << scene->Difference(before, scene->State());
    // On a circle the driver's parameter holds two direction words in one integer, so it is
    // compared exactly through number, with no rounding allowed.
    EXPECT_EQ(p->param1.number, param.number);
}

TEST_F(LocusTest, along_a_segment_the_samples_run_from_end_to_end_and_stay_open)
{
    PointObject* s1 = scene->Point(100, 100);
    PointObject* s2 = scene->Point(300, 100);
    StraightObject* seg = scene->Join(s1, s2);
    PointObject* driver = scene->PointOnStraight(seg, 0.5f);
    PointObject* fixed = scene->Point(200, 300);
    PointObject* mid = scene->Midpoint(scene->Join(driver, fixed));
    LocusObject* l = LocusOf(mid, driver, seg);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->closedPath, 0);
    const PointLocusSample* s = PointSamples(l);
    const int n = LocusSampleCount(l);
    // An open path has no closing piece, so the first sample starts a run. On a closed path it is
    // lsConnected, joined to the last.
    EXPECT_EQ(s[0].state, lsDefined);
    for (int i = 1; i < n; ++i)
        EXPECT_EQ(s[i].state, lsConnected);
    // Along the segment from its first defining point (the second parent) to the other.
    const StraightObject& sg = *seg;
    for (int i : {0, n / 2, n - 1}) {
        // Divided by n - 1, so that the last sample reaches the far end of the segment; the closed
        // circle divides by n instead.
        const double t = double(i) / (n - 1);
        EXPECT_NEAR(s[i].position.x, (sg.position.x + t * sg.dx + 200) / 2, 1e-3);
    }
    EXPECT_FLOAT_EQ(l->endParameter, 1);
}

TEST_F(LocusTest, along_a_line_or_ray_the_window_follows_the_driver)
{
    for (StraightKind kind : {strLine, strRay}) {
        SCOPED_TRACE(int(kind));
        PointObject* s1 = scene->Point(100, 100);
        PointObject* s2 = scene->Point(150, 100);
        StraightObject* line = scene->Join(s1, s2, kind);
        PointObject* driver = scene->PointOnStraight(line, 0.5f);
        PointObject* fixed = scene->Point(200, 300);
        PointObject* mid = scene->Midpoint(scene->Join(driver, fixed));
        LocusObject* l = LocusOf(mid, driver, line);
        ASSERT_NE(l, nullptr);
        const int n = LocusSampleCount(l);
        // The defining points are 50 apart, so one unit of the parameter is 50 pixels. With 40
        // samples the window is 2 * 39 + 550 = 628 pixels long, or 12.56 units.
        const double window = (2.0 * (n - 1) + 550) / 50;  // in the line's parameter
        const double u = (driver->position.x - line->position.x) / line->dx;
        // The window is centred on the driver. On a ray, a driver less than 6.28 units from the
        // origin would put the start behind it, so the start is held at 0.
        const double start = kind == strRay ? std::max(0.0, u - window / 2) : u - window / 2;
        EXPECT_NEAR(l->startParameter, start, 1e-4);
        // A window held at the ray's origin is shifted, not shortened: the end is still a full
        // window away from the start.
        EXPECT_NEAR(l->endParameter, start + window, 1e-3);
        EXPECT_NEAR(PointSamples(l)[0].position.x, (line->position.x + start * line->dx + 200) / 2, 1e-2);
    }
}

TEST_F(LocusTest, a_traced_point_undefined_for_part_of_the_way_breaks_into_runs)
{
    MidpointFigure();
    // Where the line from P through A meets a fixed segment: only while P is above it.
    PointObject* s1 = scene->Point(250, 200);
    PointObject* s2 = scene->Point(250, 400);
    StraightObject* wall = scene->Join(s1, s2);
    StraightObject* ray = scene->Join(p, a, strLine);
    PointObject* meet = scene->IntersectLines(ray, wall);
    // With P at (200, 300) the line crosses x = 250 at about y = 273, on the wall. With P at (200,
    // 100) it crosses at about y = 118, above the wall's end at 200, so there is no meeting point.
    LocusObject* l = LocusOf(meet, p, c);
    ASSERT_NE(l, nullptr);
    const PointLocusSample* s = PointSamples(l);
    int undefinedSamples = 0, runs = 0;
    for (int i = 0; i < LocusSampleCount(l); ++i) {
        undefinedSamples += s[i].state == lsUndefined;
        runs += s[i].state == lsDefined;
        // The first sample after a gap must start a new run; lsConnected there would draw a line
        // across the gap from an undefined place.
        if (i > 0 && s[i - 1].state == lsUndefined && s[i].state != lsUndefined) {
            EXPECT_EQ(s[i].state, lsDefined) << i;
        }
    }
    // Without undefined samples the check inside the loop would never have run.
    EXPECT_GT(undefinedSamples, 0);
    EXPECT_GE(runs, 1);
    // Gaps do not make the locus itself undefined.
    EXPECT_EQ(l->defined, 1);
}

TEST_F(LocusTest, a_locus_whose_path_is_undefined_is_undefined_until_the_path_returns)
{
    MidpointFigure();
    LocusObject* l = LocusOf(m, p, c);
    ASSERT_NE(l, nullptr);
    // The flag is set by hand and only the locus is recomputed, which shows that the locus reads
    // its path's state afresh each time.
    c->defined = 0;
    RecomputeLocus(*l);
    EXPECT_EQ(l->defined, 0);
    // An undefined locus takes up no place on the screen, so its rectangle has to be empty as
    // well.
    EXPECT_TRUE(RectIsEmpty(l->bounds));
    c->defined = 1;
    RecomputeLocus(*l);
    EXPECT_EQ(l->defined, 1);
    EXPECT_FALSE(RectIsEmpty(l->bounds));
}

TEST_F(LocusTest, a_curve_that_jumps_across_the_view_breaks_there)
{
    MidpointFigure();
    // The line from P through A meets a fixed line: the meeting point runs
    // off to one side and comes back from the other as P passes the parallel.
    PointObject* s1 = scene->Point(0, 400);
    PointObject* s2 = scene->Point(100, 400);
    StraightObject* floor = scene->Join(s1, s2, strLine);
    StraightObject* ray = scene->Join(p, a, strLine);
    PointObject* meet = scene->IntersectLines(ray, floor);
    LocusObject* l = LocusOf(meet, p, c);
    ASSERT_NE(l, nullptr);
    const PointLocusSample* s = PointSamples(l);
    int breaks = 0;
    // Only breaks between two defined samples count here, not gaps. The line is parallel to the
    // floor when P is level with A, at y = 180. This falls between samples 38 and 39, where the
    // meeting point jumps from about x = 2940 to about x = -5700.
    for (int i = 1; i < LocusSampleCount(l); ++i)
        if (s[i - 1].state != lsUndefined && s[i].state == lsDefined)
            ++breaks;
    EXPECT_GE(breaks, 1);
    // No connected step reverses the previous one by more than 50 pixels.
    for (int i = 2; i < LocusSampleCount(l); ++i) {
        // Both steps have to be connected, so that the three samples compared belong to one run; a
        // reversal across a break is allowed.
        if (s[i].state != lsConnected || s[i - 1].state != lsConnected)
            continue;
        const int dx = s[i].screen.x - s[i - 1].screen.x, pdx = s[i - 1].screen.x - s[i - 2].screen.x;
        EXPECT_FALSE(std::abs(dx) > 50 && ((dx > 0 && pdx < 0) || (dx < 0 && pdx > 0))) << i;
    }
}

TEST_F(LocusTest, points_on_a_locus_land_on_it_and_follow_the_mouse_across_the_seam)
{
    MidpointFigure();
    LocusObject* l = LocusOf(m, p, c);
    ASSERT_NE(l, nullptr);
    const double cx = (200 + 420) / 2.0, cy = (200 + 180) / 2.0;
    // Fixes the random place, so that the point asked for with a parameter of -1 lands at 12345 /
    // 32767, about 0.377 of the way.
    GetConstructionHooks().randomInteger = [] { return 12345; };
    GeoObject* on = nullptr;
    ASSERT_TRUE(NewPointOnLocus(l, -1.0f, false, on));
    EXPECT_EQ(on->construction, ckPointOnLocus);
    EXPECT_EQ(on->defined, 1);
    // Its screen refresh projects it again, to the nearest pixel.
    EXPECT_NEAR(on->param1.real, 12345 / 32767.0, 1.0 / 40);
    EXPECT_NEAR(std::hypot(AsPoint(on)->position.x - cx, AsPoint(on)->position.y - cy), 50, 1e-3);
    EXPECT_EQ(Parents(on), (std::vector<GeoObject*>{l}));

    // Between the last sample and the first: the parameter lies past the last
    // one, and the point on the curve.
    const PointLocusSample* s = PointSamples(l);
    POINT mouse{static_cast<int16_t>((s[0].screen.x + s[39].screen.x) / 2),
                static_cast<int16_t>((s[0].screen.y + s[39].screen.y) / 2)};
    float t = 0;
    RealPoint at;
    ProjectOnLocus(mouse, *l, t, at);
    // The mouse is halfway along the closing piece from sample 39 back to sample 0, so the
    // parameter should come out near 39.5 / 40 and not fall back to a small value.
    EXPECT_GT(t, 39.0f / 40);
    EXPECT_LE(t, 1.0f);
    // The middle of the straight piece lies about 0.15 inside the circle, so this tolerance passes
    // only when the point is evaluated on the curve itself and not on the chord.
    EXPECT_NEAR(std::hypot(at.x - cx, at.y - cy), 50, 1e-3);
    // Near sample 10 the parameter is near 10 / 40.
    ProjectOnLocus(s[10].screen, *l, t, at);
    // Samples are 0.025 apart, so a tolerance of 0.01 rules out the neighbouring samples.
    EXPECT_NEAR(t, 0.25, 0.01);
}

TEST_F(LocusTest, the_length_of_a_point_locus_counts_only_its_connected_pieces)
{
    MidpointFigure();
    LocusObject* l = LocusOf(m, p, c);
    ASSERT_NE(l, nullptr);
    // A closed polygon of 40 screen points around a circle of radius 50.
    EXPECT_NEAR(GetLocusLength(*l), 2 * kPi * 50, 3);
    // Starting a new run at sample 5 removes only the piece from 4 to 5; sample 6 is still
    // connected to 5. The piece is about 7.9 pixels long, well above the tolerance of 3, so
    // counting it by mistake would fail the test.
    PointSamples(l)[5].state = lsDefined;
    const PointLocusSample* s = PointSamples(l);
    const double gap = std::hypot(s[5].screen.x - s[4].screen.x, s[5].screen.y - s[4].screen.y);
    EXPECT_NEAR(GetLocusLength(*l), 2 * kPi * 50 - gap, 3);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST_F(LocusTest, dragging_the_traced_point_slides_the_driver_along_its_path)
{
    MidpointFigure();
    LocusObject* l = LocusOf(m, p, c);
    ASSERT_NE(l, nullptr);
    // Toward the place the midpoint takes with P half a turn on.
    const PointLocusSample& target = PointSamples(l)[20];
    // Only the traced point is selected. It is a midpoint with no freedom of its own, so it can
    // follow the mouse only if P moves along the circle.
    scene->Select({m});
    // The drag ends on sample 20, where P is at (100, 200) and M at (260, 190). The stop one pixel
    // to the right makes the mouse arrive in two moves.
    ASSERT_TRUE(scene->Drag(m->screenPos, {POINT{static_cast<int16_t>(target.screen.x + 1), target.screen.y},
                                           target.screen}));
    const double cx = (200 + 420) / 2.0, cy = (200 + 180) / 2.0;
    // M stays on its locus, P on its circle, and M came where the mouse went.
    EXPECT_NEAR(std::hypot(m->position.x - cx, m->position.y - cy), 50, 0.05);
    EXPECT_NEAR(std::hypot(p->position.x - 200, p->position.y - 200), 100, 0.05);
    // The mouse gives whole pixels while M moves on the exact curve, so the match is looser here
    // than in the two checks of distance.
    EXPECT_NEAR(m->position.x, target.position.x, 1.5);
    EXPECT_NEAR(m->position.y, target.position.y, 1.5);
    EXPECT_EQ(D().dragMode, dmTranslate);
}

} // namespace
} // namespace vistrel
