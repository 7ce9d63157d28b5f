// Running out of memory at every allocation of an operation, the program's
// own blocks and the standard containers alike (failing_allocator.h), with
// the services of the real start-up: reading a drawing gives -108 and
// nothing else, a construction, an undo or a redo leaves the drawing as it
// was before, a save leaves the file as it was. The number of failing points
// tried is printed for the closing note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "commands/construct_commands.h"
#include "commands/measurements.h"
#include "geometry/points_on_objects.h"
#include "model/dravel.h"
#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/edit_commands.h"
#include "model/extension_records.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/result_codes.h"
#include "model/services_hooks.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"
#include "render/markup/text_device.h"
#include "render/number_format.h"
#include "render/object_colours.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"
#include "shell/app_globals.h"
#include "shell/command_dispatch.h"
#include "shell/command_enabling.h"
#include "shell/document_files.h"
#include "shell/dravel_commands.h"
#include "shell/idle.h"
#include "shell/pane_hooks.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // An int, since a char could not tell the byte 0xFF from the end of the file.
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

// Everything of a drawing that an operation could change and a user could
// tell: what it saves as (objects, parents, payloads, flags, selection,
// label state), which records are where, the objects themselves and their
// dependants in chain order, and the cells in use.
struct DrawingState {
    std::vector<uint8_t> saved;
    std::vector<const void*> objects, selection, undo, redo;
    // Runs parallel to objects: entry i holds the dependants of object i.
    std::vector<std::vector<const void*>> dependants;
    uint32_t cellsInUse = 0;
    // Compares addresses as well as contents, so an object or undo record that was freed and built
    // again elsewhere normally counts as a change even when it saves to the same bytes.
    bool operator==(const DrawingState&) const = default;
};

// Names only the parts that differ, for the failure message; equal states give an empty string.
std::string Differences(const DrawingState& a, const DrawingState& b)
{
    std::string out;
    if (a.saved != b.saved) {
        size_t i = 0;
        // Stops at the shorter length, so when 10 bytes are the start of 12 the first difference
        // is reported at 10.
        while (i < a.saved.size() && i < b.saved.size() && a.saved[i] == b.saved[i])
            ++i;
        out += " saved bytes from " + std::to_string(i) + " (" + std::to_string(a.saved.size()) + " and " +
               std::to_string(b.saved.size()) + ")";
    }
    if (a.objects != b.objects)
        out += " objects " + std::to_string(a.objects.size()) + " and " + std::to_string(b.objects.size());
    if (a.selection != b.selection)
        out += " selection";
    if (a.undo != b.undo)
        out += " undo " + std::to_string(a.undo.size()) + " and " + std::to_string(b.undo.size());
    if (a.redo != b.redo)
        out += " redo " + std::to_string(a.redo.size()) + " and " + std::to_string(b.redo.size());
    if (a.dependants != b.dependants)
        out += " dependants";
    if (a.cellsInUse != b.cellsInUse)
        out += " cells " + std::to_string(a.cellsInUse) + " and " + std::to_string(b.cellsInUse);
    return out;
}

// Sets up the menus, the undo recording, the memory reserve and a drawing shown in an image, so
// that commands run through the same hook as in the program. Tests build a figure, take its State,
// and sweep an operation so that its allocations fail one after another. Much of what is set here
// is global, so TearDown puts it back for the tests that follow.
class MemoryFailuresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the replaced allocator no allocation would fail, and the sweeps would prove
        // nothing.
        ASSERT_TRUE(test::FailingAllocatorInstalled());
        ASSERT_TRUE(InitApplicationGlobals());
        MainMenu = LoadMenuResource(100);
        ASSERT_TRUE(MainMenu);
        TakeMenuPopups();
        // Menus that are switched off could keep their commands from running, so all four are
        // enabled.
        Prefs.constructMenuEnabled = Prefs.transformMenuEnabled = Prefs.measureMenuEnabled =
            Prefs.graphMenuEnabled = 1;
        // The hook captures this fixture, so it must not outlive it; TearDown clears it.
        GetServiceHooks().beep = [this] { ++beeps; };
        folder = fs::temp_directory_path() / ("vistrel-memory-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        ASSERT_TRUE(InitMemoryReserve());
        // The drawing is drawn, into an image as a window would show it.
        LoadLocaleTextSettings();
        InitButtonMargins();
        CreateBackgroundBrush();
        InitObjectColours(24);
        LoadPointMarkBitmap();
        InstallScreenFonts(std::make_shared<FixedTextMetrics>());
        image = Bitmap::Create(320, 240, false, kWhite);
        window = std::make_unique<RasterDeviceContext>(image, std::make_shared<FixedTextMetrics>(), false);
        window->SetBkMode(BkMode::Transparent);
        // Comes last, because it makes the window built just above the current one.
        Open(dravel);
    }
    void TearDown() override
    {
        // Must come first, so that a failure still pending from a test that stopped early cannot
        // strike the clean-up.
        FailNextAllocations(0);
        Close(dravel);
        ResetOffWorld(false);
        // The globals are cleared before the context they point at is destroyed.
        WindowDC = CurrentDC = nullptr;
        window.reset();
        DoneMemoryReserve();
        GetServiceHooks().beep = nullptr;
        MainMenu = ConstructPopup = TransformPopup = MeasurePopup = GraphPopup = nullptr;
        ShiftDown = 0;
        SelectionChanged = 0;
        LowMemory = MemoryExhausted = 0;
        fs::remove_all(folder);
    }

    void Open(Dravel& d)
    {
        InitDravel(d, 1);
        d.visibleRect = RECT{0, 0, 320, 240};
        d.lineClipRect = RECT{-640, -480, 1280, 960};
        SelectCurrentDravel(&d);
        WindowDC = CurrentDC = window.get();
        // The off-screen state is reset for the drawing just made current, so this comes after the
        // selection and the device context are set.
        ResetOffWorld(true);
        UndoRecording = 1;
    }
    void Close(Dravel& d)
    {
        SelectCurrentDravel(&d);
        // Takes no argument and acts on the current drawing, so the selection of d above has to
        // come first, and it has to run while the objects still exist.
        DeselectAll();
        FreeStoredFontNames(d);
        ClearDravel(d);
        SelectCurrentDravel(nullptr);
    }
    // Reserves back and the flags clear, as after the user closed other work.
    void RefillMemory()
    {
        // An attempt that ran out of memory may have used up the reserve and set the flags;
        // without the refill the next attempt would start in a different state from the first.
        ASSERT_TRUE(InitMemoryReserve());
        LowMemory = MemoryExhausted = 0;
    }

    // The menus catch up with the selection first, as the frame has them do
    // (at the idle step or before a command), outside the command itself.
    void CatchUpMenus()
    {
        SelectCurrentDravel(&dravel);
        RemarkObjectStamps(dravel);
        RefreshMenusForSelection();
        // The change has been dealt with here, so the command that follows does not do that work,
        // and its allocations, a second time.
        SelectionChanged = 0;
    }
    bool Dispatch(int32_t id)
    {
        auto& hook = GetPaneHooks().dravelCommand;
        // Also false when no hook is installed, so a missing registration shows up as a failed
        // command rather than a crash.
        return hook && hook(&dravel, id, false);
    }
    bool Command(int32_t id)
    {
        // Sweeps call the two steps apart, to keep the menu work out of the part where allocations
        // fail.
        CatchUpMenus();
        return Dispatch(id);
    }

    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        AddObject(p);
        FinishNewObject(p, false);
        return p;
    }
    GeoObject* Join(GeoObject* a, GeoObject* b)
    {
        // Stays null when the construction fails, and the expectation below reports it.
        GeoObject* s = nullptr;
        bool swapped = false;
        EXPECT_TRUE(ConstructStraightObject(a, b, strSegment, nullptr, s, swapped));
        return s;
    }
    GeoObject* CircleThrough(GeoObject* centre, GeoObject* rim)
    {
        GeoObject* c = nullptr;
        EXPECT_TRUE(ConstructCircleByPoint(centre, rim, nullptr, c));
        return c;
    }
    void Select(const std::vector<GeoObject*>& objs)
    {
        // Starts from nothing, so the selection is exactly the given objects, added in the given
        // order.
        DeselectAll();
        for (GeoObject* o : objs)
            AddToSelection(o);
    }

    // A figure of every kind the constructions make, with a hidden object, a
    // measurement and a redo list.
    struct Figure {
        // Plain pointers to objects of the drawing; they are good only while those objects remain
        // or have been brought back by undo.
        PointObject *a, *b, *c, *d, *e;
        GeoObject *ab, *bc, *ca, *circle, *arc, *hidden;
    };
    Figure Build()
    {
        Figure f{};
        f.a = Point(100, 100);
        f.b = Point(300, 120);
        f.c = Point(180, 260);
        f.d = Point(400, 300);
        f.e = Point(60, 320);
        f.ab = Join(f.a, f.b);
        f.bc = Join(f.b, f.c);
        f.ca = Join(f.c, f.a);
        // The circle has its centre at d and passes through c, so moving or clearing either
        // concerns it too.
        f.circle = CircleThrough(f.d, f.c);
        bool swapped = false;
        EXPECT_TRUE(ConstructArcThroughPoints(f.e, f.c, f.d, nullptr, f.arc, swapped));
        f.hidden = Join(f.d, f.e);
        Select({f.hidden});
        // Hiding leaves the object in the drawing, so the pointer can still be selected later, as
        // the intersection case does.
        EXPECT_TRUE(Command(cmHide));
        Select({f.ab});
        EXPECT_TRUE(Command(cmMidpoint));
        Select({f.ab});
        EXPECT_TRUE(Command(cmMidpoint));   // found again: nothing new
        Select({f.bc});
        EXPECT_TRUE(Command(cmMidpoint));
        EXPECT_TRUE(Command(cmUndo));       // a redo list to keep
        PointerArray* seg = NewPointerArray(1);
        seg->items()[0] = f.bc;
        EXPECT_TRUE(CreateMeasurement(seg, mkLength));
        // The array still belongs to the caller after the measurement is made, so it is freed
        // here.
        FreePointerArray(seg);
        EXPECT_TRUE(Command(cmUndo));
        EXPECT_TRUE(Command(cmRedo));
        return f;
    }

    DrawingState State()
    {
        // A test may have left another drawing or none as the current one, and the save below
        // takes only a path.
        SelectCurrentDravel(&dravel);
        DrawingState s;
        const std::string side = (folder / "state.qdv").string();
        test::RecordingMessageBox quiet;
        EXPECT_TRUE(SaveDravelFile(side.c_str()));
        s.saved = FileBytes(side);
        // The side file is removed at once, so that the folder holds only what the tests put
        // there.
        fs::remove(side);
        for (GeoObject* o = dravel.objects; o; o = o->next) {
            s.objects.push_back(o);
            std::vector<const void*> deps;
            ForEachInChain(o->childChain, [&](GeoObject* c) { deps.push_back(c); });
            // Undoing a deletion links the dependants again at the ends of
            // their parents' chains, as the program's own Undo does.
            std::sort(deps.begin(), deps.end());
            s.dependants.push_back(deps);
        }
        for (GeoObject* o = dravel.selection; o; o = o->selNext)
            s.selection.push_back(o);
        // The undo list is followed towards older records and the redo list towards newer ones, so
        // a record that moved from one to the other shows in both vectors.
        for (UndoRecord* r = dravel.undoList; r; r = r->older)
            s.undo.push_back(r);
        for (UndoRecord* r = dravel.redoList; r; r = r->newer)
            s.redo.push_back(r);
        // Counting the cells in use, not the total, finds cells lost by a failed operation while
        // allowing the store to grow: 200 cells with 150 free and 264 with 214 free both give 50.
        s.cellsInUse = dravel.linkCells.count - FreeLinkCellCount();
        return s;
    }

    // Every failing point of a command on the selection `select` makes: the
    // drawing is then as it was. The complete run must change it.
    int64_t SweepCommand(int32_t id, const std::function<void()>& select)
    {
        // The selection is part of the state, so it is made before the snapshot and again before
        // each attempt.
        select();
        const DrawingState before = State();
        // Answers yes to any question a command asks, so the command goes on instead of waiting or
        // stopping.
        test::RecordingMessageBox messages{idYes};
        // The first function prepares an attempt, the second runs with allocation k failing, and
        // the third checks the outcome. Refilling, selecting and menu work belong to the first, so
        // that k counts only allocations of the command. The last attempt runs to its end, so on
        // return the command has been carried out once and the caller has to undo it or build on
        // it.
        const int64_t points = test::SweepAllocationFailures(
            [&] {
                RefillMemory();
                select();
                CatchUpMenus();
            },
            [&] { Dispatch(id); },
            [&](int64_t k, bool failed) {
                if (failed) {
                    // Taken even when the command reported success or failure of its own; the
                    // drawing alone decides.
                    const DrawingState after = State();
                    EXPECT_TRUE(after == before)
                        << "command " << id << " failing at allocation " << k << ":" << Differences(before, after);
                }
                else
                    EXPECT_FALSE(State() == before) << "command " << id << " did nothing";
            });
        return points;
    }

    Bitmap image;
    std::unique_ptr<RasterDeviceContext> window;
    Dravel dravel;
    int beeps = 0;
    fs::path folder;
};

TEST_F(MemoryFailuresTest, reading_a_drawing_short_of_memory_anywhere_gives_minus_108_and_opens_nothing)
{
    Build();
    const std::string path = (folder / "figure.qdv").string();
    ASSERT_TRUE(SaveDravelFile(path.c_str()));
    const std::string corpus = std::string(VISTREL_SOURCE_DIR) + "/fuzz/corpus/fuzz_drawing_reader/valid_mix.qdv";
    int64_t total = 0;
    // One file comes from this test's own figure, the other from the stored corpus, so the reader
    // is also swept on content that Build does not make.
    for (const std::string& file : {path, corpus}) {
        test::RecordingMessageBox messages;
        Dravel d;
        int16_t result = 0;
        bool read = false;
        const int64_t points = test::SweepAllocationFailures(
            [&] {
                // Each attempt starts with an empty drawing; the Close in the check is the other
                // half of this Open, so nothing read by one attempt reaches the next.
                RefillMemory();
                Open(d);
                messages.Clear();
            },
            [&] { read = ReadDravelDocument(file, false, result); },
            [&](int64_t k, bool failed) {
                if (failed) {
                    // Both are needed: the reader must refuse the file, and the code must say
                    // memory rather than a damaged file.
                    EXPECT_FALSE(read) << file << " failing at allocation " << k;
                    EXPECT_EQ(result, rcOutOfMemory) << file << " failing at allocation " << k;
                } else {
                    EXPECT_TRUE(read) << file;
                    EXPECT_EQ(result, 0) << file;
                }
                Close(d);   // the window closes: everything read goes with it
            });
        // A sweep that stopped after a few points would pass without having reached the reading of
        // the objects.
        EXPECT_GT(points, 20) << file;
        total += points;
    }
    std::printf("[ sweep ] reader: %lld failing points, each -108\n", static_cast<long long>(total));
    // The last Close left no drawing current.
    SelectCurrentDravel(&dravel);
}

TEST_F(MemoryFailuresTest, a_construction_short_of_memory_anywhere_leaves_the_drawing_as_it_was)
{
    Figure f = Build();
    struct Case {
        const char* what;
        int32_t id;
        std::vector<GeoObject*> selection;
        // Whether Shift is held during the command; only the arc on a circle needs it.
        uint8_t shift = 0;
    } cases[] = {
        {"midpoints", cmMidpoint, {f.ab, f.bc, f.ca}},
        {"segments through points", cmStraightThroughPoints, {f.a, f.c, f.d, f.e}},
        {"perpendicular", cmPerpendicular, {f.ab, f.d}},
        {"parallels", cmParallel, {f.e, f.ab, f.bc}},
        {"angle bisector", cmAngleBisector, {f.a, f.b, f.c}},
        {"circle by centre and point", cmCircleCentrePoint, {f.e, f.a}},
        {"circle by centre and radius", cmCircleCentreRadius, {f.e, f.ab}},
        {"arc through points", cmArcThroughPoints, {f.a, f.e, f.b}},
        {"arc on circle", cmArcOnCircle, {f.circle, f.c, f.e}, 1},
        {"polygon interior", cmPolygonInterior, {f.a, f.b, f.c}},
        {"circle interior", cmCircleInterior, {f.circle}},
        {"sector", cmSectorInterior, {f.arc}},
        {"arc segment", cmArcSegmentInterior, {f.arc}},
        {"intersection of segments", cmIntersection, {f.ab, f.hidden}},
        {"intersections of a segment and a circle", cmIntersection, {f.ab, f.circle}},
        {"point on a segment", cmPointOnObject, {f.ca}},
        {"point on a circle", cmPointOnObject, {f.circle}},
        {"show the hidden", cmShowAllHidden, {}},
        {"hide", cmHide, {f.ab, f.circle}},
        {"clear", cmClear, {f.bc}},
    };
    int64_t total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the sweep, so it holds for every attempt, and cleared after it, so the undo
        // commands below run without it.
        ShiftDown = c.shift;
        // The number of undo records before the command. If it was 4 and the command pushed 3,
        // undo runs until the count is 4 again, which also brings back the objects that the
        // pointers in the later cases refer to.
        const size_t depth = State().undo.size();
        const int64_t points = SweepCommand(c.id, [&] { Select(c.selection); });
        ShiftDown = 0;
        // A command that allocated nothing would have been tested at no failing point at all.
        EXPECT_GT(points, 0);
        total += points;
        // Back to the figure for the next case (some commands push a record per object).
        while (State().undo.size() > depth)
            ASSERT_TRUE(Command(cmUndo)) << c.what;
    }
    std::printf("[ sweep ] constructions: %lld failing points in %zu commands, each left the drawing as it was\n",
                static_cast<long long>(total), std::size(cases));
}

TEST_F(MemoryFailuresTest, undo_and_redo_short_of_memory_anywhere_leave_the_drawing_as_it_was)
{
    Figure f = Build();
    // Three commands follow, a construction of points, an interior and a deletion, so that the
    // undo steps below meet different kinds of record.
    Select({f.ab, f.bc, f.ca});
    ASSERT_TRUE(Command(cmMidpoint));
    Select({f.circle});
    ASSERT_TRUE(Command(cmCircleInterior));
    Select({f.bc});
    ASSERT_TRUE(Command(cmClear));
    int64_t total = 0;
    // The order matters, since each sweep ends with one complete run and the next starts from
    // there: three steps back, two forward, then everything back and everything forward. No step
    // may find its list empty, because a complete run has to change the drawing.
    for (int32_t id : {cmUndo, cmUndo, cmUndo, cmRedo, cmRedo, cmUndoAll, cmRedoAll}) {
        SCOPED_TRACE(id);
        // Undo and redo need no selection, so nothing is selected between attempts.
        total += SweepCommand(id, [] {});
    }
    std::printf("[ sweep ] undo and redo: %lld failing points, each left the drawing as it was\n",
                static_cast<long long>(total));
}

TEST_F(MemoryFailuresTest, a_save_short_of_memory_anywhere_keeps_the_previous_file_and_says_so)
{
    Build();
    const std::string path = (folder / "figure.qdv").string();
    ASSERT_TRUE(SaveDravelFile(path.c_str()));
    // The bytes on disk before the drawing changes; each failed save must leave exactly these.
    const std::vector<uint8_t> previous = FileBytes(path);
    Point(5, 5);   // the drawing changes; the save must not leave half of it
    test::RecordingMessageBox messages;
    bool saved = false;
    const int64_t points = test::SweepAllocationFailures(
        [&] {
            RefillMemory();
            // Messages are dropped before each attempt, so the count below belongs to one save
            // only.
            messages.Clear();
        },
        [&] { saved = SaveDravelFile(path.c_str()); },
        [&](int64_t k, bool failed) {
            // The complete run is checked after the sweep instead.
            if (!failed)
                return;
            EXPECT_FALSE(saved) << "failing at allocation " << k;
            EXPECT_EQ(FileBytes(path), previous) << "failing at allocation " << k;
            // The saved drawing is the only entry allowed in the folder, so a partly written file
            // under another name would be noticed as well.
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "failing at allocation " << k;
            // The failed save must speak once: silence would hide the loss, and the next line
            // needs a message to look at.
            ASSERT_EQ(messages.shown().size(), 1u) << "failing at allocation " << k;
            EXPECT_EQ(messages.last().text, ResString(2453));
        });
    // Holds the result of the last attempt, the one in which nothing failed.
    EXPECT_TRUE(saved);
    // Shows that the added point does change the file; otherwise keeping the old bytes would prove
    // nothing.
    EXPECT_NE(FileBytes(path), previous);
    EXPECT_GT(points, 5);
    std::printf("[ sweep ] save: %lld failing points, the previous file kept each time\n",
                static_cast<long long>(points));
}

// The kept ellipses start again when full; when the entry that made them
// start cannot be made, neither the shape that failed nor the one drawn just
// before may be taken from the ones let go: drawn again, they give what a
// fresh context draws.
TEST(KeptEllipsesShortOfMemory, shapes_drawn_after_a_failed_new_start_are_drawn_whole)
{
    // With no new-handler a failed allocation throws at once, instead of first calling a handler
    // that an earlier test may have left installed. It is put back at the end.
    const std::new_handler savedHandler = std::set_new_handler(nullptr);
    auto fonts = std::make_shared<FixedTextMetrics>();
    // The two ellipses have the sizes of interest, 65 by 1 for the one that failed and 64 by 64
    // for the last one before it, but stand elsewhere, so a wrongly kept shape of the same size
    // would show. The fill first gives them a plain background.
    auto drawAgain = [&](RasterDeviceContext& dc) {
        dc.FillRect({96, 96, 170, 170}, Brush::Solid(kWhite));
        dc.Ellipse({100, 100, 165, 101});
        dc.Ellipse({100, 104, 164, 168});
    };
    Bitmap expected = Bitmap::Create(200, 200);
    {
        // This context has drawn nothing else, so its pixels are the reference.
        RasterDeviceContext fresh(expected, fonts, false);
        drawAgain(fresh);
    }
    std::unique_ptr<RasterDeviceContext> dc;
    Bitmap image;
    const int64_t points = test::SweepAllocationFailures(
        [&] {
            // Image and context are made anew for each attempt. The loops below then draw 64 x 64
            // = 4096 different sizes, ending with 64 by 64. They stay within the first 64 pixels
            // each way, clear of the area compared later.
            image = Bitmap::Create(200, 200);
            dc = std::make_unique<RasterDeviceContext>(image, fonts, false);
            // As many sizes as the store holds, the last the one drawn again.
            for (int w = 1; w <= 64; ++w)
                for (int h = 1; h <= 64; ++h)
                    dc->Ellipse({0, 0, w, h});
        },
        [&] {
            try {
                // One more size than the loops drew, which makes the full store start again; this
                // is where the allocations fail.
                dc->Ellipse({0, 0, 65, 1});
            } catch (const std::bad_alloc&) {
            }
        },
        [&](int64_t k, bool) {
            // Done after failed attempts and after the complete one alike, so the flag is not
            // looked at.
            drawAgain(*dc);
            for (int y = 96; y < 170; ++y)
                for (int x = 96; x < 170; ++x)
                    if (image.PixelAt(x, y) != expected.PixelAt(x, y)) {
                        // One differing pixel is enough; returning here keeps a single fault from
                        // filling the output with thousands of lines.
                        ADD_FAILURE() << "failing at allocation " << k << ": pixel " << x << "," << y << " differs";
                        return;
                    }
        });
    // More than one allocation must have failed, so that the new start is interrupted at different
    // stages.
    EXPECT_GT(points, 1);
    std::set_new_handler(savedHandler);
}

} // namespace
} // namespace vistrel
