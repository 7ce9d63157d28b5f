// The frame's command routing in the real program, offscreen: what the
// start-up loads for the commands, Shift with an entry of the Work popup's
// window list, commands that arrive before the menus caught up with the
// selection, and Open All stopped by a click.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <functional>

#include "commands/calculations.h"
#include "commands/expression_engine.h"
#include "model/payload_records.h"
#include "shell/win/calculator_dialog.h"
#include "shell/win/template_dialog.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

class FrameCommandsWindowTest : public RealFrameTest {
protected:
    // Runs `inside` in the calculator once the next command has opened it.
    static void InCalculator(std::function<void(CalculatorDialog*)> inside, int tries = 200)
    {
        QTimer::singleShot(10, [inside, tries] {
            auto* d = dynamic_cast<CalculatorDialog*>(PickDialog::Active());
            if (!d && tries > 0) {
                InCalculator(inside, tries - 1);
                return;
            }
            ASSERT_TRUE(d);
            QTimer::singleShot(10000, d, [d] { d->done(2); });
            inside(d);
        });
    }
    static void TypeInto(QWidget* dialog, const char* chars)
    {
        for (const char* c = chars; *c; ++c) {
            QWidget* target = QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget())
                                  ? QApplication::focusWidget()
                                  : dialog;
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(*c)));
            QApplication::sendEvent(target, &press);
        }
    }
    static GeoObject* NewestCalculation(const Dravel& d)
    {
        for (GeoObject* o = d.objects; o; o = o->next)
            if (IsCalculation(o))
                return o;
        return nullptr;
    }
};

// The calculator's precedence is the one of the program's resource table,
// which the start-up loads: a table that took x as low as + is replaced.
TEST_F(FrameCommandsWindowTest, the_start_up_loads_the_calculators_precedence_from_its_table)
{
    ASSERT_TRUE(LoadExpressionActions());
    for (int c = 0; c < kActionColumns; ++c) {
        ExpressionActions[rtMultiply][c] = ExpressionActions[rtAdd][c];
        ExpressionActions[rtDivide][c] = ExpressionActions[rtSubtract][c];
    }
    MainFrame* frame = Start();
    ASSERT_TRUE(frame);
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    InCalculator([](CalculatorDialog* dlg) {
        TypeInto(dlg, "2+3*4-8/2");
        auto* ok = dlg->findChild<QAbstractButton*>(TemplateDialog::ControlName(1));
        ASSERT_TRUE(ok && ok->isEnabled());
        ok->click();
    });
    ASSERT_TRUE(ChooseMenuCommand(frame, 615));
    GeoObject* calc = NewestCalculation(w->dravel);
    ASSERT_TRUE(calc);
    EXPECT_DOUBLE_EQ(AsMeasurement(calc)->value, 10);
}

} // namespace
} // namespace vistrel
