// A label pressed on and let go where it is, in the real program offscreen,
// with the text tool and with the arrow: the drawing is not changed, and
// closing it asks nothing. A label dragged elsewhere is a change to save.
#include <string>

#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "shell/win/dravel_pane.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using namespace testing_frame;

QPoint LabelCentre(const GeoObject* o)
{
    RECT r{};
    GetLabelRect(*o, r);
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class LabelDragWindowTest : public DrawingWindowTest {};

struct LabelPress {
    const char* what;
    int toolButton;   // 1 the arrow, 5 the text tool
    QPoint by;        // where the mouse is let go, from the label's centre
    bool moves;
};

TEST_F(LabelDragWindowTest, OnlyALabelLeftElsewhereIsAChangeToTheDrawing)
{
    const LabelPress presses[] = {
        {"a click with the text tool", 5, QPoint(0, 0), false},
        {"a click with the arrow", 1, QPoint(0, 0), false},
        {"a drag with the text tool", 5, QPoint(5, 4), true},
        {"a drag with the arrow", 1, QPoint(-5, 4), true},
    };
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    QWidget* pane = w->Pane()->viewport();
    auto made = MakePoints(w, {QPoint(200, 200)});
    ASSERT_EQ(made.size(), 1u);
    PointObject* a = AsPoint(made[0]);
    ASSERT_TRUE(a);
    DeselectAll();
    if (!a->labelShown) {
        ChooseTool(w, 5);
        Click(pane, QPoint(200, 200));
    }
    ASSERT_TRUE(a->labelShown);
    int saved = 0;
    for (const LabelPress& p : presses) {
        SCOPED_TRACE(p.what);
        chosenName = PathOf(("label" + std::to_string(++saved) + ".qdv").c_str());
        ASSERT_TRUE(Choose(24334));   // saved: nothing left to save
        ASSERT_FALSE(w->state & (dfModified | dfLastingChange));
        const int16_t x = a->labelOffsetX, y = a->labelOffsetY;
        ChooseTool(w, p.toolButton);
        const QPoint at = LabelCentre(a);
        if (p.by.isNull())
            Click(pane, at);
        else
            Drag(pane, at, {at + p.by / 2}, at + p.by);
        EXPECT_EQ(a->labelOffsetX != x || a->labelOffsetY != y, p.moves);
        EXPECT_EQ((w->state & (dfModified | dfLastingChange)) != 0, p.moves);
    }
    ChooseTool(w, 1);
}

} // namespace
} // namespace vistrel
