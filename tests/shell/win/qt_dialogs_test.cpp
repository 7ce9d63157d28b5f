// The dialogs of the running program speak its language: the Open dialog of
// the File menu and Qt's standard buttons.
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include "shell/win/file_dialog.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

TEST_F(RealFrameTest, TheOpenDialogAndTheStandardButtonsAreInChinese)
{
    MainFrame* frame = Start();
    ASSERT_TRUE(frame);
    QStringList texts;
    bool sawFileDialog = false;
    // Held in a std::function so that it can arm itself again by name. It captures the locals by
    // reference, so they must outlive the pending timers.
    std::function<void()> look = [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            QTimer::singleShot(5, look);
            return;
        }
        if (auto* dialog = qobject_cast<FileDialog*>(w)) {
            sawFileDialog = true;
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                texts << b->text();
            dialog->reject();
        } else {
            // Any other modal window is closed so the test can't hang. The look isn't armed again
            // after that, and sawFileDialog stays false and fails the test.
            w->close();
        }
    };
    // Armed before the trigger, which doesn't return until the modal dialog is closed.
    QTimer::singleShot(5, look);
    ASSERT_TRUE(MenuAction(frame, 24332));
    MenuAction(frame, 24332)->trigger();   // File > Open
    Pump();
    ASSERT_TRUE(sawFileDialog);
    EXPECT_TRUE(texts.contains(QStringLiteral("取消"))) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel"))) << texts.join('|').toStdString();

    // Never shown; the box is built only to read the texts Qt gives its standard buttons.
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), "取消");
    EXPECT_NE(box.button(QDialogButtonBox::Yes)->text().toStdString(), "&Yes");
}

} // namespace
} // namespace vistrel
