// Captions typed in place with the text tool in the real program, offscreen:
// the box, the commit and its undo, the keys the editor drops, text from an
// input method in Chinese saved and read back byte for byte, and a commit
// that runs short of memory.
#include <QFocusEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QtTest/QTest>

#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <cstring>
#include <functional>

#include "commands/tools_palette.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/memory.h"
#include "model/messages.h"
#include "shell/command_enabling.h"
#include "model/shell_hooks.h"
#include "platform/text_encoding.h"
#include "shell/preferences.h"
#include "commands/text_tool.h"
#include "shell/text_format.h"
#include "shell/win/caption_editor.h"
#include "shell/win/label_dialogs.h"
#include "shell/win/qt_text.h"
#include "scripts/step_texts.h"
#include "render/auto_labels.h"
#include "render/text_styles.h"
#include "shell/win/text_style_dialogs.h"
#include "geometry/screen_geometry.h"
#include "shell/win/dravel_pane.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

std::vector<GeoObject*> Captions(const Dravel& d)
{
    std::vector<GeoObject*> found;
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == okText && !AsText(o)->isMeasurement)
            found.push_back(o);
    return found;
}

std::string TextOf(GeoObject* caption)
{
    const char* t = AsCaption(caption)->text;
    return t ? std::string(t) : std::string();
}

// Characters typed one by one as a keyboard without an input method sends them.
void TypeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

class TextEditingTest : public DrawingWindowTest {
protected:
    // A box dragged with the text tool opens the editor over it.
    CaptionEditor* DrawBox(DravelWindow* w, QPoint from, QPoint to)
    {
        ChooseTool(w, 5);
        EXPECT_EQ(w->dravel.tool, tkText);
        Drag(w->Pane()->viewport(), from, {(from + to) / 2}, to);
        return OpenCaptionEditor();
    }
    // A press with the arrow elsewhere ends the editing.
    void ClickAway(DravelWindow* w, QPoint at)
    {
        ChooseTool(w, 1);
        Click(w->Pane()->viewport(), at);
    }
    static bool InkedIn(DravelWindow* w, const RECT& r)
    {
        const QImage& image = w->Pane()->Backing().Image();
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left + 1; x < r.right - 1; ++x)
                if (QColor(image.pixel(x, y)) != QColor(Qt::white))
                    return true;
        return false;
    }
    static void Commit(CaptionEditor* e, const QString& text)
    {
        QInputMethodEvent ime;
        ime.setCommitString(text);
        QApplication::sendEvent(e, &ime);
    }

    // Points made with the point tool, each selected in turn with Shift.
    std::vector<GeoObject*> Points(DravelWindow* w, const std::vector<QPoint>& at)
    {
        ChooseTool(w, 2);
        std::vector<GeoObject*> made;
        for (QPoint p : at) {
            Click(w->Pane()->viewport(), p);
            made.push_back(w->dravel.selection);
        }
        return made;
    }
    void SelectOnly(DravelWindow* w, const std::vector<GeoObject*>& objects)
    {
        ChooseTool(w, 1);
        bool first = true;
        for (GeoObject* o : objects) {
            const POINT s = AsPoint(o)->screenPos;
            Click(w->Pane()->viewport(), QPoint(s.x, s.y), first ? Qt::NoModifier : Qt::ShiftModifier);
            first = false;
        }
    }
};

TEST_F(TextEditingTest, ACaptionTypedInItsBoxIsCommittedDrawnAndUndone)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    CaptionEditor* e = DrawBox(w, QPoint(60, 60), QPoint(220, 70));
    ASSERT_TRUE(e);
    EXPECT_TRUE(InteractionModes & imTextEditing);
    // A flat box opens two lines and 8 pixels high.
    EXPECT_EQ(e->geometry().topLeft(), QPoint(60, 60));
    EXPECT_EQ(e->width(), 160);
    EXPECT_GE(e->height(), 2 * e->lineHeight + 8);
    const int opened = e->height();

    QTest::keyClicks(e, "Side\tA");
    QTest::keyClick(e, Qt::Key_PageUp);
    EXPECT_EQ(e->toPlainText(), QString("SideA"));   // Tab and Page Up insert nothing
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(e, Qt::Key_Return);
        QTest::keyClicks(e, "x");
    }
    EXPECT_GT(e->height(), opened);   // more lines grow the box downward
    const int grown = e->height();
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->height(), grown);    // and deleting them does not shrink it

    // Opening a menu takes the focus for a while without ending the editing.
    QFocusEvent menuOpens(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(e, &menuOpens);
    EXPECT_TRUE(OpenCaptionEditor());
    EXPECT_TRUE(Captions(d).empty());

    ClickAway(w, QPoint(400, 300));
    EXPECT_FALSE(OpenCaptionEditor());
    EXPECT_FALSE(InteractionModes & imTextEditing);
    ASSERT_EQ(Captions(d).size(), 1u);
    GeoObject* caption = Captions(d).front();
    EXPECT_EQ(TextOf(caption), "SideA");
    EXPECT_EQ(caption->typeId, tiCaption);
    EXPECT_EQ(caption->bounds.left, 60);
    EXPECT_EQ(caption->bounds.top, 60);
    EXPECT_FALSE(caption->hidden);
    EXPECT_TRUE(InkedIn(w, caption->bounds));
    EXPECT_EQ(Prefs.titleStyle, caption->textStyle);
    const RECT shown = caption->bounds;

    ASSERT_TRUE(Choose(24325));
    EXPECT_TRUE(Captions(d).empty());
    EXPECT_FALSE(InkedIn(w, shown));
    ASSERT_TRUE(Choose(201));
    ASSERT_EQ(Captions(d).size(), 1u);
    EXPECT_EQ(TextOf(Captions(d).front()), "SideA");
}

// A selected caption's corner drawn out with the arrow widens its box; the
// text is drawn in the new box and nothing is left of the dotted frame.
TEST_F(TextEditingTest, ACaptionBoxIsWidenedByItsCorner)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    CaptionEditor* e = DrawBox(w, QPoint(60, 60), QPoint(160, 70));
    ASSERT_TRUE(e);
    QTest::keyClicks(e, "Side AB of the square");
    ClickAway(w, QPoint(400, 300));
    ASSERT_EQ(Captions(d).size(), 1u);
    GeoObject* caption = Captions(d).front();
    const RECT before = caption->bounds;
    QWidget* pane = w->Pane()->viewport();
    Click(pane, QPoint(before.left + 5, before.top + 5));
    ASSERT_TRUE(IsSelected(caption));
    const QPoint handle(before.right - 2, before.bottom - 2);
    const QPoint pulled = handle + QPoint(90, 0);
    Drag(pane, handle, {handle + QPoint(30, 0), handle + QPoint(60, 0)}, pulled);
    EXPECT_EQ(caption->bounds.left, before.left);
    EXPECT_EQ(caption->bounds.top, before.top);
    // The text flows into the wider box, which then fits it.
    EXPECT_GT(caption->bounds.right, before.right + 20);
    EXPECT_LE(caption->bounds.right, before.right + 90);
    EXPECT_LT(caption->bounds.bottom, before.bottom);
    EXPECT_TRUE(w->IsModified());
    Click(pane, QPoint(400, 300));
    EXPECT_TRUE(InkedIn(w, caption->bounds));
    // Outside the new box the window is blank again.
    EXPECT_FALSE(InkedIn(w, RECT{caption->bounds.left, static_cast<int16_t>(caption->bounds.bottom + 4),
                                 static_cast<int16_t>(caption->bounds.right + 4), static_cast<int16_t>(caption->bounds.bottom + 12)}));
}

TEST_F(TextEditingTest, AClickWithTheTextToolOpensNothingAndANarrowBoxOpensWide)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    ChooseTool(w, 5);
    Click(w->Pane()->viewport(), QPoint(100, 100));
    EXPECT_FALSE(OpenCaptionEditor());
    CaptionEditor* e = DrawBox(w, QPoint(100, 100), QPoint(110, 160));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->width(), 100);
    EXPECT_EQ(e->height(), 60);
    // An empty box adds nothing.
    ClickAway(w, QPoint(400, 300));
    EXPECT_TRUE(Captions(w->dravel).empty());
}

TEST_F(TextEditingTest, ChineseFromAnInputMethodIsSavedAndReadBackByteForByte)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    CaptionEditor* e = DrawBox(w, QPoint(40, 40), QPoint(240, 90));
    ASSERT_TRUE(e);
    Commit(e, QString::fromUtf8("三角形"));
    QInputMethodEvent composing(QString::fromUtf8("ji"), {});
    QApplication::sendEvent(e, &composing);
    Commit(e, QString::fromUtf8("的边"));
    // Characters GBK cannot hold are refused whole, never turned into '?'.
    Commit(e, QString::fromUtf8("ก"));
    Commit(e, QString::fromUtf8("角\xF0\x9F\x98\x80"));
    EXPECT_EQ(e->toPlainText(), QString::fromUtf8("三角形的边"));
    // Keys without an input method are held to the same: GBK, and 255 bytes.
    TypeText(e, QString::fromUtf8("ก"));
    EXPECT_EQ(e->toPlainText(), QString::fromUtf8("三角形的边"));
    TypeText(e, QString(130, QChar(0x8FB9)));
    EXPECT_EQ(e->CaptionText().size(), 254u);   // 5 + 122 characters of two bytes
    TypeText(e, "xy");
    EXPECT_EQ(e->CaptionText().size(), 255u);
    for (int i = 0; i < 123; ++i)
        QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->toPlainText(), QString::fromUtf8("三角形的边"));
    ClickAway(w, QPoint(400, 300));
    ASSERT_EQ(Captions(w->dravel).size(), 1u);
    const std::string gbk = "\xC8\xFD\xBD\xC7\xD0\xCE\xB5\xC4\xB1\xDF";
    EXPECT_EQ(TextOf(Captions(w->dravel).front()), gbk);

    chosenName = PathOf("caption.qdv");
    ASSERT_TRUE(Choose(24334));
    frame_->FrameCommand(106, false);
    Pump();
    ASSERT_TRUE(frame_->OpenDocumentFile(chosenName, false));
    Pump(10);
    DravelWindow* again = frame_->ActiveDravelWindow();
    ASSERT_TRUE(again);
    ASSERT_EQ(Captions(again->dravel).size(), 1u);
    GeoObject* read = Captions(again->dravel).front();
    EXPECT_EQ(TextOf(read), gbk);
    again->Pane()->viewport()->repaint();
    Pump();
    EXPECT_TRUE(InkedIn(again, read->bounds));
}

TEST_F(TextEditingTest, TheCaptionStaysAsItWasWhenTheCommitRunsShortOfMemory)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    CaptionEditor* e = DrawBox(w, QPoint(60, 60), QPoint(220, 100));
    ASSERT_TRUE(e);
    QTest::keyClicks(e, "first");
    ClickAway(w, QPoint(400, 300));
    ASSERT_EQ(Captions(d).size(), 1u);
    GeoObject* caption = Captions(d).front();

    // A click with the text tool on the caption opens it for editing. The
    // clock stands still, so the next press comes within a double-click.
    struct FrozenClock {
        decltype(GetShellHooks().tickCount) real = GetShellHooks().tickCount;
        FrozenClock() { GetShellHooks().tickCount = [] { return uint32_t{5000}; }; }
        ~FrozenClock() { GetShellHooks().tickCount = real; }
    };
    auto frozen = std::make_unique<FrozenClock>();
    ChooseTool(w, 5);
    Click(w->Pane()->viewport(), QPoint(caption->bounds.left + 6, caption->bounds.top + 6));
    e = OpenCaptionEditor();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->toPlainText(), QString("first"));
    EXPECT_TRUE(caption->hidden);
    // A second press soon after makes the opening click a double-click,
    // which selects the word.
    e->setPlainText("first word");
    const QRect word = e->cursorRect(QTextCursor(e->document()->findBlockByNumber(0)));
    SendMouse(e->viewport(), QEvent::MouseButtonPress, word.center() + QPoint(3, 0));
    SendMouse(e->viewport(), QEvent::MouseButtonRelease, word.center() + QPoint(3, 0));
    frozen.reset();
    EXPECT_EQ(e->textCursor().selectedText(), QString("first"));
    e->selectAll();
    QTest::keyClicks(e, "second");
    {
        test::RecordingMessageBox box;
        FailNextAllocations(100);
        ClickAway(w, QPoint(400, 300));
        FailNextAllocations(0);
        ASSERT_EQ(box.shown().size(), 1u);
        EXPECT_NE(box.last().text.find(ResString(1152)), std::string::npos);
    }
    ASSERT_EQ(Captions(d).size(), 1u);
    EXPECT_EQ(TextOf(caption), "first");
    EXPECT_FALSE(caption->hidden);
    EXPECT_FALSE(OpenCaptionEditor());

    // A new caption that cannot be made adds nothing.
    e = DrawBox(w, QPoint(60, 200), QPoint(220, 240));
    ASSERT_TRUE(e);
    QTest::keyClicks(e, "third");
    {
        test::RecordingMessageBox box;
        FailNextAllocations(100);
        ClickAway(w, QPoint(400, 300));
        FailNextAllocations(0);
        EXPECT_EQ(box.shown().size(), 1u);
    }
    EXPECT_EQ(Captions(d).size(), 1u);

    // Edited to nothing, a caption goes as by Clear, and Undo brings it back.
    ChooseTool(w, 5);
    Click(w->Pane()->viewport(), QPoint(caption->bounds.left + 6, caption->bounds.top + 6));
    e = OpenCaptionEditor();
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    ClickAway(w, QPoint(400, 300));
    EXPECT_TRUE(Captions(d).empty());
    ASSERT_TRUE(Choose(24325));
    ASSERT_EQ(Captions(d).size(), 1u);
    EXPECT_EQ(TextOf(Captions(d).front()), "first");
}

// While a caption is edited, the text style dialog changes the editor's style
// and the editing goes on afterwards; Undo and Redo of the Edit menu work on
// the typed text, not on the drawing.
TEST_F(TextEditingTest, TheEditorKeepsEditingThroughTheStyleDialogAndUndoesItsTyping)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    GeoObject* p = Points(w, {QPoint(300, 300)}).front();
    ASSERT_TRUE(p);
    CaptionEditor* e = DrawBox(w, QPoint(60, 60), QPoint(220, 100));
    ASSERT_TRUE(e);
    QTest::keyClicks(e, "bold");
    AnswerModal("control1", [](QWidget* dialog) {
        auto* d = qobject_cast<TextStyleDialog*>(dialog);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Box(tsBold)->State(), 0);
        d->Box(tsBold)->click();
    });
    ASSERT_TRUE(Choose(3399));
    ASSERT_EQ(OpenCaptionEditor(), e);
    EXPECT_TRUE(InteractionModes & imTextEditing);
    EXPECT_TRUE(e->textStyle.styleBits & tsBold);
    EXPECT_TRUE(e->font().bold());

    frame_->FrameCommand(24325, false);
    Pump();
    EXPECT_EQ(e->toPlainText(), QString());
    ASSERT_TRUE(w->dravel.objects);   // the point is still there
    frame_->FrameCommand(201, false);
    Pump();
    EXPECT_EQ(e->toPlainText(), QString("bold"));
    ClickAway(w, QPoint(400, 300));
    ASSERT_EQ(Captions(w->dravel).size(), 1u);
    EXPECT_TRUE(Captions(w->dravel).front()->textStyle.styleBits & tsBold);
    EXPECT_TRUE(Prefs.titleStyle.styleBits & tsBold);
}

// Scrolling while a caption is edited moves the editor with the drawing, so
// the caption lands where it was typed.
TEST_F(TextEditingTest, TheEditorScrollsWithTheDrawing)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    CaptionEditor* e = DrawBox(w, QPoint(60, 60), QPoint(220, 100));
    ASSERT_TRUE(e);
    QTest::keyClicks(e, "here");
    QScrollBar* bar = w->Pane()->horizontalScrollBar();
    const int at = bar->value();
    bar->setRange(std::min(bar->minimum(), at - 10), std::max(bar->maximum(), at + 10));
    bar->setValue(at + 2);
    Pump();
    ASSERT_EQ(w->dravel.visibleRect.left, 2 * DravelPane::kScrollUnit);
    EXPECT_EQ(e->x(), 60 - 2 * DravelPane::kScrollUnit);
    ClickAway(w, QPoint(300, 300));
    ASSERT_EQ(Captions(w->dravel).size(), 1u);
    EXPECT_EQ(Captions(w->dravel).front()->bounds.left, 60);
    EXPECT_EQ(Captions(w->dravel).front()->bounds.top, 60);
}

// The text tool's click on a point shows its label on the pane, a second
// click hides it and repaints what lay under it.
TEST_F(TextEditingTest, TheTextToolShowsAndHidesALabel)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    GeoObject* p = Points(w, {QPoint(200, 200)}).front();
    ASSERT_FALSE(p->labelShown);
    ChooseTool(w, 5);
    Click(w->Pane()->viewport(), QPoint(200, 200));
    ASSERT_TRUE(p->labelShown);
    RECT r{0, 0, -1, -1};
    GetLabelRect(*p, r);
    ASSERT_LT(r.left, r.right);
    EXPECT_TRUE(InkedIn(w, r));
    Click(w->Pane()->viewport(), QPoint(200, 200));
    EXPECT_FALSE(p->labelShown);
    EXPECT_FALSE(InkedIn(w, r));
    EXPECT_FALSE(OpenCaptionEditor());
}

// A circle drawn with the compass: the text tool's click on its top shows
// the label above it, on its bottom below it, and a click hides it again.
TEST_F(TextEditingTest, ACircleLabelShowsOnTheSideOfTheClick)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    ChooseTool(w, 3);
    const QPoint centre(220, 180), rim(280, 180);
    Drag(w->Pane()->viewport(), centre, {QPoint(250, 180)}, rim);
    GeoObject* circle = nullptr;
    for (GeoObject* o = w->dravel.objects; o; o = o->next)
        if (o->kind == okCircle)
            circle = o;
    ASSERT_TRUE(circle);
    ASSERT_FALSE(circle->labelShown);
    ChooseTool(w, 5);
    auto labelRect = [&] {
        RECT r{0, 0, -1, -1};
        GetLabelRect(*circle, r);
        return r;
    };
    Click(w->Pane()->viewport(), QPoint(220, 120));   // the top of the circle
    ASSERT_TRUE(circle->labelShown);
    const RECT above = labelRect();
    EXPECT_LT((above.top + above.bottom) / 2, 180);
    EXPECT_TRUE(InkedIn(w, above));
    Click(w->Pane()->viewport(), QPoint(220, 240));   // its bottom hides it
    EXPECT_FALSE(circle->labelShown);
    EXPECT_FALSE(InkedIn(w, above));
    Click(w->Pane()->viewport(), QPoint(220, 240));
    ASSERT_TRUE(circle->labelShown);
    const RECT below = labelRect();
    EXPECT_GT((below.top + below.bottom) / 2, 180);
    EXPECT_TRUE(InkedIn(w, below));
}

// The circle's hidden label goes above or below it by the side of the click.
TEST(TextToolOffsets, ACircleLabelFollowsTheSideOfTheClick)
{
    struct Case {
        int dx, dy;
        int16_t x, y;
    };
    const Case cases[] = {
        {0, -30, -4, 0},     // above: no vertical push
        {30, 10, -1, -7},    // right, a little below: 10 * 10 / 30 - 4, |100 / 30| - 10
        {-30, 10, -8, -7},   // left: 12 * 10 / -30 - 4, truncated toward 0
        {-5, 30, -16, 0},    // below, nearer the vertical
        {5, 30, 6, 0},
    };
    for (const Case& c : cases) {
        int16_t x = 0, y = 0;
        CircleLabelClickOffset(c.dx, c.dy, x, y);
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(x, c.x);
    }
    int16_t x = 0, y = 0;
    StraightLabelClickOffset(true, 0, x, y);
    EXPECT_EQ(x, -10);
    EXPECT_EQ(y, -10);
    StraightLabelClickOffset(false, 0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -15);
}

// The text style dialog on two labels, one bold: the bold box opens mixed,
// the font shows, OK with italic set keeps each label's bold as it was and
// sets italic on both; the style bit command then clears italic on both,
// and a size from the menu changes both and the default label style.
TEST_F(TextEditingTest, ATextStyleIsAppliedToTheSelectedLabels)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    std::vector<GeoObject*> points = Points(w, {QPoint(120, 150), QPoint(260, 150)});
    ChooseTool(w, 5);
    for (GeoObject* p : points) {
        const POINT s = AsPoint(p)->screenPos;
        Click(w->Pane()->viewport(), QPoint(s.x, s.y));
        ASSERT_TRUE(p->labelShown);
    }
    points[0]->textStyle.styleBits = tsBold;
    points[1]->textStyle.styleBits = 0;
    points[1]->textStyle.pointSize = points[0]->textStyle.pointSize;
    SelectOnly(w, points);
    ASSERT_EQ(SelectionCount(), 2);

    bool sawMixed = false;
    AnswerModal("control1", [&](QWidget* dialog) {
        auto* d = qobject_cast<TextStyleDialog*>(dialog);
        ASSERT_TRUE(d);
        sawMixed = d->Box(tsBold)->State() == 2;
        // Clicks on a mixed box go checked and round to mixed again.
        d->Box(tsBold)->click();
        EXPECT_EQ(d->Box(tsBold)->State(), 0);
        d->Box(tsBold)->click();
        d->Box(tsBold)->click();
        EXPECT_EQ(d->Box(tsBold)->State(), 2);
        // Narrow and wide at once is neither.
        d->Box(tsCondensed)->click();
        d->Box(tsExtended)->click();
        TextStyle read;
        int16_t mask = 0;
        d->ReadControls(read, mask);
        EXPECT_EQ(read.styleBits & (tsCondensed | tsExtended), 0);
        d->Box(tsCondensed)->click();
        d->Box(tsExtended)->click();
        d->Box(tsItalic)->click();
        EXPECT_EQ(d->Box(tsItalic)->State(), 1);
        EXPECT_EQ(d->SizeBox()->currentText().toInt(), points[0]->textStyle.pointSize);
    });
    ASSERT_TRUE(Choose(3399));
    EXPECT_TRUE(sawMixed);
    EXPECT_EQ(points[0]->textStyle.styleBits, tsBold | tsItalic);
    EXPECT_EQ(points[1]->textStyle.styleBits, tsItalic);

    ASSERT_TRUE(Choose(3351));   // italic: the selection has it, so it goes
    EXPECT_EQ(points[0]->textStyle.styleBits, tsBold);
    EXPECT_EQ(points[1]->textStyle.styleBits, 0);
    EXPECT_FALSE(Prefs.labelStyle.styleBits & tsItalic);

    ASSERT_TRUE(Choose(3305));   // 18
    EXPECT_EQ(points[0]->textStyle.pointSize, 18);
    EXPECT_EQ(points[1]->textStyle.pointSize, 18);
    EXPECT_EQ(Prefs.labelStyle.pointSize, 18);
    RECT r{0, 0, -1, -1};
    GetLabelRect(*points[1], r);
    EXPECT_TRUE(InkedIn(w, r));

    // Larger on 10 and 12 gives 12 and 14, and the default keeps its size.
    points[0]->textStyle.pointSize = 10;
    points[1]->textStyle.pointSize = 12;
    ASSERT_TRUE(Choose(3320));
    EXPECT_EQ(points[0]->textStyle.pointSize, 12);
    EXPECT_EQ(points[1]->textStyle.pointSize, 14);
    EXPECT_EQ(Prefs.labelStyle.pointSize, 18);

    // A font of the font popup, which shows each face in itself.
    if (FontCount >= 2) {
        QAction* item = MenuAction(frame_, 3401);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->font().family(), FromGbk(FontList[1].logFont.lfFaceName));
        ASSERT_TRUE(Choose(3401));
        EXPECT_EQ(points[0]->textStyle.fontIndex, 1);
        EXPECT_EQ(points[1]->textStyle.fontIndex, 1);
        EXPECT_EQ(Prefs.labelStyle.fontIndex, 1);
    }
}

TEST(TextSizes, LargerAndSmallerSnapToTheStandardSizes)
{
    struct Case {
        int16_t size;
        bool larger;
        int16_t result;
    };
    for (const Case& c : {Case{12, true, 14}, Case{10, false, 8}, Case{100, true, 120}, Case{7, false, 7},
                          Case{127, true, 127}, Case{8, false, 7}, Case{120, true, 127}, Case{20, true, 24}}) {
        SCOPED_TRACE(::testing::Message() << c.size << (c.larger ? " larger" : " smaller"));
        EXPECT_EQ(ScaleTextSize(c.size, c.larger), c.result);
    }
    // A caption's box follows a size change in proportion.
    CaptionObject caption;
    caption.kind = okText;
    caption.bounds = RECT{0, 0, 100, 20};
    TextStyle s{0, 0, 10};
    ApplyFormatToStyle(s, &caption, -1, 12, soNone, 0, 0);
    EXPECT_EQ(caption.bounds.right, 121);
    EXPECT_EQ(s.pointSize, 12);
    ApplyFormatToStyle(s, nullptr, -1, -1, soReplaceMasked, tsBold | tsItalic, tsBold);
    EXPECT_EQ(s.styleBits, tsBold);
}

// With nothing selected and nothing edited, a size changes only the default
// caption style, and not while Shift is held.
TEST_F(TextEditingTest, ASizeWithNothingSelectedChangesTheDefaultCaptionStyle)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->dravel.selection, nullptr);
    const TextStyle label = Prefs.labelStyle;
    ASSERT_TRUE(Choose(3305));
    EXPECT_EQ(Prefs.titleStyle.pointSize, 18);
    EXPECT_EQ(Prefs.labelStyle, label);
    // The next caption opens in it, and the size dialog changes the editor's.
    CaptionEditor* e = DrawBox(w, QPoint(60, 60), QPoint(220, 100));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->textStyle.pointSize, 18);
    const int lineAt18 = e->lineHeight;
    AnswerModal("control1", [](QWidget* dialog) {
        auto* box = dialog->findChild<QComboBox*>(TemplateDialog::ControlName(103));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->currentText(), QString("18"));
        box->setCurrentText("9");
    });
    ASSERT_TRUE(Choose(3307));
    e = OpenCaptionEditor();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->textStyle.pointSize, 9);
    EXPECT_LT(e->lineHeight, lineAt18);
    // Letters in the size dialog change nothing.
    AnswerModal("control1", [](QWidget* dialog) {
        dialog->findChild<QComboBox*>(TemplateDialog::ControlName(103))->setCurrentText("ab");
    });
    ASSERT_TRUE(Choose(3307));
    ASSERT_TRUE(OpenCaptionEditor());
    EXPECT_EQ(OpenCaptionEditor()->textStyle.pointSize, 9);
    QTest::keyClicks(OpenCaptionEditor(), "small");
    ClickAway(w, QPoint(400, 300));
    ASSERT_EQ(Captions(w->dravel).size(), 1u);
    EXPECT_EQ(Captions(w->dravel).front()->textStyle.pointSize, 9);
    EXPECT_EQ(Prefs.titleStyle.pointSize, 9);
}

// Relabel a point from the Display menu: P(3) opens split into P and 3 with
// the subscript box set; an empty text and a too long one are refused with
// their messages and the dialog stays; a new text is drawn and kept.
TEST_F(TextEditingTest, APointIsRelabelledInTheRelabelDialog)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    GeoObject* p = Points(w, {QPoint(200, 200)}).front();
    ObjectLabel l{};
    std::strcpy(l.text, "P(3)");
    ParseLabelSubscript(l);
    p->label = l;
    ASSERT_GT(p->label.subscriptPos, 0);
    test::RecordingMessageBox box;
    std::vector<std::string> steps;
    AnswerModal("control1", [&](QWidget* dialog) {
        auto* d = qobject_cast<RelabelDialog*>(dialog);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->MainEdit()->text(), QString("P"));
        EXPECT_EQ(d->SubscriptEdit()->text(), QString("3"));
        EXPECT_TRUE(d->GetItemCheck(106));
        EXPECT_FALSE(d->Control(103)->isVisible() && d->Control(103)->isVisibleTo(d));
        // Unchecking joins the subscript to the label; checking splits it again.
        static_cast<QAbstractButton*>(d->Control(106))->click();
        EXPECT_EQ(d->MainEdit()->text(), QString("P3"));
        static_cast<QAbstractButton*>(d->Control(106))->click();
        EXPECT_EQ(d->MainEdit()->text(), QString("P"));
        // Empty: refused with message 47, the old text back.
        d->MainEdit()->setText("");
        d->SubscriptEdit()->setText("");
        static_cast<QAbstractButton*>(d->Control(1))->click();
        ASSERT_EQ(box.shown().size(), 1u);
        EXPECT_EQ(box.last().text, ResString(1196));
        EXPECT_EQ(d->MainEdit()->text(), QString("P"));
        EXPECT_TRUE(d->isVisible());
        // 30 characters with a subscript of 5: refused, at most 31.
        d->MainEdit()->setText(QString(30, QChar('a')));
        d->SubscriptEdit()->setText("bbbbb");
        static_cast<QAbstractButton*>(d->Control(1))->click();
        ASSERT_EQ(box.shown().size(), 2u);
        EXPECT_NE(box.last().text.find("31"), std::string::npos);
        EXPECT_TRUE(d->SubscriptEdit()->text().isEmpty());
        // Typing takes only what GBK holds, up to 32 bytes.
        d->MainEdit()->clear();
        TypeText(d->MainEdit(), QString::fromUtf8("点ก"));
        EXPECT_EQ(d->MainEdit()->text(), QString::fromUtf8("点"));
        TypeText(d->MainEdit(), QString::fromUtf8("点点点点点点点点点点点点点点点点"));
        EXPECT_EQ(d->MainEdit()->text(), QString(16, QChar(0x70B9)));
        d->MainEdit()->setText(QString::fromUtf8("顶点"));
        d->SubscriptEdit()->setText("1");
    });
    ASSERT_TRUE(Choose(309));
    EXPECT_STREQ(p->label.text, "\xB6\xA5\xB5\xE3(1)");
    EXPECT_EQ(p->label.hasSubscript, 1);
    EXPECT_TRUE(p->keepLabel);
    EXPECT_TRUE(p->labelShown);
    RECT r{0, 0, -1, -1};
    GetLabelRect(*p, r);
    EXPECT_TRUE(InkedIn(w, r));

    // Cancel leaves it as it was; the same text keeps the keep-label flag.
    p->keepLabel = 0;
    AnswerModal("control1", [](QWidget*) {});
    ASSERT_TRUE(Choose(309));
    EXPECT_FALSE(p->keepLabel);
    AnswerModal("control2", [](QWidget* dialog) {
        static_cast<RelabelDialog*>(dialog)->MainEdit()->setText("Q");
    });
    ASSERT_TRUE(Choose(309));
    EXPECT_STREQ(p->label.text, "\xB6\xA5\xB5\xE3(1)");

    // A label in free math format asks first; Cancel opens nothing.
    std::strcpy(p->label.markup, "x{u:2}");
    p->label.hasSubscript = 1;
    p->label.subscriptPos = 0;
    const ObjectLabel free = p->label;
    box.Clear();
    box.Answer(idCancel);
    ASSERT_TRUE(Choose(309));
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(1197));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_STREQ(p->label.markup, free.markup);
    EXPECT_EQ(p->label.hasSubscript, 1);
}

// Five points relabelled as a sequence in the order of their selection, the
// numbers written as subscripts; the example shows them.
TEST_F(TextEditingTest, FivePointsAreRelabelledAsASequence)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    std::vector<GeoObject*> points =
        Points(w, {QPoint(60, 100), QPoint(140, 100), QPoint(220, 100), QPoint(300, 100), QPoint(380, 100)});
    // Selected in an order of their own.
    std::vector<GeoObject*> order = {points[2], points[0], points[4], points[1], points[3]};
    SelectOnly(w, order);
    ASSERT_EQ(SelectionCount(), 5);
    std::string example;
    AnswerModal("control1", [&](QWidget* dialog) {
        auto* d = qobject_cast<RelabelGroupDialog*>(dialog);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), FromGbk(ResString(3104)));
        d->FixedEdit()->setText("V");
        emit d->FixedEdit()->textEdited("V");
        d->GrowthEdit()->setText("1");
        emit d->GrowthEdit()->textEdited("1");
        static_cast<QAbstractButton*>(d->Control(106))->click();
        EXPECT_EQ(d->WorkClass().subscript, 1);
        example = d->BuildLabelExample(10000);
    });
    ASSERT_TRUE(Choose(309));
    EXPECT_EQ(example, "V{l:1}, V{l:2}, V{l:3}, V{l:4}, V{l:5}");
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(order[i]->label.text), "V(" + std::to_string(i + 1) + ")");
        EXPECT_EQ(order[i]->label.hasSubscript, 1);
        EXPECT_TRUE(order[i]->labelShown);   // the box to show them was set
        RECT r{0, 0, -1, -1};
        GetLabelRect(*order[i], r);
        EXPECT_TRUE(InkedIn(w, r));
    }
}

// A character in no alphabet shows message 49 once; letters switch the
// sequence to letters and back to digits with the radio button.
TEST_F(TextEditingTest, TheGrowthPartChoosesItsAlphabet)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    std::vector<GeoObject*> points = Points(w, {QPoint(60, 100), QPoint(140, 100)});
    SelectOnly(w, points);
    test::RecordingMessageBox box;
    AnswerModal("control2", [&](QWidget* dialog) {
        auto* d = qobject_cast<RelabelGroupDialog*>(dialog);
        ASSERT_TRUE(d);
        auto type = [&](const char* text) {
            d->GrowthEdit()->setText(text);
            emit d->GrowthEdit()->textEdited(text);
        };
        type("b");
        EXPECT_EQ(d->WorkClass().alphabet, laLower);
        EXPECT_EQ(d->GrowthEdit()->text(), QString("b"));
        type("7");
        EXPECT_EQ(d->WorkClass().alphabet, laDigits);
        EXPECT_EQ(d->WorkClass().nextNumber, 7);
        static_cast<QAbstractButton*>(d->Control(105))->click();
        EXPECT_EQ(d->WorkClass().alphabet, laLower);
        EXPECT_EQ(d->GrowthEdit()->text(), QString("b"));
        type("#");
        type("##");
        EXPECT_EQ(box.shown().size(), 1u);
        // A fixed part of 30 characters is cut to 25.
        d->FixedEdit()->setText(QString(30, QChar('x')));
        emit d->FixedEdit()->textEdited(d->FixedEdit()->text());
        EXPECT_EQ(std::strlen(d->WorkClass().prefix), 25u);
    });
    ASSERT_TRUE(Choose(309));
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(1198));
}

// With nothing selected the dialog shows the label options: the point class
// set to start at K in an empty drawing labels the next new point K, in this
// drawing and in the next new one.
TEST_F(TextEditingTest, TheLabelOptionsStartThePointsAtANewLetter)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->dravel.objects, nullptr);
    struct Restore {
        LabelClassBlock classes = DefaultLabelClasses;
        ~Restore() { DefaultLabelClasses = classes; }
    } restore;
    std::string example;
    AnswerModal("control1", [&](QWidget* dialog) {
        auto* d = qobject_cast<RelabelGroupDialog*>(dialog);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), FromGbk(ResString(3103)));
        ASSERT_TRUE(d->ClassChooser());
        d->GrowthEdit()->setText("K");
        emit d->GrowthEdit()->textEdited("K");
        example = d->BuildLabelExample(200);
    });
    ASSERT_TRUE(Choose(309));
    EXPECT_EQ(example.rfind("K, L", 0), 0u) << example;
    EXPECT_EQ(example.substr(example.size() - 3), "...");
    GeoObject* p = Points(w, {QPoint(100, 100)}).front();
    EXPECT_STREQ(p->label.text, "K");
    ASSERT_TRUE(Choose(100));
    Pump(10);
    DravelWindow* next = frame_->ActiveDravelWindow();
    ASSERT_TRUE(next);
    ASSERT_NE(next, w);
    next->parentWidget()->showNormal();
    next->parentWidget()->resize(520, 420);
    Pump(10);
    GeoObject* q = Points(next, {QPoint(100, 100)}).front();
    EXPECT_STREQ(q->label.text, "K");
}

// A label edited in its markup form: an unclosed brace is refused with the
// caret at the fault; Apply draws the new label at once, Cancel takes it
// back; OK keeps it, drawn from the markup.
TEST_F(TextEditingTest, AMarkupLabelIsEditedInTheMathFormatDialog)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    GeoObject* p = Points(w, {QPoint(200, 200)}).front();
    ASSERT_TRUE(Choose(308));   // show its label
    const ObjectLabel before = p->label;
    test::RecordingMessageBox box;
    auto& mathText = GetLabelDialogServices().mathText;
    ASSERT_TRUE(mathText);

    AnswerModal("control2", [&](QWidget* dialog) {
        auto* d = qobject_cast<MathTextDialog*>(dialog);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->PlainEdit()->text(), FromGbk(before.text));
        d->MarkupEdit()->setText("A{l:1");
        EXPECT_FALSE(d->ApplyMathText());
        ASSERT_EQ(box.shown().size(), 1u);
        EXPECT_EQ(box.last().text, ResString(1207));
        EXPECT_STREQ(p->label.text, before.text);
        d->MarkupEdit()->setText("A{l:1}");
        d->PlainEdit()->setText("A(1)");
        EXPECT_TRUE(d->ApplyMathText());
        EXPECT_STREQ(p->label.text, "A(1)");
        EXPECT_STREQ(p->label.markup, "A{l:1}");
    });
    // The dialog of a drawing's object draws what it applies.
    EXPECT_FALSE(mathText(*p));
    EXPECT_STREQ(p->label.text, before.text);
    EXPECT_EQ(p->label.hasSubscript, before.hasSubscript);

    AnswerModal("control1", [&](QWidget* dialog) {
        auto* d = qobject_cast<MathTextDialog*>(dialog);
        d->MarkupEdit()->setText("A{l:2}");
        d->PlainEdit()->setText("A(2)");
    });
    EXPECT_TRUE(mathText(*p));
    EXPECT_STREQ(p->label.text, "A(2)");
    EXPECT_EQ(p->label.hasSubscript, 1);
    EXPECT_TRUE(p->keepLabel);
    RECT r{0, 0, -1, -1};
    GetLabelRect(*p, r);
    EXPECT_TRUE(InkedIn(w, r));

    // The Relabel dialog of a script object's stand-in: the box that keeps
    // the label in playback is shown as asked, and only the label changes.
    GeoObject given;
    given.typeId = tiPoint;
    std::strcpy(given.label.text, "G");
    AnswerModal("control1", [&](QWidget* dialog) {
        auto* d = qobject_cast<RelabelDialog*>(dialog);
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->Control(103)->isVisibleTo(d));
        EXPECT_TRUE(d->GetItemCheck(103));
        EXPECT_FALSE(d->Control(201)->isEnabled());
        static_cast<QAbstractButton*>(d->Control(103))->click();
        d->MainEdit()->setText("H");
    });
    ASSERT_TRUE(GetLabelDialogServices().relabel);
    EXPECT_TRUE(GetLabelDialogServices().relabel(given, true, true, true));
    EXPECT_STREQ(given.label.text, "H");
    EXPECT_FALSE(given.keepLabel);

    // A script object's stand-in takes the label only.
    GeoObject standIn;
    standIn.typeId = tiPoint;
    std::strcpy(standIn.label.text, "S");
    AnswerModal("control1", [&](QWidget* dialog) {
        auto* d = qobject_cast<MathTextDialog*>(dialog);
        EXPECT_FALSE(d->Control(103)->isEnabled());
        d->MarkupEdit()->setText("S{l:0}");
        d->PlainEdit()->setText("S(0)");
    });
    EXPECT_TRUE(mathText(standIn));
    EXPECT_STREQ(standIn.label.markup, "S{l:0}");
    EXPECT_EQ(standIn.label.hasSubscript, 1);
}

} // namespace
} // namespace vistrel
