/*
 * Drives a running frame with synthetic input, so that a test acts on a drawing much as a user
 * does. SetUp starts the frame and leaves an unmaximised drawing window in window_; a test then
 * selects objects and sends commands or keys, after which the event loop is pumped. Selection
 * works on the current drawing, so the helpers make the window's pane current first. Typing for
 * the calculator is queued before the key that opens it.
 */
#pragma once
// What the clipboard tests of the real program share: a frame with one
// drawing window, selections, keys delivered to a drawing's pane as the
// keyboard gives them (Ctrl+C, Ctrl+V ...), a second drawing, and a
// calculation typed into the calculator that Ctrl+= opens.
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>

#include "model/object_list.h"
#include "shell/command_enabling.h"
#include "shell/preferences.h"
#include "shell/win/calculator_dialog.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel::testing_frame {

class ClipboardFrameTest : public RealFrameTest {
protected:
    void SetUp() override
    {
        RealFrameTest::SetUp();
        // Set before Start, so that it already applies to the first drawing window.
        Prefs.maximizeNewDravel = 0;
        frame_ = Start();
        ASSERT_TRUE(frame_);
        window_ = frame_->ActiveDravelWindow();
        ASSERT_TRUE(window_);
        window_->parentWidget()->showNormal();
        window_->parentWidget()->resize(480, 360);
        Pump(10);
    }
    void Select(DravelWindow* w, std::initializer_list<GeoObject*> objects)
    {
        w->Pane()->MakeCurrent();
        DeselectAll();
        // Objects are added in the order given, and that order counts: "^1" in the calculator
        // means the first one selected.
        for (GeoObject* o : objects)
            AddToSelection(o);
    }
    void Command(DravelWindow* w, int32_t id)
    {
        w->Pane()->MakeCurrent();
        w->Command(id, false);
        Pump();
    }
    static PointObject* PointNear(const Dravel& d, float x, float y)
    {
        // Returns the first match from the head of the list, so the newest of several points
        // there, or null. Both coordinates must differ by less than 0.5.
        for (GeoObject* o = d.objects; o; o = o->next)
            if (o->kind == okPoint && std::fabs(AsPoint(o)->position.x - x) < 0.5f &&
                std::fabs(AsPoint(o)->position.y - y) < 0.5f)
                return AsPoint(o);
        return nullptr;
    }
    // A key as the keyboard gives it to the drawing's pane, once the menus
    // have caught up with the selection as the idle step brings them.
    void Key(DravelWindow* w, int key, Qt::KeyboardModifiers m = Qt::ControlModifier)
    {
        if (frame_->ActiveDravelWindow() != w) {
            frame_->Workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
            Pump();
        }
        w->Pane()->MakeCurrent();
        RefreshMenusForSelection();
        // Ctrl with a letter carries a control character as its text: C gives 2 + 1 = 3. Other
        // keys carry none.
        const QString text = (m & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z
                                 ? QString(QChar(key - Qt::Key_A + 1))
                                 : QString();
        QKeyEvent press(QEvent::KeyPress, key, m, text);
        QApplication::sendEvent(w->Pane(), &press);
        Pump();
    }
    // Types the characters into the calculator that Ctrl+= opens, then Enter.
    static void CalculateTyped(DravelWindow* w, const char* chars)
    {
        bool typed = false;
        // Looks for the dialog every 10 ms, up to 200 more times, and types once it is there.
        std::function<void(int)> wait = [&](int tries) {
            auto* dialog = dynamic_cast<CalculatorDialog*>(PickDialog::Active());
            if (!dialog) {
                if (tries > 0)
                    QTimer::singleShot(10, [&, tries] { wait(tries - 1); });
                return;
            }
            // Closes the dialog after ten seconds if the typing did not, so that a test cannot
            // hang. With the dialog as context, the timer lapses when the dialog is destroyed.
            QTimer::singleShot(10000, dialog, [dialog] { dialog->done(2); });
            for (const char* c = chars; *c; ++c) {
                // "^1*^2" is sent as Ctrl+1, "*", Ctrl+2. The extra step skips the digit already
                // used.
                if (*c == '^' && c[1]) {
                    KeyInto(dialog, 0, QString(QChar('^')) + QChar(c[1]));
                    ++c;
                } else {
                    KeyInto(dialog, 0, QString(QChar(*c)));
                }
            }
            KeyInto(dialog, Qt::Key_Return, "\r");
            typed = true;
        };
        QTimer::singleShot(0, [&] { wait(200); });
        // Built here because Key would send this key without its "=" text.
        QKeyEvent ctrlEquals(QEvent::KeyPress, Qt::Key_Equal, Qt::ControlModifier, QStringLiteral("="));
        w->Pane()->MakeCurrent();
        RefreshMenusForSelection();
        QApplication::sendEvent(w->Pane(), &ctrlEquals);
        Pump();
        EXPECT_TRUE(typed);
    }
    // Characters, and Ctrl+digit for the n-th selected measurement, as "^1".
    static void KeyInto(QWidget* dialog, int key, const QString& text)
    {
        QWidget* target = QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget())
                              ? QApplication::focusWidget()
                              : dialog;
        // "^1" becomes Key_0 + 1 with Ctrl and the text "1". A lone "^" has length 1 and is typed
        // as it is.
        const bool control = text.size() == 2 && text[0] == '^';
        const Qt::KeyboardModifiers m = control ? Qt::ControlModifier : Qt::NoModifier;
        const int k = control ? Qt::Key_0 + text[1].digitValue() : key;
        const QString t = control ? text.mid(1) : text;
        QKeyEvent press(QEvent::KeyPress, k, m, t);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k, m, t);
        QApplication::sendEvent(target, &release);
    }
    DravelWindow* NewWindow()
    {
        DravelWindow* other = frame_->NewDravelWindow("");
        EXPECT_TRUE(other);
        // A window that did not open is reported above and returned as null.
        if (other) {
            other->parentWidget()->showNormal();
            other->parentWidget()->resize(480, 360);
            Pump(10);
        }
        return other;
    }
    MainFrame* frame_ = nullptr;
    DravelWindow* window_ = nullptr;
};

} // namespace vistrel::testing_frame
