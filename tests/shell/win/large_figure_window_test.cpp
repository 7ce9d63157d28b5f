// The largest figure a drawing file holds, in the real program offscreen:
// written by the writer, opened from the File menu's path, its root point
// dragged with the arrow, and the drag undone and redone from the menus.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <tuple>
#include <vector>

#include "model/dravel.h"
#include "model/drawing_writer.h"
#include "model/extension_records.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "shell/command_enabling.h"
#include "shell/win/dravel_pane.h"
#include "tests/shell/win/frame_test_support.h"
#include "tests/support/fan_figure.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

int CountObjects(const Dravel& d)
{
    int n = 0;
    for (const GeoObject* o = d.objects; o; o = o->next)
        ++n;
    return n;
}

GeoObject* FindRoot(const Dravel& d)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == okPoint && o->construction == ckFree && AsPoint(o)->position.x == fan::kRoot.x &&
            AsPoint(o)->position.y == fan::kRoot.y)
            return o;
    return nullptr;
}

std::vector<char> FileBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LargeFigureWindowTest : public RealFrameTest {
protected:
    // The largest fan, written by the drawing file writer.
    std::string WriteLargestFan()
    {
        const std::string name = PathOf("fan.qdv");
        Dravel* previous = CurrentDravel;
        Dravel d;
        InitDravel(d, 1);
        SelectCurrentDravel(&d);
        fan::BuildFan(fan::kLargestSpokes, true);
        EXPECT_EQ(CountObjects(d), MaxFileObjects);
        EXPECT_TRUE(SaveDravelFile(name.c_str()));
        FreeStoredFontNames(d);
        ClearDravel(d);
        SelectCurrentDravel(previous);
        return name;
    }
    // Opens a file in a window of its own, the pane large enough for the fan.
    DravelWindow* OpenInWindow(const std::string& name)
    {
        if (!frame_->OpenDocumentFile(name, false))
            return nullptr;
        Pump(10);
        DravelWindow* w = frame_->ActiveDravelWindow();
        if (w) {
            w->parentWidget()->showNormal();
            w->parentWidget()->resize(fan::kPaneWidth + 40, fan::kPaneHeight + 60);
            Pump(10);
        }
        return w;
    }
    bool Choose(int32_t id) { return ChooseMenuCommand(frame_, id); }

    MainFrame* frame_ = nullptr;
};

TEST_F(LargeFigureWindowTest, TheLargestFigureAFileHoldsDragsAndItsDragIsUndoneAndRedoneExactly)
{
    frame_ = Start();
    const std::string name = WriteLargestFan();
    test::RecordingMessageBox box;
    ASSERT_TRUE(frame_->OpenDocumentFile(name, false));
    Pump(10);
    DravelWindow* w = frame_->ActiveDravelWindow();
    ASSERT_TRUE(w);
    w->parentWidget()->showNormal();
    w->parentWidget()->resize(fan::kPaneWidth + 40, fan::kPaneHeight + 60);
    Pump(10);
    Dravel& d = w->dravel;
    ASSERT_EQ(CountObjects(d), MaxFileObjects);
    GeoObject* root = FindRoot(d);
    ASSERT_TRUE(root);
    const std::vector<fan::StoredPosition> stored = fan::StoredPositions(d);

    // The arrow takes the root and every segment and midpoint follows.
    QWidget* pane = w->Pane()->viewport();
    const QPoint from(AsPoint(root)->screenPos.x - d.visibleRect.left, AsPoint(root)->screenPos.y - d.visibleRect.top);
    const QPoint to = from + QPoint(40, 20);
    Drag(pane, from, {from + QPoint(10, 5), from + QPoint(25, 12)}, to);
    EXPECT_TRUE(box.shown().empty()) << box.last().TitleUtf8() << ": " << box.last().TextUtf8();
    EXPECT_EQ(AsPoint(root)->position.x, fan::kRoot.x + 40);
    EXPECT_EQ(AsPoint(root)->position.y, fan::kRoot.y + 20);
    const std::vector<fan::StoredPosition> dragged = fan::StoredPositions(d);
    int moved = 0;
    for (size_t i = 0; i < stored.size(); ++i)
        moved += stored[i] != dragged[i];
    // P0, its 5,450 segments and 5,449 midpoints; the far ends stay.
    EXPECT_EQ(moved, 1 + 2 * fan::kLargestSpokes + 1);

    // Undo gives every object its stored position back, Redo the dragged one.
    ASSERT_TRUE(Choose(24325));
    EXPECT_TRUE(fan::StoredPositions(d) == stored);
    ASSERT_TRUE(Choose(201));
    EXPECT_TRUE(fan::StoredPositions(d) == dragged);
    ASSERT_TRUE(Choose(24325));
    EXPECT_TRUE(fan::StoredPositions(d) == stored);
    EXPECT_TRUE(box.shown().empty());
}

// Saved from the program twice, the two files are the same bytes; opened
// again, the file holds every object where the window had it.
TEST_F(LargeFigureWindowTest, TheLargestFigureSavedFromTheProgramReadsBackWhole)
{
    frame_ = Start();
    const std::string name = WriteLargestFan();
    test::RecordingMessageBox box;
    DravelWindow* w = OpenInWindow(name);
    ASSERT_TRUE(w);
    chosenName = PathOf("first.qdv");
    ASSERT_TRUE(Choose(24334));
    const std::string first = chosenName;
    chosenName = PathOf("second.qdv");
    ASSERT_TRUE(Choose(24334));
    const std::vector<char> a = FileBytes(first), b = FileBytes(chosenName);
    EXPECT_GT(a.size(), size_t(1) << 20);
    EXPECT_TRUE(a == b) << a.size() << " and " << b.size() << " bytes";
    auto sorted = [](std::vector<fan::StoredPosition> v) {
        std::sort(v.begin(), v.end(), [](const fan::StoredPosition& p, const fan::StoredPosition& q) {
            return std::tie(p.x1, p.y1, p.x2, p.y2, p.defined) < std::tie(q.x1, q.y1, q.x2, q.y2, q.defined);
        });
        return v;
    };
    const std::vector<fan::StoredPosition> saved = sorted(fan::StoredPositions(w->dravel));
    DravelWindow* again = OpenInWindow(first);
    ASSERT_TRUE(again);
    ASSERT_NE(again, w);
    EXPECT_TRUE(sorted(fan::StoredPositions(again->dravel)) == saved);
    EXPECT_TRUE(box.shown().empty());
}

} // namespace
} // namespace vistrel
