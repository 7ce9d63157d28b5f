// Opening the menus again and again keeps nothing of the program's.
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "frame_test_support.h"

namespace vistrel {
namespace {

using testing_frame::Pump;
using testing_frame::RealFrameTest;

size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();   // the sanitizer's heap is its own
#else
    malloc_trim(0);
    return mallinfo2().uordblks;
#endif
}

class MenuMemoryTest : public RealFrameTest {};

TEST_F(MenuMemoryTest, opening_the_menus_over_a_maximised_drawing_does_not_grow_the_heap)
{
    MainFrame* frame = Start();
    ASSERT_TRUE(frame);
    QMdiSubWindow* sub = frame->Workspace()->activeSubWindow();
    ASSERT_TRUE(sub);
    // Maximised, the drawing's buttons stand in the menu bar and are drawn
    // again whenever a menu opens.
    sub->showMaximized();
    Pump();
    QMenuBar* bar = frame->menuBar();
    int openings = 0;
    auto openEveryMenu = [&](int rounds) {
        for (int i = 0; i < rounds; ++i)
            for (QAction* a : bar->actions())
                if (QMenu* m = a->menu()) {
                    const QPoint at = bar->actionGeometry(a).center();
                    testing_frame::SendMouse(bar, QEvent::MouseButtonPress, at);
                    testing_frame::SendMouse(bar, QEvent::MouseButtonRelease, at);
                    Pump(3);
                    EXPECT_TRUE(m->isVisible());
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(m, &escape);
                    Pump(3);
                    ++openings;
                }
    };
    openEveryMenu(10);   // what is made once is made
    const size_t before = HeapInUse();
    openings = 0;
    openEveryMenu(100);
    ASSERT_GT(openings, 500);
    const long long grown = static_cast<long long>(HeapInUse()) - static_cast<long long>(before);
    // Each opening kept some 7 KB of button pixmaps; the window library's
    // font matching keeps about 150 bytes of its own (a bare menu bar does
    // the same), which is no part of the program.
    EXPECT_LT(grown / openings, 512) << grown << " bytes over " << openings << " openings";
}

} // namespace
} // namespace vistrel
