/*
 * Drives real modal dialogs from inside their own event loops. A test first queues a check with
 * WhenModalShows and then makes the blocking call to QtMessageBox; the check runs while that call
 * waits, looks at the widgets and closes the dialog, which lets the call return its answer. The
 * order matters: a check queued after the call would come too late to close it. Results pass from
 * the check to the test body through locals captured by reference.
 */
#include "platform/qt/qt_message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "platform/text_encoding.h"
#include "tests/platform/qt/test_application.h"

namespace vistrel {
namespace {

// Runs check on the modal dialog once it is up; check closes it.
void WhenModalShows(std::function<void(QWidget*)> check)
{
    // The timer fires only while events are processed, which is what the modal dialog's loop does.
    // With no modal widget up yet the check is queued again, so a slow start costs further rounds
    // of 5 ms and no failure.
    QTimer::singleShot(5, [check] {
        if (QWidget* w = QApplication::activeModalWidget())
            check(w);
        else
            WhenModalShows(check);
    });
}

// Builds a request with GBK title and text, the encoding the box takes in. The buttons are bits:
// in these tests 0x0006 gives Yes and No, 0x0026 adds Cancel, and 0x0201 gives OK and Help.
MessageDialogRequest Request(uint16_t buttons, uint16_t defaultMask = 0)
{
    MessageDialogRequest r;
    r.hasTitle = true;
    r.title = Utf8ToGbk("内 存 不 足");
    r.text = Utf8ToGbk("没 有 足 够 内 存 进 行 该 操 作.");
    r.buttons = buttons;
    r.icon = 1;
    r.defaultMask = defaultMask;
    return r;
}

TEST(QtMessageBox, shows_the_texts_in_unicode_and_returns_the_clicked_button)
{
    App();
    QtMessageBox box;
    QString title, text;
    WhenModalShows([&](QWidget* w) {
        title = w->windowTitle();
        auto* label = w->findChild<QLabel*>(QStringLiteral("messageText"));
        ASSERT_NE(label, nullptr);
        text = label->text();
        auto* no = w->findChild<QPushButton*>(QtMessageBox::ButtonObjectName(idNo));
        ASSERT_NE(no, nullptr);
        no->click();
    });
    EXPECT_EQ(box.ShowMessageDialog(Request(0x0006)), idNo);
    // toStdString gives UTF-8, so equality with the literal shows that the GBK bytes were decoded
    // before they were displayed.
    EXPECT_EQ(title.toStdString(), "内 存 不 足");
    EXPECT_EQ(text.toStdString(), "没 有 足 够 内 存 进 行 该 操 作.");
}

TEST(QtMessageBox, buttons_run_right_to_left_in_bit_order_and_the_first_of_the_mask_has_focus)
{
    App();
    QtMessageBox box;
    int yesX = 0, noX = 0, cancelX = 0;
    bool yesDefault = false, noFocused = false, yesFocusedWithoutMask = false;
    WhenModalShows([&](QWidget* w) {
        auto* yes = w->findChild<QPushButton*>(QtMessageBox::ButtonObjectName(idYes));
        auto* no = w->findChild<QPushButton*>(QtMessageBox::ButtonObjectName(idNo));
        auto* cancel = w->findChild<QPushButton*>(QtMessageBox::ButtonObjectName(idCancel));
        ASSERT_TRUE(yes && no && cancel);
        // Positions and focus are read while the dialog is still up and laid out; the expectations
        // follow once the call has returned.
        yesX = yes->x();
        noX = no->x();
        cancelX = cancel->x();
        yesDefault = yes->isDefault();
        noFocused = w->focusWidget() == no;
        // Closes with a chosen result and no click, and the call must hand that result on.
        static_cast<QDialog*>(w)->done(idCancel);
    });
    // 0x0026 is 0x0002, 0x0004 and 0x0020, for Yes, No and Cancel, and the mask 0x0004 picks No.
    // The mask moves only the focus: Yes remains the default button.
    EXPECT_EQ(box.ShowMessageDialog(Request(0x0026, 0x0004)), idCancel);
    EXPECT_GT(yesX, noX);
    EXPECT_GT(noX, cancelX);
    EXPECT_TRUE(yesDefault);
    EXPECT_TRUE(noFocused);

    WhenModalShows([&](QWidget* w) {
        yesFocusedWithoutMask = w->focusWidget() == w->findChild<QPushButton*>(QtMessageBox::ButtonObjectName(idYes));
        w->findChild<QPushButton*>(QtMessageBox::ButtonObjectName(idYes))->click();
    });
    // With a mask of 0 the focus falls to the first button, Yes.
    EXPECT_EQ(box.ShowMessageDialog(Request(0x0006)), idYes);
    EXPECT_TRUE(yesFocusedWithoutMask);
}

TEST(QtMessageBox, help_opens_the_topic_and_keeps_the_dialog_open)
{
    App();
    std::vector<int32_t> topics;
    // The second argument is called with the request's help context. It captures topics by
    // reference, so topics is declared before the box.
    QtMessageBox box({}, [&](int32_t context) { topics.push_back(context); });
    bool stillOpen = false;
    WhenModalShows([&](QWidget* w) {
        w->findChild<QPushButton*>(QtMessageBox::ButtonObjectName(idHelp))->click();
        // Read between the two clicks: after Help the dialog must still be visible, and only the
        // OK click ends it.
        stillOpen = w->isVisible();
        w->findChild<QPushButton*>(QtMessageBox::ButtonObjectName(idOk))->click();
    });
    MessageDialogRequest r = Request(0x0201);
    r.helpContext = 45;
    EXPECT_EQ(box.ShowMessageDialog(r), idOk);
    EXPECT_EQ(topics, std::vector<int32_t>{45});
    EXPECT_TRUE(stillOpen);
}

TEST(QtMessageBox, closing_without_a_button_answers_cancel)
{
    App();
    QtMessageBox box;
    // In QDialog, reject is also where Escape and the window's close button lead.
    WhenModalShows([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    // The request offers no Cancel button, yet the answer is idCancel, so callers must expect it
    // with such requests too.
    EXPECT_EQ(box.ShowMessageDialog(Request(0x0001)), idCancel);
}

TEST(QtMessageBox, the_simple_message_box_shows_the_text)
{
    App();
    QtMessageBox box;
    QString text;
    WhenModalShows([&](QWidget* w) {
        // The simple message is a stock QMessageBox, so its button is found by role and not by an
        // object name as in the request dialogs above.
        auto* mb = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(mb, nullptr);
        text = mb->text();
        mb->button(QMessageBox::Ok)->click();
    });
    SimpleMessageRequest r;
    r.text = Utf8ToGbk("文 本 需 少 于 12  个 字 符 .");
    r.icon = smiExclamation;
    EXPECT_EQ(box.ShowSimpleMessage(r), idOk);
    EXPECT_EQ(text.toStdString(), "文 本 需 少 于 12  个 字 符 .");
}

} // namespace
} // namespace vistrel
