// The mouse tools that draw into the window themselves, in a real window
// context: resizing a selected caption by a corner handle (the press goes
// through the arrow, the pointer through a scripted loop) and auto-scrolling.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "commands/mouse_tools.h"
#include "commands/commands_services.h"
#include "model/dravel.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/shell_hooks.h"
#include "platform/fixed_text_metrics.h"
#include "platform/motion_loop.h"
#include "platform/raster_device_context.h"
#include "platform/text_encoding.h"
#include "render/draw_object.h"
#include "render/object_colours.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"
#include "geometry/drag_engine.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

// A scripted loop that lets the test look at the window before each message is taken.
class WatchedLoop : public ScriptedMotionLoop {
public:
    std::function<void()> beforeTake;
    bool TakeMouseMessage(MotionEvent& event, bool yield) override
    {
        // Runs before the message leaves the queue, so Waiting() still counts the one about to be
        // taken.
        if (beforeTake)
            beforeTake();
        return ScriptedMotionLoop::TakeMouseMessage(event, yield);
    }
};

POINT P(int x, int y) { return POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

// Draws through the real object and mark drawing into a bitmap, so the tests can compare pixels
// instead of recorded calls. The usual check is that the window, after a tool has drawn, erased
// and scrolled in it, equals the same drawing painted from scratch.
class PaneWindowTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 400, kHeight = 300;

    void SetUp() override
    {
        // The hook tables are saved whole before the Install calls below overwrite entries in
        // them, and TearDown puts these copies back.
        savedRender_ = GetRenderHooks();
        savedRegion_ = GetRegionHooks();
        savedServices_ = GetDrawServices();
        savedShell_ = GetShellHooks();
        savedPane_ = GetPaneServices();
        GetMouseToolHooks() = MouseToolHooks{};
        image_ = Bitmap::Create(kWidth, kHeight, false, kWhite);
        dc_ = std::make_unique<RasterDeviceContext>(image_, std::make_shared<FixedTextMetrics>(), false);
        dc_->SetBkMode(BkMode::Transparent);
        // Both globals borrow the context that dc_ owns. Tools draw through them, so they have to
        // be set before anything is drawn and cleared before dc_ goes.
        CurrentDC = WindowDC = dc_.get();
        InitObjectColours(24);
        CreateBackgroundBrush();
        InstallTextStyleHooks();
        InstallObjectDrawingHooks();
        // The hook hands out the address of the fixture's own flags, which lets a test see
        // directly whether a tool marked the document as changed.
        GetShellHooks().docFlags = [this](WindowHandle) { return &docFlags_; };
        GetShellHooks().documentWindowOfPane = [this](WindowHandle) { return documentWindow_; };
        InitDravel(dravel_, 1);
        dravel_.visibleRect = RECT{0, 0, kWidth, kHeight};
        dravel_.lineClipRect = RECT{-100, -100, kWidth + 100, kHeight + 100};
        dravel_.tool = tkTranslateArrow;
        SelectCurrentDravel(&dravel_);
        SetMotionLoop(&loop_);
        DragStartDeadline = 0;
    }
    void TearDown() override
    {
        SetMotionLoop(nullptr);
        // The drawing is emptied while it is still the current one and the hooks installed in
        // SetUp are still in place. They are put back only at the end.
        ClearDravel(dravel_);
        SelectCurrentDravel(nullptr);
        // One test creates the off-screen world, so it is dropped here for the sake of the next.
        ResetOffWorld(false);
        CurrentDC = WindowDC = nullptr;
        EraseMode = 0;
        SelectionMarksHidden = 0;
        DragStartDeadline = 0;
        GetMouseToolHooks() = MouseToolHooks{};
        GetRenderHooks() = savedRender_;
        GetRegionHooks() = savedRegion_;
        GetDrawServices() = savedServices_;
        GetShellHooks() = savedShell_;
        GetPaneServices() = savedPane_;
    }

    // A shown caption, drawn and (when selected) with its marks, as the user sees it.
    CaptionObject* AddCaption(const char* text, RECT bounds, bool selected = true)
    {
        CaptionObject* c = NewCaption(tiCaption, ckFree);
        void* block = nullptr;
        const size_t n = std::strlen(text);
        // The text goes into a block from AllocMemory with room for the terminating zero, and the
        // caption then holds that block rather than the literal.
        EXPECT_TRUE(AllocMemory(block, static_cast<uint16_t>(n + 1)));
        std::memcpy(block, text, n + 1);
        c->text = static_cast<char*>(block);
        c->defined = 1;
        c->bounds = bounds;
        AddObject(c);
        // Measuring can change the bounds that were passed in, so it comes before the drawing, and
        // tests read c->bounds afterwards instead of relying on their own rectangle.
        MeasureCaption(c, false);
        render::DrawObject(c);
        if (selected)
            Select(c);
        return c;
    }
    void Select(GeoObject* c) { AddToSelection(c); }  // marks included
    // A fresh window showing the selected caption in the box.
    void ShowAgain(CaptionObject* c, RECT bounds)
    {
        // The caption is still selected here, so its marks are toggled directly rather than
        // through the selection. On a window just filled with white, one toggle makes them appear.
        image_.Fill(kWhite);
        c->bounds = bounds;
        MeasureCaption(c, false);
        render::DrawObject(c);
        render::ToggleSelectionMarks(c);
    }
    PointObject* AddPoint(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        p->labelShown = 0;
        p->screenPos = P(static_cast<int>(x), static_cast<int>(y));
        // The right and bottom edges are exclusive, so + 5 against - 4 gives a box of 9 pixels
        // centred on the point.
        p->bounds = RECT{static_cast<int16_t>(x - 4), static_cast<int16_t>(y - 4), static_cast<int16_t>(x + 5),
                         static_cast<int16_t>(y + 5)};
        AddObject(p);
        render::DrawObject(p);
        return p;
    }
    // The press on a corner, the moves and the release, as the window queued them.
    void Drag(POINT from, std::vector<POINT> moves)
    {
        // The moves must not be empty, because the last one becomes the release.
        loop_.SetCursor(from);
        loop_.SetButtonDown(true);
        for (size_t i = 0; i + 1 < moves.size(); ++i)
            loop_.QueueMove(moves[i]);
        loop_.QueueRelease(moves.back());
        PaneMouseDown(from, {});
    }
    // The drawing drawn afresh on white: every object, then the selection marks.
    Bitmap Reference()
    {
        Bitmap ref = Bitmap::Create(kWidth, kHeight, false, kWhite);
        RasterDeviceContext refDc(ref, std::make_shared<FixedTextMetrics>(), false);
        refDc.SetBkMode(BkMode::Transparent);
        // The origin follows the view, so after a scroll the reference shows the same part of the
        // drawing as the window does.
        refDc.SetWindowOrg({dravel_.visibleRect.left, dravel_.visibleRect.top});
        // DrawObject takes no context and draws through CurrentDC, so the global is redirected for
        // the duration. It has to be set back before returning, because refDc ends with this
        // function.
        CurrentDC = &refDc;
        for (GeoObject* o = dravel_.objects; o; o = o->next)
            render::DrawObject(o);
        HiliteSelection();
        CurrentDC = dc_.get();
        return ref;
    }
    int Different(const Bitmap& other) const
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (RgbOnly(image_.PixelAt(x, y)) != RgbOnly(other.PixelAt(x, y))) {
                    // Only the first five differing pixels are reported, to keep the output
                    // readable, while the count goes on. A reported pixel fails the test by
                    // itself, so callers expect 0.
                    if (n < 5)
                        ADD_FAILURE() << "differs at " << x << "," << y << ": " << std::hex
                                      << RgbOnly(image_.PixelAt(x, y)) << " / " << RgbOnly(other.PixelAt(x, y));
                    ++n;
                }
        return n;
    }
    bool AnyBlackInRow(int y, int x0, int x1) const
    {
        for (int x = x0; x <= x1; ++x)
            if (RgbOnly(image_.PixelAt(x, y)) == kBlack)
                return true;
        return false;
    }
    // The narrowest width a resize may give, measured in the caption's own style, so the expected
    // values follow the font instead of being fixed numbers.
    int MinWidth(const GeoObject* c) const { return TextWidthOf(StyleToLogFont(c->textStyle), "WW"); }

    // Declared ahead of dc_, so the context that draws into it is destroyed first.
    Bitmap image_;
    std::unique_ptr<RasterDeviceContext> dc_;
    Dravel dravel_{};
    WatchedLoop loop_;
    uint8_t docFlags_ = 0;
    // Just a distinct non-null handle made from an address; it refers to no real window.
    WindowHandle documentWindow_ = reinterpret_cast<WindowHandle>(&docFlags_);
    RenderHooks savedRender_;
    RegionHooks savedRegion_;
    DrawServices savedServices_;
    ShellHooks savedShell_;
    PaneServices savedPane_;
};

constexpr char kText[] = "one two three four five six seven";

TEST_F(PaneWindowTest, the_bottom_right_corner_follows_the_pointer_and_the_text_wraps)
{
    // Left unselected at first, so that the point can be drawn before the marks go on top, the
    // same order in which Reference() paints.
    CaptionObject* c = AddCaption(kText, RECT{40, 40, 360, 60}, false);
    const RECT before = c->bounds;
    ASSERT_GT(before.right - before.left, 200);  // one line at first
    // A point where the caption was and no longer is: the snapshot must show it.
    PointObject* p = AddPoint(before.right - 20, before.top + 8);
    Select(c);
    const POINT grip = P(before.right - 2, before.bottom - 2);
    // The corner keeps its distance from the pointer. The grip is 2 pixels inside, so a release
    // 150 further left puts the right edge at end.x + 2, exactly 150 left of where it was.
    const POINT end = P(grip.x - 150, grip.y + 5);
    bool boxSeen = false;
    loop_.beforeTake = [&] {
        // One waiting message means that only the release is left and the last move has been
        // handled. The row 2 pixels above the caption is searched because the frame runs outside
        // the text, whose own black pixels would otherwise count.
        if (loop_.Waiting() == 1)  // just before the release: the last move is on the screen
            boxSeen = AnyBlackInRow(c->bounds.top - 2, c->bounds.left, c->bounds.right);
    };
    Drag(grip, {P(grip.x - 40, grip.y), end});

    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(c->bounds.left, before.left);
    EXPECT_EQ(c->bounds.top, before.top);
    EXPECT_EQ(c->bounds.right, end.x + 2);
    EXPECT_GT(c->bounds.bottom, before.bottom);  // the words went onto more lines
    // A resize makes no undo record but still marks the document as changed.
    EXPECT_EQ(dravel_.undoList, nullptr);
    EXPECT_TRUE(docFlags_ & dfLastingChange);
    EXPECT_EQ(DragStartDeadline, 0u);  // a resize arms no drag
    EXPECT_FALSE(loop_.Captured());
    EXPECT_EQ(CurrentDC, dc_.get());
    EXPECT_TRUE(c->selPrev);
    ASSERT_TRUE(p->defined);
    // Nothing of the box or of the old line is left: the window is the drawing drawn afresh.
    EXPECT_EQ(Different(Reference()), 0);
}

TEST_F(PaneWindowTest, a_caption_is_never_narrower_than_two_wide_letters)
{
    struct Case {
        const char* what;
        int releaseFromFixed;   // release x minus the fixed corner's x
        int left, right;        // expected, relative to the fixed x
        bool world;             // the drawing has its off-screen world
    };
    CaptionObject* probe = AddCaption(kText, RECT{100, 40, 300, 60});
    const int w = MinWidth(probe);
    ASSERT_GT(w, 0);
    // If the release leaves less than w between the corners, the width becomes w on the side the
    // pointer is on: 3 to the right gives 0 to w, 3 to the left gives -w to 0. A width of w + 30
    // is taken as it is.
    const Case cases[] = {
        {"just right of the fixed corner", 3, 0, w, false},
        {"across the fixed corner", -3, -w, 0, false},
        {"wide enough", w + 30, 0, w + 30, false},
        {"drawn in the drawing's world", 3, 0, w, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ResetOffWorld(k.world);
        ASSERT_EQ(hasOffWorld != 0, k.world);
        ShowAgain(probe, RECT{100, 40, 300, 60});
        const RECT b = probe->bounds;
        const POINT grip = P(b.right - 1, b.bottom - 1);  // one pixel inside: the grab offset is (-1, -1)
        // The -1 makes up for the grab offset, so the dragged corner itself lands at
        // releaseFromFixed from the left edge.
        Drag(grip, {P(b.left + k.releaseFromFixed - 1, grip.y)});
        EXPECT_EQ(probe->bounds.left - b.left, k.left);
        EXPECT_EQ(probe->bounds.right - b.left, k.right);
        EXPECT_TRUE(docFlags_ & dfLastingChange);
    }
    EXPECT_EQ(dravel_.undoList, nullptr);
    EXPECT_EQ(Different(Reference()), 0);
}

TEST_F(PaneWindowTest, without_memory_for_the_snapshot_the_caption_stays_as_it_was)
{
    test::RecordingMessageBox box;
    CaptionObject* c = AddCaption(kText, RECT{40, 40, 360, 60});
    const RECT before = c->bounds;
    const Bitmap shown = image_.Clone();
    // An empty client area leaves nothing to make the snapshot from, which sends the tool down its
    // out-of-memory path. TearDown restores the service.
    GetPaneServices().clientRect = [](WindowHandle) { return RECT{0, 0, 0, 0}; };
    const POINT grip = P(before.right - 2, before.bottom - 2);
    Drag(grip, {P(grip.x - 100, grip.y)});
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().TextUtf8(), "没 有 足 够 内 存 进 行 该 操 作.");
    EXPECT_EQ(c->bounds, before);
    EXPECT_EQ(Different(shown), 0);
    EXPECT_EQ(dravel_.undoList, nullptr);
}

TEST_F(PaneWindowTest, a_measurement_is_not_resized_by_its_corner)
{
    CaptionObject* c = AddCaption(kText, RECT{40, 40, 360, 60});
    c->isMeasurement = 1;
    const RECT before = c->bounds;
    const POINT grip = P(before.right - 2, before.bottom - 2);
    // No moves or release are queued, since this press only arms a drag and returns without
    // tracking the pointer.
    loop_.SetCursor(grip);
    PaneMouseDown(grip, {});
    EXPECT_EQ(c->bounds, before);
    EXPECT_NE(DragStartDeadline, 0u);  // an ordinary press on a selected object: a drag is armed
    EXPECT_FALSE(docFlags_ & dfLastingChange);
    c->isMeasurement = 0;
}

TEST_F(PaneWindowTest, auto_scroll_moves_the_view_and_draws_only_the_uncovered_strip)
{
    struct Case {
        const char* what;
        POINT pointer;
        POINT moved;  // of the visible rectangle
    };
    // The pointer's distance past the 400 by 300 view decides: (405, 330) is 5 over on the right
    // and 30 at the bottom, so only the 30 counts. At (900, 100) it is 500 over, but with content
    // ending at 600 the view stops with its right edge at 607, hence 207.
    const Case cases[] = {
        {"past the right edge", P(430, 100), P(30, 0)},
        {"past the bottom, further than the right", P(405, 330), P(0, 30)},
        {"diagonally by as much: horizontally", P(420, 320), P(20, 0)},
        {"beyond the content: only to its edge", P(900, 100), P(207, 0)},
    };
    AddPoint(100, 100);
    AddPoint(390, 150);
    // This point and the next start outside the view and are selected, so a scroll that uncovers
    // them must draw both the object and its marks in the new strip.
    PointObject* outside = AddPoint(410, 290);  // not on the screen yet
    PointObject* below = AddPoint(200, 320);
    AddToSelection(outside);
    AddToSelection(below);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The window as the user sees it at the start.
        dravel_.visibleRect = RECT{0, 0, kWidth, kHeight};
        dravel_.contentExtent = RECT{0, 0, 600, 400};
        dc_->SetWindowOrg({0, 0});
        image_.Fill(kWhite);
        for (GeoObject* o = dravel_.objects; o; o = o->next)
            render::DrawObject(o);
        HiliteSelection();
        std::vector<POINT> scrolled;
        std::vector<bool> vertical;
        GetMouseToolHooks().scrollPane = [&](int dx, int dy) {
            // What the window system does with the pixels; the origin has moved already.
            const RECT v = dravel_.visibleRect;
            // With the origin already moved, (v.left, v.top) is the window's top-left pixel. For
            // dx = 30 the copy shifts the picture 30 pixels left, and the strip on the right is
            // left for the tool to draw.
            dc_->BitBlt(v.left, v.top, kWidth, kHeight, *dc_, v.left + dx, v.top + dy, kSrcCopy);
            scrolled.push_back(P(dx, dy));
        };
        GetMouseToolHooks().paneScrolled = [&](bool v) { vertical.push_back(v); };

        AutoScrollPane(k.pointer);

        ASSERT_EQ(scrolled.size(), 1u);
        EXPECT_EQ(scrolled[0], k.moved);
        EXPECT_EQ(vertical, std::vector<bool>{k.moved.y != 0});
        EXPECT_EQ(dravel_.visibleRect, (RECT{k.moved.x, k.moved.y, static_cast<int16_t>(kWidth + k.moved.x),
                                             static_cast<int16_t>(kHeight + k.moved.y)}));
        EXPECT_EQ(dc_->GetWindowOrg(), (DevPoint{k.moved.x, k.moved.y}));
        // Catches a strip left unpainted as well as marks toggled twice where old and new areas
        // meet.
        EXPECT_EQ(Different(Reference()), 0);
    }
}

TEST_F(PaneWindowTest, auto_scroll_does_nothing_inside_the_view_or_without_content)
{
    int scrolls = 0;
    GetMouseToolHooks().scrollPane = [&](int, int) { ++scrolls; };
    dravel_.contentExtent = RECT{0, 0, 600, 400};
    AutoScrollPane(P(200, 100));
    dravel_.contentExtent = RECT{0, 0, 0, 0};
    // The same pointer scrolls by 30 in the test above; here the empty extent alone prevents it.
    AutoScrollPane(P(430, 100));
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(dravel_.visibleRect, (RECT{0, 0, kWidth, kHeight}));
}

TEST_F(PaneWindowTest, the_text_tools_box_leaves_nothing_behind)
{
    struct Case {
        const char* what;
        std::vector<POINT> moves;
        bool opens;
    };
    // The second case opens a box as far as (130, 125) and then shrinks it to a 2 by 1 pixel
    // wander. The box already drawn has to vanish even though no caption follows.
    const Case cases[] = {
        {"a box", {P(150, 120), P(220, 160), P(260, 180)}, true},
        {"a click that wandered", {P(130, 125), P(102, 101)}, false},
    };
    PointObject* a = AddPoint(200, 140);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The first case clears the selection, so the point is selected again for the second. A
        // non-null selPrev is what tells that an object is selected.
        if (!a->selPrev)
            AddToSelection(a);
        std::vector<RECT> boxes;
        GetMouseToolHooks().openNewCaptionEditor = [&](const RECT& r) { boxes.push_back(r); };
        const POINT from = P(100, 100);
        loop_.SetCursor(from);
        loop_.SetButtonDown(true);
        for (POINT m : k.moves)
            loop_.QueueMove(m);
        loop_.QueueRelease(k.moves.back());
        TrackCaptionBoxDrag(from, nullptr);
        EXPECT_EQ(boxes.size(), k.opens ? 1u : 0u);
        EXPECT_EQ(a->selPrev != nullptr, !k.opens);
        // No grey box and no stray marks: the drawing as it is, with its selection.
        EXPECT_EQ(Different(Reference()), 0);
    }
}

} // namespace
} // namespace vistrel
