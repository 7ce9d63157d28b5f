// Commands typed into a drawing window: the line as the status panel shows
// it, and what Enter builds, selects or runs, in the real program.
#include <QKeyEvent>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "shell/keyboard_constructions.h"
#include "shell/status_prompt.h"
#include "shell/typed_commands.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/help_window.h"
#include "shell/win/template_dialog.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using testing_frame::DrawingWindowTest;
using testing_frame::Pump;

constexpr char kMenuKey = 0x1C;   // Ctrl+\ as a character

class TypedCommandsWindowTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        ASSERT_TRUE(OpenAsStarted());
        dravel_ = &window_->dravel;
        ASSERT_EQ(CurrentDravel, dravel_);
    }
    // Keys through the program's own handler of typed characters.
    void Type(const std::string& gbk)
    {
        for (unsigned char c : gbk)
            ProcessTypedKey(c, false, false);
    }
    // Keys as the window system delivers them to the focused pane.
    void PressKey(int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(window_->Pane(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(window_->Pane(), &release);
    }
    void PressText(const QString& text)
    {
        for (QChar ch : text) {
            int key = ch.toUpper().unicode();
            if (ch == ' ')
                key = Qt::Key_Space;
            else if (ch == '\r')
                key = Qt::Key_Return;
            PressKey(key, QString(ch));
        }
        Pump();
    }
    GeoObject* Labelled(const char* label, uint8_t kind) const
    {
        for (GeoObject* o = dravel_->objects; o; o = o->next)
            if (o->kind == kind && std::string(o->label.text) == label)
                return o;
        return nullptr;
    }
    int Count(uint8_t kind) const
    {
        int n = 0;
        for (GeoObject* o = dravel_->objects; o; o = o->next)
            n += o->kind == kind;
        return n;
    }
    int UndoDepth() const
    {
        int n = 0;
        for (UndoRecord* r = dravel_->undoList; r; r = r->older)
            ++n;
        return n;
    }
    static std::string Status() { return GbkToUtf8(LastStatusText); }

    Dravel* dravel_ = nullptr;
};

TEST_F(TypedCommandsWindowTest, two_labels_and_a_slash_draw_a_segment_with_its_two_new_points)
{
    PressText("A B");
    EXPECT_EQ(Status(), "绘 出 线段 从 A 到 B");
    EXPECT_TRUE(InteractionModes & imTypedCommand);
    PressText("/");
    EXPECT_EQ(Status(), "绘 出 线段 从 A 到 B");
    PressText("\r");
    EXPECT_FALSE(InteractionModes & imTypedCommand);
    GeoObject* a = Labelled("A", okPoint);
    GeoObject* b = Labelled("B", okPoint);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(Count(okStraight), 1);
    EXPECT_TRUE(a->labelShown);
    EXPECT_TRUE(b->labelShown);
    // New points lie 20 pixels inside the view.
    const RECT v = dravel_->visibleRect;
    for (GeoObject* p : {a, b}) {
        const POINT s = static_cast<PointObject*>(p)->screenPos;
        EXPECT_GE(s.x, v.left + 20);
        EXPECT_LT(s.x, v.right - 20);
        EXPECT_GE(s.y, v.top + 20);
        EXPECT_LT(s.y, v.bottom - 20);
    }
    // Only the segment is selected; undo takes the segment, B and A, one by one.
    ASSERT_NE(dravel_->selection, nullptr);
    EXPECT_EQ(dravel_->selection->kind, okStraight);
    EXPECT_EQ(SelectionCount(), 1);
    EXPECT_EQ(UndoDepth(), 3);

    // The same keys again select the segment that exists.
    PressText("a b");
    EXPECT_EQ(Status(), "选 择 线段 从 A 到 B");
    PressText("\r");
    EXPECT_EQ(Count(okStraight), 1);
    EXPECT_EQ(UndoDepth(), 3);
}

TEST_F(TypedCommandsWindowTest, typed_lines_show_how_they_are_read)
{
    Type("A .\r");
    Type("B .\r");
    Type("C .\r");
    ASSERT_EQ(Count(okPoint), 3);
    struct Row {
        const char* keys;          // GBK
        const char* status;        // UTF-8, as the panel shows it before Enter
        bool ready;
    };
    const Row rows[] = {
        {"A", "选 择 点 A", true},
        {"a", "选 择 点 A", true},
        {"A B", "绘 出 线段 从 A 到 B", true},
        {"A B /", "绘 出 线段 从 A 到 B", true},
        {"A B //", "绘 出 射线 从 A 过 B", true},
        {"A B ///", "绘 出 直线 从 A 过 B", true},
        {"A B ////", "绘 出 线段 从 A 到 B", true},
        {"A B C", "绘 出 多边形 过 A, B, C", true},
        {"A B C /", "绘 出 线段 从 A 到 B 到 C", true},
        {"A B ,", "绘 出 圆 建 立 中 心 于 A 过 B", true},
        {"A B C ;", "绘 出 圆弧 从 A 过 B 到 C", true},
        {"P .", "绘 出 点  P", true},
        {".", "绘 出 点  ", true},
        {"Q R", "绘 出 线段 从 Q 到 R", true},
        // One point twice builds nothing.
        {"A A /", "绘 出 线段 从 A 到 A", false},
        // Too many words for a circle: the first and the last stay.
        {"A B C ,", "绘 出 圆 建 立 中 心 于 A 过 C", true},
        {"\x1C" "A \xD1\xA1", "命令: A 选[择所有]", true},
        {"\x1C" "zz", "命令: zz", false},
        // The developer's commands answer only to their whole text.
        {"\x1C\xCD\xCB\xB3\xF6\xB2\xBB\xB4\xE6", "命令: 退出不存", true},
        {"\x1C\xCD\xCB\xB3\xF6", "命令: 退出", false},
        {"\x1C\xB1\xA3", "命令: 保", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys);
        Type(row.keys);
        EXPECT_EQ(Status(), row.status);
        EXPECT_EQ(TypedCommandCurrent->result.ready, row.ready ? 1 : 0);
        Type("\x1B");
    }
    // A word of 40 characters is cut to 32.
    Type(std::string(40, 'x') + " .");
    EXPECT_EQ(Status(), "绘 出 点  " + std::string(32, 'x'));
    Type("\x1B");
    // An object labelled exactly as typed wins over one that differs in case.
    Type("Q .\r");
    GeoObject* lower = Labelled("Q", okPoint);
    ASSERT_NE(lower, nullptr);
    lower->label.text[0] = 'a';
    Type("a\r");
    ASSERT_EQ(SelectionCount(), 1);
    EXPECT_EQ(dravel_->selection, lower);
    Type("A\r");
    EXPECT_EQ(std::string(dravel_->selection->label.text), "A");
}

TEST_F(TypedCommandsWindowTest, enter_carries_out_what_the_line_says)
{
    Type("A B C '\r");
    EXPECT_EQ(Count(okPoint), 3);
    EXPECT_EQ(Count(okInterior), 1);
    // Typed again, the interior is found, not made twice.
    Type("A B C '");
    EXPECT_EQ(Status(), "选 择 多边形 过 A, B, C");
    Type("\r");
    EXPECT_EQ(Count(okInterior), 1);
    Type("A D ,\r");
    EXPECT_EQ(Count(okCircle), 1);
    EXPECT_EQ(Count(okPoint), 4);
    Type("A B C ;\r");
    EXPECT_EQ(Count(okArc), 1);
    Type("A B C ///\r");
    EXPECT_EQ(Count(okStraight), 3);   // the closed figure of three lines
    for (GeoObject* o = dravel_->objects; o; o = o->next)
        if (o->kind == okStraight) {
            EXPECT_EQ(o->typeId, tiLine);
        }
    // A refused line beeps and does nothing on Enter.
    const int objects = Count(okPoint) + Count(okStraight);
    Type("A A /\r");
    EXPECT_EQ(Count(okPoint) + Count(okStraight), objects);
    // A label selects; with Shift the selection grows.
    Type("B\r");
    ASSERT_EQ(SelectionCount(), 1);
    EXPECT_EQ(std::string(dravel_->selection->label.text), "B");
    for (unsigned char c : std::string("C\r"))
        ProcessTypedKey(c, false, true);
    EXPECT_EQ(SelectionCount(), 2);
    // Two quick Backspaces on an empty line delete the selection.
    Type("\x08\x08");
    EXPECT_EQ(Labelled("B", okPoint), nullptr);
    EXPECT_EQ(Labelled("C", okPoint), nullptr);
    EXPECT_NE(Labelled("A", okPoint), nullptr);
}

TEST_F(TypedCommandsWindowTest, a_typed_label_uses_up_the_automatic_one_only_when_it_comes_next)
{
    Type("A .\r");
    Type(".\r");
    GeoObject* automatic = dravel_->objects;
    EXPECT_EQ(std::string(automatic->label.text), "B");
    EXPECT_EQ(automatic->labelShown, Prefs.autoLabelPoints);
    Type("Z .\r");
    Type(".\r");
    EXPECT_EQ(std::string(dravel_->objects->label.text), "C");
}

TEST_F(TypedCommandsWindowTest, a_menu_command_typed_runs_as_from_the_menu)
{
    Type("A B /\r");
    DeselectAll();
    // Ctrl+\ as the keyboard gives it, then "A 选" (Select All) and Enter.
    PressKey(Qt::Key_Backslash, QString(QChar(0x1C)), Qt::ControlModifier);
    PressText("A ");
    Type("\xD1\xA1");
    EXPECT_EQ(Status(), "命令: A 选[择所有]");
    PressText("\r");
    EXPECT_EQ(SelectionCount(), 3);
}

// The drawing window's help leads to the topic that says how a menu
// command is typed, and its examples hold: the item's letter and a blank
// first ("M 中" is Midpoint); the name alone finds no command.
TEST_F(TypedCommandsWindowTest, the_help_tells_how_a_menu_command_is_typed_and_its_example_works)
{
    ShowHelpContext(904);
    Pump();
    HelpWindow* help = HelpWindow::Current();
    ASSERT_TRUE(help && help->isVisible());
    ASSERT_EQ(help->Topic(), 904);
    QTextBrowser* browser = help->Browser();
    ASSERT_NE(browser->toHtml().indexOf("#topic-906"), -1);
    emit browser->anchorClicked(QUrl("#topic-906"));
    Pump();
    ASSERT_EQ(help->Topic(), 906);
    const QString page = browser->toPlainText();
    EXPECT_NE(page.indexOf(QStringLiteral("Ctrl+\\")), -1);
    EXPECT_NE(page.indexOf(QStringLiteral("“M 中”")), -1);
    CloseHelpWindow();

    Type("A B /\r");
    GeoObject* segment = Labelled("AB", okStraight);
    if (!segment)
        for (GeoObject* o = dravel_->objects; o; o = o->next)
            if (o->kind == okStraight)
                segment = o;
    ASSERT_TRUE(segment);
    DeselectAll();
    AddToSelection(segment);
    const int points = Count(okPoint);
    PressKey(Qt::Key_Backslash, QString(QChar(0x1C)), Qt::ControlModifier);
    PressText("M ");
    Type("\xD6\xD0");   // 中
    EXPECT_EQ(Status(), "命令: M 中[点]");
    PressText("\r");
    EXPECT_EQ(Count(okPoint), points + 1);

    DeselectAll();
    AddToSelection(segment);
    PressKey(Qt::Key_Backslash, QString(QChar(0x1C)), Qt::ControlModifier);
    Type("\xD6\xD0\xB5\xE3");   // 中点
    EXPECT_EQ(Status(), "命令: 中点");
    PressText("\r");
    EXPECT_EQ(Count(okPoint), points + 1);
}

// Closing every drawing without saving is a developer's command, reached
// only by typing its whole name; it asks before a modified drawing is lost,
// and No keeps everything.
TEST_F(TypedCommandsWindowTest, a_typed_command_that_would_drop_a_modified_drawing_asks_first)
{
    Type("A B /\r");
    ASSERT_TRUE(window_->IsModified());
    test::RecordingMessageBox box(idNo);
    Type(std::string(1, kMenuKey) + "\xB9\xD8\xB1\xD5\xCB\xF9\xD3\xD0\xB2\xBB\xB4\xE6" + "\r");
    Pump();
    EXPECT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(frame_->ActiveDravelWindow(), window_);
    EXPECT_EQ(Count(okStraight), 1);
    // Its beginning alone runs nothing.
    Type(std::string(1, kMenuKey) + "\xB9\xD8\xB1\xD5\r");
    Pump();
    EXPECT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(frame_->ActiveDravelWindow(), window_);
}

TEST_F(TypedCommandsWindowTest, a_point_typed_into_a_tiny_view_lands_in_it)
{
    // A window squeezed until its drawing shows less than 40 pixels across.
    window_->Pane()->setFixedSize(36, 30);
    Pump();
    const RECT v = dravel_->visibleRect;
    ASSERT_LE(v.right - v.left, 40);
    Type("T .\r");
    GeoObject* t = Labelled("T", okPoint);
    ASSERT_NE(t, nullptr);
    const POINT s = static_cast<PointObject*>(t)->screenPos;
    EXPECT_GE(s.x, v.left);
    EXPECT_LE(s.x, v.right);
    EXPECT_GE(s.y, v.top);
    EXPECT_LE(s.y, v.bottom);
}

TEST_F(TypedCommandsWindowTest, a_tap_on_tab_selects_the_next_point_and_a_long_hold_does_not)
{
    Type("A .\r");
    Type("B .\r");
    Type("C .\r");
    DeselectAll();
    PressKey(Qt::Key_Tab, "\t");
    ASSERT_EQ(SelectionCount(), 1);
    EXPECT_EQ(std::string(dravel_->selection->label.text), "C");
    PressKey(Qt::Key_Tab, "\t");
    EXPECT_EQ(std::string(dravel_->selection->label.text), "B");
    PressKey(Qt::Key_Tab, "\t");
    PressKey(Qt::Key_Tab, "\t");
    EXPECT_EQ(std::string(dravel_->selection->label.text), "C");
    EXPECT_EQ(SelectionCount(), 1);
    // Held past the tap's time, Tab selects nothing new.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    QApplication::sendEvent(window_->Pane(), &press);
    window_->Pane()->tabDownTime -= 600;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, "\t");
    QApplication::sendEvent(window_->Pane(), &release);
    EXPECT_EQ(std::string(dravel_->selection->label.text), "C");
}

} // namespace
} // namespace vistrel
