// Labels and formats changed in the real program, offscreen: a relabelled
// point renames everything that shows its label (measurements, a
// calculation over them, a table's rows); a relabel, a new font or a
// measurement's format is a lasting change that Undo does not take back, so
// the Undo item goes on naming the step before it; a button keeps its height
// through a relabel.
#include <QKeyEvent>
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBrowser>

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
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "render/text_styles.h"
#include "scripts/step_texts.h"
#include "shell/dravel_commands.h"
#include "platform/qt/qt_key_state.h"
#include "shell/win/help_window.h"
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
        TakeActiveDrawing();
    }
    void TakeActiveDrawing()
    {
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
    // Points A, G and E, their distances AG and GE measured and tabulated,
    // and AG / GE calculated as the calculator makes it, the last step.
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
        SelectOnly({ag_, ge_});
        ASSERT_TRUE(Choose(617));
        table_ = Newest([](const GeoObject* o) { return o->kind == okTable; });
        ASSERT_TRUE(table_);
        CalculatorExpression x;
        x.AddValue(ag_);
        x.AddValue(ge_);
        ASSERT_EQ(x.EnterMeasure(1), CalcEntry::Entered);
        ASSERT_EQ(x.Enter(kcDivide), CalcEntry::Entered);
        ASSERT_EQ(x.EnterMeasure(2), CalcEntry::Entered);
        window_->Pane()->MakeCurrent();
        ASSERT_EQ(x.Create(0, calc_), CalculatorExpression::Outcome::Created);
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
    bool SaveEnabled()
    {
        RefreshMenusForSelection();
        frame_->SyncMenus(true);
        QAction* a = MenuAction(frame_, 24333);
        return a && a->isEnabled();
    }
    int UndoRecordCount() const
    {
        int n = 0;
        for (const UndoRecord* r = window_->dravel.undoList; r; r = r->older)
            ++n;
        return n;
    }
    std::string Header(int column) const { return TableHeader(AsTable(table_), column); }

    MainFrame* frame_ = nullptr;
    DravelWindow* window_ = nullptr;
    QWidget* pane_ = nullptr;
    GeoObject *a_ = nullptr, *g_ = nullptr, *e_ = nullptr;
    GeoObject *ag_ = nullptr, *ge_ = nullptr, *calc_ = nullptr, *table_ = nullptr;
};

// G relabelled G1: the distances, the calculation over them (its plain label
// and its markup name) and the table's rows all show G1.
TEST_F(LabelChangesTest, ARelabelledPointRenamesWhatShowsItsLabel)
{
    BuildFigure();
    const Measurement* c = AsMeasurement(calc_);
    ASSERT_TRUE(Has(c->labelText, "G")) << c->labelText;
    ASSERT_TRUE(Has(AsMeasurement(ag_)->labelText, "G"));
    ASSERT_TRUE(Has(Header(0).c_str(), "G")) << Header(0);
    Relabel(g_, "G1");
    ASSERT_STREQ(g_->label.text, "G1");
    EXPECT_TRUE(Has(AsMeasurement(ag_)->labelText, "G1")) << AsMeasurement(ag_)->labelText;
    EXPECT_TRUE(Has(AsMeasurement(ge_)->labelText, "G1")) << AsMeasurement(ge_)->labelText;
    EXPECT_TRUE(Has(c->labelText, "G1")) << c->labelText;
    EXPECT_TRUE(Has(c->nameText, "G1")) << c->nameText;
    EXPECT_TRUE(Has(Header(0).c_str(), "G1")) << Header(0);
    EXPECT_TRUE(Has(Header(1).c_str(), "G1")) << Header(1);
    // Made as the calculator makes them from the new names.
    EXPECT_EQ(std::string(c->labelText), CalculationLabelText(calc_));
    EXPECT_EQ(std::string(c->nameText), CalculationNameText(calc_));
}

// A calculation whose name the user wrote keeps it.
TEST_F(LabelChangesTest, ANameTheUserGaveACalculationStays)
{
    BuildFigure();
    std::strcpy(AsMeasurement(calc_)->labelText, "ratio = ");
    Relabel(g_, "G1");
    EXPECT_STREQ(AsMeasurement(calc_)->labelText, "ratio = ");
    EXPECT_TRUE(Has(AsMeasurement(calc_)->nameText, "G1"));
}

// A relabel, a new size, style or font and a new format push no undo
// record: the Undo item still names the calculation written before them, and
// Undo All leaves the drawing modified, as after any change that undo cannot
// take back. Without such a change Undo All leaves it unmodified.
TEST_F(LabelChangesTest, ATextChangeIsNoUndoStepAndLeavesTheDrawingModified)
{
    ASSERT_GE(FontCount, 1);
    int16_t font = 0;
    const auto format = [this](const char* suffix) {
        AnswerModal(TemplateDialog::ControlName(1), [suffix](QWidget* dialog) {
            auto* d = qobject_cast<MeasureFormatDialog*>(dialog);
            ASSERT_TRUE(d);
            d->SetItemText(106, suffix);
        });
        ASSERT_TRUE(GetMouseToolHooks().runMeasureFormatDialog(ag_));
    };
    const auto mathText = [this](const char* markup, const char* plain) {
        AnswerModal(TemplateDialog::ControlName(1), [markup, plain](QWidget* dialog) {
            auto* d = qobject_cast<MathTextDialog*>(dialog);
            ASSERT_TRUE(d);
            d->MarkupEdit()->setText(QString::fromLatin1(markup));
            d->PlainEdit()->setText(QString::fromLatin1(plain));
        });
        ASSERT_TRUE(GetLabelDialogServices().mathText(*g_));
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<bool()> changed;
        bool lasting;
    } cases[] = {
        {"nothing", [] {}, [] { return true; }, false},
        {"relabel of a point", [this] { Relabel(g_, "G1"); },
         [this] { return std::strcmp(g_->label.text, "G1") == 0 && Has(AsMeasurement(calc_)->labelText, "G1"); }, true},
        {"size of a measurement",
         [this] {
             SelectOnly({ag_});
             ASSERT_TRUE(Choose(3305));   // 18 points
         },
         [this] { return ag_->textStyle.pointSize == 18; }, true},
        {"bold measurement",
         [this] {
             SelectOnly({ag_});
             ASSERT_TRUE(Choose(3350));
         },
         [this] { return (ag_->textStyle.styleBits & 1) != 0; }, true},
        {"font of the table",
         [&] {
             font = static_cast<int16_t>((table_->textStyle.fontIndex + 1) % FontCount);
             SelectOnly({table_});
             ASSERT_TRUE(Choose(3400 + font));
         },
         [&] { return table_->textStyle.fontIndex == font; }, true},
        {"format of a measurement", [&] { format(" cm!"); },
         [this] { return std::strcmp(AsMeasurement(ag_)->suffixText, " cm!") == 0; }, true},
        {"math-format label of a point", [&] { mathText("G{l:9}", "G(9)"); },
         [this] { return std::strcmp(g_->label.text, "G(9)") == 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Choose(100));   // a drawing of its own
        TakeActiveDrawing();
        BuildFigure();
        // The calculation was the last step; its undo is what Undo offers.
        const std::string before = UndoText();
        ASSERT_NE(before.find("撤消 写入 度量值"), std::string::npos) << before;
        const UndoRecord* head = window_->dravel.undoList;
        const int records = UndoRecordCount();
        ASSERT_FALSE(window_->state & dfLastingChange);
        c.change();
        EXPECT_TRUE(c.changed());
        EXPECT_EQ(UndoText(), before);
        EXPECT_EQ(window_->dravel.undoList, head);
        EXPECT_EQ(UndoRecordCount(), records);
        EXPECT_EQ(window_->dravel.redoList, nullptr);
        EXPECT_EQ((window_->state & dfLastingChange) != 0, c.lasting);
        frame_->FrameCommand(250, false);   // Undo All
        Pump();
        ASSERT_EQ(window_->dravel.undoList, nullptr);
        EXPECT_EQ(window_->IsModified(), c.lasting);
        EXPECT_EQ(SaveEnabled(), c.lasting);
    }
}

// A relabel that changes nothing leaves nothing to undo but what was there.
TEST_F(LabelChangesTest, ARelabelToTheSameTextIsNoStep)
{
    BuildFigure();
    const std::string before = UndoText();
    Relabel(g_, "G");
    EXPECT_EQ(UndoText(), before);
}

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

// After Apply, every way of leaving the math-format dialog but OK takes the
// applied text back with the keep-label flag, and leaves no step to undo;
// OK keeps it, and Undo still offers the step before.
TEST_F(LabelChangesTest, TheMathFormatDialogTakesBackWhatItAppliedUnlessOk)
{
    GeoObject* p = MakePoints(window_, {QPoint(200, 200)}).front();
    SelectOnly({p});
    ASSERT_TRUE(Choose(308));   // its label shown
    const ObjectLabel before = p->label;
    ASSERT_EQ(p->keepLabel, 0);
    const std::string undoBefore = UndoText();
    auto& mathText = GetLabelDialogServices().mathText;
    ASSERT_TRUE(mathText);
    struct Way {
        const char* name;
        std::function<void(MathTextDialog*)> close;
    } ways[] = {
        {"Esc", [](MathTextDialog* d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(d, &esc);
         }},
        {"close box", [](MathTextDialog* d) { d->close(); }},
        {"Cancel", [](MathTextDialog* d) { static_cast<QAbstractButton*>(d->Control(2))->click(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        bool applied = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<MathTextDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            d->MarkupEdit()->setText("A{l:9}");
            d->PlainEdit()->setText("A(9)");
            static_cast<QAbstractButton*>(d->Control(103))->click();
            applied = std::strcmp(p->label.text, "A(9)") == 0 && p->keepLabel == 1;
            way.close(d);
        });
        EXPECT_FALSE(mathText(*p));
        EXPECT_TRUE(applied);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_STREQ(p->label.text, before.text);
        EXPECT_EQ(p->label.hasSubscript, before.hasSubscript);
        EXPECT_EQ(p->keepLabel, 0);
        EXPECT_EQ(UndoText(), undoBefore);
    }
    AnswerModal(TemplateDialog::ControlName(1), [](QWidget* dialog) {
        auto* d = qobject_cast<MathTextDialog*>(dialog);
        d->MarkupEdit()->setText("A{l:9}");
        d->PlainEdit()->setText("A(9)");
    });
    EXPECT_TRUE(mathText(*p));
    EXPECT_STREQ(p->label.text, "A(9)");
    EXPECT_EQ(p->keepLabel, 1);
    EXPECT_EQ(UndoText(), undoBefore);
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

// With Num Lock on, the text tool's double-click on a measurement opens the
// math-format dialog, and its help explains the markup it takes.
TEST_F(LabelChangesTest, TheMathFormatDialogOpensWithNumLockAndItsHelpExplainsTheMarkup)
{
    BuildFigure();
    SetQtNumLock(true);
    ChooseTool(window_, 5);
    const QPoint at((ag_->bounds.left + ag_->bounds.right) / 2, (ag_->bounds.top + ag_->bounds.bottom) / 2);
    bool opened = false;
    int32_t topic = -1;
    std::string help;
    AnswerModal(TemplateDialog::ControlName(2), [&](QWidget* dialog) {
        opened = qobject_cast<MathTextDialog*>(dialog) != nullptr;
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(dialog, &f1);
        Pump();
        if (HelpWindow* h = HelpWindow::Current()) {
            topic = h->Topic();
            help = h->Browser()->toPlainText().toStdString();
        }
    });
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, pane_->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    PostMouse(pane_, QEvent::MouseButtonRelease, at);
    QApplication::sendEvent(pane_, &twice);
    Pump();
    SetQtNumLock(false);
    CloseHelpWindow();
    EXPECT_TRUE(opened);
    EXPECT_EQ(topic, 145);
    for (const char* part : {"Num Lock", "{u:2}", "{l:1}", "{S:AB}", "{V:x}", "{D:a}{b}", "{!:P}", "Esc"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

// A measurement renamed in its format dialog renames the calculation and the
// table row that show its name.
TEST_F(LabelChangesTest, AMeasurementRenamedInItsFormatDialogRenamesWhatShowsIt)
{
    BuildFigure();
    AnswerModal(TemplateDialog::ControlName(1), [](QWidget* dialog) {
        auto* d = qobject_cast<MeasureFormatDialog*>(dialog);
        ASSERT_TRUE(d);
        d->SetItemText(105, "width = ");
    });
    ASSERT_TRUE(GetMouseToolHooks().runMeasureFormatDialog(ag_));
    EXPECT_TRUE(Has(AsMeasurement(calc_)->labelText, "width")) << AsMeasurement(calc_)->labelText;
    EXPECT_TRUE(Has(Header(0).c_str(), "width")) << Header(0);
}

} // namespace
} // namespace vistrel
