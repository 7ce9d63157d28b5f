// The largest drawing a file holds, met the way the program meets it: the
// start-up's services and tables, the installed fonts through Qt, a 1920 x
// 1080 pane whose backing image is the window, and its off-screen world.
// The figure is a fan (tests/support/fan_figure.h): P0 with hidden segments
// to points spread over the pane and their midpoints. Each case runs at a
// tenth of the figure and at the whole, so that the growth shows.
//  - Read: the drawing file read into a new drawing (labels measured with
//    the font engine, as the reader does).
//  - DragStep: P0 dragged through the drag engine after its undo record was
//    taken: one step (snapshot reset, motion, recomputation of the moving
//    objects, their drawing into the off-screen world and the moving area
//    shown in the window). After the last step the drag ends and Undo must
//    give every object its stored position back.
//  - Save: the drawing written by the drawing file writer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "commands/commands_services.h"
#include "geometry/drag_engine.h"
#include "geometry/moving_redraw.h"
#include "model/dravel.h"
#include "model/drawing_file_hooks.h"
#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/extension_records.h"
#include "model/object_list.h"
#include "model/result_codes.h"
#include "model/undo_engine.h"
#include "platform/qt/backing_image.h"
#include "platform/qt/qt_device_context.h"
#include "render/markup/text_device.h"
#include "model/render_hooks.h"
#include "render/offworld.h"
#include "render/text_styles.h"
#include "shell/app_globals.h"
#include "shell/pane_hooks.h"
#include "tests/support/fan_figure.h"

namespace vistrel {
namespace {

using fan::kPaneHeight;
using fan::kPaneWidth;

// The program without its windows: what MainApplication::Start does before
// the frame exists, with the settings in a folder of their own.
class Program {
public:
    Program()
    {
        dir_ = std::filesystem::temp_directory_path() / ("vistrel_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        InstallScreenFonts(QtFontEngine());
        ClearFontList();
        if (auto catalog = CreateQtFontCatalog())
            FillFontList(*catalog);
        started_ = InitApplicationGlobals(32, 96, kPaneWidth) == StartupResult::Ok;
        pane_ = std::make_unique<BackingImage>(kPaneWidth, kPaneHeight);
        // What the drawing's window tells of its pane.
        GetPaneServices().clientRect = [](WindowHandle) { return RECT{0, 0, kPaneWidth, kPaneHeight}; };
        GetDrawingFileHooks().paneClientSize = [](int16_t& width, int16_t& height) {
            width = kPaneWidth;
            height = kPaneHeight;
        };
    }
    ~Program() { std::filesystem::remove_all(dir_); }

    bool Started() const { return started_; }
    BackingImage& Pane() { return *pane_; }
    std::string FileFor(int32_t spokes) const { return (dir_ / ("fan" + std::to_string(spokes) + ".qdv")).string(); }

private:
    std::filesystem::path dir_;
    bool started_ = false;
    std::unique_ptr<BackingImage> pane_;
};

Program& TheProgram()
{
    static Program program;
    return program;
}

// A drawing made current in the pane, as a document window makes its own.
class Drawing {
public:
    Drawing()
    {
        InitDravel(dravel_, 1);
        SelectCurrentDravel(&dravel_);
        dravel_.visibleRect = RECT{0, 0, kPaneWidth, kPaneHeight};
        ExtendClipRect(dravel_);
        WindowDC = CurrentDC = &TheProgram().Pane().WindowDC();
        ResetOffWorld(true);
    }
    ~Drawing()
    {
        SelectCurrentDravel(&dravel_);
        ResetOffWorld(false);
        FreeStoredFontNames(dravel_);
        ClearDravel(dravel_);
        SelectCurrentDravel(nullptr);
    }
    Dravel& dravel() { return dravel_; }

    bool Read(const std::string& name)
    {
        int16_t result = 0;
        const bool ok = OpenDravelFileByName(name.c_str(), result);
        ExtendClipRect(dravel_);
        return ok;
    }
    // The whole drawing, as a pane paints it after opening.
    void Paint()
    {
        CurrentDC->FillRect({0, 0, kPaneWidth, kPaneHeight}, BackgroundBrush);
        for (GeoObject* o = dravel_.objects; o; o = o->next)
            render::DrawObject(o);
    }

private:
    Dravel dravel_;
};

// Spokes of the two sizes: the whole figure holds MaxFileObjects objects.
constexpr int32_t kTenth = fan::kLargestSpokes / 10;
constexpr int32_t kWhole = fan::kLargestSpokes;

int32_t ObjectsOf(int32_t spokes) { return spokes == kWhole ? MaxFileObjects : fan::ObjectsOf(spokes); }

// The fan written by the writer once per size.
const std::string& FanFile(int32_t spokes)
{
    static std::string names[2];
    std::string& name = names[spokes == kWhole ? 1 : 0];
    if (name.empty()) {
        name = TheProgram().FileFor(spokes);
        Drawing d;
        fan::BuildFan(spokes, spokes == kWhole);
        SaveDravelFile(name.c_str());
    }
    return name;
}

void BM_FanRead(benchmark::State& state)
{
    if (!TheProgram().Started())
        return state.SkipWithError("start-up failed");
    const int32_t spokes = static_cast<int32_t>(state.range(0));
    const std::string& name = FanFile(spokes);
    for (auto _ : state) {
        state.PauseTiming();
        {
            Drawing d;
            state.ResumeTiming();
            if (!d.Read(name))
                state.SkipWithError("read failed");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["objects"] = ObjectsOf(spokes);
}

void BM_FanDragStep(benchmark::State& state)
{
    if (!TheProgram().Started())
        return state.SkipWithError("start-up failed");
    const int32_t spokes = static_cast<int32_t>(state.range(0));
    const std::string& name = FanFile(spokes);
    Drawing d;
    if (!d.Read(name))
        return state.SkipWithError("read failed");
    d.Paint();
    const std::vector<fan::StoredPosition> stored = fan::StoredPositions(d.dravel());
    GeoObject* root = d.dravel().objects;
    while (root && !(root->kind == okPoint && root->construction == ckFree &&
                     AsPoint(root)->position.x == fan::kRoot.x && AsPoint(root)->position.y == fan::kRoot.y))
        root = root->next;
    if (!root)
        return state.SkipWithError("no P0");
    AddToSelection(root);
    DragDownPoint = AsPoint(root)->screenPos;
    BeginDrag(0);
    if (PointerMode != pmSelectionDrag)
        return state.SkipWithError("the drag was refused");
    // As the drag's own loop does: the moving objects go to the scratch image.
    if (auto& use = GetDragEngineHooks().useOffWorldDC)
        use();
    int i = 0;
    for (auto _ : state) {
        const POINT mouse{static_cast<int16_t>(DragDownPoint.x + 1 + i % 40),
                          static_cast<int16_t>(DragDownPoint.y + 1 + i % 25)};
        ApplyDragStep(mouse);
        RedrawMovingObjects(1);
        ++i;
    }
    EndDrag(0);
    UndoSteps(true);
    if (fan::StoredPositions(d.dravel()) != stored)
        state.SkipWithError("undo did not restore the stored positions");
    state.counters["objects"] = ObjectsOf(spokes);
}

void BM_FanSave(benchmark::State& state)
{
    if (!TheProgram().Started())
        return state.SkipWithError("start-up failed");
    const int32_t spokes = static_cast<int32_t>(state.range(0));
    const std::string& file = FanFile(spokes);
    Drawing d;
    if (!d.Read(file))
        return state.SkipWithError("read failed");
    const std::string name = TheProgram().FileFor(spokes) + ".saved.qdv";
    for (auto _ : state) {
        if (!SaveDravelFile(name.c_str()))
            state.SkipWithError("save failed");
    }
    std::remove(name.c_str());
    state.counters["objects"] = ObjectsOf(spokes);
}

BENCHMARK(BM_FanRead)->Arg(kTenth)->Arg(kWhole)->ArgName("spokes")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FanDragStep)->Arg(kTenth)->Arg(kWhole)->ArgName("spokes")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FanSave)->Arg(kTenth)->Arg(kWhole)->ArgName("spokes")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vistrel
