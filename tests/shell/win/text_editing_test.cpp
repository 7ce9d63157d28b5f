// Captions typed in place with the text tool in the real program, offscreen:
// the box, the commit and its undo, the keys the editor drops, text from an
// input method in Chinese saved and read back byte for byte, and a commit
// that runs short of memory.
#include <QFocusEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QtTest/QTest>

#include <cstring>

#include "commands/tools_palette.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/memory.h"
#include "model/messages.h"
#include "shell/command_enabling.h"
#include "model/shell_hooks.h"
#include "platform/text_encoding.h"
#include "shell/preferences.h"
#include "shell/win/caption_editor.h"
#include "shell/win/dravel_pane.h"
#include "tests/shell/win/frame_test_support.h"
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

class TextEditingTest : public RealFrameTest {
protected:
    DravelWindow* Open()
    {
        frame_ = Start();
        DravelWindow* w = frame_->ActiveDravelWindow();
        EXPECT_TRUE(w);
        if (w) {
            w->parentWidget()->showNormal();
            w->parentWidget()->resize(520, 420);
            Pump(10);
        }
        return w;
    }
    void ChooseTool(DravelWindow* w, int button) { Click(w->ToolsPalette(), QPoint(10, 35 * (button - 1) + 10)); }
    bool Choose(int32_t id)
    {
        RefreshMenusForSelection();
        frame_->SyncMenus(true);
        QAction* a = MenuAction(frame_, id);
        if (!a || !a->isEnabled())
            return false;
        a->trigger();
        Pump();
        return true;
    }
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

    MainFrame* frame_ = nullptr;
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

    // A click with the text tool on the caption opens it for editing.
    ChooseTool(w, 5);
    Click(w->Pane()->viewport(), QPoint(caption->bounds.left + 6, caption->bounds.top + 6));
    e = OpenCaptionEditor();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->toPlainText(), QString("first"));
    EXPECT_TRUE(caption->hidden);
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

} // namespace
} // namespace vistrel
