// Where the dialogs open in the real program, offscreen, with the drawing
// window maximized: the dialogs that work on the figure open beside the
// figure as it stands when they open (the extent the idle step keeps may
// not have caught up yet), wholly on the screen; with nothing in view they,
// and the help window, open centred on the frame. Esc closes the help window.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <string>

#include "commands/marks.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "shell/dravel_commands.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/help_window.h"
#include "shell/win/pick_dialog.h"
#include "shell/win/template_dialog.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using namespace testing_frame;

struct Opened {
    QString name;
    QRect frame;   // the dialog's window on the screen
    QPoint place;  // where it was put
    QSize size;    // the size it was placed with
};

class DialogPlacementTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        ASSERT_TRUE(OpenAsStarted());
        window_->parentWidget()->showMaximized();
        Pump(10);
        dravel_ = &window_->dravel;
    }
    void TearDown() override
    {
        CloseHelpWindow();
        TranslateForm = 0;   // the Translate dialog's first opening is another test's
        DrawingWindowTest::TearDown();
    }
    // Runs a command and notes the first dialog it opens, closed then with Cancel.
    Opened Open(int32_t command)
    {
        Opened seen;
        bool found = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* d = PickDialog::Active();
            if (!d)
                d = QApplication::activeModalWidget();
            if (!d || found || !d->isVisible())
                return;
            found = true;
            seen = {d->objectName(), d->frameGeometry(), d->pos(), d->size()};
            QTimer::singleShot(0, d, [d] {
                if (auto* dialog = qobject_cast<QDialog*>(d))
                    dialog->done(2);
            });
        });
        poll.start();
        frame_->FrameCommand(command, false);
        poll.stop();
        Pump(10);
        EXPECT_TRUE(found) << command;
        return seen;
    }
    // The figure on the screen as the dialogs see it: its objects' bounds,
    // widened, within the pane.
    QRect FigureOnScreen() const
    {
        RECT e;
        if (!VisibleContentExtent(*dravel_, e))
            return {};
        QWidget* view = window_->Pane()->viewport();
        const int ox = dravel_->visibleRect.left, oy = dravel_->visibleRect.top;
        const QRect content(view->mapToGlobal(QPoint(e.left - 8 - ox, e.top - 8 - oy)),
                            view->mapToGlobal(QPoint(e.right + 8 - ox, e.bottom + 8 - oy)));
        return content.intersected(QRect(view->mapToGlobal(QPoint(0, 0)), view->size()));
    }
    QRect WorkArea() const { return frame_->screen()->availableGeometry(); }
    static QPoint Centre(const QRect& r) { return r.topLeft() + QPoint(r.width() / 2, r.height() / 2); }
    static void ExpectCentredOn(const QRect& w, const QRect& on, const std::string& what)
    {
        const QPoint d = Centre(w) - Centre(on);
        // Within the window's border, which is known only once it shows.
        EXPECT_LE(std::abs(d.x()), 3) << what;
        EXPECT_LE(std::abs(d.y()), 3) << what;
    }
    Dravel* dravel_ = nullptr;
};

TEST_F(DialogPlacementTest, the_dialogs_on_the_figure_open_beside_it_as_it_stands)
{
    // A small figure in the upper left part of the pane, just made.
    QWidget* view = window_->Pane()->viewport();
    auto pts = MakePoints(window_, {QPoint(120, 120), QPoint(220, 170)});
    ASSERT_EQ(pts.size(), 2u);
    GeoObject* a = pts[0];
    GeoObject* b = pts[1];
    ASSERT_TRUE(a && b);
    Click(view, QPoint(120, 120));
    ASSERT_TRUE(ChooseMenuCommand(frame_, cmMarkCentre));

    struct Case {
        int32_t command;
        std::vector<GeoObject*> selected;
    };
    const Case cases[] = {
        {501, {b}}, {502, {b}}, {503, {b}}, {cmRelabel, {b}}, {cmRelabel, {a, b}},
    };
    const QRect area = WorkArea();
    for (const Case& c : cases) {
        DeselectAll();
        for (GeoObject* o : c.selected) {
            AddToSelection(o);
            o->labelShown = 1;   // as Relabel shows it before its dialog opens
        }
        RefreshMenusForSelection();
        const QRect figure = FigureOnScreen();
        ASSERT_FALSE(figure.isEmpty());
        const Opened d = Open(c.command);
        const std::string what = std::to_string(c.command) + " " + d.name.toStdString();
        const ScreenPoint expected =
            PlaceBesideContent({area.left(), area.top(), area.right() + 1, area.bottom() + 1},
                               {figure.left(), figure.top(), figure.right() + 1, figure.bottom() + 1},
                               d.size.width(), d.size.height());
        EXPECT_EQ(d.place, QPoint(expected.x, expected.y)) << what;
        EXPECT_TRUE(area.contains(d.frame)) << what;
        // There is room beside this figure: the dialog covers at most its margin.
        EXPECT_LE(d.frame.intersected(figure).width(), 20) << what;
        // ... and leaves the tools palette free.
        const QRect palette(window_->ToolsPalette()->mapToGlobal(QPoint(0, 0)), window_->ToolsPalette()->size());
        EXPECT_FALSE(d.frame.intersects(palette)) << what;
        // The figure grows for the next dialog.
        MakePoints(window_, {QPoint(160 + 20 * int(&c - cases), 240)});
    }
}

TEST_F(DialogPlacementTest, with_nothing_in_view_the_preferences_open_centred_on_the_frame)
{
    ASSERT_EQ(dravel_->objects, nullptr);
    const Opened prefs = Open(314);
    EXPECT_EQ(prefs.name, "dialog191");
    EXPECT_TRUE(WorkArea().contains(prefs.frame));
    ExpectCentredOn(prefs.frame, frame_->frameGeometry(), "191");
}

TEST_F(DialogPlacementTest, the_help_window_opens_centred_on_the_frame_and_esc_closes_it)
{
    frame_->move(40, 30);
    frame_->resize(700, 560);
    Pump(10);
    ShowHelpWindow(0);
    Pump(10);
    HelpWindow* help = HelpWindow::Current();
    ASSERT_TRUE(help);
    ASSERT_TRUE(help->isVisible());
    EXPECT_TRUE(WorkArea().contains(help->frameGeometry()));
    ExpectCentredOn(help->frameGeometry(), frame_->frameGeometry(), "help");
    // Esc where the user reads: in the page.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(help->Browser(), &esc);
    Pump(10);
    EXPECT_EQ(HelpWindow::Current(), nullptr);
}

} // namespace
} // namespace vistrel
