// Traces of an animation in the real program, offscreen: when the trace
// buffer fills during a long animation, the trace drawn again after a click
// stops it ends where its rows end, without a line across to where the point
// stopped.
#include <QImage>

#include <cmath>
#include <cstring>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "render/trace_buffer.h"
#include "shell/command_enabling.h"
#include "shell/preferences.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/template_dialog.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using namespace testing_frame;

class AnimationTracesWindowTest : public DrawingWindowTest {
protected:
    void TearDown() override
    {
        AllocTraceBuffer(Prefs.traceBufferObjects);
        DrawingWindowTest::TearDown();
    }
    DravelWindow* Open() { return OpenAt(560, 460); }
};

TEST_F(AnimationTracesWindowTest, ATraceWhoseBufferFilledIsNotJoinedToWhereThePointStopped)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    QWidget* pane = w->Pane()->viewport();
    // A circle about O through (300, 200), P on it, a free point A, the
    // segment PA and its midpoint M, traced as a line: M goes round a circle
    // of radius 50 about the middle of OA while P goes round.
    const QPoint o(200, 200), p(200, 300), a(420, 180);
    ChooseTool(w, 3);
    Drag(pane, o, {QPoint(250, 200)}, QPoint(300, 200));
    ChooseTool(w, 2);
    Click(pane, p);
    Click(pane, a);
    ChooseTool(w, 4);
    Drag(pane, p, {QPoint(300, 250)}, a);
    ChooseTool(w, 1);
    Click(pane, QPoint(255, 272));
    ASSERT_TRUE(ChooseMenuCommand(frame_, 402));
    GeoObject* m = d.selection;
    ASSERT_TRUE(m && m->construction == ckMidpoint);
    m->traced = 1;
    Click(pane, p);
    Click(pane, QPoint(100, 200), Qt::ShiftModifier);

    // A buffer of 58 rows: M is less than half way round when it is full.
    ASSERT_TRUE(AllocTraceBuffer(25));
    {
        AnimationClock clock(pane, 250);
        AnswerModal(TemplateDialog::ControlName(112));
        ASSERT_TRUE(ChooseMenuCommand(frame_, 312));
    }
    ASSERT_EQ(TraceHeader.overflow, 1);
    ASSERT_TRUE(InteractionModes & imTracesShown);

    float last[2];
    std::memcpy(last, TraceBuffer + TraceRowOffset(TraceHeader.sampleCount - 1), sizeof last);
    const RealPoint stopped = AsPoint(m)->position;
    ASSERT_GT(std::hypot(stopped.x - last[0], stopped.y - last[1]), 60) << "M stopped near its last row";

    // Only the traces drawn again: the line from the last row to M would
    // pass through the middle of M's circle.
    for (GeoObject* o = d.objects; o; o = o->next)
        o->hidden = 1;
    w->Pane()->InvalidateLogical(d.visibleRect);
    w->Pane()->RefreshInvalid();
    const QImage image = w->Pane()->Backing().Image();
    auto inked = [&](double x, double y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (QColor(image.pixel(int(std::lround(x)) + dx - d.visibleRect.left,
                                       int(std::lround(y)) + dy - d.visibleRect.top)) != QColor(Qt::white))
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(last[0], last[1]));   // the trace is there
    for (double f : {0.3, 0.5, 0.7})
        EXPECT_FALSE(inked(last[0] + f * (stopped.x - last[0]), last[1] + f * (stopped.y - last[1]))) << f;
    for (GeoObject* o = d.objects; o; o = o->next)
        o->hidden = 0;
}

} // namespace
} // namespace vistrel
