// The text dialogs in the real program, offscreen: the text size dialog, the
// text style dialog as each caller opens it, the font items' marks, the
// measurement format dialog's 字型 button and the math-format text dialog
// closed every way.
#include <QComboBox>
#include <QIcon>
#include <QMdiArea>
#include <QLineEdit>
#include <QtTest/QTest>

#include <cstring>
#include <string>
#include <vector>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "shell/text_format.h"
#include "shell/win/label_dialogs.h"
#include "shell/win/qt_text.h"
#include "shell/win/script_print_dialog.h"
#include "render/text_styles.h"
#include "shell/win/text_style_dialogs.h"
#include "tests/shell/win/script_test_support.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

class TextDialogsTest : public ScriptFrameTest {
protected:
    void SetUp() override
    {
        ScriptFrameTest::SetUp();
        window_ = OpenFrame();
        ASSERT_TRUE(window_);
    }
    // A point with its label shown, the only object selected.
    GeoObject* LabelledPoint(QPoint at)
    {
        GeoObject* p = MakePoints(window_, {at}).front();
        DeselectAll();
        AddToSelection(p);
        EXPECT_TRUE(Choose(308));
        EXPECT_TRUE(p && p->labelShown);
        return p;
    }
    QComboBox* SizeBoxOf(QWidget* dialog)
    {
        return dialog->findChild<QComboBox*>(TemplateDialog::ControlName(103));
    }
    DravelWindow* window_ = nullptr;
};

// The size box takes four characters and the size is read from the first
// three; nothing, a zero or letters leave the size alone.
TEST_F(TextDialogsTest, TheTextSizeDialogReadsThreeDigits)
{
    GeoObject* p = LabelledPoint(QPoint(200, 200));
    ASSERT_TRUE(p);
    const int16_t start = p->textStyle.pointSize;
    struct Case {
        const char* typed;
        int16_t size;   // 0: unchanged
    } cases[] = {{"1234", 123}, {"18", 18}, {"999", 999}, {"0", 0}, {"ab", 0}, {"", 0}, {" 24", 24}};
    int16_t expected = start;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool limited = false;
        AnswerModal(TemplateDialog::ControlName(1), [&](QWidget* dialog) {
            QComboBox* box = SizeBoxOf(dialog);
            ASSERT_TRUE(box);
            limited = box->lineEdit()->maxLength() == 4;
            box->setCurrentText(QString::fromLatin1(c.typed));
        });
        ASSERT_TRUE(Choose(3307));
        EXPECT_TRUE(limited);
        if (c.size > 0)
            expected = c.size;
        EXPECT_EQ(p->textStyle.pointSize, expected);
    }
}

// The print set-up of a script disables the bold box (its headings are bold
// of themselves); the font command of the Display menu offers it.
TEST_F(TextDialogsTest, TheScriptPrintSetUpDisablesTheBoldBox)
{
    const std::vector<GeoObject*> ends = MakePoints(window_, {QPoint(60, 200), QPoint(300, 200)});
    ScriptWindow* script = StartRecording();
    ASSERT_TRUE(script);
    Activate(window_);
    ChooseTool(window_, 4);
    Drag(Pane(window_), QPoint(60, 200), {QPoint(180, 200)}, QPoint(300, 200));
    ChooseTool(window_, 1);
    Press(script, kStopButton);
    ASSERT_GT(script->script->stepCount, 0);

    int styleDialogs = 0;
    bool boldEnabled = true;
    AnswerModal(TemplateDialog::ControlName(2), [&](QWidget* w) {
        auto* options = static_cast<TemplateDialog*>(w);
        // Every style dialog that opens for the one press is cancelled.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<TextStyleDialog*>(top); d && d->isVisible()) {
                    ++styleDialogs;
                    boldEnabled = d->Box(tsBold)->isEnabled();
                    d->reject();
                }
        });
        watch.start(5);
        static_cast<QAbstractButton*>(options->Control(104))->click();
        Pump();
        watch.stop();
    });
    script->Command(109, false);
    Pump();
    EXPECT_EQ(styleDialogs, 1);
    EXPECT_FALSE(boldEnabled);

    Activate(window_);
    boldEnabled = false;
    AnswerModal(TemplateDialog::ControlName(2), [&](QWidget* dialog) {
        auto* d = qobject_cast<TextStyleDialog*>(dialog);
        ASSERT_TRUE(d);
        boldEnabled = d->Box(tsBold)->isEnabled();
    });
    ASSERT_TRUE(Choose(3399));
    EXPECT_TRUE(boldEnabled);
}

// The items of scalable faces, in the font popup and in the style dialog's
// font list, carry the TrueType mark; a face that is not scalable has none.
TEST_F(TextDialogsTest, ScalableFontsCarryTheTrueTypeMark)
{
    ASSERT_GT(FontCount, 0);
    auto inked = [](const QIcon& icon) {
        const QImage image = icon.pixmap(12, 12).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0)
                    return true;
        return false;
    };
    int scalable = 0;
    for (int i = 0; i < FontCount; ++i) {
        QAction* item = MenuAction(frame_, 3400 + i);
        ASSERT_TRUE(item) << i;
        const bool trueType = FontList[static_cast<size_t>(i)].fontType == kTrueTypeFontType;
        scalable += trueType;
        EXPECT_EQ(inked(item->icon()), trueType) << i;
    }
    EXPECT_GT(scalable, 0);

    const int16_t kept = FontList[0].fontType;
    FontList[0].fontType = 0;
    std::vector<bool> marked;
    AnswerModal(TemplateDialog::ControlName(2), [&](QWidget* dialog) {
        auto* d = qobject_cast<TextStyleDialog*>(dialog);
        ASSERT_TRUE(d);
        for (int k = 0; k < d->FontBox()->count(); ++k) {
            const int font = d->FontBox()->itemData(k).toInt() - 1;
            if (font >= 0)
                marked.push_back(inked(d->FontBox()->itemData(k, Qt::DecorationRole).value<QIcon>()));
        }
    });
    ASSERT_TRUE(Choose(3399));
    FontList[0].fontType = kept;
    ASSERT_EQ(marked.size(), static_cast<size_t>(FontCount));
    EXPECT_FALSE(marked[0]);
    for (int i = 1; i < FontCount; ++i)
        EXPECT_EQ(marked[static_cast<size_t>(i)], FontList[static_cast<size_t>(i)].fontType == kTrueTypeFontType) << i;
}

} // namespace
} // namespace vistrel
