// The keys the program follows itself: a start of the program knows of no key
// held, whatever the keys whose releases never came did before it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/key_state.h"
#include "platform/qt/qt_key_state.h"
#include "tests/platform/qt/test_application.h"

namespace vistrel {
namespace {

void Press(QWidget& to, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&to, &press);
}

TEST(QtKeyState, AStartForgetsTheKeysWhoseReleasesNeverCame)
{
    App();
    InstallQtKeyState();
    QWidget window;
    for (int key : {int(Qt::Key_Tab), int(Qt::Key_Up), int(Qt::Key_Left), int(Qt::Key_Escape)})
        Press(window, key);
    int16_t dx = 0, dy = 0;
    QtArrowKeys(dx, dy);
    ASSERT_EQ(dx, -1);
    ASSERT_EQ(dy, -1);
    ASSERT_TRUE(TabHeld());
    ASSERT_TRUE(QtEscapeHeld());

    InstallQtKeyState();
    QtArrowKeys(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_FALSE(TabHeld());
    EXPECT_FALSE(QtEscapeHeld());
    // and follows the keys again.
    Press(window, Qt::Key_Right);
    QtArrowKeys(dx, dy);
    EXPECT_EQ(dx, 1);
}

} // namespace
} // namespace vistrel
