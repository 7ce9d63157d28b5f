// The Graph menu in the real program, offscreen: the axes drawn on the pane,
// Measure > Coordinates in a new drawing, a point snapped to the grid, Plot
// Points from typed and pasted pairs with a bad row corrected, Plot
// Measurements through its dialog, and the drawing saved and opened again.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "commands/measurements.h"
#include "commands/tools_palette.h"
#include "geometry/coordinate_systems.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "platform/clipboard.h"
#include "platform/text_encoding.h"
#include "shell/command_enabling.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/graph_dialogs.h"
#include "shell/win/qt_text.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

// Runs graph commands in a live frame and checks three things: the drawing's object list, the
// fields of the dialogs, and single pixels of the pane's backing image. Commands are chosen by
// number through the refreshed menus, so a greyed item fails the test. A command with a dialog
// returns only after the dialog closes, so its answer is armed with WhenShown first and the
// results are read afterwards. The newest object heads the drawing's list, so tests take what a
// command has just made from d.objects. Saving takes its path from chosenName, which must be set
// before the command runs.
const QColor kGrey(128, 128, 128);

// Acts on the dialog of type D once it shows (it runs modally meanwhile).
template <class D>
void WhenShown(std::function<void(D&)> act, std::function<bool(D&)> which = {})
{
    // The dialog does not exist yet when this is called, so a one-shot timer looks for it from
    // inside the event loop that the dialog itself runs.
    QTimer::singleShot(5, [act, which] {
        // The cast also accepts classes derived from D, so a caller asking for a general class
        // such as TemplateDialog passes which to single out one dialog, for instance by template
        // id 141.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<D*>(w); d && d->isVisible() && (!which || which(*d))) {
                // The action may press a button that opens a further dialog with its own loop.
                // Returning straight after it keeps the action to one run and leaves the dialog,
                // perhaps closed by now, untouched.
                act(*d);
                return;
            }
        // Nothing suitable is showing yet: look again in another 5 ms with the same action and
        // filter.
        WhenShown<D>(act, which);
    });
}

void Key(int key, const QString& text = {}, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    // Keys go to whatever holds the focus, so a test first activates the dialog, focuses a field
    // and pumps events. A failed ASSERT here leaves only this function, not the test that called
    // it.
    QWidget* w = QApplication::focusWidget();
    ASSERT_TRUE(w);
    QKeyEvent press(QEvent::KeyPress, key, m, text);
    QApplication::sendEvent(w, &press);
    // The release goes to the widget that got the press, even when the press, as with Tab, has
    // moved the focus elsewhere.
    QKeyEvent release(QEvent::KeyRelease, key, m, text);
    QApplication::sendEvent(w, &release);
    QApplication::processEvents();
}

// Types the characters into the focused field, then Tab.
void TypeAndTab(const std::string& text)
{
    // Takes digits, minus and period only: "-.5" becomes Key_Minus, Key_Period and Key_5, each
    // carrying its own character as the text that the field inserts.
    for (char c : text)
        Key(c == '-' ? Qt::Key_Minus : c == '.' ? Qt::Key_Period : Qt::Key_0 + (c - '0'), QString(QChar(c)));
    // Leaving the field is part of the entry: the plot dialog adds its next row when a value is
    // left, not while it is typed.
    Key(Qt::Key_Tab);
}

std::vector<GeoObject*> OfConstruction(const Dravel& d, uint8_t construction)
{
    std::vector<GeoObject*> v;
    // The list runs from newest to oldest, so inserting each match at the front turns it round:
    // index 0 is the first object made, and the tests can match indexes to the order of the pairs
    // entered.
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->construction == construction)
            v.insert(v.begin(), o);   // oldest first
    return v;
}

class GraphWindowTest : public DrawingWindowTest {
protected:
    std::string ItemText(int32_t id)
    {
        // Item texts change with the state of the drawing, so the menus are brought up to date
        // before reading. A missing item gives an empty string, which fails the comparison instead
        // of dereferencing null.
        RefreshMenusForSelection();
        frame_->SyncMenus(true);
        QAction* a = MenuAction(frame_, id);
        return a ? a->text().toStdString() : std::string();
    }
    // Reads the pane's off-screen image, so the result does not depend on a visible window. QColor
    // built from a pixel value ignores alpha, which lets it compare equal to the opaque constants.
    static QColor Pixel(DravelWindow* w, QPoint p) { return QColor(w->Pane()->Backing().Image().pixel(p)); }
    static POINT Origin(const Dravel& d)
    {
        // The drawing must already have a coordinate system, so the tests assert that first. The
        // real origin is rounded to whole pixels for probing.
        const RealPoint o = AsCoordSystem(d.coordSystem)->origin;
        return POINT{static_cast<int16_t>(std::lround(o.x)), static_cast<int16_t>(std::lround(o.y))};
    }
};

TEST_F(GraphWindowTest, TheAxesCommandDrawsGreyAxesWithTicksAndUndoTakesThemAway)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    // The wording follows the state: this text offers to create the axes, and once they show, the
    // same command offers to hide them.
    EXPECT_EQ(ItemText(700), "&A 建立坐标轴");
    ASSERT_TRUE(Choose(700));
    ASSERT_TRUE(d.coordSystem);
    const POINT o = Origin(d);
    EXPECT_EQ(o.x, (d.visibleRect.left + d.visibleRect.right) / 2);
    const double unit = AsCoordSystem(d.coordSystem)->unitLength;
    EXPECT_NEAR(unit, 96 / 2.54, 0.01);   // a centimetre: two ticks a unit, the major at each unit
    // Along both axes; a major tick at one unit, a minor one at half a unit.
    EXPECT_EQ(Pixel(w, QPoint(o.x + 30, o.y)), kGrey);
    // Thirty pixels lies between the half-unit tick at about 19 and the unit tick at about 38, so
    // grey here comes from the axis line and not from a tick.
    EXPECT_EQ(Pixel(w, QPoint(o.x, o.y - 30)), kGrey);
    // With a unit of about 37.8 pixels, one is 38 and half is 19 pixels right of the origin.
    const int one = static_cast<int>(std::lround(o.x + unit));
    const int half = static_cast<int>(std::lround(o.x + unit / 2));
    EXPECT_EQ(Pixel(w, QPoint(one, o.y - 5)), kGrey);
    // White three pixels to the side shows that the tick is a thin stroke, not a block.
    EXPECT_EQ(Pixel(w, QPoint(one + 3, o.y - 4)), QColor(Qt::white));
    EXPECT_EQ(Pixel(w, QPoint(half, o.y - 3)), kGrey);
    // The minor tick inks the third pixel above the axis but not the fourth, while the major one
    // reaches at least the fifth.
    EXPECT_EQ(Pixel(w, QPoint(half, o.y - 4)), QColor(Qt::white));
    EXPECT_EQ(ItemText(700), "&A 隐藏坐标轴");

    ASSERT_TRUE(Choose(24325));
    EXPECT_EQ(d.coordSystem, nullptr);
    // Undo removes everything the command made, axes included, so the list is empty again and not
    // merely without a system.
    EXPECT_EQ(d.objects, nullptr);
    EXPECT_EQ(Pixel(w, QPoint(o.x + 30, o.y)), QColor(Qt::white));
    // Brings the undone system back, and at the same origin, as the pixel probed below is the one
    // tested before.
    ASSERT_TRUE(Choose(201));
    ASSERT_TRUE(d.coordSystem);
    EXPECT_EQ(Pixel(w, QPoint(o.x + 30, o.y)), kGrey);
}

// The grid's visibility and kind are stored with the drawing: changing them
// is a change to save.
TEST_F(GraphWindowTest, TheGridAndItsKindMarkTheDrawingModified)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(Choose(700));
    chosenName = PathOf("grid.qdv");
    ASSERT_TRUE(Choose(24334));
    // Both flags must be clear after the save, or the checks below could pass on a change left
    // over from making the axes.
    ASSERT_FALSE(w->state & (dfModified | dfLastingChange));
    ASSERT_TRUE(Choose(731));
    EXPECT_TRUE(w->state & dfLastingChange);   // no undo takes it back
    ASSERT_TRUE(Choose(24333));                 // Save is enabled for it
    ASSERT_FALSE(w->state & (dfModified | dfLastingChange));
    ASSERT_TRUE(Choose(701));
    EXPECT_TRUE(w->state & dfLastingChange);
}

TEST_F(GraphWindowTest, MeasureCoordinatesInANewDrawingMakesTheAxesFirst)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 2);
    Click(w->Pane()->viewport(), QPoint(100, 80));
    ASSERT_TRUE(d.selection);
    ASSERT_EQ(d.selection->kind, okPoint);
    GeoObject* point = d.selection;
    ASSERT_TRUE(Choose(612));
    ASSERT_TRUE(d.coordSystem);
    // The measurement heads the list although the command also had to make the system: the axes
    // come first because the measurement depends on them.
    GeoObject* m = d.objects;
    ASSERT_EQ(m->kind, okText);
    ASSERT_EQ(AsMeasurement(m)->measureKind, mkCoordinates);
    EXPECT_EQ(GetNthParent(m, 1), point);
    EXPECT_EQ(GetNthParent(m, 2), d.coordSystem);
    EXPECT_TRUE(AsMeasurement(m)->valueDefined);
    // The point lies left of and above the origin: x negative, y positive.
    const std::string value = GbkToUtf8(AsMeasurement(m)->valueText);
    ASSERT_GE(value.size(), 2u);
    EXPECT_EQ(value.substr(0, 2), "(-");
    // Searching from index 2 skips the minus of x, so finding no other means y is positive. Screen
    // y grows downwards, hence a point above the origin has a positive y.
    EXPECT_EQ(value.find('-', 2), std::string::npos);
    EXPECT_EQ(Pixel(w, QPoint(Origin(d).x + 30, Origin(d).y)), kGrey);
}

TEST_F(GraphWindowTest, WithTheGridShownAPointTheToolPlacesSnapsToTheGrid)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    // In a new drawing this one command makes the system, shows the grid and turns snapping on.
    ASSERT_TRUE(Choose(701));
    ASSERT_TRUE(d.coordSystem);
    EXPECT_EQ(d.snapToGrid, 1);
    EXPECT_EQ(ItemText(701), "&G 隐藏坐标网格");
    const POINT o = Origin(d);
    const double unit = AsCoordSystem(d.coordSystem)->unitLength;
    // A cross of the grid one unit right of and one up from the origin.
    const int gx = static_cast<int>(std::lround(o.x + unit)), gy = static_cast<int>(std::lround(o.y - unit));
    // The crossing is drawn as a small plus: its arms are inked one pixel out, the diagonal
    // neighbour is not.
    EXPECT_EQ(Pixel(w, QPoint(gx + 1, gy)), kGrey);
    EXPECT_EQ(Pixel(w, QPoint(gx, gy + 1)), kGrey);
    EXPECT_EQ(Pixel(w, QPoint(gx + 1, gy + 1)), QColor(Qt::white));
    ChooseTool(w, 2);
    // The click misses the crossing by 7 and 5 pixels, far more than the half pixel allowed below,
    // so only a snapped point can pass.
    Click(w->Pane()->viewport(), QPoint(gx + 7, gy - 5));
    ASSERT_TRUE(d.selection);
    ASSERT_EQ(d.selection->kind, okPoint);
    EXPECT_NEAR(AsPoint(d.selection)->position.x, o.x + unit, 0.5);
    EXPECT_NEAR(AsPoint(d.selection)->position.y, o.y - unit, 0.5);
    // Grid off: snapping off, and the grid gone from the pane.
    ASSERT_TRUE(Choose(701));
    EXPECT_EQ(d.snapToGrid, 0);
    // Probes the crossing left of the origin, because the new point now sits on the one to the
    // right.
    EXPECT_EQ(Pixel(w, QPoint(static_cast<int>(std::lround(o.x - unit)) + 1, gy)), QColor(Qt::white));
}

TEST_F(GraphWindowTest, PlotPointsFromTypedAndPastedPairsAreSavedAndOpenedAgain)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;

    // Typed: 1, 2 in the first row; 3 appears as the second row when the
    // first is left; -0.5 and 0.5 in the second.
    bool secondRowAppeared = false;
    WhenShown<PlotPointsDialog>([&](PlotPointsDialog& dialog) {
        dialog.activateWindow();
        dialog.Entry(0, 0)->setFocus();
        Pump();
        TypeAndTab("1");
        // Leaving x is enough to add the next row, even though y of the first row is still empty.
        secondRowAppeared = dialog.Rows().LastRow() == 1 && dialog.Entry(1, 0)->isVisibleTo(&dialog);
        TypeAndTab("2");
        EXPECT_EQ(QApplication::focusWidget(), dialog.Entry(1, 0));
        TypeAndTab("-.5");
        TypeAndTab(".5");
        // An empty row always trails the filled ones here. It is not plotted: two points come out
        // of rows 0 to 2.
        EXPECT_EQ(dialog.Rows().LastRow(), 2);
        dialog.PressButton(1);
    });
    ASSERT_TRUE(Choose(705));
    EXPECT_TRUE(secondRowAppeared);
    ASSERT_TRUE(d.coordSystem);
    auto fixed = OfConstruction(d, ckPlotFixedPoint);
    ASSERT_EQ(fixed.size(), 2u);
    EXPECT_FLOAT_EQ(fixed[0]->param1.real, 1);
    EXPECT_FLOAT_EQ(fixed[0]->param2.real, 2);
    EXPECT_FLOAT_EQ(fixed[1]->param1.real, -0.5f);
    EXPECT_FLOAT_EQ(fixed[1]->param2.real, 0.5f);
    const double unit = AsCoordSystem(d.coordSystem)->unitLength;
    const POINT o = Origin(d);
    EXPECT_NEAR(AsPoint(fixed[0])->position.x, o.x + unit, 0.01);
    // A larger y lies higher on the pane, so it is subtracted: 2 units is about 75.6 pixels above
    // the origin.
    EXPECT_NEAR(AsPoint(fixed[0])->position.y, o.y - 2 * unit, 0.01);

    // Pasted: the clipboard's pairs, a third row out of range. The check
    // stops at it with message 401 and the bound; Delete drops it.
    CurrentClipboard().PutText("x y\r\n3\t4\r\n-1, 1.25\r\n1500 0\r\n", true);
    std::string question;
    WhenShown<PlotPointsDialog>([&](PlotPointsDialog& dialog) {
        EXPECT_TRUE(dialog.Control(120)->isEnabled());
        dialog.PressButton(120);
        // The heading line "x y" gives no row, and tab, comma and space all separate values. Three
        // pairs fill rows 0 to 2, with the empty row 3 after them.
        EXPECT_EQ(dialog.Rows().LastRow(), 3);
        EXPECT_EQ(dialog.Rows().Row(2)[0], "1500");
        // Armed before the button is pressed, because the message runs its own loop inside that
        // press.
        WhenShown<TemplateDialog>(
            [&](TemplateDialog& invalid) {
                question = invalid.GetItemText(200);
                invalid.findChild<QPushButton*>(TemplateDialog::ControlName(202))->click();
            },
            [](TemplateDialog& t) { return t.Template().id == 141; });
        dialog.PressButton(1);
    });
    ASSERT_TRUE(Choose(705));
    const std::string text = GbkToUtf8(question);
    EXPECT_NE(text.find("点 3 的 x 值 不 -1000 到 +1000 之 间"), std::string::npos) << text;
    fixed = OfConstruction(d, ckPlotFixedPoint);
    // The two typed points stay and two of the three pasted pairs join them, the dropped row
    // leaving no point.
    ASSERT_EQ(fixed.size(), 4u);
    EXPECT_FLOAT_EQ(fixed[2]->param1.real, 3);
    EXPECT_FLOAT_EQ(fixed[2]->param2.real, 4);
    EXPECT_FLOAT_EQ(fixed[3]->param1.real, -1);
    EXPECT_FLOAT_EQ(fixed[3]->param2.real, 1.25f);

    // Saved, closed and opened again.
    std::set<std::pair<float, float>> made;
    // Kept as a set, so the comparison after reopening does not depend on the order in which the
    // file lists the points.
    for (GeoObject* p : fixed)
        made.emplace(p->param1.real, p->param2.real);
    chosenName = PathOf("points.qdv");
    ASSERT_TRUE(Choose(24334));
    frame_->FrameCommand(106, false);
    Pump();
    ASSERT_TRUE(frame_->OpenDocumentFile(chosenName, false));
    Pump(10);
    DravelWindow* again = frame_->ActiveDravelWindow();
    ASSERT_TRUE(again);
    Dravel& e = again->dravel;
    ASSERT_TRUE(e.coordSystem);
    EXPECT_TRUE(GetAxis(e.coordSystem, true));
    EXPECT_TRUE(GetAxis(e.coordSystem, false));
    std::set<std::pair<float, float>> read;
    for (GeoObject* p : OfConstruction(e, ckPlotFixedPoint)) {
        read.emplace(p->param1.real, p->param2.real);
        // The reopened points must hang on the new drawing's own system, otherwise they would not
        // follow it.
        EXPECT_EQ(GetNthParent(p, 1), e.coordSystem);
        EXPECT_NEAR(AsPoint(p)->position.x, Origin(e).x + p->param1.real * unit, 0.01);
        EXPECT_NEAR(AsPoint(p)->position.y, Origin(e).y - p->param2.real * unit, 0.01);
    }
    EXPECT_EQ(read, made);
    // Forces a paint, so that the backing image holds the reopened drawing before its pixel is
    // read.
    again->Pane()->viewport()->repaint();
    Pump();
    EXPECT_EQ(Pixel(again, QPoint(Origin(e).x + 30, Origin(e).y)), kGrey);
}

TEST_F(GraphWindowTest, PlotPointsScrollsItsRowsAsTabWalksThem)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    WhenShown<PlotPointsDialog>([&](PlotPointsDialog& dialog) {
        dialog.activateWindow();
        dialog.Entry(0, 0)->setFocus();
        Pump();
        for (int r = 1; r <= 3; ++r) {
            TypeAndTab(std::to_string(r));
            TypeAndTab(std::to_string(10 * r));
        }
        // Three filled rows and the empty fourth just fit the four lines of the dialog, so nothing
        // scrolls yet.
        EXPECT_EQ(dialog.TopRow(), 0);
        EXPECT_FALSE(dialog.ScrollBar()->isVisibleTo(&dialog));
        // The fourth row's first value brings the fifth, empty row into view.
        TypeAndTab("4");
        EXPECT_EQ(dialog.Rows().LastRow(), 4);
        EXPECT_EQ(dialog.TopRow(), 1);
        EXPECT_TRUE(dialog.ScrollBar()->isVisibleTo(&dialog));
        EXPECT_EQ(QApplication::focusWidget(), dialog.Entry(2, 1));
        TypeAndTab("40");
        EXPECT_EQ(QApplication::focusWidget(), dialog.Entry(3, 0));
        EXPECT_EQ(dialog.Entry(0, 0)->text(), "2");
        // Shift+Tab off the top line scrolls back to the first row.
        dialog.Entry(0, 0)->setFocus();
        Pump();
        Key(Qt::Key_Backtab, {}, Qt::ShiftModifier);
        EXPECT_EQ(dialog.TopRow(), 0);
        EXPECT_EQ(QApplication::focusWidget(), dialog.Entry(0, 1));
        EXPECT_EQ(dialog.Entry(0, 1)->text(), "10");
        // The scroll bar moves the rows; the row numbers follow.
        dialog.ScrollBar()->setValue(1);
        EXPECT_EQ(dialog.TopRow(), 1);
        EXPECT_EQ(dialog.Entry(0, 0)->text(), "2");
        // The label numbers rows from one, so row 1 at the top line reads 2.
        EXPECT_EQ(dialog.GetItemText(116), "2");
        dialog.PressButton(1);
    });
    ASSERT_TRUE(Choose(705));
    const auto fixed = OfConstruction(d, ckPlotFixedPoint);
    ASSERT_EQ(fixed.size(), 4u);
    // The dialog was accepted while scrolled, so this also shows that the row out of view, 1 and
    // 10, was plotted.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(fixed[i]->param1.real, i + 1);
        EXPECT_FLOAT_EQ(fixed[i]->param2.real, 10 * (i + 1));
    }
}

TEST_F(GraphWindowTest, PlotPointsCorrectKeepsTheDialogOpenOnTheBadEntry)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    CurrentClipboard().PutText("1 2 2000 3", true);
    int asked = 0;
    WhenShown<PlotPointsDialog>([&](PlotPointsDialog& dialog) {
        // One line of four numbers is taken as two pairs, 1 2 and 2000 3, so the value out of
        // range lands in row 1.
        dialog.PressButton(120);
        WhenShown<TemplateDialog>(
            [&](TemplateDialog& invalid) {
                ++asked;
                invalid.findChild<QPushButton*>(TemplateDialog::ControlName(201))->click();
            },
            [](TemplateDialog& t) { return t.Template().id == 141; });
        dialog.PressButton(1);
        Pump();
        EXPECT_TRUE(dialog.isVisible());
        // Button 201 closes only the message; the dialog stays and puts the focus on the offending
        // value, x of row 1.
        EXPECT_EQ(dialog.focusWidget(), dialog.Entry(1, 0));
        // Set without typing or Tab, so the next press has to take the value from the field
        // itself.
        dialog.Entry(1, 0)->setText("20");
        // Should the row be asked about again, it goes (and the count shows it).
        WhenShown<TemplateDialog>(
            [&](TemplateDialog& invalid) {
                ++asked;
                invalid.findChild<QPushButton*>(TemplateDialog::ControlName(202))->click();
            },
            [](TemplateDialog& t) { return t.Template().id == 141; });
        dialog.PressButton(1);
    });
    ASSERT_TRUE(Choose(705));
    // A count of one shows that the corrected row passed without a second question.
    EXPECT_EQ(asked, 1);
    const auto fixed = OfConstruction(d, ckPlotFixedPoint);
    ASSERT_EQ(fixed.size(), 2u);
    EXPECT_FLOAT_EQ(fixed[1]->param1.real, 20);
}

TEST_F(GraphWindowTest, PlotMeasurementsPlotsALengthAsAHorizontalLineThroughItsDialog)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    QWidget* pane = w->Pane()->viewport();
    ChooseTool(w, 4);
    Drag(pane, QPoint(60, 300), {QPoint(100, 300)}, QPoint(156, 300));
    ChooseTool(w, 1);
    // Clicks the segment between its ends, so that the segment and not an end point is selected
    // for measuring.
    Click(pane, QPoint(100, 300));
    ASSERT_TRUE(d.selection);
    ASSERT_TRUE(Choose(602));
    GeoObject* length = d.objects;
    ASSERT_EQ(length->kind, okText);
    std::string shown, first, second;
    WhenShown<PlotValueDialog>([&](PlotValueDialog& dialog) {
        shown = dialog.GetItemText(101);
        first = dialog.GetItemText(102);
        second = dialog.GetItemText(103);
        // Choosing the vertical axis makes the value a y, which plots as a horizontal line.
        dialog.findChild<QRadioButton*>(TemplateDialog::ControlName(103))->setChecked(true);
        dialog.PressButton(1);
    });
    // The measurement alone is selected with a click on its text.
    Click(pane, QPoint(length->bounds.left + 6, (length->bounds.top + length->bounds.bottom) / 2));
    ASSERT_EQ(SelectionCount(), 1);
    ASSERT_EQ(d.selection, length);
    ASSERT_TRUE(Choose(704));
    EXPECT_EQ(GbkToUtf8(first), "&H在横(x)轴");
    EXPECT_EQ(GbkToUtf8(second), "&V在纵(y)轴");
    const std::string value = GbkToUtf8(AsMeasurement(length)->valueText);
    // The caption quotes only the part of the measurement's text before its first space.
    EXPECT_EQ(GbkToUtf8(shown), "绘制值 \"" + value.substr(0, value.find(' ')) + "\"");
    ASSERT_TRUE(d.coordSystem);
    GeoObject* line = d.objects;
    ASSERT_EQ(line->construction, ckPlotY);
    EXPECT_EQ(line->lineWeight, lwDashed);
    const double unit = AsCoordSystem(d.coordSystem)->unitLength;
    const double expected = Origin(d).y - AsMeasurement(length)->value * unit;
    EXPECT_NEAR(AsStraight(line)->position.y, expected, 0.5);
    // Dashed on the pane: inked, with gaps.
    int inked = 0;
    // Forty pixels are sampled: a solid line would ink all of them and a missing one none, so a
    // count between 9 and 35 means dashes.
    for (int x = Origin(d).x + 30; x < Origin(d).x + 70; ++x)
        inked += Pixel(w, QPoint(x, static_cast<int>(std::lround(expected)))) != QColor(Qt::white);
    EXPECT_GT(inked, 8);
    EXPECT_LT(inked, 36);

    // Saved and opened again, the line follows the length and the system.
    chosenName = PathOf("plot.qdv");
    ASSERT_TRUE(Choose(24334));
    frame_->FrameCommand(106, false);
    Pump();
    ASSERT_TRUE(frame_->OpenDocumentFile(chosenName, false));
    Pump(10);
    Dravel& e = frame_->ActiveDravelWindow()->dravel;
    const auto lines = OfConstruction(e, ckPlotY);
    ASSERT_EQ(lines.size(), 1u);
    // The height worked out before saving still holds, so the reopened line was placed from the
    // same length, origin and unit.
    EXPECT_NEAR(AsStraight(lines[0])->position.y, expected, 0.5);
    EXPECT_EQ(GetNthParent(lines[0], 2), e.coordSystem);
}

TEST_F(GraphWindowTest, PlotPointsInAPolarGridTakesRAndThetaInTheAngleUnit)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ASSERT_TRUE(Choose(700));
    ASSERT_TRUE(Choose(731));
    ASSERT_EQ(d.polarGrid, 1);
    std::string headings;
    CurrentClipboard().PutText("2 90", true);
    WhenShown<PlotPointsDialog>([&](PlotPointsDialog& dialog) {
        headings = dialog.GetItemText(105) + "," + dialog.GetItemText(106);
        dialog.PressButton(120);
        dialog.PressButton(1);
    });
    ASSERT_TRUE(Choose(705));
    EXPECT_EQ(headings, "r,theta");
    // Polar pairs get a construction of their own, so the coordinates keep their meaning as r and
    // theta.
    const auto polar = OfConstruction(d, ckPlotFixedPolarPoint);
    ASSERT_EQ(polar.size(), 1u);
    const double unit = AsCoordSystem(d.coordSystem)->unitLength;
    // Ninety degrees points straight up, leaving x at the origin. Read as radians, the angle would
    // put the point about 34 pixels to the left.
    EXPECT_NEAR(AsPoint(polar[0])->position.x, Origin(d).x, 0.01);
    EXPECT_NEAR(AsPoint(polar[0])->position.y, Origin(d).y - 2 * unit, 0.01);
}

} // namespace
} // namespace vistrel
