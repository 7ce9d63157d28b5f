// Tables in the real program, offscreen: two distances tabulated from the
// Measure menu, entries added between drags from the menu and by a
// double-click, the table flipped, copied as text, plotted, saved and opened
// again and drawn the same, and printed at the printer's scale.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QStringList>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commands/tables.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "shell/command_enabling.h"
#include "shell/dravel_commands.h"
#include "shell/win/dravel_pane.h"
#include "platform/qt/qt_printer.h"
#include "shell/win/graph_dialogs.h"
#include "tests/shell/win/output_test_support.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

GeoObject* Newest(const Dravel& d, std::function<bool(const GeoObject*)> is)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (is(o))
            return o;
    return nullptr;
}

bool IsTable(const GeoObject* o) { return o->kind == okTable; }

QPoint Centre(const GeoObject* o)
{
    return QPoint((o->bounds.left + o->bounds.right) / 2, (o->bounds.top + o->bounds.bottom) / 2);
}

double Distance(const GeoObject* a, const GeoObject* b)
{
    const auto& p = AsPoint(a)->position;
    const auto& q = AsPoint(b)->position;
    return std::hypot(p.x - q.x, p.y - q.y);
}

// Every cell of a table: the values of each entry in line order.
std::vector<std::vector<float>> Cells(const GeoObject* table)
{
    const TableObject* t = AsTable(table);
    std::vector<std::vector<float>> rows;
    for (int e = 1; e <= t->rowCount; ++e)
        rows.push_back(TableEntry(table, e));
    return rows;
}

class TablesWindowTest : public DrawingWindowTest {
protected:
    DravelWindow* Open() { return OpenAt(620, 480); }
    // A drawing opened again, shown as the first one was.
    void Fit(DravelWindow* w)
    {
        w->parentWidget()->showNormal();
        w->parentWidget()->resize(620, 480);
        Pump(10);
        pane_ = w->Pane()->viewport();
    }
    std::vector<GeoObject*> Points(DravelWindow* w, std::initializer_list<QPoint> at) { return MakePoints(w, at); }
    // Clicks the objects at the points after an empty selection.
    void Select(std::initializer_list<QPoint> at)
    {
        DeselectAll();
        SelectByClicks(pane_, at);
    }
    void DragBy(QPoint from, QPoint to)
    {
        std::vector<QPoint> through;
        for (int i = 1; i < 5; ++i)
            through.push_back(from + (to - from) * i / 5);
        Drag(pane_, from, through, to);
    }
    // The pane's pixels under a table and its headers.
    static QImage Picture(DravelWindow* w, const GeoObject* table)
    {
        w->Pane()->viewport()->repaint();
        Pump();
        const RECT& b = table->bounds;
        const QImage& image = w->Pane()->Backing().Image();
        const QRect r = QRect(QPoint(b.left - table->labelWidth - 10, b.top - table->labelHeight - 4),
                              QPoint(b.right + 4, b.bottom + 4))
                            .intersected(image.rect());
        return image.copy(r);
    }
    static int DarkPixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    }
};

TEST_F(TablesWindowTest, entries_taken_between_drags_flip_copy_plot_and_come_back_from_the_file)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    const QPoint a(100, 300), b(300, 300), c(300, 200);
    auto pts = Points(w, {a, b, c});
    ASSERT_EQ(pts.size(), 3u);
    GeoObject* ab = MeasureDistance(a, b);
    GeoObject* bc = MeasureDistance(b, c);
    ASSERT_TRUE(ab && bc && ab != bc);

    // Tabulate: one line a distance, the first entry now.
    Select({Centre(ab), Centre(bc)});
    ASSERT_TRUE(Choose(617));
    GeoObject* table = Newest(d, IsTable);
    ASSERT_TRUE(table);
    EXPECT_EQ(d.selection, table);
    EXPECT_EQ(AsTable(table)->columnCount, 2);
    EXPECT_EQ(GetNthParent(table, 1), ab);
    EXPECT_EQ(GetNthParent(table, 2), bc);
    std::vector<std::vector<float>> expected{
        {float(AsMeasurement(ab)->value), float(AsMeasurement(bc)->value)}};
    EXPECT_GT(DarkPixels(Picture(w, table)), 20);

    // Drag B, then Add Entry from the menu; drag C, then a double-click on the
    // table with the arrow. Each entry keeps the values of its moment.
    const double abBefore = Distance(pts[0], pts[1]);
    DragBy(b, QPoint(340, 330));
    EXPECT_NE(Distance(pts[0], pts[1]), abBefore);
    Select({Centre(table)});
    ASSERT_TRUE(Choose(618));
    expected.push_back({float(AsMeasurement(ab)->value), float(AsMeasurement(bc)->value)});
    DragBy(c, QPoint(250, 150));
    DoubleClick(pane_, Centre(table));
    expected.push_back({float(AsMeasurement(ab)->value), float(AsMeasurement(bc)->value)});
    EXPECT_EQ(Cells(table), expected);
    EXPECT_NE(expected[0], expected[1]);
    EXPECT_NE(expected[1], expected[2]);
    const RECT lying = table->bounds;
    const TableObject* t = AsTable(table);
    EXPECT_EQ(lying.right - lying.left, 3 * t->cellWidth + 4);
    EXPECT_EQ(lying.bottom - lying.top, 2 * t->rowHeight + 4);

    // Undo takes the last entry back, redo brings it again.
    ASSERT_TRUE(Choose(cmUndo));
    EXPECT_EQ(AsTable(table)->rowCount, 2);
    ASSERT_TRUE(Choose(cmRedo));
    EXPECT_EQ(Cells(table), expected);

    // Tabulate on the selected table flips it: the values become columns.
    Select({Centre(table)});
    ASSERT_TRUE(Choose(617));
    EXPECT_EQ(t->flipped, 1);
    EXPECT_EQ(table->bounds.right - table->bounds.left, 2 * t->cellWidth + 4);
    EXPECT_EQ(table->bounds.bottom - table->bounds.top, 3 * t->rowHeight + 4);
    EXPECT_EQ(table->bounds.left, lying.left);
    EXPECT_EQ(table->bounds.top, lying.top);

    // Copy gives other programs the table as text: the headers, then an entry a line.
    Select({Centre(table)});
    w->Command(cmCopy, false);
    Pump();
    const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(lines.size(), 5) << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(lines.last(), "");
    EXPECT_EQ(lines[0].split('\t').size(), 2);
    for (int e = 1; e <= 3; ++e) {
        const QStringList cells = lines[e].split('\t');
        ASSERT_EQ(cells.size(), 2);
        for (int v = 0; v < 2; ++v) {
            EXPECT_EQ(cells[v].toStdString(), FormatTableCell(t, e, v));
            EXPECT_NEAR(cells[v].toDouble(), expected[e - 1][v], 0.01);
        }
    }

    // Plot Points starts with the table's entries as its rows.
    std::vector<std::array<std::string, 2>> rows;
    QTimer::singleShot(5, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<PlotPointsDialog*>(top); dialog && dialog->isVisible()) {
                for (int32_t r = 0; r < dialog->Rows().LastRow(); ++r)
                    rows.push_back(dialog->Rows().Row(r));
                dialog->PressButton(2);
            }
    });
    Select({Centre(table)});
    ASSERT_TRUE(Choose(705));
    ASSERT_EQ(rows.size(), 3u);
    for (int e = 1; e <= 3; ++e)
        EXPECT_EQ(rows[e - 1][0], FormatTableCell(t, e, 0).substr(0, 7));

    // Saved, closed and opened again: the same entries, drawn the same.
    DeselectAll();
    const QImage before = Picture(w, table);
    const RECT box = table->bounds;
    chosenName = PathOf("table.qdv");
    ASSERT_TRUE(Choose(24334));
    frame_->FrameCommand(106, false);
    Pump();
    ASSERT_TRUE(frame_->OpenDocumentFile(chosenName, false));
    Pump(10);
    DravelWindow* again = frame_->ActiveDravelWindow();
    ASSERT_TRUE(again);
    Fit(again);
    GeoObject* read = Newest(again->dravel, IsTable);
    ASSERT_TRUE(read);
    EXPECT_EQ(AsTable(read)->flipped, 1);
    EXPECT_EQ(Cells(read), expected);
    EXPECT_EQ(read->bounds.left, box.left);
    EXPECT_EQ(read->bounds.right, box.right);
    EXPECT_EQ(read->bounds.bottom, box.bottom);
    DeselectAll();
    const QImage after = Picture(again, read);
    EXPECT_GT(DarkPixels(after), 20);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before);

}

TEST_F(TablesWindowTest, plotting_a_table_makes_a_fixed_point_an_entry)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    const QPoint a(100, 300), b(200, 300), c(200, 250);
    auto pts = Points(w, {a, b, c});
    GeoObject* ab = MeasureDistance(a, b);
    GeoObject* bc = MeasureDistance(b, c);
    ASSERT_TRUE(ab && bc);
    Select({Centre(ab), Centre(bc)});
    ASSERT_TRUE(Choose(617));
    GeoObject* table = Newest(d, IsTable);
    ASSERT_TRUE(table);
    DragBy(c, QPoint(200, 220));
    Select({Centre(table)});
    ASSERT_TRUE(Choose(618));
    const auto cells = Cells(table);
    ASSERT_EQ(cells.size(), 2u);

    Select({Centre(table)});
    ASSERT_TRUE(Choose(704));
    ASSERT_TRUE(d.coordSystem);
    std::vector<std::pair<float, float>> plotted;
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->construction == ckPlotFixedPoint)
            plotted.insert(plotted.begin(), {o->param1.real, o->param2.real});
    ASSERT_EQ(plotted.size(), 2u);
    for (size_t e = 0; e < 2; ++e) {
        EXPECT_FLOAT_EQ(plotted[e].first, cells[e][0]);
        EXPECT_FLOAT_EQ(plotted[e].second, cells[e][1]);
    }
}

// Printing lays the table out at the printer's scale and then again for the
// screen: the page holds the cell texts, and the box on the screen is as it was.
TEST_F(TablesWindowTest, a_printed_table_shows_its_cells_and_keeps_its_screen_layout)
{
    VISTREL_NEED_TOOL("pdftotext");
    test::RecordingMessageBox box;
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    const QPoint a(100, 300), b(260, 300), c(260, 180);
    auto pts = Points(w, {a, b, c});
    GeoObject* ab = MeasureDistance(a, b);
    GeoObject* bc = MeasureDistance(b, c);
    ASSERT_TRUE(ab && bc);
    Select({Centre(ab), Centre(bc)});
    ASSERT_TRUE(Choose(617));
    GeoObject* table = Newest(w->dravel, IsTable);
    ASSERT_TRUE(table);
    // The first entry's BC is then only in the table.
    DragBy(c, QPoint(260, 120));
    Select({Centre(table)});
    ASSERT_TRUE(Choose(618));
    const std::string before = FormatTableCell(AsTable(table), 1, 1);
    ASSERT_NE(before, FormatTableCell(AsTable(table), 2, 1));
    DeselectAll();
    const RECT screenBox = table->bounds;
    const int16_t cellWidth = AsTable(table)->cellWidth;

    const std::string pdf = PathOf("table.pdf");
    app_->PrinterDevice()->SetOutputFile(QString::fromStdString(pdf));
    w->Command(cmPrint, false);
    Pump();
    EXPECT_TRUE(box.shown().empty());
    testing_output::RunCommand("pdftotext -layout '" + pdf + "' '" + pdf + ".txt' 2>/dev/null");
    const std::string text = testing_output::ReadFile(pdf + ".txt");
    EXPECT_NE(text.find(before), std::string::npos) << text;
    EXPECT_NE(text.find(FormatTableCell(AsTable(table), 2, 1)), std::string::npos) << text;
    EXPECT_EQ(AsTable(table)->cellWidth, cellWidth);
    EXPECT_EQ(table->bounds.left, screenBox.left);
    EXPECT_EQ(table->bounds.right, screenBox.right);
    EXPECT_EQ(table->bounds.bottom, screenBox.bottom);
}

} // namespace
} // namespace vistrel
