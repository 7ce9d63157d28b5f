// The drawing pane's scroll bars in the real window: the thumb is the part a
// user sees move, it stands where the view stands in the drawing, and its
// length is the view's share of it.
#include <QImage>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "model/dravel.h"
#include "shell/win/dravel_pane.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

// The longest run of dark pixels along the middle of a bar, between its arrow
// buttons: the thumb as the eye finds it on the lighter track.
struct DarkSpan {
    int start = 0, length = 0;
};
DarkSpan DarkRun(QScrollBar* bar)
{
    const QImage image = bar->grab().toImage();
    const bool horizontal = bar->orientation() == Qt::Horizontal;
    const int along = horizontal ? image.width() : image.height();
    const int across = horizontal ? image.height() : image.width();
    DarkSpan best, current;
    for (int i = across; i < along - across; ++i) {
        const QPoint p = horizontal ? QPoint(i, across / 2) : QPoint(across / 2, i);
        if (qGray(image.pixel(p)) < 210) {
            if (current.length == 0)
                current.start = i;
            ++current.length;
            if (current.length > best.length)
                best = current;
        } else {
            current = {};
        }
    }
    return best;
}

TEST_F(RealFrameTest, TheScrollThumbStandsWhereTheViewIsWithTheViewsShareOfTheBar)
{
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    w->parentWidget()->showNormal();
    w->parentWidget()->resize(620, 520);
    Pump(10);
    Click(w->ToolsPalette(), QPoint(10, 35 + 10));   // the point tool
    Click(w->Pane()->viewport(), QPoint(40, 40));
    Click(w->Pane()->viewport(), QPoint(560, 440));
    w->parentWidget()->resize(300, 300);             // the drawing now reaches past the view
    for (int i = 0; i < 10; ++i) {
        app_->RunIdleStep();
        Pump();
    }
    const Dravel& d = w->dravel;
    for (QScrollBar* bar : {w->Pane()->horizontalScrollBar(), w->Pane()->verticalScrollBar()}) {
        const bool horizontal = bar->orientation() == Qt::Horizontal;
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        ASSERT_TRUE(bar->isVisible());
        ASSERT_LT(bar->minimum(), bar->maximum());
        const int across = horizontal ? bar->height() : bar->width();
        const int groove = (horizontal ? bar->width() : bar->height()) - 2 * across;
        const int share = groove * bar->pageStep() / (bar->maximum() - bar->minimum() + bar->pageStep());
        ASSERT_EQ(bar->value(), bar->minimum());      // the view shows the drawing's top left
        DarkSpan thumb = DarkRun(bar);
        EXPECT_NEAR(thumb.length, share, 4);
        EXPECT_NEAR(thumb.start, across, 2);

        // At the far end the view has moved with the thumb.
        const int16_t before = horizontal ? d.visibleRect.left : d.visibleRect.top;
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        Pump();
        EXPECT_GT(horizontal ? d.visibleRect.left : d.visibleRect.top, before);
        thumb = DarkRun(bar);
        EXPECT_NEAR(thumb.length, share, 4);
        EXPECT_NEAR(thumb.start + thumb.length, across + groove, 2);
    }
}

} // namespace
} // namespace vistrel
