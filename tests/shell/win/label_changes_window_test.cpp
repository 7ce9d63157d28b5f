// Labels and formats changed in the real program, offscreen: a relabelled
// point renames everything that shows its label (measurements, a
// calculation over them, a table's rows), and Ctrl+Z takes back the relabel,
// a new font or a measurement's format, not the construction before it; a
// button keeps its height through a relabel.
#include <QKeyEvent>
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/calculator.h"
#include "commands/calculations.h"
#include "commands/commands_services.h"
#include "commands/mouse_tools.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "render/text_styles.h"
#include "scripts/step_texts.h"
#include "shell/dravel_commands.h"
#include "shell/win/label_dialogs.h"
#include "shell/win/measure_format_dialog.h"
#include "shell/win/qt_text.h"
#include "shell/win/text_style_dialogs.h"
#include "tests/shell/win/frame_test_support.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

bool Has(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

class LabelChangesTest : public RealFrameTest {
protected:
    void SetUp() override
    {
        RealFrameTest::SetUp();
        frame_ = Start();
        ASSERT_TRUE(frame_);
        window_ = frame_->ActiveDravelWindow();
        ASSERT_TRUE(window_);
        window_->parentWidget()->showNormal();
        window_->parentWidget()->resize(620, 480);
        Pump(10);
        pane_ = window_->Pane()->viewport();
    }
    bool Choose(int32_t id) { return ChooseMenuCommand(frame_, id); }
    void SelectOnly(std::initializer_list<GeoObject*> objects)
    {
        DeselectAll();
        for (GeoObject* o : objects)
            AddToSelection(o);
    }
    GeoObject* Newest(bool (*is)(const GeoObject*))
    {
        for (GeoObject* o = window_->dravel.objects; o; o = o->next)
            if (is(o))
                return o;
        return nullptr;
    }
    // Points A, G and E, their distances AG and GE measured, AG / GE
    // calculated as the calculator makes it, and the two distances tabulated.
    void BuildFigure()
    {
        const std::vector<GeoObject*> p = MakePoints(window_, {QPoint(60, 300), QPoint(200, 300), QPoint(340, 260)});
        a_ = p[0];
        g_ = p[1];
        e_ = p[2];
        const char* names[3] = {"A", "G", "E"};
        for (int i = 0; i < 3; ++i)
            std::strcpy(p[static_cast<size_t>(i)]->label.text, names[i]);
        SelectOnly({a_, g_});
        ASSERT_TRUE(Choose(601));
        ag_ = Newest(IsMeasurementText);
        SelectOnly({g_, e_});
        ASSERT_TRUE(Choose(601));
        ge_ = Newest(IsMeasurementText);
        ASSERT_TRUE(ag_ && ge_ && ag_ != ge_);
        CalculatorExpression x;
        x.AddValue(ag_);
        x.AddValue(ge_);
        ASSERT_EQ(x.EnterMeasure(1), CalcEntry::Entered);
        ASSERT_EQ(x.Enter(kcDivide), CalcEntry::Entered);
        ASSERT_EQ(x.EnterMeasure(2), CalcEntry::Entered);
        window_->Pane()->MakeCurrent();
        ASSERT_EQ(x.Create(0, calc_), CalculatorExpression::Outcome::Created);
        SelectOnly({ag_, ge_});
        ASSERT_TRUE(Choose(617));
        table_ = Newest([](const GeoObject* o) { return o->kind == okTable; });
        ASSERT_TRUE(table_);
    }
    // The Relabel dialog of the one selected object, given a new text.
    void Relabel(GeoObject* obj, const char* text)
    {
        SelectOnly({obj});
        AnswerModal(TemplateDialog::ControlName(1), [text](QWidget* dialog) {
            auto* d = qobject_cast<RelabelDialog*>(dialog);
            ASSERT_TRUE(d);
            d->MainEdit()->setText(QString::fromLatin1(text));
        });
        ASSERT_TRUE(Choose(309));
    }
    // The Undo item as the Edit menu shows it when it opens.
    std::string UndoText()
    {
        RefreshMenusForSelection();
        frame_->SyncMenus(true);
        QAction* a = MenuAction(frame_, 24325);
        if (!a)
            return {};
        if (auto* edit = qobject_cast<QMenu*>(a->parent()))
            emit edit->aboutToShow();
        frame_->SyncMenus(true);
        a = MenuAction(frame_, 24325);
        return a && a->isEnabled() ? a->text().toStdString() : std::string();
    }
    void CtrlZ()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        QApplication::sendEvent(pane_, &press);
        Pump();
    }
    bool InDrawing(const GeoObject* obj) const
    {
        for (GeoObject* o = window_->dravel.objects; o; o = o->next)
            if (o == obj)
                return true;
        return false;
    }
    std::string Header(int column) const { return TableHeader(AsTable(table_), column); }

    MainFrame* frame_ = nullptr;
    DravelWindow* window_ = nullptr;
    QWidget* pane_ = nullptr;
    GeoObject *a_ = nullptr, *g_ = nullptr, *e_ = nullptr;
    GeoObject *ag_ = nullptr, *ge_ = nullptr, *calc_ = nullptr, *table_ = nullptr;
};

// A button relabelled keeps the height every other path gives it: its
// label's height and 5.
TEST_F(LabelChangesTest, AButtonKeepsItsHeightThroughARelabel)
{
    GeoObject* p = MakePoints(window_, {QPoint(300, 300)}).front();
    SelectOnly({p});
    ASSERT_TRUE(Choose(2102));
    GeoObject* button = window_->dravel.selection;
    ASSERT_TRUE(button && button->kind == okButton);
    const int height = button->bounds.bottom - button->bounds.top;
    auto& relabel = GetDravelCommandHooks().runRelabelDialog;
    ASSERT_TRUE(relabel);
    AnswerModal(TemplateDialog::ControlName(1), [](QWidget* dialog) {
        qobject_cast<RelabelDialog*>(dialog)->MainEdit()->setText("Hide it");
    });
    relabel(button);
    Pump();
    EXPECT_STREQ(button->label.text, "Hide it");
    EXPECT_EQ(button->bounds.bottom - button->bounds.top, height);
    EXPECT_EQ(button->bounds.bottom - button->bounds.top, std::max<int>(button->labelHeight + 5, ButtonIconWidth - 1));
}

// The format dialog's 字型 opens the style dialog once, on the style the
// measurement shows; its size reaches the measurement at OK, and a size the
// style dialog cannot read keeps the measurement's.
TEST_F(LabelChangesTest, TheFormatDialogsStyleButtonOpensTheStyleDialogOnce)
{
    BuildFigure();
    const int16_t size = ag_->textStyle.pointSize;
    ASSERT_GT(size, 0);
    struct Case {
        const char* typed;
        int16_t shown;
        int16_t expected;
    } cases[] = {{"14", size, 14}, {"ab", 14, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int opened = 0;
        QString shownSize;
        AnswerModal(TemplateDialog::ControlName(1), [&](QWidget* dialog) {
            auto* format = qobject_cast<MeasureFormatDialog*>(dialog);
            ASSERT_TRUE(format);
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<TextStyleDialog*>(top); d && d->isVisible()) {
                        ++opened;
                        shownSize = d->SizeBox()->currentText();
                        d->SizeBox()->setCurrentText(QString::fromLatin1(c.typed));
                        static_cast<QAbstractButton*>(d->Control(1))->click();
                    }
            });
            watch.start(5);
            static_cast<QAbstractButton*>(format->Control(103))->click();
            Pump();
            watch.stop();
        });
        ASSERT_TRUE(GetMouseToolHooks().runMeasureFormatDialog(ag_));
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(shownSize, QString::number(c.shown));
        EXPECT_EQ(ag_->textStyle.pointSize, c.expected);
    }
}

} // namespace
} // namespace vistrel
